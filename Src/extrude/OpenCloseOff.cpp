// Extending and closing off open profiles: an open planar wire is continued
// beyond its ends along their end tangents and closed by the rest of its own
// circle or ellipse, by the meeting of the two extensions, by a straight
// bridge between antiparallel straight ends, or by a circular arc round the
// target. The wire becomes a sheet whose profile region carries KEEP.
#include <algorithm>
#include <cmath>
#include <vector>

#include "extrude/ExMath.h"
#include "extrude/ExtrudeInternal.h"
#include "frame/GeometryQueries.h"
#include "frame/InputGuards.h"

namespace tbx {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Bound for dot products of unit vectors, below which a direction counts as neither with nor
// against.
constexpr double kSenseTolerance = 1e-11;
// Used both for distances along the extension lines and for the normal comparison in CaseC.
constexpr double kMeetTolerance = 1e-8;
constexpr double kBridgeTolerance = 1e-6;
// An edge is straight if its length exceeds the distance of its ends by less than this factor
// allows: about 1e-9 on a distance of 100.
constexpr double kStraightLengthFactor = 1.00000000001;
constexpr double kStraightRecordTolerance = 0.001;
// This and the next are the element ids under which the added arc and chord edges are named.
constexpr int kClosingArcElement = 1;
constexpr int kChordElement = 2;
// These codes are returned by the steps below and pass through CloseOffResult before they reach
// the caller.
constexpr int kCodeBadGeometry = 9999;
constexpr int kCodeNoAttdef = 99;
constexpr int kCodeNoStart = 19;
constexpr int kCodeChordMissed = 54;
constexpr int kCodeOwnFailure = 3;

// Version gates, by feature type: the first version from which the gate is
// open (0: never).
struct Gate {
    int type;
    unsigned from;
};
// Type 2 opens at version 3, so version 2 gives false and version 3 true. Type 3 has 0 and stays
// closed at any version.
constexpr Gate kArcProfileSideGates[] = {{1, 6}, {2, 3}, {3, 0}, {4, 0}, {18, 2}, {51, 8}, {52, 8}, {55, 0}};
constexpr Gate kMeetToleranceGates[] = {{1, 5}, {2, 2}, {3, 6}, {4, 2}, {18, 2}, {51, 7}, {52, 7}, {55, 2}};

// A type missing from the table is closed. The version is compared as unsigned, so a negative one
// would pass every nonzero gate; the defaults of CloseOff stay closed because type 0 is in neither
// table.
template <size_t N>
bool GateOpen(const Gate (&table)[N], int type, int version) {
    for (const Gate& g : table)
        if (g.type == type) return g.from != 0 && static_cast<unsigned>(version) >= g.from;
    return false;
}

// The vector runs from b to a, so the direction from p1 to p2 is Diff(p2, p1).
tagGVector Diff(const tagGPosition& a, const tagGPosition& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
tagGUnitVector Unit(const tagGVector& v) { return McMakeUnitVector(v.x, v.y, v.z); }
// The result is normalised and gives a direction only, so the inputs must not be parallel.
tagGUnitVector Cross(const tagGUnitVector& a, const tagGUnitVector& b) {
    return Unit(tagGVector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
}
// With a unit direction, t is the distance from p.
tagGPosition Along(const tagGPosition& p, const tagGUnitVector& d, double t) {
    return {p.x + d.x * t, p.y + d.y * t, p.z + d.z * t};
}

// A kernel curve made here, deleted at the end of the scope unless an
// addition or an imprint consumed it (the tag then reads 0).
struct OwnedCurve {
    int tag = 0;
    double interval[2] = {0, 0};
    OwnedCurve() = default;
    OwnedCurve(const OwnedCurve&) = delete;
    OwnedCurve& operator=(const OwnedCurve&) = delete;
    ~OwnedCurve() {
        if (tag) pf::DeleteIfAlive(tag);
    }
};

// Callers cut spans such as {0, length} from the line, relying on parameter 0 at the start point
// and on parameters that measure distance.
int MakeLine(const tagGPosition& start, const tagGUnitVector& direction, OwnedCurve* line) {
    return pf::MakeLineCurve(start, direction, &line->tag, line->interval);
}

}  // namespace

bool UseArcProfileSideTest(int featureType, int version) { return GateOpen(kArcProfileSideGates, featureType, version); }
bool UseMeetTolerance(int featureType, int version) { return GateOpen(kMeetToleranceGates, featureType, version); }

// Evaluates the curve of the edge at the vertex and turns the derivative so that it leads out of
// the wire. Run builds its extension lines on this direction. Only the first edge at the vertex is
// used, which suits the end of an open wire.
int GetEndTangentAtVertex(int vertex, tagGUnitVector* tangent, int* edge) {
    *edge = 0;
    std::vector<int> edges;
    std::vector<bool> senses;
    int err = pf::VertexAskOrientedEdges(vertex, edges, senses);
    if (err) return err;
    if (edges.empty()) return GM_ERR_general;
    *edge = edges[0];
    int curve = 0;
    bool curveSense = true;
    err = pf::EdgeAskOrientedCurve(edges[0], &curve, &curveSense);
    if (err) return err;
    tagGPosition p{};
    err = pf::VertexPosition(vertex, &p);
    if (err) return err;
    double t = 0.0;
    err = pf::CurveLegacyParameter(curve, p, &t);
    if (err) return err;
    tagGVector d{};
    err = pf::CurveEvalDerivative(curve, t, nullptr, &d);
    if (err) return err;
    // The derivative runs along the curve; the edge may run against it, and
    // an edge that starts at the vertex runs into the wire: the tangent is
    // turned to point away from the wire.
    double sense = 1.0;
    // The two turns can cancel. For an edge that starts at the vertex on a curve running against
    // it, the sense goes 1, -1, 1 and the derivative already points away.
    if (!curveSense) sense = -sense;
    if (senses[0]) sense = -sense;
    tagGUnitVector u = Unit(d);
    *tangent = {u.x * sense, u.y * sense, u.z * sense};
    return 0;
}

// Tries cheap tests first: the class, then length against end distance, then the other geometry of
// the edge, and last a spline record. CaseC bridges only between edges that pass. A query that
// fails cannot make an edge straight.
bool IsEdgeStraight(int edge) {
    int curve = 0, cls = 0;
    if (pf::EdgeAskGeometry(edge, false, &curve, &cls) != 0) return false;
    if (cls == GM_CLASS_line) return true;
    // Relies on the numeric order of the class constants; classes outside this range are not
    // straight.
    if (cls < GM_CLASS_icurve || cls > GM_CLASS_ocurve) return false;
    GM_interval_t interval{};
    double length = 0.0;
    std::vector<tagGPosition> ends;
    // If one of these queries fails, the edge is not rejected yet but goes on to the later tests.
    if (pf::EdgeFindInterval(edge, &interval) == 0 &&
        pf::CurveFindLength(curve, interval.value[0], interval.value[1], &length) == 0 &&
        pf::EdgeVertexPoints(edge, ends) == 0 && ends.size() == 2 &&
        length < kStraightLengthFactor * McDistance(ends[0], ends[1]))
        return true;
    if (cls == GM_CLASS_fcurve) {
        int other = 0, otherClass = 0;
        if (pf::EdgeAskGeometry(edge, true, &other, &otherClass) == 0 && otherClass == GM_CLASS_line) return true;
    }
    if (cls == GM_CLASS_icurve || cls == GM_CLASS_fcurve) {
        GcGeometryHandle record{nullptr, 0, 0};
        if (pf::CurveRecordFromEdgeAlt(edge, kStraightRecordTolerance, &record) != 0) return false;
        bool straight = false;
        int status = pf::SplineIsStraight(record, kStraightRecordTolerance, &straight);
        // Freed before the status is looked at, so a failed test does not leak the record.
        pf::FreeGeometryRecord(&record);
        return status == 0 && straight;
    }
    return false;
}

// Adds the given stretch of the curve to the profile and links the new edges to the edge they
// continue. On success the tag is zeroed, which keeps an OwnedCurve from deleting a curve the
// profile now uses. On failure the tag stays with its owner.
int AppendExtensionCurve(IUnknown* domain, int profile, int* curve, const double interval[2], int parentEdge,
                         std::vector<int>& edges, std::vector<int>* faces) {
    int err = pf::MakeResultEntities(profile, curve, interval, edges, faces);
    if (err) return err;
    *curve = 0;
    if (!domain) return 0;
    for (int e : edges)
        if (FAILED(pf::AddPtdAttribute(e, parentEdge))) return E_FAIL;
    return 0;
}

// Differs from AppendExtensionCurve in the naming: a closing curve continues no edge, so its edges
// are named by element id and feature.
int AppendClosingCurve(IUnknown* domain, int profile, int* curve, const double interval[2], int elementId,
                       int featureId, std::vector<int>& edges, std::vector<int>* faces) {
    int err = pf::MakeResultEntities(profile, curve, interval, edges, faces);
    if (err) return err;
    *curve = 0;
    if (!domain) return 0;
    for (int e : edges) {
        HRESULT hr = pf::NameProfileEdge(domain, e, elementId, featureId);
        if (FAILED(hr)) return hr;
    }
    return 0;
}

// Cuts the closed profile along the chord and puts KEEP on the part bounded by the profile's own
// edges. Those edges must carry MARK before the call, since that is how they are told from the
// extensions.
int ImprintChordAndKeepProfileFace(int* profileBody, int* curve, const double interval[2], IUnknown* domain,
                                   int featureId) {
    // The closed wire has to become a sheet first, as the imprint needs a face.
    int err = xp::SheetFitGeometry(*profileBody);
    if (err) return err;
    const int keep = pf::GetAttdef(pf::Attdef::Keep), mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!keep || !mark) return E_FAIL;
    int face = 0;
    err = pf::BodyAskFirstFace(*profileBody, &face);
    if (err) return err;
    std::vector<int> newEdges;
    err = pf::FaceImprintCurve(face, *curve, GM_interval_t{{interval[0], interval[1]}}, newEdges);
    if (err) return err;
    *curve = 0;
    if (domain)
        for (int e : newEdges) pf::NameProfileEdge(domain, e, kChordElement, featureId);
    std::vector<int> faces;
    if (pf::AskTopolOfClass(*profileBody, GM_CLASS_face, faces) != 0) return kCodeBadGeometry;
    // With marked edges a and b, extensions x and y and the chord, the face {a, b, chord} gets
    // KEEP. The face {x, y, arc, chord} fails at its first unmarked edge.
    for (int f : faces) {
        std::vector<int> edges;
        if (pf::AskTopolOfClass(f, GM_CLASS_edge, edges) != 0) return kCodeBadGeometry;
        bool bounded = true;
        for (int e : edges) {
            bool marked = false;
            err = pf::EntityHasAttribute(e, mark, &marked);
            if (err) return err;
            // The chord's edges are new and carry no MARK, so they are accepted by looking them up
            // in the imprint's list.
            if (!marked && std::find(newEdges.begin(), newEdges.end(), e) == newEdges.end()) {
                bounded = false;
                break;
            }
        }
        if (bounded) {
            int at = 0;
            err = pf::MarkEntity(f, keep, &at);
            if (err) return err;
        }
    }
    return 0;
}

// Completes an arc by adding the remainder of its own circle or ellipse. After that, a reversed
// side is handed on for closing by line, and otherwise a chord cuts off the arc's own region if
// the tool extends beyond.
int CloseArcWithRestOfCurve(int* target, int* profileBody, const tagGUnitVector& normal, int edge,
                            const tagGPosition& p1, const tagGPosition& p2, int sideReversed, int curve,
                            int extendsBeyond, IUnknown* domain, int featureId) {
    GM_interval_t iv{};
    int err = pf::EdgeFindInterval(edge, &iv);
    if (err) return err;
    double t0 = iv.value[0], t1 = iv.value[1];
    // The remainder runs from the arc's end to its start, one turn on. An arc 0.5..2 gives
    // 2..6.783. An arc 5..7 passes the full turn, so its end becomes 0.717 and the remainder
    // 0.717..5.
    if (t1 >= kTwoPi) t1 -= kTwoPi;
    if (t0 < t1) t0 += kTwoPi;
    double rest[2] = {t1, t0};
    // The edge's own curve stays with the edge: only its remainder is added.
    int own = curve;
    std::vector<int> added;
    err = AppendExtensionCurve(domain, *profileBody, &own, rest, edge, added, nullptr);
    if (err) return err;
    if (sideReversed) return pf::ExtendAndCloseByLine(*target, profileBody, p1, p2, normal, domain, featureId);
    // Without an extension beyond the ends, the whole closed region is wanted and no chord is
    // needed.
    if (!extendsBeyond) return 0;
    OwnedCurve chord;
    err = MakeLine(p1, Unit(Diff(p2, p1)), &chord);
    if (err) return err;
    double span[2] = {0.0, McDistance(p1, p2)};
    return ImprintChordAndKeepProfileFace(profileBody, &chord.tag, span, domain, featureId);
}

namespace {

// The code of a step as a feature error: 942 is feature error 214, every
// other code as the part services map it.
int CloseOffResult(int code) {
    if (code == 0) return 0;
    if (code == 942) return kFeCloseOff;
    return pf::FeatureErrorFromKernelError(code);
}

// Whether the far vertex of an end edge projects onto the inside of the
// bridge edge.
int EndOverlapsBridge(int bridgeEdge, int endEdge, int endVertex, bool* overlaps) {
    *overlaps = false;
    int v[2] = {0, 0};
    int err = pf::EdgeAskVertices(endEdge, v);
    if (err) return err;
    // The end vertex may be stored first or second, so the other one is picked by comparison. If
    // there is none, the edge cannot overlap.
    int far = v[0] == endVertex ? v[1] : v[0];
    if (!far) return 0;
    tagGPosition p{};
    err = pf::VertexPosition(far, &p);
    if (err) return err;
    bool found = false;
    int entity = 0, topology = -1;
    err = pf::TopolRangeVector(bridgeEdge, p, &found, &entity, &topology);
    if (err) return err;
    *overlaps = found && entity == bridgeEdge && topology == 0;
    return 0;
}

// Holds the state of one close-off. The caller sets type, version, vA, vB and s; Run derives the
// end points, tangents and lines from them and picks one of the four cases. The pointers and the
// normal belong to the caller and must outlive the object.
struct CloseOff {
    CloseOff(int target_, int* profile_, const tagGUnitVector& normal_, int extendsBeyond_, int isProtrusion_,
             IUnknown* domain_, int featureId_, int* closedByExtension_, int* sideReversed_, int* regionSplit_,
             int* copy_)
        : target(target_), profile(profile_), normal(normal_), extendsBeyond(extendsBeyond_),
          isProtrusion(isProtrusion_), domain(domain_), featureId(featureId_), closedByExtension(closedByExtension_),
          sideReversed(sideReversed_), regionSplit(regionSplit_), copy(copy_) {}
    int target;
    int* profile;
    const tagGUnitVector& normal;
    int extendsBeyond;
    int isProtrusion;
    IUnknown* domain;
    int featureId;
    // Set to 1 by CaseA and CaseB only.
    int* closedByExtension;
    int* sideReversed;
    int* regionSplit;
    // Optional. CaseB copies the finished profile and CaseD the extended but still open one; CaseA
    // and CaseC leave it alone.
    int* copy;
    int type = 0, version = -1;
    int vA = 0, vB = 0, e1 = 0, e2 = 0;
    tagGPosition p1{}, p2{};
    // The tangents t1 and t2 point out of the wire; s lies in the profile plane and points to the
    // chosen side.
    tagGUnitVector t1{}, t2{}, s{};
    // The chord has a tag only if Run made one, so the cases test that tag to learn whether a
    // chord is wanted.
    OwnedCurve chord, l1, l2;

    double ChordLength() const { return McDistance(p1, p2); }
    // True if the way from p1 to p2 leads against s. With s = (0,1,0), p1 at the origin and p2 =
    // (1,-1,0), the dot product is about -0.707, hence true. A chord perpendicular to s gives
    // false.
    bool ChordAgainstMaterial() const {
        tagGUnitVector c = Unit(Diff(p2, p1));
        return Dot(s, c) <= -kSenseTolerance;
    }

    int Run();
    int CaseA(int curve);
    int CaseB(double tl1, double tl2);
    int CaseC(bool* toD);
    int CaseD();
};

// Chooses the way of closing: a lone circle or ellipse arc goes to CaseA, extensions that meet
// ahead of both ends to CaseB, antiparallel straight ends to CaseC, and the rest to CaseD.
int CloseOff::Run() {
    // Checked before the profile is touched, because CaseA and CaseD mark edges with it after
    // changing the body.
    const int tempFace = pf::GetAttdef(pf::Attdef::TempFace);
    if (!tempFace) return kCodeNoAttdef;
    int err = pf::VertexPosition(vA, &p1);
    if (!err) err = pf::VertexPosition(vB, &p2);
    if (err) return err;
    int e = 0;
    err = GetEndTangentAtVertex(vA, &t1, &e);
    e1 = e;
    if (!err) err = GetEndTangentAtVertex(vB, &t2, &e);
    e2 = e;
    if (err) return err;

    if (e1 == e2) {
        int curve = 0, cls = 0;
        err = pf::EdgeAskCurve(e1, &curve);
        if (!err) err = pf::AskClass(curve, &cls);
        if (err) return err;
        // A single edge on another kind of curve goes on to the general cases.
        if (cls == GM_CLASS_circle || cls == GM_CLASS_ellipse) return CaseA(curve);
    }

    if (extendsBeyond) {
        std::vector<int> edges;
        err = pf::BodyAskEdges(*profile, edges);
        if (err) return err;
        // A lone edge with parallel end tangents gets no chord, so no region is split off.
        if (edges.size() == 1 && McUnitVectorIsParallel(t1, t2)) {
            *regionSplit = 0;
        } else {
            err = MakeLine(p1, Unit(Diff(p2, p1)), &chord);
            if (err) return err;
        }
    }
    err = MakeLine(p2, t2, &l2);
    if (!err) err = MakeLine(p1, t1, &l1);
    if (err) return err;

    if (!McUnitVectorIsParallel(t1, t2)) {
        std::vector<pf::CurveCrossing> hits;
        err = pf::CurveIntersectCurve(l1.tag, l1.interval, l2.tag, l2.interval, hits);
        if (err) return err;
        if (!hits.empty()) {
            // Both values are distances ahead of the ends; a negative one means that the lines
            // cross behind an end, within or beside the wire.
            const double a = hits[0].t1, b = hits[0].t2;
            // The gate admits crossings a hair behind an end: a = -5e-9 with b = 3 meets only when
            // it is open. Otherwise the profile goes to CaseD.
            bool meet = (a >= -kMeetTolerance && b >= -kMeetTolerance && UseMeetTolerance(type, version)) ||
                        (a >= 0.0 && b >= 0.0);
            if (meet) return CaseB(a, b);
        }
        return CaseD();
    }
    bool toD = true;
    err = CaseC(&toD);
    // An error in CaseC ends the run, whatever toD says.
    if (err || !toD) return err;
    return CaseD();
}

int CloseOff::CaseA(int curve) {
    // A cutout has its side tested regardless of version; a protrusion only from the version at
    // which its gate opens.
    const bool test = !isProtrusion || UseArcProfileSideTest(type, version);
    *sideReversed = test && ChordAgainstMaterial() ? 1 : 0;
    int err = CloseArcWithRestOfCurve(&target, profile, normal, e1, p1, p2, *sideReversed, curve, extendsBeyond,
                                      domain, featureId);
    if (err) return err;
    const int tempFace = pf::GetAttdef(pf::Attdef::TempFace);
    std::vector<int> edges;
    // A profile whose edges cannot be listed, or whose names cannot be
    // asked, is not known to be closed: the close-off fails.
    err = pf::AskTopolOfClass(*profile, GM_CLASS_edge, edges);
    if (err) return err;
    for (int e : edges) {
        int id = 0;
        err = pf::AskFirstNameId(e, &id);
        if (err) return err;
        // Edges with this name id get the TempFace mark, which has to wait until the remainder of
        // the curve has been added.
        if (id == 3) {
            int at = 0;
            err = pf::MarkEntity(e, tempFace, &at);
            if (err) return err;
        }
    }
    *closedByExtension = 1;
    // A reversed side is closed by line without a chord, so there is no split to report.
    if (*sideReversed) *regionSplit = 0;
    return 0;
}

// Extends both ends to their meeting point, tl1 and tl2 being the distances to it.
int CloseOff::CaseB(double tl1, double tl2) {
    *closedByExtension = 1;
    int beyond = extendsBeyond;
    std::vector<int> added;
    // Also leaves out the slightly negative distances the meeting test lets through.
    if (tl1 > kMeetTolerance) {
        double span[2] = {0.0, tl1};
        int err = AppendExtensionCurve(domain, *profile, &l1.tag, span, e1, added, nullptr);
        if (err) return err;
    } else {
        // If p1 is itself the meeting point, the chord to p2 would run along the second extension
        // and split nothing off. The same holds for p2 below.
        beyond = 0;
    }
    if (tl2 > kMeetTolerance) {
        double span[2] = {0.0, tl2};
        int err = AppendExtensionCurve(domain, *profile, &l2.tag, span, e2, added, nullptr);
        if (err) return err;
    } else {
        beyond = 0;
    }
    *sideReversed = ChordAgainstMaterial() ? 1 : 0;
    // The chord serves the unreversed side only; a reversed profile is closed by line below.
    if (chord.tag && !*sideReversed && beyond) {
        double span[2] = {0.0, ChordLength()};
        int err = ImprintChordAndKeepProfileFace(profile, &chord.tag, span, domain, featureId);
        if (err) return err;
    }
    if (*sideReversed) {
        int err = pf::ExtendAndCloseByLine(target, profile, p1, p2, normal, domain, featureId);
        if (err) return err;
    }
    // Taken last, so the copy includes the closing by line.
    if (copy) return pf::Copy(*profile, copy);
    return 0;
}

// Closes the profile with a straight bridge, or leaves toD true so that Run goes on to CaseD. The
// profile is not changed before that choice is made.
int CloseOff::CaseC(bool* toD) {
    *toD = true;
    // Tangents (-1,0,0) and (1,0,0) give a sum of 0 and pass. The two legs of a U point the same
    // way, which gives 2, and go to CaseD.
    if (e1 == e2 || Dot(t1, t2) + 1.0 > kSenseTolerance || !IsEdgeStraight(e1) || !IsEdgeStraight(e2)) return 0;
    OwnedCurve bridge;
    int err = MakeLine(p2, Unit(Diff(p1, p2)), &bridge);
    if (err) return err;
    GM_interval_t iv{};
    err = pf::CurveFindVectorInterval(bridge.tag, p2, p1, &iv);
    if (err) return err;
    // The bridge is first tried as a temporary wire of its own, so that the overlap test has an
    // edge to measure against.
    pf::TempEntity wire;
    std::vector<int> wireEdges;
    err = pf::CurveMakeWireBody(bridge.tag, iv, kBridgeTolerance, wire.Out(), wireEdges);
    if (err) return err;
    pf::DebugCheckBody(wire.Tag(), "ConnWire");
    *toD = false;
    if (wireEdges.empty()) return kCodeOwnFailure;
    bool overlapA = false, overlapB = false;
    // If an end edge folds back over the bridge, the two would run on top of each other, so the
    // straight closing is given up.
    err = EndOverlapsBridge(wireEdges[0], e1, vA, &overlapA);
    if (!err && !overlapA) err = EndOverlapsBridge(wireEdges[0], e2, vB, &overlapB);
    if (err) return err;
    if (overlapA || overlapB) {
        *toD = true;
        return 0;
    }
    std::vector<int> added, faces;
    double span[2] = {iv.value[0], iv.value[1]};
    err = AppendExtensionCurve(domain, *profile, &bridge.tag, span, e1, added, &faces);
    if (err) return err;
    // The code below reads the first edge and the first face, so exactly one of each is required.
    if (added.size() != 1 || faces.size() != 1) return kCodeOwnFailure;
    err = xp::SheetFitGeometry(*profile);
    if (err) return err;
    std::vector<int> fins;
    err = pf::EdgeAskFins(added[0], fins);
    if (err) return err;
    // On the border of a sheet an edge has a single fin, and its direction tells on which side the
    // face lies.
    if (fins.size() != 1) return kCodeOwnFailure;
    tagGUnitVector tf{}, nf{};
    err = JMGetFinTangentAtPoint(fins[0], p1, &tf);
    if (!err) err = pf::FaceNormalAtPoint(faces[0], p1, &nf);
    if (err) return err;
    // A face lies to the left of its fins, so normal cross tangent points into the region.
    // Reversing the body afterwards does not change that direction in space.
    const tagGUnitVector inward = Cross(nf, tf);
    // The sheet's normal has to agree with the profile plane's, so a sheet fitted the other way is
    // turned.
    if (Dot(nf, normal) < -kMeetTolerance) {
        err = pf::BodyReverseOrientation(*profile);
        if (err) return err;
    }
    int data = 0;
    // Only a target with sheet metal data has its side tested here; for others sideReversed keeps
    // its 0.
    if (pf::AskSheetMetalBodyData(target, &data) && data) {
        *sideReversed = Dot(s, inward) < -kSenseTolerance ? 1 : 0;
        if (*sideReversed) return pf::ExtendAndCloseByLine(target, profile, p1, p2, normal, domain, featureId);
    }
    return 0;
}

// Extends both ends to a circle about the midpoint of p1 and p2 and closes the profile with one of
// the circle's two arcs.
int CloseOff::CaseD() {
    const tagGPosition m = McInterpolatePositions(p1, p2, 0.5);
    double reach = 0.0;
    int err = pf::ExtendAndCloseByArc(target, *profile, m, normal, &reach);
    if (err) return err;
    // Adding the distance from p1 to m keeps the radius at reach or more, even if the extension
    // heads through m. With p1 = (0,0), m = (2,0) and reach 10, r is 12; the tangent (1,0) then
    // ends at (12,0), which is 10 from m.
    const double r = McDistance(p1, m) + reach;
    const tagGPosition x1 = Along(p1, t1, r);
    // As the circle's reference direction, u puts parameter 0 at the end of the first extension.
    const tagGUnitVector u = Unit(Diff(x1, m));
    OwnedCurve circle;
    err = pf::CircleCreate(m, normal, u, McDistance(x1, m), &circle.tag);
    if (err) return err;
    GM_interval_t civ{};
    err = pf::CurveAskInterval(circle.tag, &civ);
    if (err) return err;
    circle.interval[0] = civ.value[0];
    circle.interval[1] = civ.value[1];
    std::vector<pf::CurveCrossing> hits;
    err = pf::CurveIntersectCurve(l2.tag, l2.interval, circle.tag, circle.interval, hits);
    if (err) return err;
    // A line can cross the circle behind p2 as well; such a crossing has a negative parameter and
    // is passed over.
    auto hit = std::find_if(hits.begin(), hits.end(), [](const pf::CurveCrossing& c) { return c.t1 >= 0.0; });
    // The second end's extension never reaches the closing circle: there is
    // no arc to close the profile with.
    if (hit == hits.end()) return kCodeNoStart;
    // The first is a distance along the second extension, the second an angle on the circle.
    const double tL2 = hit->t1, tc = hit->t2;
    std::vector<int> added;
    double span1[2] = {0.0, r};
    err = AppendExtensionCurve(domain, *profile, &l1.tag, span1, e1, added, nullptr);
    if (err) return err;
    double span2[2] = {0.0, tL2};
    err = AppendExtensionCurve(domain, *profile, &l2.tag, span2, e2, added, nullptr);
    if (err) return err;
    // Copied before the arc is added, so the caller gets the wire with its extensions still open.
    if (copy) {
        err = pf::Copy(*profile, copy);
        if (err) return err;
    }
    // The direction in which the circle leaves parameter 0.
    const tagGUnitVector w = Cross(normal, u);
    double arc[2] = {0.0, tc};
    // Both arcs join the same two ends, and s decides which is used. With tc = 2 the arc is 0..2
    // if the circle sets out toward s, else 2..6.283; a perpendicular s takes the second.
    if (!(Dot(s, w) > kSenseTolerance)) {
        arc[0] = tc;
        arc[1] = kTwoPi;
    }
    std::vector<int> arcEdges;
    err = AppendClosingCurve(domain, *profile, &circle.tag, arc, kClosingArcElement, featureId, arcEdges, nullptr);
    if (err) return err;
    if (!arcEdges.empty()) {
        int at = 0;
        err = pf::MarkEntity(arcEdges[0], pf::GetAttdef(pf::Attdef::TempFace), &at);
        if (err) return err;
    }
    // No chord means that no split was asked for, or that Run found a lone edge with parallel
    // ends.
    if (!chord.tag) {
        *regionSplit = 0;
        return 0;
    }
    double span[2] = {0.0, ChordLength()};
    err = ImprintChordAndKeepProfileFace(profile, &chord.tag, span, domain, featureId);
    // This code is not treated as a failure: the profile is closed, and regionSplit reports 0 for
    // a protrusion and 1 for a cutout.
    if (err == kCodeChordMissed) {
        *regionSplit = isProtrusion ? 0 : 1;
        return 0;
    }
    return err;
}

}  // namespace

}  // namespace tbx

// Checks the input, resets the results, reads the feature's type and version, orders the ends and
// runs the close-off. The profile body is changed in place and may already be altered when an
// error is returned.
extern "C" int QX_extend_and_close_off(int targetBody, int* profileBody, int endVertexA, int endVertexB,
                                       const tagGUnitVector* planeNormal, const ExtentProfileFrame* profileFrame,
                                       int profileSide, int extendsBeyond, int isProtrusion, IUnknown* domain,
                                       int featureId, int* closedByExtension, int* sideReversed, int* regionSplit,
                                       int* closedProfileCopy) {
    // A null profile pointer is passed as entity 0, so the check can run before the pointers are
    // tested.
    if (!pf::EntryCheck("QX_extend_and_close_off")
             .Entities({targetBody, profileBody ? *profileBody : 0, endVertexA, endVertexB}))
        return tbx::kFeTarget;
    if (!profileBody || !planeNormal || !profileFrame || !closedByExtension || !sideReversed || !regionSplit)
        return tbx::CloseOffResult(GM_ERR_bad_argument);
    *closedByExtension = 0;
    *sideReversed = 0;
    *regionSplit = extendsBeyond;
    if (closedProfileCopy) *closedProfileCopy = 0;
    tbx::CloseOff c(targetBody, profileBody, *planeNormal, extendsBeyond, isProtrusion, domain, featureId,
                    closedByExtension, sideReversed, regionSplit, closedProfileCopy);
    if (domain) {
        // A feature that cannot be resolved, or whose type or version cannot
        // be read, leaves the profile open: the close-off fails rather than
        // let its caller sweep an open profile as if it were closed.
        IUnknown* feature = nullptr;
        HRESULT hr = pf::FeatureOfId(domain, featureId, &feature);
        if (SUCCEEDED(hr)) {
            hr = pf::GetFeatureType(feature, &c.type);
            if (SUCCEEDED(hr)) hr = pf::GetFeatureVersion(feature, &c.version);
        }
        // Released before the result is tested, so a failed type or version query does not leak
        // the reference.
        if (feature) feature->Release();
        if (FAILED(hr)) return tbx::CloseOffResult(3);
    }
    c.vA = endVertexA;
    c.vB = endVertexB;
    tagGPosition a{}, b{};
    int err = pf::VertexPosition(endVertexA, &a);
    if (!err) err = pf::VertexPosition(endVertexB, &b);
    if (err) return tbx::CloseOffResult(err);
    // The side vector comes from the frame's tangent at its start, so vA must be the vertex there.
    // If neither end lies at the start, the frame does not belong to this profile and the call
    // fails.
    if (McPositionEquals(b, profileFrame->start)) {
        std::swap(c.vA, c.vB);
    } else if (!McPositionEquals(a, profileFrame->start)) {
        return tbx::CloseOffResult(19);
    }
    const tagGUnitVector& t = profileFrame->tangent;
    // With tangent (1,0,0) and normal (0,0,1), the right side gives (0,-1,0) and the other side
    // (0,1,0).
    c.s = profileSide == tbx::kProfileSideRight ? tbx::Cross(t, *planeNormal) : tbx::Cross(*planeNormal, t);
    return tbx::CloseOffResult(c.Run());
}
