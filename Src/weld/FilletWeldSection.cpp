// Paths and cross sections of the fillet weld bead.
#include "weld/FilletWeldSection.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "curve/IntersectionCurve.h"
#include "frame/MarkAttribute.h"
#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "frame/PlatformIntersections.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftQueries.h"

namespace weld {

namespace {

// The version from which the path curves are named by tokens, and from
// which the end points of an intersection curve compete for a section
// corner.
constexpr int kWeldTokenNamingVersion = 2;
constexpr int kWeldCurveEndsVersion = 3;
// Cross products shorter than this count as zero in JMPerpendicularVector, which presumes a
// direction of about unit length.
constexpr double kPerpendicularTolerance = 1e-8;
// The value itself carries no meaning: JMFindFilletWeldPathEnds asks just whether the attribute is
// present.
constexpr int kKeepValue = 1;

tagGVector Sub(const tagGPosition& a, const tagGPosition& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
tagGVector Cross(const tagGVector& a, const tagGVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const tagGVector& a, const tagGVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Dot(const tagGUnitVector& a, const tagGVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const tagGVector& v) { return std::sqrt(Dot(v, v)); }
double Distance(const tagGPosition& a, const tagGPosition& b) { return Length(Sub(a, b)); }
tagGVector AsVector(const tagGUnitVector& u) { return {u.x, u.y, u.z}; }
// Refuses a zero, NaN or infinite length and leaves *u as it was, so callers use the result as
// their test for degenerate directions.
bool Unit(const tagGVector& v, tagGUnitVector* u) {
    const double l = Length(v);
    if (!(l > 0) || !std::isfinite(l)) return false;
    *u = {v.x / l, v.y / l, v.z / l};
    return true;
}

bool ListHas(const TAG_LIST& list, int tag) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == tag) return true;
    return false;
}

// The kernel geometry a step made, deleted when it ends.
struct TempGeometry {
    std::vector<int> items;
    ~TempGeometry() {
        for (int g : items) pf::DeleteIfAlive(g);
    }
};

// The member face a sheet face was copied from (its mark), or 0.
int MemberFaceOf(int sheetFace) {
    int member = 0;
    return JMGetMarkAttribute(sheetFace, &member) == 0 ? member : 0;
}

// The single oriented edge at a vertex of a wire, and whether it is used
// forward from there; false unless there is exactly one.
bool SingleEdgeAt(int vertex, int* edge, bool* forward) {
    std::vector<int> edges;
    std::vector<GM_logical_t> senses;
    if (pf::VertexAskOrientedEdges(vertex, edges, senses) != 0 || edges.size() != 1) return false;
    *edge = edges[0];
    *forward = senses.empty() || senses[0] != 0;
    return true;
}

// The box of a sheet body, to tell sheets that cannot meet.
struct SheetBox {
    bool known = false;
    tagGPosition lo{}, hi{};
    // An unknown box counts as meeting, so a failed box query costs an intersection but never
    // loses a path. With a margin of 1e-4, a box ending at x = 1.0 still meets one that starts at
    // x = 1.00005.
    bool Meets(const SheetBox& o, double margin) const {
        if (!known || !o.known) return true;
        return lo.x <= o.hi.x + margin && o.lo.x <= hi.x + margin && lo.y <= o.hi.y + margin &&
               o.lo.y <= hi.y + margin && lo.z <= o.hi.z + margin && o.lo.z <= hi.z + margin;
    }
};
SheetBox FindSheetBox(int sheet) {
    SheetBox b;
    b.known = pf::TopolFindBox(sheet, &b.lo, &b.hi) == 0;
    return b;
}
// Well above the kernel's tolerances: sheets this close are still asked.
constexpr double kSheetBoxMargin = 1e-4;

}  // namespace

// The record owns its sheets and paths, so a move has to empty the source; otherwise the source's
// destructor would delete entities that the new record still holds.
WeldSectionRecord::WeldSectionRecord(WeldSectionRecord&& other) noexcept
    : first(other.first), firstSheet(std::exchange(other.firstSheet, 0)), second(other.second),
      secondSheet(std::exchange(other.secondSheet, 0)) {
    for (int i = 0; i < other.paths.Count(); ++i) paths.Add(other.paths[i]);
    other.paths.Clear();
}

// Deletes both sheets and all paths still listed. An entity meant to outlive the record must be
// taken out of it first.
WeldSectionRecord::~WeldSectionRecord() {
    pf::DeleteIfAlive(firstSheet);
    pf::DeleteIfAlive(secondSheet);
    for (int i = 0; i < paths.Count(); ++i)
        if (paths[i]) pf::DeleteIfAlive(paths[i]);
}

// Reads the first integer of the first tag attribute. Any failure gives kWeldNoTagValue and leaves
// *value untouched.
int JMGetTagValue(int* value, int entity) {
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    std::vector<int> attribs, ints;
    if (!attdef || pf::EntityAskAttribs(entity, attdef, attribs) != 0 || attribs.empty() ||
        pf::AttribAskInts(attribs[0], 0, ints) != 0 || ints.empty())
        return kWeldNoTagValue;
    *value = ints[0];
    return 0;
}

// The entity must carry exactly two tag attributes; one or three give kWeldNoTagPair. The pair
// keeps the order in which the kernel lists the attributes, and neither output is written unless
// both were read.
int JMGetFaceTagPair(int entity, int* first, int* second) {
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    std::vector<int> attribs;
    if (!attdef || pf::EntityAskAttribs(entity, attdef, attribs) != 0 || attribs.size() != 2) return kWeldNoTagPair;
    std::vector<int> a, b;
    if (pf::AttribAskInts(attribs[0], 0, a) != 0 || pf::AttribAskInts(attribs[1], 0, b) != 0 || a.empty() ||
        b.empty())
        return kWeldNoTagPair;
    *first = a[0];
    *second = b[0];
    return 0;
}

int JMSetImprintMark(int entity, int value) {
    const int attdef = pf::GetAttdef(pf::Attdef::Imprint);
    if (!attdef) return GM_ERR_general;
    return pf::AttribCreateInt(entity, attdef, value);
}

// Appends to owners without clearing it. After an error the list may already hold owners found
// before it.
int JMCollectImprintMarkOwners(int body, int value, std::vector<int>& owners) {
    const int attdef = pf::GetAttdef(pf::Attdef::Imprint);
    if (!attdef) return GM_ERR_general;
    std::vector<int> attribs;
    if (int err = pf::PartAskAllAttribs(body, attdef, attribs)) return err;
    for (int a : attribs) {
        std::vector<int> ints;
        int owner = 0;
        if (int err = pf::AttribAskInts(a, 0, ints)) return err;
        if (ints.empty() || ints[0] != value) continue;
        if (int err = pf::AttribAskOwner(a, &owner)) return err;
        owners.push_back(owner);
    }
    return 0;
}

// Crosses the Y axis with v, and the X axis when v runs along Y: (0,0,1) gives (1,0,0), and
// (0,1,0) gives (0,0,1). The result is not of unit length, and a zero v gives a zero vector, so
// the caller has to normalize and check it.
tagGVector JMPerpendicularVector(const tagGVector& v) {
    tagGVector c = Cross({0, 1, 0}, v);
    if (Length(c) < kPerpendicularTolerance) c = Cross({1, 0, 0}, v);
    return c;
}

// Both outputs are written on success alone, so a caller looping over candidates can skip a
// failing one.
int JMClosestPointOnGeometry(const tagGPosition& point, tagGPosition* nearest, int geometry, double* distance) {
    tagGPosition on{};
    if (pf::GeomNearestPoint(geometry, point, &on) != 0) return GM_ERR_bad_argument;
    *nearest = on;
    *distance = Distance(on, point);
    return 0;
}

// Finds the point where two surfaces meet in the section plane. Of the intersection curves it
// keeps the one nearest to p, then takes that curve's crossing with the plane nearest to p.
// Surfaces that do not meet are no error: the result is 0 with *found false, and the caller picks
// a substitute.
int JMIntersectSurfacesInPlane(int surface1, int surface2, const tagGPosition& p, int plane, int version, bool* found,
                               tagGPosition* point) {
    *found = false;
    std::vector<pf::BoundedCurve> curves;
    if (int err = pf::SurfIntersectSurf(surface1, surface2, curves)) return err;
    TempGeometry temp;
    // The curves are new kernel geometry, and from here on they are deleted on each way out.
    for (const pf::BoundedCurve& c : curves) temp.items.push_back(c.curve);
    double best = std::numeric_limits<double>::max();
    int nearestCurve = 0;
    for (const pf::BoundedCurve& c : curves) {
        tagGPosition q{};
        double d = 0;
        if (JMClosestPointOnGeometry(p, &q, c.curve, &d) != 0) continue;
        if (d < best) {
            best = d;
            *point = q;
            *found = true;
            nearestCurve = c.curve;
        }
    }
    if (!nearestCurve) return 0;
    // The distance starts anew because the curve's closest point is by nature no farther from p
    // than a plane crossing; kept as the bound, it would shut the crossings out. If the plane
    // yields no hit, *point still holds the closest point.
    best = std::numeric_limits<double>::max();
    std::vector<tagGPosition> hits;
    if (pf::SurfIntersectCurve(plane, nearestCurve, hits) == 0) {
        for (const tagGPosition& h : hits) {
            const double d = Distance(h, p);
            if (d < best) best = d, *point = h;
        }
    }
    // The curve's ends compete by distance to p alone, even when they lie off the plane: with a
    // crossing 3 away and an end 2 away, the end wins. Without a crossing, the nearer end replaces
    // the closest point. Infinite bounds are skipped.
    if (version >= kWeldCurveEndsVersion) {
        GM_interval_t range{};
        for (const pf::BoundedCurve& c : curves)
            if (c.curve == nearestCurve) range = c.bounds;
        for (double t : {range.value[0], range.value[1]}) {
            tagGPosition e{};
            if (!std::isfinite(t) || pf::CurveEval(nearestCurve, t, &e) != 0) continue;
            const double d = Distance(e, p);
            if (d < best) best = d, *point = e;
        }
    }
    return 0;
}

// Finds the section's edges through their corners, since the order in which the kernel lists them
// says nothing about their role. Each edge then gets a name and an imprint mark with the same
// index, and JMCollectImprintMarkOwners can find marks of that value again.
HRESULT JMNameFilletSectionEdges(int profile, const tagGPosition& r, const tagGPosition& t1, const tagGPosition& t2,
                                 IUnknown* domain, int namingId) {
    int vr = 0, v1 = 0, v2 = 0;
    tagGPosition pr = r, p1 = t1, p2 = t2;
    if (JMGetVertexOnBody(profile, &pr, &vr, nullptr) != 0 || JMGetVertexOnBody(profile, &p1, &v1, nullptr) != 0 ||
        JMGetVertexOnBody(profile, &p2, &v2, nullptr) != 0 || !vr || !v1 || !v2)
        return E_FAIL;
    std::vector<int> edges;
    if (pf::BodyAskEdges(profile, edges) != 0) return E_FAIL;
    // Matches the two vertices in either order, as the edge's direction is not known here; 0 means
    // there is no such edge.
    const auto edgeBetween = [&](int a, int b) {
        for (int e : edges) {
            int v[2] = {0, 0};
            if (pf::EdgeAskVertices(e, v) != 0) continue;
            if ((v[0] == a && v[1] == b) || (v[0] == b && v[1] == a)) return e;
        }
        return 0;
    };
    // R-T1 on the first member, T2-R on the second, T1-T2 outside.
    const std::pair<int, int> named[] = {{edgeBetween(vr, v1), kImprintFirstMember},
                                         {edgeBetween(v2, vr), kImprintSecondMember},
                                         {edgeBetween(v1, v2), kImprintOuter}};
    // All three edges are checked before the first is named or marked, so a profile lacking one
    // fails untouched.
    for (const auto& [edge, index] : named)
        if (!edge) return E_FAIL;
    // Without a domain the names are left out, but the marks below are still set.
    if (domain)
        for (const auto& [edge, index] : named)
            if (FAILED(pf::NameProfileEdge(domain, edge, index, namingId))) return E_FAIL;
    for (const auto& [edge, index] : named)
        if (JMSetImprintMark(edge, index) != 0) return E_FAIL;
    return S_OK;
}

// Builds the triangle R-T1-T2 in the plane through p across the path. R lies on both member
// surfaces, T1 on the first member and the second offset, T2 on the second member and the first
// offset. With members z = 0 and x = 0 and offsets z = 4 and x = 6, p is at x = 6, z = 4, and the
// corners (x, z) are R (0, 0), T1 (6, 0) and T2 (0, 4).
HRESULT JMMakeFilletWeldSectionProfile(int face1, int face2, const tagGPosition& p, const tagGUnitVector& tangent,
                                       IUnknown* domain, int namingId, int* profile, int version) {
    *profile = 0;
    // The faces passed in belong to the offset sheets; their marks lead back to the member faces,
    // whose surfaces were not offset.
    const int member1 = MemberFaceOf(face1), member2 = MemberFaceOf(face2);
    if (!member1 || !member2) return E_FAIL;
    int ms1 = 0, ms2 = 0, os1 = 0, os2 = 0;
    if (pf::FaceAskSurface(member1, &ms1) != 0 || pf::FaceAskSurface(member2, &ms2) != 0 ||
        pf::FaceAskSurface(face1, &os1) != 0 || pf::FaceAskSurface(face2, &os2) != 0)
        return E_FAIL;
    tagGUnitVector reference{};
    // The plane needs some axis square to its normal; which one does not matter for the corners.
    if (!Unit(JMPerpendicularVector(AsVector(tangent)), &reference)) return E_FAIL;
    TempGeometry temp;
    int plane = 0;
    if (pf::PlaneCreate(p, tangent, reference, &plane) != 0) return E_FAIL;
    temp.items.push_back(plane);
    tagGPosition r{}, t1{}, t2{};
    bool hasR = false, hasT1 = false, hasT2 = false;
    if (JMIntersectSurfacesInPlane(ms1, ms2, p, plane, version, &hasR, &r) != 0 ||
        JMIntersectSurfacesInPlane(ms1, os2, p, plane, version, &hasT1, &t1) != 0 ||
        JMIntersectSurfacesInPlane(os1, ms2, p, plane, version, &hasT2, &t2) != 0)
        return E_FAIL;
    double d = 0;
    // If a member surface does not meet the other side's offset, p is projected onto that member
    // surface instead.
    if (!hasT1 && JMClosestPointOnGeometry(p, &t1, ms1, &d) == 0) hasT1 = true;
    if (!hasT2 && JMClosestPointOnGeometry(p, &t2, ms2, &d) == 0) hasT2 = true;
    if (!hasT1 || !hasT2) return E_FAIL;
    // Without a common curve of the members, R becomes the fourth corner of the parallelogram over
    // p, R = T1 + T2 - p: p (6, 4), T1 (6, 0) and T2 (0, 4) give R (0, 0).
    if (!hasR)
        r = {p.x + (t1.x - p.x) + (t2.x - p.x), p.y + (t1.y - p.y) + (t2.y - p.y),
             p.z + (t1.z - p.z) + (t2.z - p.z)};
    tagGUnitVector normal{};
    // Corners on one line give a zero cross product and fail here, before a sheet is made. The
    // normal follows the corner order R, T1, T2 that is passed to the sheet.
    if (!Unit(Cross(Sub(t1, r), Sub(t2, r)), &normal)) return E_FAIL;
    int sheet = 0;
    if (pf::CreatePlanarSheet({r, t1, t2}, r, normal, &sheet) != 0 || !sheet) return E_FAIL;
    if (FAILED(JMNameFilletSectionEdges(sheet, r, t1, t2, domain, namingId))) {
        // The sheet is a body of its own and not among the temporary geometry, so it is deleted
        // here. On success it passes to the caller.
        pf::DeleteIfAlive(sheet);
        return E_FAIL;
    }
    pf::DebugCheckBody(sheet, "filletsection");
    *profile = sheet;
    return S_OK;
}

// Tells the ends apart by the keep attribute that JMOrientFilletWeldPath puts on the start vertex.
// A closed path, or an open one without the mark, returns 0 with both ends 0, so the caller must
// test *start as well as the status.
int JMFindFilletWeldPathEnds(int path, int* start, int* end) {
    *start = *end = 0;
    bool open = false;
    int e1 = 0, e2 = 0;
    if (int err = pf::WireIsOpen(path, &open, &e1, &e2)) return err;
    if (!open) return 0;
    const int keep = pf::GetAttdef(pf::Attdef::Keep);
    bool has = false;
    if (keep && pf::EntityHasAttribute(e1, keep, &has) == 0 && has) {
        *start = e1, *end = e2;
    } else if (keep && pf::EntityHasAttribute(e2, keep, &has) == 0 && has) {
        *start = e2, *end = e1;
    }
    return 0;
}

// Chooses the vertex where the section stands, then builds the profile from the point, tangent and
// face pair there. A closed path uses the first vertex of its first edge, an open one its marked
// start, and version 0 goes by edge direction instead. For other versions JMOrientFilletWeldPath
// must therefore have run on an open path.
HRESULT JMMakeFilletWeldSection(int path, IUnknown* domain, int namingId, int* profile, int version) {
    bool open = false;
    int e1 = 0, e2 = 0;
    if (pf::WireIsOpen(path, &open, &e1, &e2) != 0) return E_FAIL;
    int edge = 0, vertex = 0;
    if (!open) {
        std::vector<int> edges;
        int v[2] = {0, 0};
        if (pf::BodyAskEdges(path, edges) != 0 || edges.empty() || pf::EdgeAskVertices(edges[0], v) != 0)
            return E_FAIL;
        // A ring (one closed edge without a vertex) starts where its curve does.
        if (!v[0] && (pf::EdgeImprintAtCurveStart(edges[0]) != 0 || pf::EdgeAskVertices(edges[0], v) != 0 || !v[0]))
            return E_FAIL;
        edge = edges[0];
        vertex = v[0];
    } else if (version != 0) {
        int start = 0, end = 0;
        bool forward = true;
        if (JMFindFilletWeldPathEnds(path, &start, &end) != 0 || !start || !SingleEdgeAt(start, &edge, &forward))
            return E_FAIL;
        vertex = start;
    } else {
        bool forward = true;
        // The first end is taken if its edge runs away from it. Otherwise the second end is used,
        // and its edge is reversed when needed, which changes the path itself.
        if (SingleEdgeAt(e1, &edge, &forward) && forward) {
            vertex = e1;
        } else if (SingleEdgeAt(e2, &edge, &forward)) {
            if (!forward && pf::EdgeReverse(edge) != 0) return E_FAIL;
            vertex = e2;
        } else {
            return E_FAIL;
        }
    }
    tagGPosition p{};
    tagGUnitVector tangent{};
    if (pf::AskPointOfEntity(vertex, &p) != 0 || pf::EdgeTangentAtVertex(edge, vertex, &tangent) != 0) return E_FAIL;
    int f1 = 0, f2 = 0;
    // The edge's two tags are the sheet faces it arose from; without exactly two of them there is
    // no section to build.
    if (JMGetFaceTagPair(edge, &f1, &f2) != 0) return E_FAIL;
    return JMMakeFilletWeldSectionProfile(f1, f2, p, tangent, domain, namingId, profile, version);
}

// Gives the path one direction, along the cross product of the first and the second side's
// normals, and marks the start vertex of an open path. The direction is decided on the first edge
// and then carried over to the others.
int JMOrientFilletWeldPath(int path, const TAG_LIST& firstFaces, const TAG_LIST& secondFaces) {
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(path, edges)) return err;
    if (edges.empty()) return kWeldNoTagPair;
    const int edge = edges[0];
    int a = 0, b = 0;
    if (int err = JMGetFaceTagPair(edge, &a, &b)) return err;
    int face1 = 0, face2 = 0;
    // The tags may come in either order: if a is in the second list and b in the first, face1
    // becomes b and face2 becomes a. A pair that does not cover both sides is refused below.
    for (int f : {a, b}) {
        if (!face1 && ListHas(firstFaces, f)) face1 = f;
        else if (!face2 && ListHas(secondFaces, f)) face2 = f;
    }
    if (!face1 || !face2) return kWeldNoTagPair;
    tagGPosition mid{};
    tagGUnitVector t{}, n1{}, n2{};
    if (int err = pf::EdgeMidPointOf(edge, &mid)) return err;
    if (int err = pf::EdgeTangentAtPoint(edge, mid, &t)) return err;
    if (int err = pf::FaceNormalAtPoint(face1, mid, &n1)) return err;
    if (int err = pf::FaceNormalAtPoint(face2, mid, &n2)) return err;
    // Normals (0,0,1) and (1,0,0) give the direction (0,1,0), so an edge running along (0,-1,0)
    // has a product of -1 and is reversed. Parallel normals give 0 and leave the edge as it is.
    if (Dot(t, Cross(AsVector(n1), AsVector(n2))) < 0)
        if (int err = pf::EdgeReverse(edge)) return err;
    // This has to precede the search for the start, which reads the edge senses that it settles.
    if (int err = pf::EdgePropagateOrientation(edge)) return err;
    bool open = false;
    int e1 = 0, e2 = 0;
    if (int err = pf::WireIsOpen(path, &open, &e1, &e2)) return err;
    if (!open) return 0;
    int single = 0, start = 0;
    bool forward = true;
    // If the edge at the first end runs away from it, that end is the start, otherwise the other
    // one is. The second end is asked just when the first has no single edge.
    if (SingleEdgeAt(e1, &single, &forward)) start = forward ? e1 : e2;
    else if (SingleEdgeAt(e2, &single, &forward)) start = forward ? e2 : e1;
    // The path then stays unmarked without an error here, and JMMakeFilletWeldSection fails on it
    // for versions other than 0.
    if (!start) return 0;
    const int keep = pf::GetAttdef(pf::Attdef::Keep);
    if (!keep) return GM_ERR_general;
    return pf::AttribCreateInt(start, keep, kKeepValue);
}

// Intersects each sheet of the first side with each of the second and appends one record per pair
// that yields a wire, holding its paths and copies of both sheets. On a failure, records already
// appended stay in sections, and their destructors release what they own.
HRESULT JMMakeFilletWeldSectionWires(int firstCount, WeldFaceSetInput* first, int secondCount,
                                     WeldFaceSetInput* second, IUnknown* feature, IUnknown* domain, int namingId,
                                     WeldSectionList& sections, int* featureError, int version, IUnknown* table) {
    // The second side needs no such test: without sheets the loops find no path, which ends in the
    // same error below.
    if (firstCount <= 0 || !first) {
        *featureError = kFilletErrorNoPath;
        return E_FAIL;
    }
    bool anyPath = false;
    // Sheets whose boxes lie apart meet nowhere: the intersection is not
    // asked of them, and only the face tokens it would have written first
    // are written, in the same order, so that every token stays as it was.
    const bool tokens = version >= kWeldTokenNamingVersion && domain && feature;
    // Each sheet takes part in many pairs, so its box is found once and kept. A std::map keeps
    // references valid while it grows, which matters because two boxes are held at once in the
    // comparison.
    std::map<int, SheetBox> boxes;
    // Sheets whose face tokens are already written, whether by the intersection or by writeTokens,
    // so that writeTokens does not repeat them.
    std::set<int> tokenized;
    const auto boxOf = [&boxes](int sheet) -> const SheetBox& {
        auto it = boxes.find(sheet);
        if (it == boxes.end()) it = boxes.emplace(sheet, FindSheetBox(sheet)).first;
        return it->second;
    };
    const auto writeTokens = [&](int sheet, const WeldFaceSetInput& set) -> HRESULT {
        if (!tokens || tokenized.count(sheet)) return S_OK;
        ComPtr<IUnknown> t;
        if (FAILED(pf::GetFeatureMonikerTable(domain, feature, t.ReleaseAndGetAddressOf())) || !t) return E_FAIL;
        std::vector<int> faces;
        pf::AskTopolOfClass(sheet, GM_CLASS_face, faces);
        TAG_LIST list;
        for (int f : faces) list.Add(f);
        tokenized.insert(sheet);
        return JMMonikerTableUpdateAndAttributeEntities(t.Get(), set.feature.Get(), set.domain.Get(), &list);
    };
    for (int i = 0; i < firstCount; ++i) {
        for (int g = 0; g < first[i].sheets.Count(); ++g) {
            const int sheetG = first[i].sheets[g];
            if (!sheetG) continue;
            for (int j = 0; j < secondCount; ++j) {
                for (int l = 0; l < second[j].sheets.Count(); ++l) {
                    const int sheetL = second[j].sheets[l];
                    if (!sheetL) continue;
                    if (!boxOf(sheetG).Meets(boxOf(sheetL), kSheetBoxMargin)) {
                        if (FAILED(writeTokens(sheetG, first[i])) || FAILED(writeTokens(sheetL, second[j])))
                            return E_FAIL;
                        continue;
                    }
                    if (tokens) tokenized.insert({sheetG, sheetL});
                    curve::IntersectOperandPair pair;
                    const auto fill = [](curve::IntersectOperand& op, int sheet, const WeldFaceSetInput& set) {
                        op.kind = curve::IntersectOperandKind::Faces;
                        std::vector<int> faces;
                        pf::AskTopolOfClass(sheet, GM_CLASS_face, faces);
                        for (int f : faces) op.entities.Add(f);
                        op.bodies.Add(sheet);
                        op.feature = set.feature;
                        op.part = set.domain;
                    };
                    fill(pair.first, sheetG, first[i]);
                    fill(pair.second, sheetL, second[j]);
                    int wire = 0, warning = 0;
                    TAG_LIST scratch;
                    if (QX_INTCURVE_create(&pair, namingId, domain, feature, &wire, &warning, &scratch, 0,
                                           version >= kWeldTokenNamingVersion ? 1 : 0, version, 0, nullptr) != 0) {
                        pf::DeleteIfAlive(wire);
                        return E_FAIL;
                    }
                    // No wire and no error means that the two sheets do not meet, although their
                    // boxes do.
                    if (!wire) continue;
                    pf::DebugCheckBody(wire, "xsectwire");
                    std::vector<int> pieces;
                    if (pf::BodyMakeManifoldBodies(wire, pieces) != 0) {
                        pf::DeleteIfAlive(wire);
                        return E_FAIL;
                    }
                    WeldSectionRecord record;
                    record.first = i;
                    record.second = j;
                    // The pieces enter the record before the next step that can fail, so an early
                    // return deletes them through its destructor.
                    for (int piece : pieces) record.paths.Add(piece);
                    // The split may hand back the wire itself as one of the pieces; deleting it
                    // then would destroy a path of the record.
                    if (pieces.empty() || std::find(pieces.begin(), pieces.end(), wire) == pieces.end())
                        pf::DeleteIfAlive(wire);
                    // The record deletes its sheets, while the originals belong to the face sets
                    // and are still needed for the remaining pairs, so it gets copies.
                    if (pf::Copy(sheetG, &record.firstSheet) != 0 || pf::Copy(sheetL, &record.secondSheet) != 0)
                        return E_FAIL;
                    for (int piece : pieces) {
                        // The operands' face lists tell the two sides apart. For open paths this
                        // also sets the start mark that the section builder looks for.
                        if (JMOrientFilletWeldPath(piece, pair.first.entities, pair.second.entities) != 0)
                            return E_FAIL;
                        if (table && version != 0) {
                            std::vector<int> edges;
                            pf::AskTopolOfClass(piece, GM_CLASS_edge, edges);
                            TAG_LIST list;
                            for (int e : edges) list.Add(e);
                            HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table, feature, domain, &list);
                            if (FAILED(hr)) return hr;
                        }
                    }
                    // Counts paths, not records: a wire that splits into no pieces still gets a
                    // record but does not make the search a success.
                    if (!pieces.empty()) anyPath = true;
                    sections.push_back(std::move(record));
                }
            }
        }
    }
    if (!anyPath) {
        *featureError = kFilletErrorNoPath;
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace weld
