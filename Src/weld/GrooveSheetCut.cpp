// A cut across the groove faces between a vertex of P and one of Q.
#include <algorithm>
#include <cmath>

#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "weld/GrooveBead.h"
#include "weld/GrooveBeadHelpers.h"

namespace weld {

namespace {

// Used both as the tolerance per component for equal normals and as the shortest length that
// Normalise accepts.
constexpr double kGrooveSameDirection = 1e-8;

tagGVector Cross(const tagGVector& a, const tagGVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Normalise(tagGVector* v) {
    const double l = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // The negated comparison also turns away a NaN length. On failure the vector is left
    // unchanged.
    if (!(l > kGrooveSameDirection) || !std::isfinite(l)) return false;
    *v = {v->x / l, v->y / l, v->z / l};
    return true;
}

tagGVector Of(const tagGUnitVector& u) { return {u.x, u.y, u.z}; }

// The distance from the point to the line through `on` along `axis`.
double DistanceToLine(const tagGPosition& p, const tagGPosition& on, const tagGUnitVector& axis) {
    // The axis has unit length, so the cross product's length is the distance. For a z axis
    // through the origin and the point (3,4,7) it is (4,-3,0), which gives 5.
    const tagGVector d{p.x - on.x, p.y - on.y, p.z - on.z};
    const tagGVector c = Cross(d, Of(axis));
    return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
}

}  // namespace

// Stands a planar quad on the chord from a to b, imprints it on the faces and moves the boundary
// to the new edges. Both lists are edited in place; the sheet is needed only for the fallback at
// the end.
int JMCutSheetBetweenVertices(int sheet, std::vector<int>& faces, int a, int b, std::vector<int>& boundary,
                              double /*tolerance*/) {
    tagGPosition pa{}, pb{};
    if (int err = JMVertexPosition(a, &pa)) return err;
    if (int err = JMVertexPosition(b, &pb)) return err;
    // Half the quad's height: the chord length, reduced to the distance from a to the axis of any
    // cylindrical face, so that from a the quad reaches no further than that axis. A chord of 25
    // on a cylinder of radius 10 gives 10.
    double h = JMPointDistance(pa, pb);
    const tagGVector c{pa.x - pb.x, pa.y - pb.y, pa.z - pb.z};

    tagGUnitVector na{}, nb{};
    bool haveA = false, haveB = false;
    for (int f : faces) {
        if (!haveA && JMFaceHasVertex(f, a)) haveA = pf::FaceNormalAtPoint(f, pa, &na) == 0;
        if (!haveB && JMFaceHasVertex(f, b)) haveB = pf::FaceNormalAtPoint(f, pb, &nb) == 0;
        int surface = 0, cls = 0;
        if (pf::FaceAskSurface(f, &surface) == 0 && pf::AskClass(surface, &cls) == 0 && cls == GM_CLASS_cyl) {
            tagGPosition on{};
            tagGUnitVector axis{};
            if (pf::CylAsk(surface, &on, &axis) == 0) h = std::min(h, DistanceToLine(pa, on, axis));
        }
    }
    if (!haveA) return GM_ERR_general;
    if (!haveB) nb = na;
    tagGVector u{}, m{};
    if (std::fabs(na.x - nb.x) <= kGrooveSameDirection && std::fabs(na.y - nb.y) <= kGrooveSameDirection &&
        std::fabs(na.z - nb.z) <= kGrooveSameDirection) {
        // With equal normals the quad contains the chord and the normal. For c = (1,0,0) and na =
        // (0,0,1), m is (0,-1,0) and u is (0,0,1).
        m = Cross(c, Of(na));
        u = Cross(m, c);
    } else {
        // With differing normals u is square to both the chord and the common perpendicular of the
        // normals.
        const tagGVector k = Cross(Of(na), Of(nb));
        u = Cross(k, c);
        m = Cross(c, u);
    }
    // Coinciding vertices, opposite normals or a point on a cylinder axis leave a zero vector or
    // zero height, from which no quad can be made.
    if (!Normalise(&u) || !Normalise(&m) || !(h > 0)) return GM_ERR_bad_argument;

    const std::vector<tagGPosition> corners = {{pa.x - h * u.x, pa.y - h * u.y, pa.z - h * u.z},
                                               {pa.x + h * u.x, pa.y + h * u.y, pa.z + h * u.z},
                                               {pb.x + h * u.x, pb.y + h * u.y, pb.z + h * u.z},
                                               {pb.x - h * u.x, pb.y - h * u.y, pb.z - h * u.z}};
    pf::TempEntity quad;
    if (int err = pf::CreatePlanarSheet(corners, pa, tagGUnitVector{m.x, m.y, m.z}, quad.Out())) return err;
    const int quadBody = quad.Tag();
    std::vector<int> quadFaces;
    if (int err = pf::BodyAskFaces(quadBody, quadFaces)) return err;
    if (quadFaces.size() != 1) return GM_ERR_general;
    pf::ImprintPairs pairs;
    if (int err = pf::FaceImprintFaces(faces, quadFaces, &pairs)) return err;

    std::vector<int> fresh;
    for (int e : pairs.targetEdges)
        if (e && std::find(fresh.begin(), fresh.end(), e) == fresh.end()) fresh.push_back(e);
    for (int e : fresh) {
        std::vector<int> sides;
        // Only an edge between two faces separates a piece to drop from a piece to keep.
        if (pf::EdgeAskFaces(e, sides) != 0 || sides.size() != 2) continue;
        for (int& old : boundary) {
            int on = 0;
            if (JMEdgeLiesOnFace(sides[0], old))
                on = sides[0];
            else if (JMEdgeLiesOnFace(sides[1], old))
                on = sides[1];
            // An old edge already in the plane of the quad is left alone.
            if (!on || JMEdgeLiesOnFace(quadFaces[0], old)) continue;
            // the piece that holds the old edge gives way to the piece beyond
            // the cut (both may lie on one surface: the topology decides)
            const int holder = JMFaceHasEdge(sides[0], old) ? sides[0] : JMFaceHasEdge(sides[1], old) ? sides[1] : on;
            const int beyond = holder == sides[0] ? sides[1] : sides[0];
            // Entries are overwritten, not removed, so the list keeps its length and can name the
            // same face twice.
            for (int& f : faces)
                if (f == holder || JMFaceHasEdge(f, old)) f = beyond;
            old = e;
            break;
        }
    }
    // A caller without a boundary gets all the new edges, or the shorter laminar path when the
    // imprint made none.
    if (boundary.empty()) {
        if (!fresh.empty()) {
            boundary = fresh;
        } else if (int err = JMShorterLaminarPath(sheet, a, b, boundary)) {
            return err;
        }
    }
    return 0;
}

}  // namespace weld
