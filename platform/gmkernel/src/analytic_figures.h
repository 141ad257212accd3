// A face's share of the volume and the boundary area of the solid it
// bounds, in closed form, for the faces holes, pockets and bosses are mostly
// made of: plane faces bounded by straight and circular edges, and faces of
// circular cylinders bounded by edges that are straight in the cylinder's
// parameters (its circles, seams and axis-parallel lines).
#pragma once

#include <TopoDS_Shape.hxx>

namespace gmk {

struct AnalyticFigures {
    bool known = false;  // false: the face is of another kind
    double volume = 0.0; // the cone from the origin to the face, along its outward normal
    double area = 0.0;
};

// The figures of a face as the solid uses it (its orientation there tells
// the outward side). Over a closed shell the volumes sum to the solid's.
AnalyticFigures analyticFaceFigures(const TopoDS_Shape& face);

}  // namespace gmk
