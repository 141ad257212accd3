// The platform calls of the pipe penetration: picks along a ray, planar
// rectangular sheets, partitions of their own, cylinder radii (kernel layer)
// and the cap faces of pipes (naming services). Part of the platform facade
// (frame/Platform.h conventions: each function names the operation it
// stands for and returns its status).
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

#include <vector>

namespace pf {

// GM_BODY_pick_topols under the option record {3, 2, 1,
// GM_pick_method_nearest, GM_pick_ahead_of_start, tolerance}: the faces
// nearest the ray's start (at most three) with their distances and pick
// points, and the vertices and edges the nearest picks lie on.
struct PickedTopols {
    std::vector<int> faces;
    std::vector<double> distances;
    std::vector<tagGPosition> points;
    std::vector<int> met;
};
int BodyPickTopols(int body, const tagGPosition& start, const tagGVector& direction, double tolerance,
                   PickedTopols* picked);
// GM_BODY_create_sheet_rectangle: a width x height planar sheet centred on
// the origin, normal and first axis as given.
int BodyCreateSheetRectangle(double width, double height, const tagGPosition& origin, const tagGUnitVector& normal,
                             const tagGUnitVector& xDirection, int* sheet);
int PartitionCreateEmpty(int* partition);                    // GM_PARTITION_create_empty
int DeletePartition(int partition);                          // VcDeletePartition (GM_PARTITION_delete)
bool IsPartition(int entity);                                // GM_PARTITION_is
int CylRadius(int cylinder, double* radius);                 // GM_CYL_ask: the radius

// NmFindNamedFaces(body, 1, domain, tops, bottoms): faces named as top and bottom caps.
HRESULT FindNamedCapFaces(int body, IUnknown* domain, std::vector<int>& tops, std::vector<int>& bottoms);
// NmFindTopCapFaces / NmFindBottomCapFaces of one body and the feature's naming id.
HRESULT FindCapFacesOfFeature(int featureId, int body, IUnknown* domain, std::vector<int>& tops,
                              std::vector<int>& bottoms);

}  // namespace pf
