// Naming of loft-based surface bodies: section marks and records before the
// loft, (code, index) names after it. Every failure is reported once where
// it happens; names made before it stay on the body.
#include "loft/UnisurfNaming.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/TokenList.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftSurfaceNaming.h"

namespace loft {
namespace {

// These names tell the report where a failure happened. The steps of UnisurfNamer report under
// kCreateNames, apart from the edge count check of NameSectionEdges, which uses kNameEdges.
constexpr char kSetTracking[] = "JMSetUnisurfTrackingAttributes";
constexpr char kCreateNames[] = "JMCreateMonikerAttributesForUnisurf";
constexpr char kNameEdges[] = "NameUnisurfEdges";
constexpr char kNameEntity[] = "NameUnisurfEntity";
constexpr char kEdgeHaving[] = "GetEdgeHavingThesePositions";
constexpr char kEdgesHaving[] = "GetEdgesHavingThesePositions";
constexpr char kLieOnWire[] = "DoesThisEdgeLieOnThisWire";

constexpr double kDefaultPrecision = 1e-8;     // a vertex the kernel gives no precision
constexpr double kPositionTolerance = 1e-6;    // a position recorded without precision
constexpr double kMinimumTolerance = 1e-8;
constexpr double kNearTolerance = 1e-5;        // other end of an edge; entities near a position
constexpr double kSectionBodyDistance = 1e-6;  // an edge lying on a section body
constexpr double kOnWireDeviation = 1e-5;
// From this version on, GetEdgeHavingThesePositions lets the found vertex's own precision adjust
// the tolerance.
constexpr unsigned kVertexPrecisionVersion = 16;
constexpr unsigned kEdgeCountCheckVersion = 15;  // checked above this version
constexpr int kWalkLimit = 100000;               // a section's vertex walk never loops forever

using EdgeSet = std::set<int>;

bool Contains(const std::vector<int>& v, int t) { return std::find(v.begin(), v.end(), t) != v.end(); }

double PrecisionOf(int vertex) {
    double p = 0.0;
    // Written as a negated comparison so that zero, negative and NaN precisions all fall back to
    // the default.
    if (pf::VertexAskPrecision(vertex, &p) != GM_ERR_OK || !(p > 0.0)) return kDefaultPrecision;
    return p;
}

// A tag attribute {kind, code} on the entity.
int MarkSectionEntity(int entity, int kind, int code) {
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    if (!attdef) return GM_ERR_general;
    int attrib = 0;
    if (int err = pf::MarkEntity(entity, attdef, &attrib)) return err;
    // NameCaps rejects a section face mark that does not hold exactly two values, so the pair
    // written here and the check there belong together.
    return pf::AttribSetInts(attrib, 0, {kind, code});
}

// The ints of the entity's first tag attribute; found false without one.
int FirstTagAttribute(int entity, std::vector<int>& values, bool* found) {
    *found = false;
    values.clear();
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    if (!attdef) return GM_ERR_general;
    std::vector<int> attribs;
    if (int err = pf::EntityAskAttribs(entity, attdef, attribs)) return err;
    // An entity without the attribute is a success with found false, so callers must test found
    // before using the values. When there are several attributes, only the first is read.
    if (attribs.empty()) return GM_ERR_OK;
    *found = true;
    return pf::AttribAskInts(attribs.front(), 0, values);
}

// On failure the point is still the origin, which looks like a valid position, so *err has to be
// checked first.
tagGPosition MidPoint(int edge, int* err) {
    double p[3] = {0, 0, 0};
    *err = pf::EdgeMidPoint(edge, p);
    return tagGPosition{p[0], p[1], p[2]};
}

// A zero body and a failed query both give 0, so a caller cannot tell them from a body without
// edges.
int EdgeCount(int body) {
    std::vector<int> edges;
    return body && pf::BodyAskEdges(body, edges) == GM_ERR_OK ? int(edges.size()) : 0;
}

// Whether the point lies on the edge within the edge's precision.
int PointOnEdge(int edge, const tagGPosition& point, bool* on) {
    *on = false;
    double parameter = 0.0;
    if (int err = pf::ProjectPointOnEdge(edge, point, &parameter)) return err;
    bool found = false;
    double distance = 0.0;
    if (int err = pf::TopolRangeVector(edge, point, &found, &distance)) return err;
    double precision = 0.0;
    // An edge for which the kernel gives no positive precision is tested with 1e-8; a point
    // exactly at the limit still counts as on the edge.
    if (pf::EdgeAskPrecision(edge, &precision) != GM_ERR_OK || !(precision > 0.0)) precision = kDefaultPrecision;
    *on = found && distance <= precision;
    return GM_ERR_OK;
}

// Whether the entity lies within the distance of the body.
int NearBody(int entity, int body, double tolerance, bool* near) {
    *near = false;
    bool found = false;
    double distance = 0.0;
    tagGPosition nearest{};
    int topology = 0;
    if (int err = pf::TopolRange(entity, body, &found, &distance, &nearest, &topology)) return err;
    *near = found && distance <= tolerance;
    return GM_ERR_OK;
}

// Names one body in a single Run. The steps share state, so their order matters: NameCaps takes
// the caps out of faces_, NameSectionEdges and NameLateralEdges fill the two maps, and
// NameLateralFaces finds each remaining face by the edges in those maps. named_ keeps an entity
// from being named twice. One object serves one Run, since the lists are never reset.
class UnisurfNamer {
public:
    UnisurfNamer(IUnknown* domain, int featureId, unsigned version, int body)
        : domain_(domain), featureId_(featureId), version_(version), body_(body) {}

    int Run(int trackCount, const GM_BODY_tracking_t* tracks, UnisurfSectionData* first, int firstBody,
            JMLoftCrossSection* firstSection, UnisurfSectionData* last, int lastBody, JMLoftCrossSection* lastSection,
            bool openSections, bool noEndSectionNames);

private:
    bool IsNamed(int entity) const { return named_.Contains(entity); }
    // The entity joins named_ only after the name was made, so a failure does not leave it marked
    // as named. Caps are named through other calls and are added to named_ by hand.
    int Name(int entity, int code, int index) {
        if (int s = NameUnisurfEntity(domain_, featureId_, entity, code, index)) return s;
        named_.Add(entity);
        return 0;
    }
    int NameCaps(int trackCount, const GM_BODY_tracking_t* tracks);
    int NameWithoutPositions(const UnisurfSectionData& first, int firstBody, bool firstPoint,
                             const UnisurfSectionData& last, int lastBody, bool lastPoint);
    int NameSectionEdges(int code, const UnisurfSectionData& data, int sectionBody, JMLoftCrossSection* section,
                         const std::vector<int>& vertices);
    int NameLateralEdges(const UnisurfSectionData& first, const UnisurfSectionData& last);
    int NameLateralFaces(bool openSections, bool stripsFromLaterals);

    IUnknown* domain_;
    int featureId_;
    unsigned version_;
    int body_;
    TAG_LIST named_;
    std::vector<int> faces_;  // faces not named as caps
    // Used to tell whether the body has cap edges at all; NameWithoutPositions stops after the
    // face when either list has entries.
    std::vector<int> startCapEdges_, endCapEdges_;
    // Both maps are keyed by the index in the name, starting at 1. The first and the last section
    // write into the same sectionMap_, so sectionMap_[1] can hold the first edge of each end, and
    // together these bound one lateral face.
    std::map<int, EdgeSet> sectionMap_, lateralMap_;
};

// Finds caps through the tracking records: a product face is a cap when its source face carries
// the mark set by JMSetUnisurfTrackingAttributes. It has to run before the other steps, because
// they count faces_ as lateral faces only.
int UnisurfNamer::NameCaps(int trackCount, const GM_BODY_tracking_t* tracks) {
    for (int t = 0; t < trackCount && tracks; ++t) {
        const GM_BODY_tracking_t& r = tracks[t];
        // The lateral-edge records (originals: section vertices) do not name caps.
        if (r.track == GM_LOFT_track_edge) continue;
        if (r.n_products != 1 || !r.products) {
            TB_REPORT(E_FAIL, "a tracking record without exactly one product", kCreateNames);
            return kUnisurfMalformed;
        }
        const int product = r.products[0];
        if (IsNamed(product)) continue;
        if (!pf::IsOfClass(product, GM_CLASS_face)) {
            TB_REPORT(E_FAIL, "a tracked product that is not a face", kCreateNames);
            return kUnisurfMalformed;
        }
        std::vector<int> kinds, codes;
        bool originalFaces = false;
        for (int s = 0; s < r.n_sources && r.sources; ++s) {
            const int source = r.sources[s];
            // Sources that are no longer live entities, or are not faces, say nothing about caps
            // and are passed over.
            if (!pf::IsEntity(source) || !pf::IsOfClass(source, GM_CLASS_face)) continue;
            originalFaces = true;
            std::vector<int> values;
            bool found = false;
            if (int err = FirstTagAttribute(source, values, &found)) {
                TB_KERNEL_REPORT(err, "the mark of a section face could not be read", kCreateNames);
                return err;
            }
            if (!found) continue;
            if (values.size() != 2) {
                TB_REPORT(E_FAIL, "a section face mark without two values", kCreateNames);
                return kUnisurfMalformed;
            }
            kinds.push_back(values[0]);
            codes.push_back(values[1]);
        }
        // Without a source face the product is not a cap; it stays in faces_ and is named later as
        // a lateral face.
        if (!originalFaces) continue;
        // One source face was seen, so there must be exactly one mark. A product from two marked
        // faces fails even when both marks agree, as does one whose source faces carry no mark.
        if (codes.size() != 1 || (codes[0] != kUnisurfStartCap && codes[0] != kUnisurfEndCap)) {
            TB_REPORT(E_FAIL, "a cap face without exactly one cap mark", kCreateNames);
            return kUnisurfMalformed;
        }
        const bool start = codes[0] == kUnisurfStartCap;
        HRESULT hr = start ? pf::NameTopCap(domain_, product, featureId_, body_)
                           : pf::NameBottomCap(domain_, product, featureId_, body_);
        if (FAILED(hr)) {
            TB_REPORT(hr, "a cap face could not be named", kCreateNames);
            return kUnisurfUnexpectedTopology;
        }
        // The cap was not named through Name, so it is recorded here; otherwise a second record
        // for the same face would name it again.
        named_.Add(product);
        std::vector<int> edges;
        pf::FaceAskEdges(product, edges);
        auto& capEdges = start ? startCapEdges_ : endCapEdges_;
        capEdges.insert(capEdges.end(), edges.begin(), edges.end());
        // Takes the cap out of faces_, so that the later tests on the number of faces see lateral
        // faces only.
        faces_.erase(std::remove(faces_.begin(), faces_.end(), product), faces_.end());
    }
    return 0;
}

// Handles a body whose section vertices cannot be used to find edges, such as a tube between two
// single closed edges. It has one lateral face, which gets index 1, and at most one edge per end,
// found by its nearness to the section body instead of by positions.
int UnisurfNamer::NameWithoutPositions(const UnisurfSectionData& first, int firstBody, bool firstPoint,
                                       const UnisurfSectionData& last, int lastBody, bool lastPoint) {
    std::vector<int> unnamed;
    for (int f : faces_)
        if (!IsNamed(f)) unnamed.push_back(f);
    if (unnamed.size() != 1) {
        TB_REPORT(E_FAIL, "a body without recorded positions must have one face left", kCreateNames);
        return kUnisurfUnexpectedTopology;
    }
    if (int s = Name(unnamed[0], kUnisurfLateralFace, 1)) return s;
    // With a cap present only the lateral face is named here and the edges get no names.
    if (!startCapEdges_.empty() || !endCapEdges_.empty()) return 0;
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(body_, edges)) return TB_KERNEL_REPORT(err, "the body's edges", kCreateNames);
    // One edge per end is the most this case can tell apart, so a third means the body is not of
    // the expected shape.
    if (edges.size() > 2) {
        TB_REPORT(E_FAIL, "more than two edges on a body without recorded positions", kCreateNames);
        return kUnisurfUnexpectedTopology;
    }
    // The edges that lie on a section body (and through its first recorded
    // midpoint, when there is one).
    auto endEdges = [&](int sectionBody, const UnisurfSectionData& data, std::vector<int>& out) -> int {
        for (int e : edges) {
            bool near = false;
            if (int err = NearBody(e, sectionBody, kSectionBodyDistance, &near))
                return TB_KERNEL_REPORT(err, "the range of an edge to a section", kCreateNames);
            if (!near) continue;
            // Without a recorded midpoint, nearness to the section body alone decides.
            bool on = true;
            if (!data.midpoints.empty())
                if (int err = PointOnEdge(e, data.midpoints.front(), &on))
                    return TB_KERNEL_REPORT(err, "a section midpoint could not be projected", kCreateNames);
            if (on) out.push_back(e);
        }
        return 0;
    };
    // Both ends are searched before either is named, so a kernel error in the search leaves no
    // edge name behind. A point section has no edge and is not searched.
    std::vector<int> starts, ends;
    if (!firstPoint)
        if (int err = endEdges(firstBody, first, starts)) return err;
    if (!lastPoint)
        if (int err = endEdges(lastBody, last, ends)) return err;
    if (!firstPoint) {
        if (starts.size() != 1) {
            TB_REPORT(E_FAIL, "the start edge is not unique", kCreateNames);
            return kUnisurfUnexpectedTopology;
        }
        if (int s = Name(starts[0], kUnisurfFirstSectionEdge, 1)) return s;
    }
    if (!lastPoint) {
        if (ends.size() != 1) {
            TB_REPORT(E_FAIL, "the end edge is not unique", kCreateNames);
            return kUnisurfUnexpectedTopology;
        }
        if (int s = Name(ends[0], kUnisurfLastSectionEdge, 1)) return s;
    }
    return 0;
}

// Takes each pair of neighbouring positions as the ends of one section edge, looks up the body
// edge between them and names it. A closed section repeats its start at the end of the list, so
// its closing edge is also such a pair.
int UnisurfNamer::NameSectionEdges(int code, const UnisurfSectionData& data, int sectionBody,
                                   JMLoftCrossSection* section, const std::vector<int>& vertices) {
    // Counts the names given, not the pairs. If the second of three pairs finds no edge, the third
    // pair's edge gets index 2.
    int k = 1;
    for (size_t j = 0; j + 1 < data.positions.size(); ++j) {
        const tagGPosition& p1 = data.positions[j];
        const tagGPosition& p2 = data.positions[j + 1];
        // Equal neighbours span no edge, and the search would return edges that merely touch that
        // point.
        if (McPositionEquals(p1, p2)) continue;
        // The precision list runs parallel to the positions; the tolerance belongs to the first
        // point of the pair, the one matched to a vertex.
        const double tolerance = j < data.precisions.size() ? data.precisions[j] : kPositionTolerance;
        TAG_LIST candidates;
        if (int s = GetEdgeHavingThesePositions(version_, p1, tolerance, p2, vertices, &candidates)) return s;
        if (candidates.ValidCount() == 0) continue;
        int edge = 0;
        const tagGPosition* mid = j < data.midpoints.size() ? &data.midpoints[j] : nullptr;
        if (int s = DoesThisEdgeLieOnThisWire(&edge, &candidates, &named_, sectionBody, p1, p2, mid)) return s;
        // A lone candidate is returned even when it already has a name, so this test prevents a
        // second one. An edge of 0 means the candidates could not be told apart, and the pair is
        // passed over.
        if (!edge || IsNamed(edge)) continue;
        if (int s = Name(edge, code, k)) return s;
        sectionMap_[k].insert(edge);
        ++k;
    }
    // The number of names must equal the section's edge count, which catches pairs passed over
    // above. It applies only with a section object and above version 15; names already made remain
    // on the body.
    if (section && k - 1 != section->GetOrderedEdgeCount() && version_ > kEdgeCountCheckVersion) {
        TB_REPORT(E_FAIL, "the named section edges do not match the section", kNameEdges);
        return kUnisurfMalformed;
    }
    return 0;
}

// Joins position j of the first section to position j of the last, so both lists must follow
// matching vertices. The index again counts the names given and not the positions.
int UnisurfNamer::NameLateralEdges(const UnisurfSectionData& first, const UnisurfSectionData& last) {
    std::vector<int> vertices;
    // Read again instead of reusing the list from Run, because removing redundant edges in between
    // can also remove vertices.
    if (int err = pf::BodyAskVertices(body_, vertices))
        return TB_KERNEL_REPORT(err, "the body's vertices", kCreateNames);
    if (vertices.empty()) return 0;
    int k = 1;
    // The shorter list sets the limit. For closed sections the last pair repeats the first; its
    // edge already has a name, so it takes no new index.
    const size_t n = std::min(first.positions.size(), last.positions.size());
    for (size_t j = 0; j < n; ++j) {
        const tagGPosition& start = first.positions[j];
        const tagGPosition& end = last.positions[j];
        // The two sections touch here, so there is no lateral edge between them at this position.
        if (McPositionEquals(start, end)) continue;
        const double tolerance = j < first.precisions.size() ? first.precisions[j] : kPositionTolerance;
        TAG_LIST candidates;
        if (int s = GetEdgeHavingThesePositions(version_, start, tolerance, end, vertices, &candidates)) return s;
        if (candidates.ValidCount() > 0) {
            int edge = 0;
            // With neither a wire nor a midpoint to compare, an edge comes back only when it is
            // the sole candidate; with several, the position is passed over.
            if (int s = DoesThisEdgeLieOnThisWire(&edge, &candidates, &named_, 0, start, end, nullptr)) return s;
            if (!edge || IsNamed(edge)) continue;
            if (int s = Name(edge, kUnisurfLateralEdge, k)) return s;
            lateralMap_[k].insert(edge);
            ++k;
            continue;
        }
        // No single edge joins the two positions, for instance when a vertex splits the lateral
        // edge. The unnamed edges found at either end then share one index: two pieces both become
        // lateral edge k.
        TAG_LIST edges;
        if (int s = GetEdgesHavingThesePositions(body_, start, end, &named_, &edges)) return s;
        bool any = false;
        for (int i = 0; i < edges.Count(); ++i) {
            const int e = edges[i];
            // The list can offer the same edge from both ends; once named, its second entry is
            // skipped here.
            if (!e || IsNamed(e)) continue;
            if (int s = Name(e, kUnisurfLateralEdge, k)) return s;
            lateralMap_[k].insert(e);
            any = true;
        }
        // The index advances once for the whole group, and not at all when nothing was named.
        if (any) ++k;
    }
    return 0;
}

// Gives lateral faces their index by the edges that bound them. One face, and two faces between
// closed sections, are handled directly; otherwise each strip of edges must lie in exactly one
// face.
int UnisurfNamer::NameLateralFaces(bool openSections, bool stripsFromLaterals) {
    if (faces_.size() == 1) return IsNamed(faces_[0]) ? 0 : Name(faces_[0], kUnisurfLateralFace, 1);
    // Two faces that close a loop share both lateral edges: strip 1 would be {1,2} and strip 2
    // {2,1}, the same set, which fits both faces. A section edge lies on one of them, so it
    // decides which is face 1.
    if (!openSections && faces_.size() == 2) {
        if (sectionMap_.empty() || sectionMap_.begin()->first != 1) {
            TB_REPORT(E_FAIL, "no first section edge for a body of two faces", kCreateNames);
            return kUnisurfUnexpectedTopology;
        }
        // The first edge of the set in tag order, or the next when it has
        // both faces.
        int chosen = 0;
        std::vector<int> edgeFaces;
        for (int e : sectionMap_.begin()->second) {
            if (pf::EdgeAskFaces(e, edgeFaces) != GM_ERR_OK) continue;
            chosen = e;
            // An edge with fewer than two faces borders a single lateral face and settles the
            // choice, so the search stops there.
            if (edgeFaces.size() < 2) break;
        }
        std::vector<int> remaining = faces_;
        if (chosen && pf::EdgeAskFaces(chosen, edgeFaces) == GM_ERR_OK)
            for (int f : edgeFaces) {
                if (!Contains(remaining, f)) continue;
                if (!IsNamed(f))
                    if (int s = Name(f, kUnisurfLateralFace, 1)) return s;
                remaining.erase(std::remove(remaining.begin(), remaining.end(), f), remaining.end());
            }
        // Exactly one face must be left for index 2. If the chosen edge touches both faces or
        // neither, they cannot be told apart.
        if (remaining.size() != 1) {
            TB_REPORT(E_FAIL, "two faces that a section edge does not tell apart", kCreateNames);
            return kUnisurfUnexpectedTopology;
        }
        return IsNamed(remaining[0]) ? 0 : Name(remaining[0], kUnisurfLateralFace, 2);
    }
    std::map<int, EdgeSet> strips;
    if (stripsFromLaterals) {
        const int entries = int(lateralMap_.size());
        std::vector<const EdgeSet*> byVertex;
        for (const auto& [key, edges] : lateralMap_) byVertex.push_back(&edges);
        // Strip k is bounded by laterals k and k + 1. Four laterals give the strips {1,2}, {2,3}
        // and {3,4}.
        for (int k = 1; k < entries; ++k) {
            EdgeSet s = *byVertex[size_t(k - 1)];
            s.insert(byVertex[size_t(k)]->begin(), byVertex[size_t(k)]->end());
            strips[k] = std::move(s);
        }
        // Closed sections have one more strip, from the last lateral back to the first: {4,1} in
        // the case of four.
        if (!openSections && entries > 0) {
            EdgeSet s = *byVertex[size_t(entries - 1)];
            s.insert(byVertex[0]->begin(), byVertex[0]->end());
            strips[entries] = std::move(s);
        }
    } else {
        // Here strip k holds the section edges named with index k, from the first and, when it was
        // named, the last section.
        strips = sectionMap_;
    }
    std::vector<std::pair<int, EdgeSet>> faceEdges;
    for (int f : faces_) {
        if (IsNamed(f)) continue;
        std::vector<int> edges;
        if (int err = pf::FaceAskEdges(f, edges)) return TB_KERNEL_REPORT(err, "a face's edges", kCreateNames);
        // Kept as a set because std::includes below needs both ranges sorted in the same order.
        faceEdges.emplace_back(f, EdgeSet(edges.begin(), edges.end()));
    }
    int n = 1;
    for (const auto& [key, strip] : strips) {
        std::vector<int> found;
        for (const auto& [face, edges] : faceEdges)
            if (std::includes(edges.begin(), edges.end(), strip.begin(), strip.end())) found.push_back(face);
        // A strip matching no face, or more than one, gives no reliable index, so naming stops;
        // faces named before it keep their names.
        if (found.size() != 1) {
            TB_REPORT(E_FAIL, "a strip of edges without exactly one face", kCreateNames);
            return kUnisurfUnexpectedTopology;
        }
        // faceEdges was collected before this loop, so a face named by an earlier strip can turn
        // up again. It keeps its first name, and n does not advance.
        if (IsNamed(found[0])) continue;
        if (int s = Name(found[0], kUnisurfLateralFace, n)) return s;
        ++n;
    }
    return 0;
}

int UnisurfNamer::Run(int trackCount, const GM_BODY_tracking_t* tracks, UnisurfSectionData* first, int firstBody,
                      JMLoftCrossSection* firstSection, UnisurfSectionData* last, int lastBody,
                      JMLoftCrossSection* lastSection, bool openSections, bool noEndSectionNames) {
    // Names already on the body are removed first, so the result does not mix them with the new
    // ones.
    if (FAILED(pf::RemoveNames(body_, 1))) {
        TB_REPORT(E_FAIL, "the body's names could not be removed", kCreateNames);
        return kUnisurfUnexpectedTopology;
    }
    const bool firstClosed = firstSection && firstSection->closed && !firstSection->pointSection;
    const bool lastClosed = lastSection && lastSection->closed && !lastSection->pointSection;
    // Lateral edges pair the positions by index, so two closed sections of different length cannot
    // correspond. With an open or a point section the check is left out and the shorter list
    // limits the pairing.
    if (firstClosed && lastClosed && first->positions.size() != last->positions.size()) {
        TB_REPORT(E_FAIL, "closed end sections with different vertex counts", kCreateNames);
        return kUnisurfUnexpectedTopology;
    }
    if (int err = pf::BodyAskFaces(body_, faces_)) return TB_KERNEL_REPORT(err, "the body's faces", kCreateNames);
    const int firstEdges = EdgeCount(firstBody), lastEdges = EdgeCount(lastBody), bodyEdges = EdgeCount(body_);
    // When each section body has two edges, the strips are taken from the section edges instead,
    // since between closed sections two laterals would bound both strips alike.
    const bool stripsFromLaterals = !(firstEdges == 2 && lastEdges == 2);

    // Caps go first because the test below for a single face means a single lateral face, and
    // NameCaps has by then removed the caps from faces_.
    if (int s = NameCaps(trackCount, tracks)) return s;

    const bool firstPoint = firstSection && firstSection->pointSection;
    const bool lastPoint = lastSection && lastSection->pointSection;
    if (!noEndSectionNames && bodyEdges <= 2) {
        const bool bothPeriodic =
            firstSection && lastSection && firstSection->singlePeriodicEdge && lastSection->singlePeriodicEdge;
        if ((bothPeriodic && faces_.size() == 1 && !(firstPoint && lastPoint)) ||
            (faces_.size() == 1 && firstEdges == 1 && lastEdges == 1)) {
            // Clearing the positions sends the body to NameWithoutPositions. The midpoints are
            // kept on purpose, as that method uses the first one to confirm an end edge.
            first->positions.clear();
            last->positions.clear();
        }
    }
    if (first->positions.empty())
        return NameWithoutPositions(*first, firstBody, firstPoint, *last, lastBody, lastPoint);
    // A body without edges offers nothing to tell its faces apart by, so it is left without
    // further names, and this counts as success.
    if (bodyEdges < 1) return 0;

    std::vector<int> vertices;
    if (int err = pf::BodyAskVertices(body_, vertices))
        return TB_KERNEL_REPORT(err, "the body's vertices", kCreateNames);
    if (!firstPoint)
        if (int s = NameSectionEdges(kUnisurfFirstSectionEdge, *first, firstBody, firstSection, vertices)) return s;
    // With noEndSectionNames the edges of the last section stay unnamed and are therefore offered
    // for removal below.
    if (!noEndSectionNames && !lastPoint)
        if (int s = NameSectionEdges(kUnisurfLastSectionEdge, *last, lastBody, lastSection, vertices)) return s;

    // Edges left without a name may be redundant now.
    std::vector<int> edges;
    // Must follow the naming of section edges, so that those are protected by their names.
    // Deleting one edge can remove others in the list, hence the entity test before each call.
    if (pf::BodyAskEdges(body_, edges) == GM_ERR_OK)
        for (int e : edges)
            if (!IsNamed(e) && pf::IsEntity(e)) pf::TopolDeleteRedundant(e);
    // Faces merged away are gone from the list.
    faces_.erase(std::remove_if(faces_.begin(), faces_.end(), [](int f) { return !pf::IsEntity(f); }), faces_.end());

    // Has to come before the faces, whose strips may be built from the lateral edges named here.
    if (int s = NameLateralEdges(*first, *last)) return s;
    return NameLateralFaces(openSections, stripsFromLaterals);
}

}  // namespace

// Adds code and index in the same order as NameUnisurfEntity does when it names an entity;
// exchanging them would give a different key.
std::vector<unsigned char> UnisurfKey(int code, int index) {
    TokenList tokens;
    tokens.AddTail(code);
    tokens.AddTail(index);
    return tb::frame::BuildTokenKey(&tokens, nullptr);
}

int NameUnisurfEntity(IUnknown* domain, int featureId, int entity, int code, int index) {
    TokenList tokens;
    tokens.AddTail(code);
    tokens.AddTail(index);
    // The HRESULT goes only into the report; callers see kUnisurfUnexpectedTopology for whatever
    // reason the naming failed.
    HRESULT hr = CreateLoftSweptBoundName(domain, entity, featureId, &tokens, nullptr);
    if (FAILED(hr)) {
        TB_REPORT(hr, "the entity could not be named", kNameEntity);
        return kUnisurfUnexpectedTopology;
    }
    return 0;
}

// Prepares one section before the loft. It marks the faces and vertices of the working body and
// records vertex positions, precisions and edge midpoints, which the naming after the loft reads.
// Vertices come from the match record or from a walk along the section; with matches the walk
// still runs, to supply midpoints and confirm the order.
int JMSetUnisurfTrackingAttributes(int index, JMLoftCrossSection* section, bool useMatches,
                                   const GM_BODY_vertex_matches_t* matches, UnisurfSectionData* data) {
    if (!section || !data) return kUnisurfUnexpectedTopology;
    // Clears the lists so that a failed section does not leave a partly filled record for the
    // naming step.
    auto fail = [&](int status) {
        data->positions.clear();
        data->midpoints.clear();
        return status;
    };
    const int kind = index == 0 ? kUnisurfFirstSection : index == -1 ? kUnisurfSecondSection : kUnisurfLastSection;
    // A match record joins two neighbouring sections. Section 3 reads record 2 and takes the
    // second vertex of each pair, while section 0 reads record 0 and takes the first.
    const int record = index == 0 ? 0 : index == -1 ? -1 : index - 1;
    const bool firstOfPair = index == 0 || index == -1;

    const int body = section->GetWorkingBody();
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    // These marks are what NameCaps later looks for on the source faces: index 0 marks a start
    // cap, any other index an end cap.
    for (int f : faces)
        if (int err = MarkSectionEntity(f, kind, index == 0 ? kUnisurfStartCap : kUnisurfEndCap)) {
            TB_KERNEL_REPORT(err, "a section face could not be marked", kSetTracking);
            return fail(err);
        }

    int n = 0;
    // Positions and precisions are appended together so that one index fits both. The mark's code
    // is the vertex's place in the section, counted from 1.
    auto record_vertex = [&](int v) -> int {
        tagGPosition p{};
        if (int err = pf::VertexPosition(v, &p)) return err;
        data->positions.push_back(p);
        data->precisions.push_back(PrecisionOf(v));
        return MarkSectionEntity(v, kind, ++n);
    };

    std::vector<int> matched;
    if (useMatches) {
        // The record before the first one (the second-section variant) does
        // not exist.
        if (!matches || record < 0 || record >= matches->n_matches || !matches->matches) {
            TB_REPORT(E_FAIL, "no vertex match record for the section", kSetTracking);
            return fail(kUnisurfUnexpectedTopology);
        }
        const GM_BODY_vertex_match_t& m = matches->matches[record];
        for (int k = 0; k < m.n_pairs && m.pairs; ++k) {
            // Pairs lie flat in the array, two tags each: pair 4 is at places 8 and 9, and the
            // offset picks the side belonging to this section.
            const int v = m.pairs[2 * k + (firstOfPair ? 0 : 1)];
            matched.push_back(v);
            if (int err = record_vertex(v)) {
                TB_KERNEL_REPORT(err, "a matched vertex could not be recorded", kSetTracking);
                return fail(err);
            }
        }
    }

    const int start = section->GetWorkingOrigin();
    // With matches the N vertices are known already, so N - 1 midpoints are laid out in advance
    // and the walk fills them by index. Without matches the walk appends them.
    if (data->positions.size() > 1) data->midpoints.assign(data->positions.size() - 1, tagGPosition{0, 0, 0});
    std::vector<int> walked;
    int v = start;
    // The walk ends where an open section has no further edge or where a closed one is back at its
    // start. The step limit stops a chain that does neither.
    for (int step = 0; v && step < kWalkLimit; ++step) {
        walked.push_back(v);
        if (!useMatches)
            if (int err = record_vertex(v)) {
                TB_KERNEL_REPORT(err, "a section vertex could not be recorded", kSetTracking);
                return fail(err);
            }
        int edge = 0;
        const int next = section->GetNextVertex(v, &edge, nullptr);
        if (!next || !edge) break;
        int err = 0;
        const tagGPosition mid = MidPoint(edge, &err);
        if (err) {
            TB_KERNEL_REPORT(err, "the midpoint of a section edge", kSetTracking);
            return fail(err);
        }
        if (!useMatches) {
            data->midpoints.push_back(mid);
        } else {
            // With matched vertices A, B, C the first step has i = 1 and stores the midpoint of
            // A-B at place 0. The closing edge C-A has i = 3, and the list is extended to hold it
            // at place 2.
            const size_t i = walked.size();  // the edge from matched vertex i-1 to matched vertex i
            if (i <= matched.size() && matched[i - 1] == v && (i == matched.size() ? next == matched[0] : matched[i] == next)) {
                if (data->midpoints.size() < i) data->midpoints.resize(i, tagGPosition{0, 0, 0});
                data->midpoints[i - 1] = mid;
            }
        }
        // Tested only after the midpoint was stored, so the closing edge of a closed section is
        // recorded too.
        if (next == start) break;
        v = next;
    }
    // Repeats the start at the end, so three vertices give four positions and the closing edge is
    // an ordinary pair for NameSectionEdges. The vertex is not recorded through record_vertex,
    // which would overwrite or double its mark.
    if (section->closed && !section->pointSection && start) {
        tagGPosition p{};
        if (int err = pf::VertexPosition(start, &p)) {
            TB_KERNEL_REPORT(err, "the start vertex could not be recorded", kSetTracking);
            return fail(err);
        }
        data->positions.push_back(p);
        data->precisions.push_back(PrecisionOf(start));
    }
    // The walk and the match record must give the same vertices in the same order, starting at the
    // same vertex; otherwise midpoints and positions would belong to different edges.
    if (useMatches && walked != matched) {
        TB_REPORT(E_FAIL, "the section's vertices are not the matched vertices", kSetTracking);
        return fail(kUnisurfUnexpectedTopology);
    }
    return 0;
}

int JMCreateMonikerAttributesForUnisurf(IUnknown* domain, int featureId, unsigned version, int body, int trackCount,
                                        const GM_BODY_tracking_t* tracks, UnisurfSectionData* first,
                                        int firstSectionBody, JMLoftCrossSection* firstSection,
                                        UnisurfSectionData* last, int lastSectionBody,
                                        JMLoftCrossSection* lastSection, bool openSections, bool noEndSectionNames) {
    // The section objects may be null, as Run tests them before use. The two data records are
    // required and can be changed, since Run may clear their positions.
    if (!first || !last || !body) return kUnisurfUnexpectedTopology;
    UnisurfNamer namer(domain, featureId, version, body);
    return namer.Run(trackCount, tracks, first, firstSectionBody, firstSection, last, lastSectionBody, lastSection,
                     openSections, noEndSectionNames);
}

// Finds the vertex nearest to the first position and adds those of its edges that also reach the
// second. Results are added to out without clearing it. Finding nothing within the tolerance is a
// success with nothing added.
int GetEdgeHavingThesePositions(unsigned version, const tagGPosition& first, double tolerance,
                                const tagGPosition& second, const std::vector<int>& vertices, TAG_LIST* out) {
    if (!out || vertices.empty()) return GM_ERR_bad_argument;
    tolerance = std::max(tolerance, kMinimumTolerance);
    bool found = false;
    int nearest = 0;
    if (int err = pf::TopolRangeArrayVector(vertices, first, &found, &nearest))
        return TB_KERNEL_REPORT(err, "the nearest vertex", kEdgeHaving);
    if (!found || !nearest) return 0;
    if (version >= kVertexPrecisionVersion && pf::IsOfClass(nearest, GM_CLASS_vertex)) {
        const double own = PrecisionOf(nearest);
        // A vertex coarser than the given tolerance widens it; otherwise the tolerance is capped
        // at 1e-5. Given 1e-6, an own precision of 3e-5 yields 3e-5 and one of 1e-8 leaves 1e-6; a
        // given 1e-4 with the latter drops to 1e-5.
        tolerance = own > tolerance ? own : std::min(tolerance, kNearTolerance);
    }
    double distance = 0.0;
    if (int err = pf::TopolRangeVector(nearest, first, &found, &distance))
        return TB_KERNEL_REPORT(err, "the range to the nearest vertex", kEdgeHaving);
    if (!found || distance > tolerance) return 0;
    if (pf::IsOfClass(nearest, GM_CLASS_vertex)) {
        std::vector<int> edges;
        if (int err = pf::VertexAskEdges(nearest, edges))
            return TB_KERNEL_REPORT(err, "the edges at a vertex", kEdgeHaving);
        // The second position is measured against the whole edge, not just its far end, so an edge
        // running on past that point qualifies as well.
        for (int e : edges) {
            bool near = false;
            double d = 0.0;
            if (int err = pf::TopolRangeVector(e, second, &near, &d))
                return TB_KERNEL_REPORT(err, "the range of an edge", kEdgeHaving);
            if (near && d < kNearTolerance) out->Add(e);
        }
        return 0;
    }
    if (pf::IsOfClass(nearest, GM_CLASS_edge)) {
        out->Add(nearest);
        return 0;
    }
    if (pf::IsOfClass(nearest, GM_CLASS_face)) return 0;
    TB_REPORT(E_FAIL, "the nearest entity is not a vertex, edge or face", kEdgeHaving);
    return kUnisurfMalformed;
}

// A wider search than GetEdgeHavingThesePositions: an edge qualifies when it is found at either of
// the two positions and need not reach the other. That way the pieces of a split edge are
// collected.
int GetEdgesHavingThesePositions(int body, const tagGPosition& first, const tagGPosition& second,
                                 const TAG_LIST* leaveOut, TAG_LIST* out) {
    if (!out) return GM_ERR_bad_argument;
    std::vector<int> topols;
    for (int cls : {GM_CLASS_vertex, GM_CLASS_edge}) {
        std::vector<int> some;
        if (int err = pf::AskTopolOfClass(body, cls, some))
            return TB_KERNEL_REPORT(err, "the body's topology", kEdgesHaving);
        topols.insert(topols.end(), some.begin(), some.end());
    }
    if (topols.empty()) return 0;
    for (const tagGPosition* p : {&first, &second}) {
        bool found = false;
        int nearest = 0;
        if (int err = pf::TopolRangeArrayVector(topols, *p, &found, &nearest))
            return TB_KERNEL_REPORT(err, "the entity nearest a position", kEdgesHaving);
        if (!found || !nearest) continue;
        double distance = 0.0;
        if (int err = pf::TopolRangeVector(nearest, *p, &found, &distance))
            return TB_KERNEL_REPORT(err, "the range to the nearest entity", kEdgesHaving);
        // Nothing lies near enough to this position; the other one is still tried.
        if (!found || distance >= kNearTolerance) continue;
        std::vector<int> edges;
        if (pf::IsOfClass(nearest, GM_CLASS_vertex)) {
            if (int err = pf::VertexAskEdges(nearest, edges))
                return TB_KERNEL_REPORT(err, "the edges at a vertex", kEdgesHaving);
        } else if (pf::IsOfClass(nearest, GM_CLASS_edge)) {
            edges.push_back(nearest);
        }
        for (int e : edges)
            if (!(leaveOut && leaveOut->Contains(e))) out->Add(e);
    }
    return 0;
}

// Narrows several candidates down to one: first by leaving out named edges, then by their
// deviation from the wire's edges, and last by the midpoint. *edge stays 0 with a success status
// when the choice remains open, so callers must test it.
int DoesThisEdgeLieOnThisWire(int* edge, const TAG_LIST* candidates, const TAG_LIST* named, int wire,
                              const tagGPosition&, const tagGPosition&, const tagGPosition* midpoint) {
    *edge = 0;
    std::vector<int> all;
    for (int i = 0; candidates && i < candidates->Count(); ++i)
        if ((*candidates)[i]) all.push_back((*candidates)[i]);
    if (all.empty()) {
        TB_REPORT(E_FAIL, "no candidate edges", kLieOnWire);
        return kUnisurfUnexpectedTopology;
    }
    // A single candidate is returned without comparing it to the wire or to the named list, which
    // is why callers check for an existing name themselves.
    if (all.size() == 1) {
        *edge = all[0];
        return 0;
    }
    std::vector<int> unnamed, kept;
    for (int c : all)
        if (!(named && named->Contains(c))) unnamed.push_back(c);
    if (wire) {
        std::vector<int> wireEdges;
        if (int err = pf::BodyAskEdges(wire, wireEdges))
            return TB_KERNEL_REPORT(err, "the wire's edges", kLieOnWire);
        for (int c : unnamed)
            for (int w : wireEdges) {
                std::vector<double> deviation;
                if (int err = pf::EdgeFindDeviation(c, w, 1, deviation))
                    return TB_KERNEL_REPORT(err, "the deviation of an edge from the wire", kLieOnWire);
                if (deviation[0] < kOnWireDeviation) {
                    kept.push_back(c);
                    // One matching wire edge is enough; going on could put the same candidate into
                    // kept twice and make it look ambiguous.
                    break;
                }
            }
    }
    if (kept.size() != 1) {
        if (!midpoint) return 0;
        // If the wire kept no candidate, the midpoint is tried on all unnamed ones; if it kept
        // several, only on those. It is a copy because kept is cleared and refilled next.
        const std::vector<int> from = kept.empty() ? unnamed : kept;
        kept.clear();
        for (int c : from) {
            bool on = false;
            if (int err = PointOnEdge(c, *midpoint, &on)) {
                TB_KERNEL_REPORT(err, "a midpoint could not be projected on a candidate", kLieOnWire);
                return kUnisurfUnexpectedTopology;
            }
            if (on) kept.push_back(c);
        }
    }
    if (kept.size() == 1) *edge = kept[0];
    return 0;
}

}  // namespace loft
