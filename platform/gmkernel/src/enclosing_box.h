// Cheap boxes sure to hold faces (analytic faces by their exact shape,
// B-surfaces by their control points, widened by the face's tolerance;
// other surfaces measured exactly), each face's box remembered while the
// face lives. Private to platform/gmkernel/src.
#pragma once

#include <Bnd_Box.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <functional>

namespace gmk {

// Calls each(face, box) for every face of s, in explorer order.
void forEachEnclosingFaceBox(const TopoDS_Shape& s,
                             const std::function<void(const TopoDS_Face&, const Bnd_Box&)>& each);

}  // namespace gmk
