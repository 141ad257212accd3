// Whether the one plane face a linear sweep starts from passes the validity
// check, read from its body when the body passed as it is
// (swept_face_check.cpp). Private to platform/gmkernel/src.
#pragma once

#include <TopoDS_Shape.hxx>

namespace gmk::ops {

// face: the profile, the body's only face; bodyPassed: the body's shape is
// known valid (see knownValid). The face is noted valid when it passes.
bool sweptFaceValid(const TopoDS_Shape& face, bool bodyPassed);

}  // namespace gmk::ops
