// Simplification of B-curve edges that are lines or circular arcs, and of
// the boundaries of whole bodies.
#pragma once

extern "C" {
// Recognises a line or a circle through seven samples of the curve over
// [interval[0], interval[1]]: 1 with the new curve in *simpler, else 0 (*simpler 0).
int JMSimplifyCurve(int curve, const double* interval, int* simpler);
// Simplifies every edge of the body, removes redundant topology and lets the
// kernel simplify the geometry; the first kernel error (0 success).
int JMSimplifyBodyBoundaries(int body);
// Kept for the libraries that call it: does nothing and returns 0.
int JMLoftAndSweepCreateFunc();
}

namespace loft {
// Replaces the edge's curve by a line or circle when it is one: 1 when it was replaced.
int SimplifyEdgeCurve(int edge);
}  // namespace loft
