// Curves and surfaces of the lip tool's ends and sides: Hermite cubics
// through sampled points, and ruled B-surfaces between two rails.
#pragma once

#include <mathcore/mathcore.h>

#include <vector>

namespace plastic {

// A cubic B-curve through the positions with the given first derivatives at
// the given (increasing) parameters: one span per pair of neighbours.
int JMMakeHermiteBCurve(int count, const tagGPosition* positions, const tagGVector* derivatives,
                        const double* parameters, int* curve);
// The ruled B-surface between two B-curves (u along them, v from the first
// to the second, degree 1 over [0, 1]); 3 when it cannot be made.
int JMMakeRuledBSurface(int first, int second, int* surface);

}  // namespace plastic
