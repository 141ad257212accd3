// The lofted body's kernel call: the loft through the sections (or, for the
// swept feature types, the sweep of several profiles along a path), the
// statuses mapped to feature errors, the entities that explain a failure,
// and the debug record of a loft call. Also the spline through points that
// shows vertex matches and makes spines.
#pragma once

#include <coreutil/usertext.h>
#include <entlist/taglist.h>
#include <gmkernel/gm_ops.h>
#include <mathcore/mathcore.h>

class JMLoftCrossSections;

extern "C" {
// Makes the lofted body; 0, 3 for an own failure, else the kernel error or
// the kernel status. The loft options are read (a local copy is changed).
int QXCreateLoftedBody(const GUserText* name, unsigned long version, int* featureError, int n, int* profiles,
                       int* startVertices, const GM_BODY_make_lofted_body_o_t* options,
                       GM_BODY_make_lofted_body_r_t* result, const unsigned char* sweepRoute, int type,
                       int** vertexLists, TAG_LIST* pathVertices, GM_BODY_sweep_o6_t* sweepOptions,
                       TAG_LIST* errorEntities);
// Records the inputs of a loft call in the kernel-call journal (debug flag
// 17) of the private diagnostics directory.
void GenerateREPFileFor_QX_GM_BODY_make_lofted_body(void* unused, JMLoftCrossSections* sections,
                                                     const GM_BODY_make_lofted_body_o_t* options,
                                                     const GUserText* name);
}

// A kernel curve through the points in order: a line for two, else a C1
// cubic at chord-length parameters. False (curve 0) for fewer than two
// points or a kernel failure.
bool JMCreateSplineThroughPoints(int n, const tagGPosition* points, const tagGVector* tangents, int* curve);

namespace loft {

enum {
    kLoftVersionTokenOld = 22520,  // feature versions below 7
    kLoftVersionTokenMid = 22521,  // 7 to 16
    kLoftVersionTokenNew = 22523,  // 17 on
    kLoftSecondTokenOld = 22770,   // below 13
    kLoftSecondTokenNew = 22771,   // 13 on
};

// The version tokens of the local loft record.
void ApplyLoftVersionTokens(unsigned long version, GM_BODY_make_lofted_body_o_t* options);
// The feature error of a loft or sweep status, and whether the vertex
// matches explain it; 0 for success; -1 when the status is no loft or sweep
// status (the caller maps the code otherwise).
int LoftStatusFeatureError(int status, bool* showMatches);
// The guide wires the sweep route passes on: with g above 1, guides 1 to
// g-1; with exactly two, both (the path included).
void SweepRouteGuides(int g, int* first, int* count);

}  // namespace loft
