// The body pattern: the whole part body copied once per active occurrence
// of a pattern (or once for a mirror plane), each copy moved, named as the
// feature's and united with the body.
#pragma once

#include <com/com.h>
#include <coreutil/stopwatch.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <map>
#include <vector>

#include "frame/PropertyCopy.h"

// The occurrence number of the single copy of a body mirror.
inline constexpr int kMirrorOccurrenceIndex = 0x10000;
// The status of a copy the kernel would not move or that came out invalid.
inline constexpr int kBodyPatternTransformFailed = 3;
inline constexpr int kBodyPatternCopyInvalid = 39;

// Unites copies with the target without one boolean over all of them: a
// copy that meets nothing of the target joins it as a lump of its own (no
// boolean); a copy that touches or overlaps it is united alone, on the faces
// where the two meet when there are such faces, else as whole bodies. Does
// nothing and leaves *fallBack set when the target has no void region to
// put lumps in; clears it once every tool was taken. Tools taken are
// consumed; faceProducts (may be null) receives, for each face a union
// replaced, the faces it became. 0, or the feature error of a kernel failure.
int QXOptimizedBoolean(int target, const std::vector<int>& tools, bool* fallBack, const char* debugName,
                       std::multimap<int, int>* faceProducts = nullptr);

// Above this many target faces summed over all copies the copies are united
// by the optimized route.
inline constexpr size_t kOptimizedUnionFaceTotal = 10000;

// Whether a feature of this version maps each face of the body to its
// copies: features from version 1 on; version 0 keeps no map, so it never
// takes the optimized union and copies no face properties.
bool BodyPatternMapsFaces(int version);
// Whether the copies are united by QXOptimizedBoolean: only with a face map,
// and when the target's face count summed over the copies exceeds
// kOptimizedUnionFaceTotal.
bool BodyPatternTakesOptimizedUnion(bool withFaceMap, size_t faceTotal);

extern "C" HRESULT JMBodyPatternFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* spare);

// Copies *target count times, moves copy k by transforms[k], names it as the
// feature's qualified by occurrenceIndices[k] and unites all copies with the
// target in one boolean. With a face map, each face of the target is mapped
// to its copies. 0, a kernel error, kBodyPatternTransformFailed or
// kBodyPatternCopyInvalid; copies not united are deleted.
int JMWholeBodyPattern(IUnknown* domain, int featureId, int count, const int* transforms,
                       const int* occurrenceIndices, int* target, int* featureError, EntityCopyMultiMap* faceMap,
                       JMBooleanFeatureStopWatch* watch);
