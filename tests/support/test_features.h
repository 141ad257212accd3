// Recompute functions of the tests, registered with the relationship engine
// under their names. They follow the library's recompute skeleton on the
// host stand-ins: count check, inputs, output, context, bracket, work,
// naming, closing and one posting.
#pragma once

#include <com/com.h>

// Registers the functions below (idempotent).
void RegisterTestFeatures();

// "TestExtrudeFunction", 4 inputs:
//   0 the feature (IJFeature), required
//   1 the target body owner (IJBodyOwner, kind 4), optional: without it the
//     extrusion is a base feature
//   2 the profile (IJProfile), required
//   3 the distance (IJValue), required; below 1e-8 fails with feature error 18
// The profile is extruded along its plane normal and united with the target.
// Side faces are named after the profile elements, the caps as top and
// bottom caps. Posts one record (the result body, kind 0x10000, naming id).
inline constexpr int kTestExtrudeInputs = 4;

// "TestFailAfterChangeFunction", 2 inputs: 0 the feature, 1 a value whose
// integer part says what to break in the part body before failing:
//   1 delete the part body; 2 move it; 3 label its faces.
// It then fails with kernel status 22 (posted as feature error 22).
