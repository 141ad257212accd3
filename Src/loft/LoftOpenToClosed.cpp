// Vertex maps of a loft whose open end section follows a closed one: the
// open section's vertices are split into the two sides of a plane through
// its plane point, and each map without a vertex there takes the nearest
// vertex on the side of its neighbour vertex.
#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftSectionMaps.h"

namespace {

// Fills the gaps that an open end section leaves in the loft's vertex maps. For each open end, the
// vertices of that section and of its neighbour are split by the same plane, so that a side means
// the same on both. A map with no vertex on the open section then looks at its neighbour vertex,
// takes that side, and picks the nearest open vertex there. A plane fitted to the open section's
// curves flattens the neighbour's position before the distances are measured.
constexpr double kCurveTolerance = 1e-6;   // edge curves as curve records
constexpr double kPlaneFitTolerance = 0.0002;
constexpr double kPlaneDistanceTolerance = 0.00001;

bool contains(const TAG_LIST& list, int tag) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == tag) return true;
    return false;
}

}  // namespace

int JMCreateLeastSquarePlane(int body, JMLeastSquarePlane* plane) {
    static const char kFunction[] = "JMCreateLeastSquarePlane";
    if (!plane) return 3;
    std::vector<int> edges;
    if (pf::AskTopolOfClass(body, GM_CLASS_edge, edges) || edges.empty()) {
        TB_REPORT(E_FAIL, "the section has no edges", kFunction);
        return 3;
    }
    // Null records mark the handles not yet filled, so freeAll can run after a partial loop: if
    // the third edge fails, the first two are freed and the others skipped.
    std::vector<GcGeometryHandle> curves(edges.size(), GcGeometryHandle{nullptr, 0, 0});
    auto freeAll = [&curves] {
        for (GcGeometryHandle& c : curves)
            if (c.record) pf::FreeCurveHandle(&c);
    };
    for (size_t i = 0; i < edges.size(); ++i)
        if (pf::CurveRecordFromEdge(edges[i], kCurveTolerance, &curves[i])) {
            TB_REPORT(E_FAIL, "an edge has no curve record", kFunction);
            freeAll();
            return 3;
        }
    int fitClass = 0;
    tagGPosition origin{};
    tagGUnitVector normal{};
    const int status =
        pf::FitPlaneOfCurves(curves, kPlaneFitTolerance, kPlaneDistanceTolerance, &origin, &normal, &fitClass);
    // Freed before the status is tested, so the fit's success and failure paths both release the
    // records.
    freeAll();
    if (status) {
        TB_REPORT(E_FAIL, "the section's curves span no plane", kFunction);
        return 3;
    }
    // The plane is written on success alone; after a failure the caller's record is as it was.
    plane->origin = origin;
    plane->normal = normal;
    const tagGUnitVector n = McNegateUnitVector(normal);
    plane->opposite = McMakeUnitVector(n.x, n.y, n.z);
    return 0;
}

// Sorts by the angle between the direction and the line from the point to each vertex: under 90
// degrees is side A, the rest side B. With the point at the origin and direction (1,0,0), vertex
// (3,4,0) gives 3/5 = 0.6 and goes to A, while (0,4,0) gives 0 and goes to B. A vertex at the
// point itself, or with no readable position, also goes to B. If the body's vertices can't be
// read, both lists stay unchanged.
void ClassifyVerticesBySide(TAG_LIST* sideA, const tagGPosition* point, int body, int vertexOnA,
                            const tagGUnitVector* direction, TAG_LIST* sideB) {
    std::vector<int> vertices;
    if (pf::AskTopolOfClass(body, GM_CLASS_vertex, vertices)) return;
    for (int v : vertices) {
        // The known vertex is put on A without measuring, so rounding can't move it to the other
        // side.
        if (v == vertexOnA) {
            sideA->Add(v);
            continue;
        }
        tagGPosition p{};
        bool onA = false;
        if (pf::VertexPosition(v, &p) == GM_ERR_OK) {
            const tagGVector d = McMakeVector(p.x - point->x, p.y - point->y, p.z - point->z);
            const double l = McVectorLength(d);
            if (l > 0) {
                const double dot = (d.x * direction->x + d.y * direction->y + d.z * direction->z) / l;
                onA = dot > 0;
            }
        }
        (onA ? sideA : sideB)->Add(v);
    }
}

HRESULT JMLoftCrossSections::GenerateVertexMapsForOpenToClosed() {
    static const char kFunction[] = "JMLoftCrossSections::GenerateVertexMapsForOpenToClosed";
    if (!openToClosed) return S_OK;
    if (count < 2 || !sections) return S_OK;
    bool projectionFailed = false;
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 pairs section 0 with 1, pass 1 the last with the one before it: with four
        // sections, 3 with 2. With two sections each is the other's neighbour.
        const long e = pass == 0 ? 0 : count - 1;
        const long n = pass == 0 ? 1 : count - 2;
        JMLoftCrossSection& open = sections[e];
        if (open.closed) continue;
        const int openBody = open.GetWorkingBody();
        const int neighbourBody = sections[n].GetWorkingBody();
        JMLeastSquarePlane plane{};
        // A failed fit doesn't stop the mapping; the neighbour's position is then used
        // unprojected.
        const bool havePlane = JMCreateLeastSquarePlane(openBody, &plane) == 0;
        bool isOpen = false;
        int end1 = 0, end2 = 0;
        if (int err = pf::WireIsOpen(openBody, &isOpen, &end1, &end2)) {
            TB_KERNEL_REPORT(err, "the open section's ends", kFunction);
            return E_FAIL;
        }
        tagGPosition first{};
        if (int err = pf::VertexPosition(end1, &first)) {
            TB_KERNEL_REPORT(err, "the open section's first end", kFunction);
            return E_FAIL;
        }
        const tagGPosition& p = open.planePoint;
        // The normal of the dividing plane points from the plane point to the first end, which
        // makes side A the side of that end.
        const tagGUnitVector d = McMakeUnitVector(first.x - p.x, first.y - p.y, first.z - p.z);
        TAG_LIST a, b, a2, b2;
        ClassifyVerticesBySide(&a, &p, openBody, end1, &d, &b);
        ClassifyVerticesBySide(&a2, &p, neighbourBody, end1, &d, &b2);
        // With just two vertices there is no nearest one to search for: each map takes the first
        // vertex of its side. If both fell on A, maps on side B find it empty and keep 0.
        if (a.Count() + b.Count() == 2) {
            for (LoftVertexMap& map : vertexMaps) {
                if ((long)map.size() <= std::max(e, n) || map[(size_t)e]) continue;
                const TAG_LIST& side = contains(a2, map[(size_t)n]) ? a : b;
                if (side.Count()) map[(size_t)e] = side[0];
            }
            continue;
        }
        for (LoftVertexMap& map : vertexMaps) {
            // An entry already set is kept, and maps too short to reach both sections are skipped:
            // for sections 3 and 2 a map needs at least four entries.
            if ((long)map.size() <= std::max(e, n) || map[(size_t)e]) continue;
            const int neighbour = map[(size_t)n];
            tagGPosition at{};
            if (int err = pf::AskPointOfEntity(neighbour, &at)) {
                TB_KERNEL_REPORT(err, "the neighbour vertex's position", kFunction);
                return E_FAIL;
            }
            // Projecting takes the gap between the sections out of the distance: for a plane z =
            // 0, a neighbour at (1,2,30) is searched from (1,2,0).
            if (havePlane) {
                tagGPosition projected{};
                projectionFailed = pf::ProjectPointOntoPlane(at, plane.origin, plane.normal, &projected) != 0;
                if (!projectionFailed) at = projected;
            }
            const TAG_LIST& side = contains(a2, neighbour) ? a : b;
            // Only vertices on the neighbour's side compete, so a closer vertex across the
            // dividing plane can't be chosen.
            std::vector<int> candidates;
            for (int i = 0; i < side.Count(); ++i) candidates.push_back(side[i]);
            bool found = false;
            int nearest = 0;
            if (int err = pf::TopolRangeArrayVector(candidates, at, &found, &nearest)) {
                TB_KERNEL_REPORT(err, "the nearest open-section vertex", kFunction);
                return E_FAIL;
            }
            if (found) map[(size_t)e] = nearest;
        }
    }
    return projectionFailed ? E_FAIL : S_OK;
}
