// The loft's questions of one section body: whether it is one periodic
// curve, and its vertex at a point.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

// The distance within which a vertex of a body is at a point, unless given.
inline constexpr double kLoftVertexOnBodyTolerance = 1e-8;

extern "C" {
// 0 when the body is one periodic (or closed) curve, 1 when not, E_FAIL.
HRESULT JMIsCrossSectionPeriodic(int body);
// The first vertex of the body within the tolerance (default 1e-8) of the
// point, or 0; the kernel error of the enquiry.
int JMGetVertexOnBody(int body, const tagGPosition* point, int* vertex, double* tolerance);
}
