// The library's own skinning: one sheet per face column through compatible
// sections, interpolating in the section direction (ruled between two
// sections, C1 piecewise cubic with chord-length parameters through more).
#pragma once

#include <vector>

#include "loft/LoftRecords.h"

extern "C" {
// Skins n compatible sections (closed: the first section again after the
// last) into out; prePass first gives the section edges B-curve geometry
// with matched speeds. Kernel error (0 success; 3 for its own failures); on
// failure out is released and every sheet made is deleted.
int JMCreateLoftBody(int n, QX_PROFILE_CVS* sections, int closed, QX_SKIN_OUT* out, int prePass);
}

namespace loft {

int ProfileStartPosition(const QX_PROFILE_CVS& profile, tagGPosition* position, int* vertex);
int MeanSectionDistance(const QX_PROFILE_CVS& a, const QX_PROFILE_CVS& b, double* distance);
int MeanCurveDistance(int curveA, int curveB, double* distance);
int FinSectionBCurve(int fin, bool profileReversed, int* curve, bool chainCheck, tagGPosition* chainPosition);
int EdgeSectionBCurve(int edge, bool profileReversed, int* curve, bool chainCheck, tagGPosition* chainPosition);
int SkinBSurfaceThroughCurves(int m, const int* curves, const double* parameters, bool closed, int* surface);
// Completes the control points between the data points P[3i] (with their
// weights) of a C1 cubic through them at the parameters u.
int InterpolateColumnControlPoints(int h, tagGPosition* points, double* weights, const double* u, int step,
                                   bool closed);
int FindProfileCurveIndex(const QX_PROFILE_CVS& profile, int entity, int* index);
void AddLoftKnots(int curve);

}  // namespace loft
