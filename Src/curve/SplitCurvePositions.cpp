// The split curve's positions: where splitters meet the primary edges,
// ordered along each primary from its reference end, imprinted as vertices
// and named.
#include "curve/SplitCurveBrep.h"

#include "frame/PlatformSplines.h"
#include "frame/PlatformIntersections.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "frame/PlatformCurveRecords.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformProjection.h"
#include "frame/RawVector.h"
#include "frame/TokenAttributes.h"

namespace curve {

namespace {

// The greatest distance at which SplitByPoint still takes a splitting point as lying on the
// primary.
constexpr double kSplitPointDistance = 1e-6;
// A vertex key is a head of two lead bytes and a four-byte token, followed by six bytes per
// occurrence: kind, four-byte value, rank. One occurrence gives 12 bytes and two give 18.
constexpr unsigned char kVertexKeyLead[2] = {1, 1};
constexpr unsigned char kEdgeKeyLead = 1;
constexpr std::size_t kVertexKeyHead = 6;
constexpr std::size_t kVertexKeyGroup = 6;
// One lead byte, two four-byte tokens and one index byte: 1 + 4 + 4 + 1 = 10.
constexpr std::size_t kEdgeKeyLength = 10;

// Writes the lowest byte first whatever the machine's byte order, so 300 becomes 44, 1, 0, 0. The
// cast to unsigned keeps the shifts well defined for negative values. Changing the order would
// change the names built from these keys.
void PutInt(std::vector<unsigned char>& key, int value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k) key.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

// The parameter is left out of the comparison, so the same splitter found twice at one place
// counts once even if the two parameters differ slightly.
bool SameOccurrence(const SplitOccurrence& a, const SplitOccurrence& b) {
    return a.kind == b.kind && a.entity == b.entity && a.order == b.order;
}

// The token a temporary attribute gives the entity; false when it has none.
bool TokenOf(int entity, int* token) {
    int tagged = 0;
    return JMAttributeHasTokenAttribute(entity, token, &tagged) == 0;
}

}  // namespace

// Grows by an eighth, but by no less than 4 and no more than 1024: 0 becomes 4, 100 becomes 112,
// and 10000 becomes 11024. The result is larger than the input, so a reserve with it makes room
// for the next element.
std::size_t SplitArrayGrowth(std::size_t size) {
    return size + std::clamp<std::size_t>(size / 8, 4, 1024);
}

// Returns the one kind that the listed entities share. An empty list, an unsupported class, a
// failed query or a mixture gives kSplitNone. Fins count as edges, so a list of edges and fins is
// still of one kind.
int ClassifyEntityList(const std::vector<int>& entities) {
    if (entities.empty()) return kSplitNone;
    int kind = -1;
    for (int e : entities) {
        int cls = 0;
        if (pf::AskClass(e, &cls) != 0) return kSplitNone;
        const int k = cls == GM_CLASS_vertex                          ? kSplitVertices
                      : (cls == GM_CLASS_edge || cls == GM_CLASS_fin) ? kSplitEdges
                      : cls == GM_CLASS_face                          ? kSplitFaces
                                                                      : kSplitNone;
        if (k == kSplitNone || (kind >= 0 && k != kind)) return kSplitNone;
        kind = k;
    }
    return kind;
}

// An edge without a curve, or whose curve cannot be asked, gives parameter 0 and success; just a
// failed parameterisation is reported.
int SplitCurveBrep::EdgeParameterOfPoint(int edge, const tagGPosition& point, double* parameter) {
    *parameter = 0;
    int curve = 0;
    if (pf::EdgeAskCurve(edge, &curve) != 0 || !curve) return 0;
    return pf::CurveParameteriseVector(curve, point, parameter);
}

// The pointer leads into rings_ and is valid until that vector grows. Rings are added in
// PreparePrimaryPositions, before the splitters run.
RingEdgeEntry* SplitCurveBrep::RingOf(int edge) {
    for (RingEdgeEntry& r : rings_)
        if (r.edge == edge) return &r;
    return nullptr;
}

// Returns the rank of an end vertex: 0 at the reference end and 1 at the other. The start
// reference decides when there is one, otherwise the end reference, and with neither the answer is
// 0. If the start reference holds vertex 12 of an edge from 11 to 12, vertex 11 gets 1.
int SplitCurveBrep::IsReferenceEndVertex(std::size_t primary, int vertex) const {
    const auto contains = [vertex](const SplitCurveReference& r) {
        return std::find(r.entities.begin(), r.entities.end(), vertex) != r.entities.end();
    };
    if (primary < starts_.size() && !starts_[primary].entities.empty()) return contains(starts_[primary]) ? 0 : 1;
    if (primary < ends_.size() && !ends_[primary].entities.empty()) return contains(ends_[primary]) ? 1 : 0;
    return 0;
}

// Joins a record to those already at the same position, provided they share an origin or a
// primary; otherwise it is appended. End records share their default origin, so a vertex common to
// two primaries becomes one record with an occurrence for each, and OccurrenceOf can then find the
// rank on either primary.
void SplitCurveBrep::MergeSplitPosition(SplitPositionArray& array, std::unique_ptr<SplitPosition> record) {
    bool coincided = false;
    for (auto& existing : array) {
        if (!(existing->origin == record->origin || existing->primary == record->primary)) continue;
        if (!McPositionEquals(existing->position, record->position)) continue;
        coincided = true;
        // The search does not stop at the first match: each coinciding record takes the
        // occurrences it lacks.
        for (const SplitOccurrence& o : record->occurrences)
            if (std::none_of(existing->occurrences.begin(), existing->occurrences.end(),
                             [&](const SplitOccurrence& e) { return SameOccurrence(e, o); })) {
                if (existing->occurrences.size() == existing->occurrences.capacity())
                    existing->occurrences.reserve(SplitArrayGrowth(existing->occurrences.size()));
                existing->occurrences.push_back(o);
            }
    }
    if (coincided) return;  // the record is freed here
    if (array.size() == array.capacity()) array.reserve(SplitArrayGrowth(array.size()));
    array.push_back(std::move(record));
}

// Gives the parameter of a position on the ring, or that of the ring's reference end when position
// is null or unset. An unset position is also filled in with the reference point, so the argument
// is both input and output. An edge that is not a ring gives kSplitNoRing.
int SplitCurveBrep::GetRingReferenceParameter(int primary, tagGPosition* position, double* parameter) {
    RingEdgeEntry* ring = RingOf(primary);
    if (!ring) return kSplitNoRing;
    // The ring's geometry comes from its selection: one curve object that
    // starts at the ring's reference end. It is read once, before the ring is
    // split, so the reference stays where the selected ring started.
    if (!ring->objectRead) {
        int curve = 0;
        if (int err = pf::EdgeAskCurve(primary, &curve)) return err;
        if (!curve || !ring->proxy || FAILED(pf::AskProxyGeometryObject(ring->proxy, curve, &ring->object)))
            return kSplitNoRing;
        if (int err = pf::ObjectEndPoints(ring->object, &ring->reference, nullptr)) return err;
        if (int err = pf::PointFromObject(ring->object, ring->reference, &ring->referenceParameter)) return err;
        // Set only after the end point and its parameter were both read, so a failed read is tried
        // again on the next call instead of leaving half-filled values in use.
        ring->objectRead = true;
    }
    if (!position || position->x >= kUnsetCoordinate) {
        if (position) *position = ring->reference;
        *parameter = ring->referenceParameter;
        return 0;
    }
    return pf::PointFromObject(ring->object, *position, parameter);
}

// Makes a record with a single occurrence of rank 0 and merges it into the list of the current
// splitter. Two edges of one splitter that meet the primary at the same place thus give one record
// with two occurrences.
int SplitCurveBrep::UAddPositionToVertexArray(const tagGPosition& position, double parameter, int origin,
                                              int primary, int kind, int entity, SplitPositionArray& local) {
    std::unique_ptr<SplitPosition> record(new (std::nothrow) SplitPosition);
    if (!record) return kSplitNoMemory;
    record->position = position;
    record->origin = origin;
    record->primary = primary;
    SplitOccurrence o{kind, entity, 0, 0, parameter};
    // On a ring the caller's parameter is replaced by one measured on the ring's geometry object.
    // USortVertexArrayInRefDirection compares it with the reference parameter, which is measured
    // on that same object.
    if (RingOf(primary)) {
        tagGPosition at = position;
        if (int err = GetRingReferenceParameter(primary, &at, &o.parameter)) {
            pf::ReportError(E_FAIL, "no reference parameter on the ring", kSplitSource, __LINE__,
                            "UAddPositionToVertexArray");
            return err;
        }
    }
    record->occurrences.push_back(o);
    MergeSplitPosition(local, std::move(record));
    return 0;
}

// Ranks the positions that one splitter made on one primary, counting from the reference end. The
// reference is sorted in among them, and whether it comes first tells the direction. For
// parameters 0.7 and 0.2 and a reference of 0 the ranks are 1 and 0; with a reference of 1 they
// are 0 and 1.
int SplitCurveBrep::USortVertexArrayInRefDirection(int primary, SplitPositionArray& local) {
    const std::size_t n = local.size();
    if (n == 0) return 0;
    if (n == 1) {
        local[0]->occurrences.front().order = 0;
        return 0;
    }
    double reference = 0;
    if (RingOf(primary)) {
        if (int err = GetRingReferenceParameter(primary, nullptr, &reference)) {
            pf::ReportError(E_FAIL, "no reference parameter on the ring", kSplitSource, __LINE__,
                            "USortVertexArrayInRefDirection");
            return err;
        }
    } else {
        // On an open edge the reference is the parameter of the end with rank 0.
        // PreparePrimaryPositions has recorded both ends with their ranks, so it must have run
        // before the splitters.
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(primary, v)) return err;
        const SplitPosition* first = FindPositionOfVertex(v[0]);
        const SplitPosition* second = FindPositionOfVertex(v[1]);
        const SplitOccurrence* o0 = first ? first->OccurrenceOf(primary) : nullptr;
        const SplitOccurrence* o1 = second ? second->OccurrenceOf(primary) : nullptr;
        if (o0 && o0->order == 0) reference = o0->parameter;
        else if (o1) reference = o1->parameter;
        else if (o0) reference = o0->parameter;
    }
    struct Item {
        double parameter;
        int index;
    };
    std::vector<Item> items;
    items.reserve(n + 1);
    for (std::size_t i = 0; i < n; ++i) items.push_back({local[i]->occurrences.front().parameter, static_cast<int>(i)});
    // Index -1 marks the reference among the real positions. It takes a place in the sorted list,
    // which is why the forward ranks below are i - 1.
    items.push_back({reference, -1});
    std::qsort(items.data(), items.size(), sizeof(Item), [](const void* a, const void* b) {
        const double x = static_cast<const Item*>(a)->parameter, y = static_cast<const Item*>(b)->parameter;
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    const bool referenceFirst = items.front().index == -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].index < 0) continue;
        // With the reference last, the ranks run backwards: of two positions, i = 1 gets 2 - 1 - 1
        // = 0 and i = 0 gets 1.
        const int order = referenceFirst ? static_cast<int>(i) - 1 : static_cast<int>(n) - 1 - static_cast<int>(i);
        local[static_cast<std::size_t>(items[i].index)]->occurrences.front().order = order;
    }
    return 0;
}

// Lays the ground for the rest: tokens for the primaries, the list of edges to work on, a record
// for each end of an open edge and a ring entry for a closed one. The tokens are given before the
// first cut, and the names are built from them afterwards.
int SplitCurveBrep::PreparePrimaryPositions() {
    for (std::size_t p = 0; p < primaries_.size(); ++p) {
        SplitCurveReference& r = primaries_[p];
        TAG_LIST list(static_cast<int>(r.entities.size()), r.entities.data());
        if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table_.Get(), r.feature.Get(), r.domain.Get(), &list)))
            return kSplitNamingFailed;
        for (int e : r.entities) {
            // An edge held by two primaries is worked on once, so it is not intersected and
            // imprinted twice.
            if (std::find(working_.begin(), working_.end(), e) == working_.end()) working_.push_back(e);
            int v[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(e, v)) return err;
            // Two different vertices make an open edge. Anything else closes on itself and has no
            // ends to rank, so it is kept as a ring.
            if (v[0] && v[1] && v[0] != v[1]) {
                const int f0 = IsReferenceEndVertex(p, v[0]);
                for (int k = 0; k < 2; ++k) {
                    std::unique_ptr<SplitPosition> end(new (std::nothrow) SplitPosition);
                    if (!end) return kSplitNoMemory;
                    // Type 1 marks a vertex that was there before the split; type 0 marks a
                    // position found by a splitter. Imprinting and both naming routines depend on
                    // the difference.
                    end->type = 1;
                    end->vertex = v[k];
                    if (int err = pf::VertexPosition(v[k], &end->position)) return err;
                    double t = 0;
                    if (int err = EdgeParameterOfPoint(e, end->position, &t)) return err;
                    // The second end takes the opposite rank of the first, so the two differ even
                    // when the reference matches neither vertex.
                    end->occurrences.push_back(SplitOccurrence{kSplitEdges, e, k == 0 ? f0 : 1 - f0, 0, t});
                    MergeSplitPosition(positions_, std::move(end));
                }
            } else {
                RingEdgeEntry ring;
                ring.edge = e;
                ring.proxy = r.proxy.Get();
                // A closed edge may carry one vertex or none, and 0 stands for none.
                // ImprintSplitPositions removes a recorded vertex once the ring is split.
                ring.vertex = (v[0] && v[0] == v[1]) ? v[0] : 0;
                rings_.push_back(ring);
            }
        }
    }
    for (SplitCurveReference& s : splitters_) {
        // Only edges and faces have entities that can take a token. The other kinds enter the
        // names through their naming id.
        if (s.kind != kSplitEdges && s.kind != kSplitFaces) continue;
        TAG_LIST list(static_cast<int>(s.entities.size()), s.entities.data());
        JMMonikerTableUpdateAndAttributeEntities(table_.Get(), s.feature.Get(), s.domain.Get(), &list);
    }
    return 0;
}

// Merges what one splitter found on the primary into the position array.
int SplitCurveBrep::TakeLocalPositions(int primary, SplitPositionArray& local) {
    if (local.size() > 1)
        if (int err = USortVertexArrayInRefDirection(primary, local)) return err;
    const bool found = !local.empty();
    for (auto& record : local) MergeSplitPosition(positions_, std::move(record));
    local.clear();
    if (found) {
        missed_ = false;
        // Notes that the ring gets new vertices, which allows ImprintSplitPositions to remove its
        // original one.
        if (RingEdgeEntry* ring = RingOf(primary)) ring->split = 1;
    } else {
        missed_ = true;
    }
    return 0;
}

// Serves splitting edges as well as primaries. The interval keeps an intersection within the
// edge's own stretch of its curve, and an edge without a curve is an error because it cannot be
// intersected.
int SplitCurveBrep::PrimaryCurve(int primary, int* curve, GM_interval_t* interval) {
    if (int err = pf::EdgeAskCurve(primary, curve)) return err;
    if (!*curve) return kSplitNoCurve;
    return pf::EdgeFindInterval(primary, interval);
}

// The primary's curve is passed first and parameter[0] is read back, so the stored parameters lie
// on the primary. Swapping the curves would rank positions by the splitter's parameter. The
// splitting edge itself goes into the occurrence, since its token becomes part of the vertex name.
int SplitCurveBrep::SplitByEdges(const SplitCurveReference& s, int primary) {
    int curve = 0;
    GM_interval_t interval{};
    if (int err = PrimaryCurve(primary, &curve, &interval)) return err;
    SplitPositionArray local;
    for (int e : s.entities) {
        int other = 0;
        GM_interval_t otherInterval{};
        if (int err = PrimaryCurve(e, &other, &otherInterval)) return err;
        std::vector<GM_intersection_t> hits;
        if (int err = pf::CurveIntersectCurveHits(curve, interval, other, otherInterval, hits)) return err;
        for (const GM_intersection_t& h : hits)
            if (int err = UAddPositionToVertexArray(tagGPosition{h.vector.coord[0], h.vector.coord[1], h.vector.coord[2]},
                                                    h.parameter[0], 1, primary, kSplitEdges, e, local))
                return err;
    }
    return TakeLocalPositions(primary, local);
}

// Works like SplitByEdges, but each hit remembers the face that made it, so two faces cutting one
// primary give different names.
int SplitCurveBrep::SplitByFaces(const SplitCurveReference& s, int primary) {
    int curve = 0;
    GM_interval_t interval{};
    if (int err = PrimaryCurve(primary, &curve, &interval)) return err;
    SplitPositionArray local;
    for (int f : s.entities) {
        std::vector<GM_intersection_t> hits;
        if (int err = pf::FaceIntersectCurve(f, curve, interval, hits)) return err;
        for (const GM_intersection_t& h : hits)
            if (int err = UAddPositionToVertexArray(tagGPosition{h.vector.coord[0], h.vector.coord[1], h.vector.coord[2]},
                                                    h.parameter[0], 1, primary, kSplitFaces, f, local))
                return err;
    }
    return TakeLocalPositions(primary, local);
}

// Builds a temporary plane and intersects the primary with it over its full extent. The hits carry
// the plane's naming id, because the temporary entity does not outlast the call and cannot serve
// in a name.
int SplitCurveBrep::SplitByPlane(const SplitCurveReference& s, int primary) {
    int curve = 0;
    GM_interval_t interval{};
    if (int err = PrimaryCurve(primary, &curve, &interval)) return err;
    double n[3], x[3];
    tb::frame::UnitizeVector(n, s.plane.normal);
    tb::frame::UnitizeVector(x, s.plane.xDirection);
    int plane = 0;
    if (int err = pf::PlaneCreate(tagGPosition{s.plane.origin[0], s.plane.origin[1], s.plane.origin[2]},
                                  tagGUnitVector{n[0], n[1], n[2]}, tagGUnitVector{x[0], x[1], x[2]}, &plane))
        return err;
    pf::TempEntity keep(plane);
    std::vector<GM_intersection_t> hits;
    GM_intersect_o_t options{};
    options.o_t_version = 1;
    if (int err = pf::SurfIntersectCurve(plane, curve, interval, options, hits)) return err;
    SplitPositionArray local;
    for (const GM_intersection_t& h : hits)
        if (int err = UAddPositionToVertexArray(tagGPosition{h.vector.coord[0], h.vector.coord[1], h.vector.coord[2]},
                                                h.parameter[0], 1, primary, kSplitPlane, s.namingId, local))
            return err;
    return TakeLocalPositions(primary, local);
}

int SplitCurveBrep::SplitByLine(const SplitCurveReference& s, int primary) {
    int curve = 0;
    GM_interval_t interval{};
    if (int err = PrimaryCurve(primary, &curve, &interval)) return err;
    double d[3];
    // A unit direction makes the line's parameter a length, which is what the start and end
    // distances from SetSplittingElements are measured in.
    tb::frame::UnitizeVector(d, s.line.direction);
    int line = 0;
    if (int err = pf::LineCreate(tagGPosition{s.line.origin[0], s.line.origin[1], s.line.origin[2]},
                                 tagGUnitVector{d[0], d[1], d[2]}, &line))
        return err;
    pf::TempEntity keep(line);
    std::vector<GM_intersection_t> hits;
    if (int err = pf::CurveIntersectCurveHits(curve, interval, line, GM_interval_t{{s.line.start, s.line.end}}, hits))
        return err;
    SplitPositionArray local;
    for (const GM_intersection_t& h : hits)
        if (int err = UAddPositionToVertexArray(tagGPosition{h.vector.coord[0], h.vector.coord[1], h.vector.coord[2]},
                                                h.parameter[0], 1, primary, kSplitLine, s.namingId, local))
            return err;
    return TakeLocalPositions(primary, local);
}

// Asks for the place on the primary nearest to the point and takes it when it is close enough. A
// point splits a primary at most once, since the loop ends at the first range accepted.
int SplitCurveBrep::SplitByPoint(const SplitCurveReference& s, int primary) {
    GM_range_local_o_t options{};
    options.o_t_version = 2;
    options.have_tolerance = 0;
    options.report = GM_RANGE_topology_all;
    options.find_all = 0;
    std::vector<GM_range_t> ranges;
    if (int err = pf::TopolRangeLocalVector(primary, s.point, options, ranges)) return err;
    SplitPositionArray local;
    for (const GM_range_t& r : ranges) {
        // Written as a negation so that a distance that is not a number is refused too.
        if (!(r.distance <= kSplitPointDistance)) continue;
        if (r.end[0].topology != primary && r.end[0].topology != 0) continue;
        // The position is the one reported on the primary, not the splitting point itself, so the
        // later imprint works with a place on the edge.
        const tagGPosition at{r.end[0].vector.coord[0], r.end[0].vector.coord[1], r.end[0].vector.coord[2]};
        double t = 0;
        if (int err = EdgeParameterOfPoint(primary, at, &t)) return err;
        if (int err = UAddPositionToVertexArray(at, t, 1, primary, kSplitPoint, s.namingId, local)) return err;
        break;
    }
    return TakeLocalPositions(primary, local);
}

// Returns the end vertex of the edge that the point lies on, or 0. A failed query counts as "not
// there", and the point is then imprinted as usual.
int SplitCurveBrep::FindEndVertexAtPoint(int edge, int point) {
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v) != 0) return 0;
    for (int vertex : v) {
        if (!vertex) continue;
        int on = 0;
        if (pf::IsPointOnEntity(point, vertex, &on) == 0 && on) return vertex;
    }
    return 0;
}

// Turns the positions of one original primary into vertices and adds the resulting pieces to
// working_. End records are passed over, as their vertices exist already.
int SplitCurveBrep::ImprintSplitPositions(int primary) {
    RingEdgeEntry* ring = RingOf(primary);
    // The vertex at which a split ring used to close goes first. Left in place it would cut the
    // ring where no position was found. An unsplit ring keeps its vertex, and clearing the entry
    // prevents a second removal.
    if (ring && ring->split && ring->vertex) {
        if (int err = pf::TopolDeleteRedundant(ring->vertex)) return err;
        ringVertexRemoved_ = true;
        ring->vertex = 0;
    }
    // All positions of the primary are imprinted in one kernel operation;
    // one at an existing vertex takes no vertex of its own.
    std::vector<SplitPosition*> pending;
    // Runs in step with pending: the vertex returned for points[i] belongs to pending[i], so the
    // two must be filled together.
    std::vector<int> points;
    // Holds the temporary points until the function returns, because the imprint further down
    // still uses them.
    std::vector<pf::TempEntity> keep;
    for (auto& record : positions_) {
        if (record->type != 0 || record->primary != primary) continue;
        if (record->occurrences.size() > 1) severalAtOnePosition_ = true;
        int point = 0;
        if (int err = pf::PointCreate(record->position, &point)) return err;
        keep.emplace_back(point);
        // Such a record is left out of the imprint and gets no vertex here, so UAttributeVertex
        // passes over it and the end's own record supplies the name.
        if (FindEndVertexAtPoint(primary, point)) continue;
        pending.push_back(record.get());
        points.push_back(point);
    }
    if (points.empty()) return 0;
    std::vector<int> vertices, pieces;
    // A position off every piece of its primary is a failure.
    if (int err = pf::EdgeImprintPoints(primary, points, vertices, pieces)) return err;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (!vertices[i]) continue;
        pending[i]->vertex = vertices[i];
        imprinted_ = true;
    }
    // The pieces must be listed here to be named, as NameSplitTopology walks working_.
    working_.insert(working_.end(), pieces.begin(), pieces.end());
    return 0;
}

// The pointer leads into the occurrence list and lasts until that list grows. Null means the
// record has nothing on this edge.
const SplitOccurrence* SplitPosition::OccurrenceOf(int edge) const {
    for (const SplitOccurrence& o : occurrences)
        if (o.entity == edge) return &o;
    return nullptr;
}

// Searches the records one by one until NameSplitTopology has built the map, then uses the map.
// Both ways give the first record of a vertex, and vertex 0 gives null.
SplitPosition* SplitCurveBrep::FindPositionOfVertex(int vertex) const {
    if (!vertex) return nullptr;
    if (!positionOfVertex_.empty()) {
        const auto it = positionOfVertex_.find(vertex);
        return it == positionOfVertex_.end() ? nullptr : it->second;
    }
    for (const auto& record : positions_)
        if (record->vertex == vertex) return record.get();
    return nullptr;
}

// Names a vertex by its primary and by what lies there. For a plane with naming id 300 at rank 1
// on a primary with token 5, the key is 1, 1, then 5, 0, 0, 0, then the kind, then 44, 1, 0, 0,
// then 1. An end vertex belongs to no single primary, so its head token stays 0.
int SplitCurveBrep::UAttributeVertex(const SplitPosition& record) {
    if (!record.vertex) return 0;
    std::vector<unsigned char> key(kVertexKeyLead, kVertexKeyLead + 2);
    int primaryToken = 0;
    if (record.type == 0 && !TokenOf(record.primary, &primaryToken)) return kSplitNamingFailed;
    PutInt(key, primaryToken);
    for (const SplitOccurrence& o : record.occurrences) {
        key.push_back(static_cast<unsigned char>(o.kind));
        int value = o.entity;
        // The occurrences of an end vertex name primary edges, so they need a token just as
        // splitting edges and faces do. For the other kinds the entity already holds the naming id
        // and is written as it is.
        if (record.type == 1 || o.kind == kSplitEdges || o.kind == kSplitFaces)
            if (!TokenOf(o.entity, &value)) return kSplitNamingFailed;
        PutInt(key, value);
        // The mask loses nothing, because ComputeSplitCurve has refused ranks of 256 and above.
        key.push_back(static_cast<unsigned char>(o.order & 0xff));
    }
    static_assert(kVertexKeyHead == 6 && kVertexKeyGroup == 6);
    if (FAILED(pf::CreateBoundName(domain_.Get(), record.vertex, kSplitVertexBind, GUID_NULL, namingId_,
                                   static_cast<int>(key.size()), key.data(), 1, 0)))
        return kSplitNamingFailed;
    return 0;
}

// Tells apart two pieces that run between the same two vertices, as when a ring is cut twice;
// their vertex tokens alone would give both the same name. The piece at the ring's reference gets
// 0 and the other 1. Without such a partner, or off a ring, the index is 0.
int SplitCurveBrep::UGetEdgeRefIndex(int edge, int primary) {
    int va[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, va) != 0) return 0;
    int other = 0;
    // The smaller vertex comes first in the map's keys, so two pieces that run in opposite
    // directions are still found together.
    const auto same = snapshotByEnds_.find(std::minmax(va[0], va[1]));
    if (same != snapshotByEnds_.end())
        for (int c : same->second)
            if (c != edge) {
                other = c;
                break;
            }
    if (!other) return 0;
    RingEdgeEntry* ring = RingOf(primary);
    if (!ring) return 0;
    // Unset coordinates ask GetRingReferenceParameter for the reference point itself, which it
    // writes back into the variable.
    tagGPosition reference{kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate};
    double referenceParameter = 0;
    if (GetRingReferenceParameter(primary, &reference, &referenceParameter) != 0) return 0;
    const bool aHas = EdgeContainsPosition(edge, reference);
    const bool cHas = EdgeContainsPosition(other, reference);
    if (aHas && !cHas) return 0;
    if (!aHas && cHas) return 1;
    if (!aHas && !cHas) return 0;
    // Both pieces touch the reference when a cut falls exactly on it, so their midpoints decide.
    // With the reference at parameter 0 and midpoints at 0.2 and 0.6, the piece at 0.2 gets 0 and
    // the one at 0.6 gets 1.
    tagGPosition ma{}, mc{};
    double ta = 0, tc = 0;
    if (pf::EdgeMidPointOf(edge, &ma) != 0 || pf::EdgeMidPointOf(other, &mc) != 0) return 0;
    if (EdgeParameterOfPoint(primary, ma, &ta) != 0 || EdgeParameterOfPoint(primary, mc, &tc) != 0) return 0;
    return std::fabs(tc - referenceParameter) > std::fabs(ta - referenceParameter) ? 0 : 1;
}

// A failed query counts as not containing the position.
bool SplitCurveBrep::EdgeContainsPosition(int edge, const tagGPosition& position) {
    int topology = 0;
    return pf::EdgeContainsVector(edge, position, &topology) == 0 && topology != 0;
}

// Names a piece from what bounds it. Next to an original end, the primary's token is written twice
// with that end's rank, so a primary with token 5 cut once gives 5, 5, 0 and 5, 5, 1. Between two
// cuts the tokens of both vertices are used.
int SplitCurveBrep::UAttributeEdge(int edge) {
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    const SplitPosition* r0 = FindPositionOfVertex(v[0]);
    const SplitPosition* r1 = FindPositionOfVertex(v[1]);
    // A piece with an end that no record knows is left without a name, which is not an error.
    if (!r0 || !r1) return 0;
    int a = 0, b = 0, index = 0;
    if (r0->type == 1 && r1->type == 0) {
        a = b = r1->primary;
        const SplitOccurrence* o = r0->OccurrenceOf(a);
        index = o ? o->order : 0;
    } else if (r0->type == 0 && r1->type == 1) {
        a = b = r0->primary;
        const SplitOccurrence* o = r1->OccurrenceOf(a);
        index = o ? o->order : 0;
    } else if (r0->type == 0 && r1->type == 0) {
        // A ring cut once has the same vertex at both ends, so the two tokens are equal and the
        // index is 0.
        a = v[0];
        b = v[1];
        index = UGetEdgeRefIndex(edge, r0->primary);
    } else {
        // Both ends were there before, so the edge was not split and gets no name from this
        // feature.
        return 0;
    }
    int ta = 0, tb = 0;
    if (!TokenOf(a, &ta) || !TokenOf(b, &tb)) return kSplitNamingFailed;
    std::vector<unsigned char> key{kEdgeKeyLead};
    PutInt(key, ta);
    PutInt(key, tb);
    key.push_back(static_cast<unsigned char>(index & 0xff));
    static_assert(kEdgeKeyLength == 10);
    if (FAILED(pf::CreateBoundName(domain_.Get(), edge, kSplitEdgeBind, GUID_NULL, namingId_,
                                   static_cast<int>(key.size()), key.data(), 1, 0)))
        return kSplitNamingFailed;
    return 0;
}

// The order matters: vertices are named first, then given tokens, then indexed, and edges come
// last, because an edge between two cuts is named by the tokens of its vertices.
int SplitCurveBrep::NameSplitTopology() {
    std::vector<int> vertices;
    for (const auto& record : positions_) {
        if (int err = UAttributeVertex(*record)) return err;
        if (record->vertex) vertices.push_back(record->vertex);
    }
    if (!primaries_.empty()) {
        // The vertices of all primaries are given their tokens under the feature and domain of the
        // first primary.
        TAG_LIST list(static_cast<int>(vertices.size()), vertices.data());
        if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table_.Get(), primaries_.front().feature.Get(),
                                                           primaries_.front().domain.Get(), &list)))
            return kSplitNamingFailed;
    }
    // The maps are built from the final edges, after imprinting, so UGetEdgeRefIndex sees the
    // finished pieces.
    snapshot_ = working_;
    positionOfVertex_.clear();
    for (auto it = positions_.rbegin(); it != positions_.rend(); ++it)  // the first record wins a vertex
        if ((*it)->vertex) positionOfVertex_[(*it)->vertex] = it->get();
    snapshotByEnds_.clear();
    for (int c : snapshot_) {
        int vc[2] = {0, 0};
        // An edge whose vertices cannot be read is left out of the map and so is not found as a
        // partner.
        if (pf::EdgeAskVertices(c, vc) == 0) snapshotByEnds_[std::minmax(vc[0], vc[1])].push_back(c);
    }
    for (int e : working_)
        if (int err = UAttributeEdge(e)) return err;
    return 0;
}

// Checks the vertices that bounded the primaries before the split; those made by the split are
// left out.
void SplitCurveBrep::CheckEndVertices() {
    for (const auto& record : positions_)
        if (record->type == 1 && record->vertex) pf::CheckSubEntity(record->vertex);
}

}  // namespace curve
