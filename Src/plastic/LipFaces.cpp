// The four long faces of a lip tool piece (side, side offset, cap, cap
// offset) and the end face taken from a part face: their surfaces, their
// neighbours and the edges they make with them.
#include <gmkernel/gm.h>

#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformTimers.h"
#include "frame/Vectors.h"
#include "plastic/Lip.h"
#include "plastic/LipGeometry.h"
#include "plastic/LipSurfaces.h"

using namespace tb::frame;

namespace plastic {

namespace {

// The angular tolerance of a smooth part edge between side faces.
constexpr double kLipSmoothAngle = 1e-5;
// Surfaces made B-surfaces before they are extended.
constexpr double kLipBSurfaceTolerance = 1e-5;
// A vertex precision above this asks for the fin's own curve.
constexpr double kLipVertexPrecision = 1e-8;
// A point moved by the offset distance lies on the offset surface within this.
constexpr double kLipOffsetCheck = 1e-5;
// Intersections of a lip edge with its model face beyond these mean the
// piece runs out of the face.
constexpr int kLipMaxModelFaceCrossings = 2;

// Deletes a kernel entity made on the way when it goes out of scope.
struct Temp {
    // The tag held here is owned, 0 meaning none. Kernel calls that take the address of tag
    // overwrite it without deleting the old entity, so a Temp that is filled a second time is
    // emptied with Reset(0) first.
    int tag = 0;
    Temp() = default;
    explicit Temp(int t) : tag(t) {}
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
    ~Temp() { Reset(); }
    // Resetting to the tag already held keeps the entity; any other value deletes it before the
    // new one is taken over.
    void Reset(int t = 0) {
        if (tag && tag != t) pf::Delete(tag);
        tag = t;
    }
};

tagGVector Plain(const tagGUnitVector& u) { return tagGVector{u.x, u.y, u.z}; }

// The surface returned is the one the part face lies on, so callers copy it before they extend it.
// An orientation of 1 means the face and surface senses agree. On an error the orientation keeps
// the caller's value.
int OrientedSurface(int face, int* surface, int* orientation) {
    bool same = true;
    if (int err = pf::FaceAskOrientedSurface(face, surface, &same)) return err;
    *orientation = same ? 1 : 0;
    return 0;
}

// A failed query is folded into 0, so callers get a class to compare and no error code.
int ClassOf(int entity) {
    int cls = 0;
    return pf::AskClass(entity, &cls) ? 0 : cls;
}

// The surface over its parameter box as a B-surface, extended by the length
// on all four sides; the old surface deleted.
int MakeExtendedBSurface(int* surface, double tolerance, double length) {
    GM_uvbox_t box{};
    if (int err = pf::SurfAskUvbox(*surface, &box)) return err;
    int bsurf = 0;
    if (int err = pf::SurfMakeBsurf(*surface, box, tolerance, &bsurf)) return err;
    const double lengths[4] = {length, length, length, length};
    // Until the extension has succeeded the caller's surface is untouched: a failure here removes
    // the intermediate B-surface and leaves *surface valid and still owned by the caller.
    if (int err = JMExtendBSurface(&bsurf, lengths)) {
        pf::Delete(bsurf);
        return err;
    }
    pf::Delete(*surface);
    *surface = bsurf;
    return 0;
}

// The end of the coedge nearer to the face's surface.
int NearerEnd(const JMLipCoedge* coedge, const JMLipFace* face, tagGPosition* position) {
    return JMNearerSegmentEnd(coedge, face, position);
}

// The face across the coedge that follows the partner coedge: the end face
// at the coedge's start.
const JMLipFace* FaceAtCoedgeStart(const JMLipCoedge* coedge) {
    // The partner runs the other way along the same edge, so it ends where this coedge starts. The
    // coedge after it therefore leaves from that vertex, and the face on the far side of that one
    // is the end face. A missing link at any step gives null, so the neighbouring face must
    // already have its edge with the end face.
    const JMLipCoedge* partner = coedge ? coedge->Partner() : nullptr;
    const JMLipCoedge* following = partner ? partner->Next() : nullptr;
    const JMLipCoedge* across = following ? following->Partner() : nullptr;
    return across ? across->Face() : nullptr;
}

// The coedge's end points ordered so that the first lies at the start end face.
int EndsFromStartFace(const JMLipCoedge* coedge, const JMLipFace* startEnd, const JMLipFace* endEnd,
                      tagGPosition* first, tagGPosition* second) {
    if (!coedge) return kLipImpossible;
    const JMLipFace* at = FaceAtCoedgeStart(coedge);
    // The two end faces are the only accepted answers. A null or a third face here means the
    // neighbour's loop is not linked up as expected, and the order of the points could not be
    // decided.
    if (at != startEnd && at != endEnd) return kLipImpossible;
    tagGPosition a{}, b{};
    if (int err = JMGetCoedgeEndPoints(coedge, &a, &b, 1)) return err;
    *first = at == startEnd ? a : b;
    *second = at == startEnd ? b : a;
    return 0;
}

// Under the side face's debug flag: the sheet of a part face or of a surface
// over its box, transmitted to the private diagnostics directory.
void TransmitFace(int face, const char* name) {
    // Does nothing unless the debug flag is set and there is a face. Errors are dropped, so the
    // diagnostics cannot make a constructor fail, and the sheet is deleted once it has been
    // written.
    if (!pf::DebugFlag(kLipDebugTransmit) || !face) return;
    int sheet = 0;
    if (pf::KernelFaceMakeSheetBody({face}, &sheet) == 0 && sheet) {
        (void)pf::TransmitDiagnosticBody(sheet, name);
        pf::Delete(sheet);
    }
}

void TransmitSurface(int surface, const char* name) {
    if (!pf::DebugFlag(kLipDebugTransmit) || !surface) return;
    // A short-lived lip face with sense 1 and no dimensions stands in here, just to get at its
    // untrimmed sheet.
    JMLipFace probe(&surface, 1, 0.0, 0.0);
    int sheet = 0;
    if (probe.GetUntrimmedSheetBody(&sheet) == 0 && sheet) {
        (void)pf::TransmitDiagnosticBody(sheet, name);
        pf::Delete(sheet);
    }
}

// More than two crossings of the coedge's curve with the model face.
bool RunsOutOfModelFace(const JMLipCoedge* coedge, int modelFace) {
    int curve = 0;
    double range[2] = {0, 0};
    // A missing coedge or curve answers false, as does a failed intersection below, so the end
    // flag is raised on positive evidence alone.
    if (!coedge || JMGetCoedgeCurve(coedge, &curve, range, 1)) return false;
    std::vector<GM_intersection_t> hits;
    const int err = pf::FaceIntersectCurve(modelFace, curve, GM_interval_t{{range[0], range[1]}}, hits);
    pf::Delete(curve);
    // An edge that crosses its model face's boundary twice is still accepted; with a limit of 2,
    // three hits are the first count that answers true.
    return !err && static_cast<int>(hits.size()) > kLipMaxModelFaceCrossings;
}

// The part edge at one end of the path edge that a long face's end edge
// follows, or the neighbour's built sheet edge; 0 when none is usable.
struct CornerEdge {
    // A 0 here sends BoundEndSide to the surface intersection in place of an edge curve. atEnd is
    // 1 when the path vertex is the end of this edge and 0 when it is its start.
    int edge = 0;
    int atEnd = 0;
};

}  // namespace

// The offset of the surface by the signed distance d (along its normal for
// sense 1, against it for 0), checked to lie on the asked side: the surface's
// mid point moved by the distance must lie on the offset (by projection, or
// by parameterisation). 3 (or the check's error) when it does not; made
// tells whether the kernel made an offset at all (one it refuses, such as a
// cylinder offset through its axis, is no wrong side to be tried the other
// way).
int JMOffsetSurfaceOnSide(int surface, double d, int sense, bool checkByProjection, int* offset, bool* made) {
    *offset = 0;
    *made = false;
    GM_uvbox_t box{};
    if (int err = pf::SurfAskUvbox(surface, &box)) return err;
    // The box holds low u, low v, high u, high v, so {0, 0, 4, 2} gives the mid point u = 2, v =
    // 1.
    const double u = 0.5 * (box.param[0] + box.param[2]), v = 0.5 * (box.param[1] + box.param[3]);
    tagGPosition p{};
    tagGVector n{};
    if (int err = pf::SurfEval(surface, u, v, &p)) return err;
    if (int err = pf::SurfEvalNormal(surface, GM_uv_t{{u, v}}, &n)) return err;
    // The sense turns into a sign: d = 3 with sense 0 gives s = -3, and the expected point lies 3
    // against the surface normal. The same s drives both the expected point and the kernel offset,
    // so the check compares like with like.
    const double s = sense ? d : -d;
    const tagGPosition expected{p.x + s * n.x, p.y + s * n.y, p.z + s * n.z};
    int off = 0;
    // A return from here leaves made false, which tells the caller that trying the opposite
    // distance is pointless.
    if (int err = pf::SurfOffset(surface, s, &off)) return err;
    *made = true;
    int err = 0;
    if (checkByProjection) {
        tagGPosition foot{};
        tagGUnitVector fn{};
        err = JMProjectToSurf(expected, off, &foot, &fn, nullptr, nullptr, nullptr);
        if (!err && VectorLength(VectorDifference(foot, expected)) > kLipOffsetCheck) err = kLipImpossible;
    } else {
        GM_uv_t uv{};
        err = pf::SurfParameterOf(off, expected, &uv);
    }
    // The rejected offset is deleted and *offset stays 0, while made stays true. The offset
    // constructors read that combination as a wrong side and try again with the distance negated.
    if (err) {
        pf::Delete(off);
        return err;
    }
    *offset = off;
    return 0;
}


// ---- the path edge's fins ----

int JMGetFinCurveAndEnds(tagGPosition positions[2], int fin, int* curve, int* along) {
    // The positions come back in the fin's direction when the edge has vertices. The curve is a
    // copy that belongs to the caller, and it is already handed over when a later query fails, so
    // the caller has to delete it on an error too; SetBounds holds it in a Temp for that.
    if (!positions || !curve || !along) return kLipNullArgument;
    *curve = 0;
    int edge = 0;
    bool positive = true;
    if (int err = pf::FinAskEdge(fin, &edge)) return err;
    if (int err = pf::FinIsPositive(fin, &positive)) return err;
    int own = 0;
    GM_interval_t range{};
    bool sense = true;
    if (int err = pf::EdgeAskGeometry(edge, &own, &range, &sense)) return err;
    if (int err = pf::Copy(own, curve)) return err;
    *along = (sense == positive) ? 1 : 0;
    int vertices[2] = {0, 0};
    // Vertex positions are preferred to the curve's ends. An edge lacking either vertex, such as a
    // ring, drops through to the evaluation of its curve at the two interval limits, swapped when
    // the edge runs against the curve.
    if (pf::EdgeAskVertices(edge, vertices) == 0 && vertices[0] && vertices[1]) {
        tagGPosition a{}, b{};
        if (int err = pf::VertexPosition(vertices[0], &a)) return err;
        if (int err = pf::VertexPosition(vertices[1], &b)) return err;
        positions[0] = positive ? a : b;
        positions[1] = positive ? b : a;
        return 0;
    }
    tagGPosition lo{}, hi{};
    if (int err = pf::CurveEval(own, range.value[0], &lo)) return err;
    if (int err = pf::CurveEval(own, range.value[1], &hi)) return err;
    positions[0] = sense ? lo : hi;
    positions[1] = sense ? hi : lo;
    return 0;
}

// Answers 1 for a line and for a B-curve that converts exactly and is not rational. Other curve
// classes and failed queries answer 0, which makes the side face's SetBounds consider an
// intersection instead of reusing the path curve.
int JMIsEdgeLineOrPolynomial(int edge) {
    int curve = 0, cls = 0;
    if (pf::EdgeAskGeometry(edge, false, &curve, &cls)) return 0;
    if (cls == GM_CLASS_line) return 1;
    if (cls != GM_CLASS_bcurve) return 0;
    GM_interval_t range{};
    if (pf::CurveAskInterval(curve, &range)) return 0;
    int bcurve = 0;
    bool exact = false;
    if (JMMakeBCurve(curve, range, kLipBSurfaceTolerance, &bcurve, &exact)) return 0;
    GM_BCURVE_sf_t record{};
    // Starts out true so that a record that cannot be read counts as rational and the answer is 0.
    bool rational = true;
    if (pf::BCurveAsk(bcurve, &record) == 0) {
        rational = record.is_rational != 0;
        JMClearBCurveData(&record);
    }
    pf::Delete(bcurve);
    return exact && !rational ? 1 : 0;
}

// ---- the side face ----

JMLipSideFace::JMLipSideFace(int partSideFace, int pathEdge, double height, int pathCount, const int* pathEdges,
                             const int* pathSideFaces, int geometryFlag, double width)
    : partSideFace_(partSideFace), pathEdge_(pathEdge) {
    // A constructor cannot return a code, so a failure is left in the face through SetError and
    // the rest is skipped. The creator has to ask Valid() before using the face; the other
    // constructors below work the same way.
    const pf::TimerSection timer("JMLipFace_Constructor", "JMLipSideFace::JMLipSideFace");
    SetDimensions(width, height);
    int s = 0, o = 1, c = 3;
    std::vector<int> fins;
    if (int err = OrientedSurface(partSideFace, &s, &o)) {
        SetError(err);
        return;
    }
    if (int err = pf::EdgeAskFins(pathEdge, fins)) {
        SetError(err);
        return;
    }
    if (int err = JMClassifyEdgeConvexity(pathEdge, &c)) {
        SetError(err);
        return;
    }
    // Code 3 is the unclassified case. The path edge also needs exactly two fins, because the
    // signs below depend on one part face at either side of it.
    if (c == 3 || fins.size() != 2) {
        SetError(kLipImpossible);
        return;
    }
    int f = 0;
    // Picks the fin on the face across from the part side face. Its direction sets what start and
    // end mean for the rest of the constructor. If both fins lie on the side face, f stays 0 and
    // the face fails.
    for (int fin : fins) {
        int face = 0;
        if (pf::FinAskFace(fin, &face) == 0 && face != partSideFace) f = fin;
    }
    if (!f) {
        SetError(kLipImpossible);
        return;
    }
    Temp fCurve;
    GM_interval_t fRange{};
    if (int err = JMGetFinCurve(f, &fCurve.tag, &fRange)) {
        SetError(err);
        return;
    }
    // The height is turned into a distance signed against the surface normal, and n records
    // whether it was flipped. A reversed face and convexity code 2 each flip it once and cancel
    // together: height 5 with o = 0 and c = 2 goes to -5 and back to 5 with n = 0, while o = 1 and
    // c = 2 ends at -5 with n = 1.
    double h = height;
    int n = 0;
    if (!o) {
        h = -h;
        n = 1;
    }
    if (c == 2) {
        h = -h;
        n = !n;
    }
    int vertices[2] = {0, 0};
    bool positive = true;
    if (int err = pf::EdgeAskVertices(pathEdge, vertices)) {
        SetError(err);
        return;
    }
    if (int err = pf::FinIsPositive(f, &positive)) {
        SetError(err);
        return;
    }
    // The path edge's vertices in the direction of fin f: a where it starts, b where it ends. The
    // search for neighbours matches against these.
    const int a = positive ? vertices[0] : vertices[1];
    const int b = positive ? vertices[1] : vertices[0];

    // The neighbouring path edges whose side surfaces this one blends with.
    int startFin = 0, endFin = 0, startFace = 0, endFace = 0, startJunction = 0, endJunction = 0;
    // Tells whether the side face of a neighbouring path edge continues this one smoothly at the
    // vertex. Either both are the same part face, or the part edge between them there is smooth.
    // The flag is 1 when that junction is trivial (same face, or a straight edge between) and 0
    // when the edge between is curved.
    const auto junction = [&](int otherSide, int vertex, int* face, int* flag) {
        if (otherSide == partSideFace) {
            *face = partSideFace;
            *flag = 1;
            return true;
        }
        int edge = 0, atEnd = 0;
        bool smooth = false;
        if (JMGetEdgeOfFacesAtVertex(partSideFace, otherSide, vertex, &edge, &atEnd) || !edge) return false;
        if (pf::EdgeIsSmooth(edge, kLipSmoothAngle, &smooth) || !smooth) return false;
        *face = otherSide;
        *flag = JMIsEdgeStraight(edge) ? 1 : 0;
        return true;
    };
    // Looks for the path edge before and the one after this one, and stops once both are found.
    // Null arrays or a count of 0 leave the face without neighbours, which is valid.
    for (int j = 0; j < pathCount && pathEdges && pathSideFaces && !(startFin && endFin); ++j) {
        if (pathEdges[j] == pathEdge) continue;
        std::vector<int> gFins;
        if (pf::EdgeAskFins(pathEdges[j], gFins)) continue;
        // Chosen by the same rule as f, on the face across from that edge's own side face. That
        // makes the two fin directions comparable.
        int g = 0;
        for (int fin : gFins) {
            int face = 0;
            if (pf::FinAskFace(fin, &face) == 0 && face != pathSideFaces[j]) g = fin;
        }
        int gv[2] = {0, 0};
        bool gPositive = true;
        if (!g || pf::EdgeAskVertices(pathEdges[j], gv) || pf::FinIsPositive(g, &gPositive)) continue;
        // A neighbour comes before this edge when its fin ends at a, and after it when its fin
        // starts at b. If f runs from vertex 7 to vertex 9, a fin from 4 to 7 is the start
        // neighbour and one from 9 to 12 the end neighbour.
        const int gStart = gPositive ? gv[0] : gv[1], gEnd = gPositive ? gv[1] : gv[0];
        if (!startFin && gEnd == a) {
            if (junction(pathSideFaces[j], a, &startFace, &startJunction)) startFin = g;
        } else if (!endFin && gStart == b) {
            if (junction(pathSideFaces[j], b, &endFace, &endJunction)) endFin = g;
        }
    }
    LipSideNeighbour neighbours[2];
    // These own the curves that the neighbour records refer to by tag, so they must stay in scope
    // until the side surface has been made.
    Temp neighbourCurves[2];
    const auto describe = [&](int fin, int face, LipSideNeighbour* out, Temp* curve) -> int {
        int edge = 0, cs = 3, sf = 0, so = 1;
        if (int err = pf::FinAskEdge(fin, &edge)) return err;
        if (int err = JMClassifyEdgeConvexity(edge, &cs)) return err;
        if (int err = JMGetFinCurve(fin, &curve->tag, &out->interval)) return err;
        if (int err = OrientedSurface(face, &sf, &so)) return err;
        // The neighbour's counterpart of n, worked out by the same two flips. Equal values mean
        // that both heights were turned the same way against their surfaces: so = 0 with cs = 2
        // gives 0, which matches an edge with o = 1 and c = 1.
        int ns = so ? 0 : 1;
        if (cs == 2) ns = !ns;
        out->curve = curve->tag;
        out->surface = sf;
        out->sameSide = ns == n ? 1 : 0;
        return 0;
    };
    if (startFin) {
        if (int err = describe(startFin, startFace, &neighbours[0], &neighbourCurves[0])) {
        SetError(err);
        return;
    }
    } else {
        // An end without a neighbour counts as trivial, so an open path end does not by itself
        // bring in the geometry flag.
        startJunction = 1;
    }
    if (endFin) {
        if (int err = describe(endFin, endFace, &neighbours[1], &neighbourCurves[1])) {
        SetError(err);
        return;
    }
    } else {
        endJunction = 1;
    }
    // The flag is passed on only when at least one end has a curved junction. With startJunction
    // 1, endJunction 0 and geometryFlag 2, general is 2 and its address is passed; with both
    // junctions 1 it is 0 and a null pointer goes in.
    const int general = startJunction && endJunction ? 0 : geometryFlag;
    Temp made;
    if (int err = JMMakeLipSideSurface(s, fCurve.tag, fRange, h, startFin ? &neighbours[0] : nullptr,
                                       endFin ? &neighbours[1] : nullptr, general ? &general : nullptr, &made.tag))
        {
        SetError(err);
        return;
    }

    // The sense: the new surface's normal against the part's at the path.
    tagGPosition p{};
    tagGUnitVector ns{}, nn{};
    // The start of the fin's curve is the common point at which the part surface and the new
    // surface are compared.
    if (int err = pf::CurveEval(fCurve.tag, fRange.value[0], &p)) {
        SetError(err);
        return;
    }
    if (int err = JMSurfaceNormalAtPosition(s, p, &ns)) {
        SetError(err);
        return;
    }
    if (int err = JMSurfaceNormalAtPosition(made.tag, p, &nn)) {
        SetError(err);
        return;
    }
    // Opposed normals give d = 1; a dot product of exactly 0 counts as agreeing.
    const int d = DotProduct(Plain(ns), Plain(nn)) < 0 ? 1 : 0;
    // Code 1 with agreeing normals, or another code with opposed ones, keeps the part face's
    // orientation; the mixed cases reverse it. With o = 1 and c = 2, opposed normals give sense 1
    // and agreeing ones give 0.
    const int sense = ((c == 1 && d == 0) || (c != 1 && d == 1)) ? o : !o;
    if (int err = SetSurface(&made.tag, sense)) {
        SetError(err);
        return;
    }
}

// Records the four neighbours that Bound needs and also makes the edge with the cap face along the
// path. It therefore has to run before Bound, which uses the cap face as the previous neighbour of
// its end edges. The other long faces' SetBounds just store their neighbours.
int JMLipSideFace::SetBounds(JMLipFace* capFace, JMLipFace* startEndFace, JMLipFace* endEndFace,
                             JMLipFace* capOffsetFace) {
    const pf::TimerSection timer("JMLipFace_SetBounds", "JMLipSideFace::SetBounds");
    capFace_ = capFace;
    startEndFace_ = startEndFace;
    endEndFace_ = endEndFace;
    capOffsetFace_ = capOffsetFace;
    std::vector<int> fins;
    if (!capFace || pf::EdgeAskFins(pathEdge_, fins) || fins.empty()) return kLipImpossible;
    int fin = 0;
    for (int f : fins) {
        int face = 0;
        if (pf::FinAskFace(f, &face)) continue;
        // The sign of the height decides whose fin gives the direction: the part side face's for a
        // negative height, the opposite face's otherwise.
        if (Height() < 0 ? face == partSideFace_ : face != partSideFace_) fin = f;
    }
    if (!fin) return kLipImpossible;
    tagGPosition ends[2]{};
    Temp curve;
    int along = 1;
    if (int err = JMGetFinCurveAndEnds(ends, fin, &curve.tag, &along)) return err;
    double deriv[3] = {0, 0, 0}, t = 0;
    // The derivative is taken at the first end and reversed when the curve runs against the fin.
    // It then points from ends[0] into the edge, which lets AddSharedEdge pick the right way round
    // on a closed curve.
    if (int err = JMCurveDerivativeAtPoint(curve.tag, &ends[0].x, deriv, &t)) return err;
    tagGVector direction{deriv[0], deriv[1], deriv[2]};
    if (!along) direction = tagGVector{-deriv[0], -deriv[1], -deriv[2]};
    bool positive = true;
    if (int err = pf::FinIsPositive(fin, &positive)) return err;
    // A made B-surface over a path edge that is neither a line nor a polynomial curve gets its
    // edge from intersecting the two lip surfaces; the other cases reuse the path's own curve.
    if (!ModelFace() && ClassOf(Surface()) == GM_CLASS_bsurf && !JMIsEdgeLineOrPolynomial(pathEdge_)) {
        // The ends follow the fin while the end faces are named after the path edge. On a negative
        // fin, ends[0] lies at the edge's end vertex, so the face to leave from is the end face
        // there.
        JMLipFace* first = positive ? startEndFace : endEndFace;
        JMLipFace* second = positive ? endEndFace : startEndFace;
        return IntersectWith(capFace, first, second, ends[0], &ends[1], pathEdge_);
    }
    return AddSharedEdge(capFace, curve.tag, ends[0], ends[1], &direction, pathEdge_);
}

// The end edges of a long face at one path vertex: along the part edge
// between the model faces there, or along the intersection with the end face.
namespace {

struct EndSide {
    JMLipFace* endFace = nullptr;     // the end face at this vertex
    JMLipFace* previous = nullptr;    // the long face at the path (cap or side)
    JMLipFace* next = nullptr;        // the offset face across
    int vertex = 0;
    tagGPosition position{};
};

// Makes one end edge, starting at the path vertex and running across to the offset face. With a
// usable corner edge it follows that edge's curve, otherwise the intersection with the end face.
// The position where it stops is not given in either case; it comes from meeting side.next.
int BoundEndSide(JMLipFace* self, const EndSide& side, int otherModelFace, const CornerEdge& corner,
                 int* endFlag) {
    if (!corner.edge) {
        if (self->ModelFace() && otherModelFace) self->ClearBox();
        return self->IntersectWith(side.endFace, side.previous, side.next, side.position, nullptr, 0);
    }
    int curve = 0;
    GM_interval_t range{};
    bool sense = true;
    if (int err = pf::EdgeAskGeometry(corner.edge, &curve, &range, &sense)) return err;
    // Declared out here because the fin's curve, when one is taken, has to live until
    // AddEdgeAlongCurve returns. The edge's own curve belongs to the part and is not put in it.
    Temp finCurve;
    int vertices[2] = {0, 0};
    double precision = 0;
    if (pf::EdgeAskVertices(corner.edge, vertices) == 0)
        for (int v : vertices) {
            double p = 0;
            if (v && pf::VertexAskPrecision(v, &p) == 0) precision = std::max(precision, p);
        }
    // The looser of the two vertices decides: precisions of 1e-9 and 1e-6 give 1e-6, which exceeds
    // the limit of 1e-8. The curve of the fin on this face's model face then replaces the edge's
    // curve.
    if (precision > kLipVertexPrecision) {
        std::vector<int> fins;
        if (pf::EdgeAskFins(corner.edge, fins) == 0)
            for (int fin : fins) {
                int face = 0, c = 0;
                GM_interval_t fr{};
                bool fs = true;
                if (pf::FinAskFace(fin, &face) || face != self->ModelFace()) continue;
                if (pf::FinAskGeometry(fin, &c, &fr, &fs) == 0 && c) {
                    // Curve, range and sense are replaced together, since the range is a parameter
                    // interval of this particular curve. If no fin matches, the edge's own values
                    // stay in use.
                    finCurve.Reset(c);
                    curve = c;
                    range = fr;
                    sense = fs;
                }
            }
    }
    // The new edge has to leave the path vertex, so reverse is 1 when the curve runs towards it.
    // With atEnd = 0 and a true sense it is 0; with atEnd = 1 and a true sense it is 1; with atEnd
    // = 1 and a false sense the two cancel to 0.
    const int reverse = ((corner.atEnd == 0) != sense) ? 1 : 0;
    const double interval[2] = {range.value[0], range.value[1]};
    return self->AddEdgeAlongCurve(side.endFace, side.previous, side.next, curve, interval, reverse, side.position,
                                   corner.edge, endFlag);
}


// The long face's edge with its offset face, closed between the two end
// faces: from the end of the edge shared with the start face nearer to the
// offset face to the one at the end face. A long face that runs out of its
// model face there sets the end flag.
int CloseOffsetBetweenEnds(JMLipFace* self, JMLipFace* startEnd, JMLipFace* endEnd, JMLipFace* offset,
                           int* endFlag) {
    // Both end edges must exist already, because their far ends are the two ends of this edge.
    // Bound therefore calls this last.
    const JMLipCoedge* cs = self->FindCoedgeSharedWith(startEnd);
    const JMLipCoedge* ce = self->FindCoedgeSharedWith(endEnd);
    if (!cs || !ce) return kLipImpossible;
    tagGPosition r0{}, r1{};
    if (int err = NearerEnd(cs, offset, &r0)) return err;
    if (int err = NearerEnd(ce, offset, &r1)) return err;
    if (int err = self->IntersectWith(offset, startEnd, endEnd, r0, &r1, 0)) return err;
    // The flag is raised but not cleared here, and a value set by one of the end edges is kept. A
    // face without a model face has nothing to run out of.
    if (self->ModelFace() && endFlag && *endFlag == 0 &&
        RunsOutOfModelFace(self->FindCoedgeSharedWith(offset), self->ModelFace()))
        *endFlag = 1;
    return 0;
}

// The face's surface grown once by the reach across its sides (analytic
// surfaces are unbounded already).
int ExtendOwnSurface(JMLipFace* self, double reach, int* extended) {
    // The box goes even when the surface has been grown before. The extended flag keeps a repeated
    // call from growing it again: with a reach of 5, two calls extend by 5 and not by 10.
    self->ClearBox();
    if (*extended) return 0;
    Temp copy;
    if (int err = pf::Copy(self->Surface(), &copy.tag)) return err;
    // The work is done on a copy, so an error in the conversion or the extension leaves the face
    // with its present surface.
    if (!JMIsAnalyticGeomClass(ClassOf(copy.tag)))
        if (int err = MakeExtendedBSurface(&copy.tag, kLipCurveToleranceUp, reach)) return err;
    if (int err = self->SetSurface(&copy.tag, self->Sense())) return err;
    *extended = 1;
    return 0;
}

}  // namespace

// Adds the edge at the path's end, then the one at its start, and finally the edge with the cap
// offset face that joins them. With the cap edge from SetBounds that makes four edges.
int JMLipSideFace::Bound(JMLip* previous, JMLipFace* /*startNeighbour*/, JMLip* next, JMLipFace* /*endNeighbour*/,
                         int* endFlag) {
    const pf::TimerSection timer("JMLipFace_Bound", "JMLipSideFace::Bound");
    if (!capFace_ || !startEndFace_ || !endEndFace_ || !capOffsetFace_) return kLipImpossible;
    tagGPosition p0{}, p1{};
    int vertices[2] = {0, 0};
    if (int err = JMEdgeStartPosition(&p0, pathEdge_)) return err;
    if (int err = JMEdgeEndPosition(&p1, pathEdge_)) return err;
    if (int err = pf::EdgeAskVertices(pathEdge_, vertices)) return err;
    // Picks the part edge to follow at one vertex. First choice is the edge between this model
    // face and the end face's; second is the edge with the neighbouring piece's side model face,
    // taken only when it is curved. Otherwise the result is empty and the surfaces are
    // intersected.
    const auto corner = [&](JMLipFace* endFace, JMLip* neighbour, int vertex, int* otherModel) {
        CornerEdge found;
        *otherModel = endFace->ModelFace();
        if (ModelFace() && *otherModel &&
            JMGetEdgeOfFacesAtVertex(ModelFace(), *otherModel, vertex, &found.edge, &found.atEnd) == 0)
            return found;
        // Cleared because the failed lookup may have written to it.
        found = CornerEdge{};
        if (neighbour && neighbour->SideFace() && ModelFace()) {
            const int theirs = neighbour->SideFace()->ModelFace();
            CornerEdge other;
            if (theirs && JMGetEdgeOfFacesAtVertex(ModelFace(), theirs, vertex, &other.edge, &other.atEnd) == 0 &&
                !JMIsEdgeStraight(other.edge)) {
                *otherModel = theirs;
                return other;
            }
        }
        return found;
    };
    int otherModel = 0;
    const CornerEdge atEnd = corner(endEndFace_, next, vertices[1], &otherModel);
    if (int err = BoundEndSide(this, EndSide{endEndFace_, capFace_, capOffsetFace_, vertices[1], p1}, otherModel,
                               atEnd, endFlag))
        return err;
    const CornerEdge atStart = corner(startEndFace_, previous, vertices[0], &otherModel);
    if (int err = BoundEndSide(this, EndSide{startEndFace_, capFace_, capOffsetFace_, vertices[0], p0}, otherModel,
                               atStart, endFlag))
        return err;
    return CloseOffsetBetweenEnds(this, startEndFace_, endEndFace_, capOffsetFace_, endFlag);
}

int JMLipSideFace::ExtendSurface() {
    // The height can be negative, hence the absolute value: the reach is a length.
    return ExtendOwnSurface(this, std::fabs(Height()), &extended_);
}

// ---- the side offset face ----

JMLipSideFaceOff::JMLipSideFaceOff(JMLipSideFace* base, double distance, int partSideFace, int partAdjacentFace)
    : baseFace_(base) {
    const pf::TimerSection timer("JMLipFaceOff_Constructor", "JMLipSideFaceOff::JMLipSideFaceOff");
    SetDimensions(distance, base ? base->Height() : 0.0);
    if (!base || !base->Surface()) {
        SetError(kLipImpossible);
        return;
    }
    // The base face keeps its surface; widening and offsetting work on this copy.
    Temp copy;
    if (int err = pf::Copy(base->Surface(), &copy.tag)) {
        SetError(err);
        return;
    }
    const int s = base->Sense();
    TransmitFace(partAdjacentFace, "capFace");
    TransmitFace(partSideFace, "sideFace");
    TransmitSurface(copy.tag, "befExt");
    // A B-surface is widened across the path only, before it is offset.
    if (ClassOf(copy.tag) == GM_CLASS_bsurf) {
        const double half = 0.5 * std::fabs(distance);
        // Half the distance goes on two opposite sides and nothing on the others: a distance of 4
        // gives {0, 2, 0, 2}.
        const double lengths[4] = {0, half, 0, half};
        if (int err = JMExtendBSurface(&copy.tag, lengths)) {
        SetError(err);
        return;
    }
    }
    Temp offset;
    bool made = false;
    if (int err = JMOffsetSurfaceOnSide(copy.tag, distance, s, false, &offset.tag, &made)) {
        if (!made) {
            SetError(err);
            return;
        }
        // Offset to the wrong side: the base surface again, the other way.
        copy.Reset(0);
        // The retry starts from the unwidened surface. With sense 1 and distance 2, the first try
        // offsets by +2 and this one by -2, and the check inside moves its expected point to the
        // other side as well.
        if (int err = pf::Copy(base->Surface(), &copy.tag)) {
        SetError(err);
        return;
    }
        if (int err = JMOffsetSurfaceOnSide(copy.tag, -distance, s, false, &offset.tag, &made)) {
        SetError(err);
        return;
    }
    }
    // The offset face gets the opposite sense to its base.
    if (int err = SetSurface(&offset.tag, !s)) {
        SetError(err);
        return;
    }
    TransmitSurface(copy.tag, "aftExt");
    TransmitSurface(offset.tag, "offsetSurf");
}

// Stores the neighbours and makes no edge; Bound reads them all.
int JMLipSideFaceOff::SetBounds(JMLipFace* capFace, JMLipFace* startEndFace, JMLipFace* endEndFace,
                                JMLipFace* capOffsetFace) {
    capFace_ = capFace;
    startEndFace_ = startEndFace;
    endEndFace_ = endEndFace;
    capOffsetFace_ = capOffsetFace;
    return 0;
}

// Starts from the edge shared with the cap face, which the cap face's Bound makes when it closes
// itself against this face, so that has to run first. It then adds the two end edges and joins
// their free ends along the cap offset face.
int JMLipSideFaceOff::Bound(JMLip*, JMLipFace*, JMLip*, JMLipFace*) {
    const pf::TimerSection timer("JMLipFaceOff_Bound", "JMLipSideFaceOff::Bound");
    const JMLipCoedge* shared = FindCoedgeSharedWith(capFace_);
    if (!shared) return kLipImpossible;
    tagGPosition q0{}, q1{};
    if (int err = EndsFromStartFace(shared, startEndFace_, endEndFace_, &q0, &q1)) return err;
    // Without an end position, the edge runs on until it meets the cap offset face; that point is
    // read back below.
    if (int err = IntersectWith(startEndFace_, capFace_, capOffsetFace_, q0, nullptr, 0)) return err;
    if (int err = IntersectWith(endEndFace_, capFace_, capOffsetFace_, q1, nullptr, 0)) return err;
    // The free ends of the two end edges.
    const auto freeEnd = [&](const JMLipFace* endFace, tagGPosition* r) {
        const JMLipCoedge* c = FindCoedgeSharedWith(endFace);
        if (!c) return kLipImpossible;
        // A vertex with a single recorded edge is one where nothing else has been attached yet.
        // The end at the cap face already carries the shared edge as well, so its count is 2 and
        // the far end is the one picked. If neither end is free, the face cannot be closed.
        const JMLipVertex* v = c->StartVertex() && c->StartVertex()->EdgeCount() == 1 ? c->StartVertex()
                               : c->EndVertex() && c->EndVertex()->EdgeCount() == 1 ? c->EndVertex()
                                                                                     : nullptr;
        if (!v) return kLipImpossible;
        *r = v->Position();
        return 0;
    };
    tagGPosition r0{}, r1{};
    if (int err = freeEnd(startEndFace_, &r0)) return err;
    if (int err = freeEnd(endEndFace_, &r1)) return err;
    return IntersectWith(capOffsetFace_, startEndFace_, endEndFace_, r0, &r1, 0);
}

// ---- the cap face ----

JMLipCapFace::JMLipCapFace(int partAdjacentFace, int pathEdge, double width, int senseFlag, double height)
    : partAdjacentFace_(partAdjacentFace), pathEdge_(pathEdge) {
    SetDimensions(width, height);
    int s = 0, o = 1;
    if (int err = OrientedSurface(partAdjacentFace, &s, &o)) {
        SetError(err);
        return;
    }
    // senseFlag is relative to the part face, while the stored sense is relative to the surface,
    // so it is inverted for a reversed part face: o = 0 with senseFlag 1 gives 0.
    const int sense = o ? senseFlag : !senseFlag;
    Temp copy;
    if (int err = pf::Copy(s, &copy.tag)) {
        SetError(err);
        return;
    }
    const double w = std::fabs(width);
    const double lengths[4] = {w, w, w, w};
    switch (ClassOf(copy.tag)) {
    case GM_CLASS_bsurf:
        if (int err = JMExtendBSurface(&copy.tag, lengths)) {
        SetError(err);
        return;
    }
        // Marks the growth as done, so a later ExtendSurface drops the box without extending a
        // second time.
        extended_ = 1;
        break;
    case GM_CLASS_swept:
    case GM_CLASS_spun: {
        GM_uvbox_t box{};
        int bsurf = 0;
        // Swept and spun surfaces are converted over the part face's own parameter box, not the
        // whole surface's, and then extended by the width on all four sides.
        if (int err = pf::FaceFindUvbox(partAdjacentFace, &box)) {
        SetError(err);
        return;
    }
        if (int err = pf::SurfMakeBsurf(copy.tag, box, kLipBSurfaceTolerance, &bsurf)) {
        SetError(err);
        return;
    }
        // Deletes the swept or spun copy and takes over the B-surface, so the extension below and
        // the cleanup on an error act on the right entity.
        copy.Reset(bsurf);
        if (int err = JMExtendBSurface(&copy.tag, lengths)) {
        SetError(err);
        return;
    }
        extended_ = 1;
        break;
    }
    // Other classes keep their surface as it is and extended_ is not set, so ExtendSurface can
    // still grow a non-analytic one later.
    default:
        break;
    }
    if (int err = SetSurface(&copy.tag, sense)) {
        SetError(err);
        return;
    }
}

int JMLipCapFace::SetBounds(JMLipFace* sideFace, JMLipFace* sideOffsetFace, JMLipFace* startEndFace,
                            JMLipFace* endEndFace) {
    sideFace_ = sideFace;
    sideOffsetFace_ = sideOffsetFace;
    startEndFace_ = startEndFace;
    endEndFace_ = endEndFace;
    return 0;
}

// Works like the side face's Bound, with the side face as previous neighbour and the side offset
// face across. The difference lies in the corner lookup, which can also follow an edge already
// built for the neighbouring piece.
int JMLipCapFace::Bound(JMLip* previous, JMLipFace* startNeighbour, JMLip* next, JMLipFace* endNeighbour,
                        int* endFlag) {
    const pf::TimerSection timer("JMLipFace_Bound", "JMLipCapFace::Bound");
    if (!sideFace_ || !sideOffsetFace_ || !startEndFace_ || !endEndFace_) return kLipImpossible;
    tagGPosition p0{}, p1{};
    int vertices[2] = {0, 0};
    if (int err = JMEdgeStartPosition(&p0, pathEdge_)) return err;
    if (int err = JMEdgeEndPosition(&p1, pathEdge_)) return err;
    if (int err = pf::EdgeAskVertices(pathEdge_, vertices)) return err;
    const auto corner = [&](JMLipFace* endFace, JMLip* neighbour, JMLipFace* neighbourFace, int vertex,
                            const tagGPosition& at, int* otherModel, CornerEdge* found) -> int {
        *found = CornerEdge{};
        *otherModel = endFace->ModelFace();
        if (ModelFace() && *otherModel &&
            JMGetEdgeOfFacesAtVertex(ModelFace(), *otherModel, vertex, &found->edge, &found->atEnd) == 0)
            return 0;
        *found = CornerEdge{};
        // Leaving found empty is a normal result here: the end edge then comes from intersecting
        // with the end face.
        if (!neighbour || !neighbour->CapFace()) return 0;
        const int theirs = neighbour->CapFace()->ModelFace();
        CornerEdge other;
        if (ModelFace() && theirs &&
            JMGetEdgeOfFacesAtVertex(ModelFace(), theirs, vertex, &other.edge, &other.atEnd) == 0) {
            // A straight edge between the two part faces is passed over and the intersection is
            // used; only a curved one is followed.
            if (!JMIsEdgeStraight(other.edge)) {
                *otherModel = theirs;
                *found = other;
            }
            return 0;
        }
        // Two caps on one part face: the neighbour's built end edge.
        if (neighbourFace && theirs == ModelFace()) {
            // On a shared part face there is no part edge between the two caps, so the sheet edge
            // recorded on the neighbour's end face is followed. That face must already share a
            // coedge with the neighbour's cap, or the whole Bound fails.
            const JMLipCoedge* c = neighbourFace->FindCoedgeSharedWith(neighbour->CapFace());
            if (!c) return kLipImpossible;
            const int edge = c->SheetEdge();
            tagGPosition s{}, e{};
            if (edge && JMEdgeStartPosition(&s, edge) == 0 && JMEdgeEndPosition(&e, edge) == 0) {
                // The sheet edge is usable only if it touches the path vertex. The end that
                // matches sets atEnd, and with no match, or no sheet edge recorded, found stays
                // empty.
                if (McPositionEquals(at, e)) *found = CornerEdge{edge, 1};
                else if (McPositionEquals(at, s)) *found = CornerEdge{edge, 0};
            }
        }
        return 0;
    };
    int otherModel = 0;
    CornerEdge atEnd, atStart;
    // otherModel is shared by both ends and rewritten by each lookup, so each BoundEndSide call
    // has to follow its own lookup directly.
    if (int err = corner(endEndFace_, next, endNeighbour, vertices[1], p1, &otherModel, &atEnd)) return err;
    if (int err = BoundEndSide(this, EndSide{endEndFace_, sideFace_, sideOffsetFace_, vertices[1], p1}, otherModel,
                               atEnd, endFlag))
        return err;
    if (int err = corner(startEndFace_, previous, startNeighbour, vertices[0], p0, &otherModel, &atStart)) return err;
    if (int err = BoundEndSide(this, EndSide{startEndFace_, sideFace_, sideOffsetFace_, vertices[0], p0}, otherModel,
                               atStart, endFlag))
        return err;
    return CloseOffsetBetweenEnds(this, startEndFace_, endEndFace_, sideOffsetFace_, endFlag);
}

int JMLipCapFace::ExtendSurface() {
    return ExtendOwnSurface(this, std::fabs(Width()), &extended_);
}

// ---- the cap offset face ----

JMLipCapFaceOff::JMLipCapFaceOff(JMLipCapFace* base, double distance, int, int)
    : baseFace_(base), distance_(distance) {
    const pf::TimerSection timer("JMLipFaceOff_Constructor", "JMLipCapFaceOff::JMLipCapFaceOff");
    SetDimensions(base ? base->Width() : 0.0, base ? base->Height() : 0.0);
    if (!base || !base->Surface()) {
        SetError(kLipImpossible);
        return;
    }
    const int s = base->Sense();
    const double d = std::fabs(distance);
    const double lengths[4] = {d, d, d, d};
    Temp copy;
    if (int err = pf::Copy(base->Surface(), &copy.tag)) {
        SetError(err);
        return;
    }
    // While x is 1, the extension is still to be done after the offset. It drops to 0 for the
    // classes from plane to torus and for a B-surface that could be extended beforehand.
    int x = 1;
    const int cls = ClassOf(copy.tag);
    if (cls >= GM_CLASS_plane && cls <= GM_CLASS_torus) {
        x = 0;
    } else if (cls == GM_CLASS_bsurf) {
        Temp extended;
        // Tried on a second copy, so a failed extension leaves the first intact and the offset
        // goes ahead unextended.
        if (pf::Copy(copy.tag, &extended.tag) == 0 && JMExtendBSurface(&extended.tag, lengths) == 0) {
            copy.Reset(extended.tag);
            // Ownership has passed to copy; without this, the destructor of extended would delete
            // the surface that copy now holds.
            extended.tag = 0;
            x = 0;
        }
    }
    Temp offset;
    {
        // The offset of the (extended) copy; a wrong side is offset again,
        // from the unextended surface, the other way.
        int off = 0;
        bool made = false;
        // The side is checked by projection here, with the foot allowed 1e-5 from the expected
        // point, where the side offset face checks by parameters.
        int err = JMOffsetSurfaceOnSide(copy.tag, distance, s, true, &off, &made);
        if (err && made) {
            copy.Reset(0);
            if (int e = pf::Copy(base->Surface(), &copy.tag)) {
        SetError(e);
        return;
    }
            err = JMOffsetSurfaceOnSide(copy.tag, -distance, s, true, &off, &made);
            // The retry used the unextended base surface, so the extension is due after all, even
            // where x had been cleared.
            x = 1;
        }
        if (err) {
        SetError(err);
        return;
    }
        offset.Reset(off);
    }
    if (x) {
        // Extended after the offset; kept unextended when that fails.
        GM_uvbox_t box{};
        int bsurf = 0;
        if (pf::SurfAskUvbox(offset.tag, &box) == 0 &&
            pf::SurfMakeBsurf(offset.tag, box, kLipBSurfaceTolerance, &bsurf) == 0) {
            // Success replaces the offset surface with the extended one and deletes the former. A
            // failure deletes just the B-surface and is not reported, so the face is still made.
            if (JMExtendBSurface(&bsurf, lengths) == 0) offset.Reset(bsurf);
            else pf::Delete(bsurf);
        }
    }
    if (int err = SetSurface(&offset.tag, !s)) {
        SetError(err);
        return;
    }
}

int JMLipCapFaceOff::SetBounds(JMLipFace* sideFace, JMLipFace* sideOffsetFace, JMLipFace* startEndFace,
                               JMLipFace* endEndFace) {
    sideFace_ = sideFace;
    sideOffsetFace_ = sideOffsetFace;
    startEndFace_ = startEndFace;
    endEndFace_ = endEndFace;
    return 0;
}

// Runs after the other three long faces: the edges with the side face and the side offset face
// come from their Bound calls. Just the two end edges are missing, and both of their end points
// are known by then.
int JMLipCapFaceOff::Bound(JMLip*, JMLipFace*, JMLip*, JMLipFace*) {
    const pf::TimerSection timer("JMLipFaceOff_Bound", "JMLipCapFaceOff::Bound");
    const JMLipCoedge* off = FindCoedgeSharedWith(sideOffsetFace_);
    const JMLipCoedge* side = FindCoedgeSharedWith(sideFace_);
    if (!off || !side) return kLipImpossible;
    tagGPosition o0{}, o1{}, s0{}, s1{};
    if (int err = EndsFromStartFace(off, startEndFace_, endEndFace_, &o0, &o1)) return err;
    if (int err = EndsFromStartFace(side, startEndFace_, endEndFace_, &s0, &s1)) return err;
    if (int err = IntersectWith(startEndFace_, sideFace_, sideOffsetFace_, s0, &o0, 0)) return err;
    // Previous and next are swapped against the start edge, so the boundary runs round: s0 to o0
    // at the start, along the side offset to o1, back to s1 here, and along the side face to s0.
    return IntersectWith(endEndFace_, sideOffsetFace_, sideFace_, o1, &s1, 0);
}

// ---- the end face taken from a part face ----

JMLipEndFace::JMLipEndFace(int modelEndFace, int sideFace, int adjacentFace, int endVertex, double width,
                           double height, int switched, int pathEdge, int atStart)
    : modelEndFace_(modelEndFace), adjacentFace_(adjacentFace), sideFace_(sideFace) {
    SetDimensions(width, height);
    int s = 0, o = 1;
    if (int err = OrientedSurface(modelEndFace, &s, &o)) {
        SetError(err);
        return;
    }
    // Finds the part edge between the given face and the end face at the path vertex and
    // classifies it. A missing edge is an error with code 3 left in place; callers decide whether
    // that is fatal.
    const auto convexity = [&](int faceA, int* edge, int* code) {
        int atEnd = 0;
        *edge = 0;
        *code = 3;
        if (JMGetEdgeOfFacesAtVertex(faceA, modelEndFace, endVertex, edge, &atEnd) || !*edge) return kLipImpossible;
        return JMClassifyEdgeConvexity(*edge, code);
    };
    // Code 1 keeps the part face's orientation and the other codes reverse it.
    const auto byCode = [&](int code) { return code == 1 ? o : !o; };
    int sense = o;
    // A switched piece judges by the edge with the adjacent face alone, and fails without it.
    if (switched) {
        int edge = 0, c = 3;
        if (int err = convexity(adjacentFace, &edge, &c)) {
        SetError(err);
        return;
    }
        sense = byCode(c);
    } else {
        int e1 = 0, c1 = 3, e2 = 0, c2 = 3;
        if (int err = convexity(sideFace, &e1, &c1)) {
        SetError(err);
        return;
    }
        // The second edge is optional. It counts only when it is found, classified and different
        // from the first; otherwise the side face's edge decides by itself.
        const bool second = convexity(adjacentFace, &e2, &c2) == 0 && e2 && e2 != e1;
        if (!second) {
            sense = byCode(c1);
        } else if (c1 == 1 && c2 != 2) {
            sense = o;
        } else if (c1 == 2 && c2 != 1) {
            sense = !o;
        } else if (c1 != 1 && c1 != 2) {
            // Neither edge codes 1 nor 2 for the side face: the orientation is reversed whatever
            // the second edge says.
            sense = !o;
        } else if (!JMIsEdgeTangentToSurface(s, pathEdge, atStart != 0)) {
            // Reached when the two edges disagree, one with code 1 and the other with code 2. The
            // path edge then decides by the side of the surface towards which it leaves.
            sense = JMDoesEdgeLeaveAlongNormal(s, pathEdge, atStart != 0);
        } else {
            bool smooth = false;
            const bool isSmooth = pf::EdgeIsSmooth(e2, 1e-5, &smooth) == 0 && smooth;
            // With a tangent path edge, a smooth second edge says little, so the first one's code
            // counts; otherwise the second one's does. For c1 = 1, c2 = 2 and o = 1 this gives 1
            // when e2 is smooth and 0 when it is not.
            sense = byCode(isSmooth ? c1 : c2);
        }
    }
    if (int err = SetSurface(&s, sense)) {
        SetError(err);
        return;
    }
    // Lets the corner lookups in the side and cap faces' Bound find the part edges this face
    // shares with theirs. It stays 0 when the constructor has failed.
    SetModelFace(modelEndFace);
}

}  // namespace plastic
