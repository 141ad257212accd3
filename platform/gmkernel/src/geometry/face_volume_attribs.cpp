// A feature volume carries what its seed faces, their edges and vertices
// carry, so that the copies a face pattern makes of it carry it too.

#include "face_volume_attribs.h"

#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>

#include "kcore.h"
#include "topology.h"

namespace gmk::ops {

namespace {

// Closer than this (plus the shapes' own tolerances) counts as the same place.
constexpr double kSamePlace = 1e-6;

// The larger of the two vertex tolerances is added to the base distance, not their sum: with 1e-7
// and 1e-5 the points may lie 1.1e-5 apart.
bool samePoint(const TopoDS_Vertex& a, const TopoDS_Vertex& b) {
    const double tol = kSamePlace + std::max(BRep_Tool::Tolerance(a), BRep_Tool::Tolerance(b));
    return BRep_Tool::Pnt(a).Distance(BRep_Tool::Pnt(b)) <= tol;
}

// The point at half the parameter range, which need not be half the length. p is left untouched
// when the edge has no 3D curve.
bool middleOf(const TopoDS_Edge& e, gp_Pnt& p) {
    double first = 0, last = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(e, first, last);
    if (c.IsNull()) return false;
    p = c->Value(0.5 * (first + last));
    return true;
}

// The ends may match in either order, since the two edges can run opposite ways. Ends alone do not
// settle it: two halves of one circle share both ends, and only their middles tell them apart. An
// edge that lacks an end vertex matches nothing.
bool sameEdge(const TopoDS_Edge& a, const TopoDS_Edge& b) {
    TopoDS_Vertex a1, a2, b1, b2;
    TopExp::Vertices(a, a1, a2);
    TopExp::Vertices(b, b1, b2);
    if (a1.IsNull() || a2.IsNull() || b1.IsNull() || b2.IsNull()) return false;
    const bool ends = (samePoint(a1, b1) && samePoint(a2, b2)) || (samePoint(a1, b2) && samePoint(a2, b1));
    gp_Pnt ma, mb;
    if (!ends || !middleOf(a, ma) || !middleOf(b, mb)) return false;
    return ma.Distance(mb) <= kSamePlace + std::max(BRep_Tool::Tolerance(a), BRep_Tool::Tolerance(b));
}

}  // namespace

// seeds[i] is paired with images[i], so both arrays need n entries. The partner of an edge or
// vertex is found by position, not by its index in the face.
void carrySeedAttribs(int n, const int* seeds, const int* images) {
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape seed, image;
        // A pair where either tag yields no shape is passed over and the remaining pairs are still
        // handled.
        if (shapeOf(seeds[i], seed) != GM_ERR_OK || shapeOf(images[i], image) != GM_ERR_OK) continue;
        const int body = bodyOf(seeds[i]), volume = bodyOf(images[i]);
        copyAttribs(seeds[i], images[i], false);
        // The indexed maps hold an edge or vertex once even if the face uses it twice, as with a
        // seam, and they count from 1.
        TopTools_IndexedMapOfShape seedEdges, imageEdges, seedVertices, imageVertices;
        TopExp::MapShapes(seed, TopAbs_EDGE, seedEdges);
        TopExp::MapShapes(image, TopAbs_EDGE, imageEdges);
        TopExp::MapShapes(seed, TopAbs_VERTEX, seedVertices);
        TopExp::MapShapes(image, TopAbs_VERTEX, imageVertices);
        for (int s = 1; s <= seedEdges.Extent(); ++s) {
            const TopoDS_Edge& e = TopoDS::Edge(seedEdges(s));
            // A degenerated edge has no extent in space to match by.
            if (BRep_Tool::Degenerated(e)) continue;
            for (int m = 1; m <= imageEdges.Extent(); ++m) {
                if (!sameEdge(e, TopoDS::Edge(imageEdges(m)))) continue;
                const int from = tagOf(body, e), to = tagOf(volume, imageEdges(m));
                // An edge two seeds share is met twice: carry it once.
                if (from && to && find(to) && find(to)->attribs.empty()) copyAttribs(from, to, false);
                break;
            }
        }
        // Vertices follow the same rule as edges: the first match ends the search, and a target
        // that already has attributes keeps them.
        for (int s = 1; s <= seedVertices.Extent(); ++s) {
            for (int m = 1; m <= imageVertices.Extent(); ++m) {
                if (!samePoint(TopoDS::Vertex(seedVertices(s)), TopoDS::Vertex(imageVertices(m)))) continue;
                const int from = tagOf(body, seedVertices(s)), to = tagOf(volume, imageVertices(m));
                if (from && to && find(to) && find(to)->attribs.empty()) copyAttribs(from, to, false);
                break;
            }
        }
    }
}

}  // namespace gmk::ops
