// Replacement of the surfaces of faces by another surface, face or sheet
// body, with the sense that keeps each face's outward direction, and the
// renaming of the faces that changed.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

tagGPosition* BuildMathPosition(tagGPosition* out, const double* v);
tagGUnitVector* BuildMathUnitVector(tagGUnitVector* out, const double* v);
tagGVector* BuildMathVector(tagGVector* out, const double* v);
// Index of the value with the smallest absolute value (the first of equal
// ones); -1 when n <= 0.
int JMIndexOfSmallestAbsoluteValue(int n, const double* values);
// The normalised sum of the surface normals on a 5 x 5 grid over the uv box.
// out is (0, 0, 0) when an evaluation fails (callers then keep their own
// normal); the result is 0.
int JMAverageSurfaceNormal(const double* uvbox, int surface, double* out);
int JMGetFaceNormalAtPosition(int face, const double* position, tagGUnitVector* out);
int JMGetFaceNormalAtPosition(int face, const tagGPosition* position, tagGUnitVector* out);
int JMGetReplaceSurfaceAndSense(int face, int replacing, char* sense, int* surface, bool averageNormals);
int JMFaceReplaceSurface2(IUnknown* domain, int body, int featureId, TAG_LIST* faces, TAG_LIST* replacing,
                          int* sheetBody, unsigned version, int* done);

extern "C" int JMGetReplaceSurfaceAndSense2(int face, int replacing, char* sense, int* surface, bool averageNormals);
