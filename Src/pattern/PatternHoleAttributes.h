// What the fast and body patterns do after copying faces: the hole and
// thread attributes the copies carry are made the copies' own (their axis
// moved with the copy, their face lists naming the copy's faces), and the
// seed faces that older fast patterns may take are narrowed to the parents'.
#pragma once

#include <com/com.h>

#include "frame/PlatformPattern.h"
#include "frame/PropertyCopy.h"

class TAG_LIST;

// RepairCopiedHoleAttributes: nothing to repair (no copy was made).
inline constexpr int kHoleRepairNothingToDo = 1042;
// RepairCopiedHoleAttributes: no room for the identifier lists.
inline constexpr int kHoleRepairNoMemory = 901;
// A listed face that has no copy in the occurrence: never looked up.
inline constexpr int kHoleCopyMissingFace = -1;

// The hole attributes of the seed faces, made the copies' own in every
// entry the fast pattern made: the copy of seed i in entry j gets its own
// attribute (the one of the seed attribute's kind) with the axis moved by
// transform j and every listed face replaced by the identifier of its copy
// in entry j (kHoleCopyMissingFace for a face that is not a seed). The
// seeds' attributes stay as they are. Attributes of layout 1 or older, or
// unreadable ones, are skipped. 0, kHoleRepairNothingToDo when the result
// holds no copies, kHoleRepairNoMemory, or the first error of the hole
// attribute functions.
int RepairCopiedHoleAttributes(int count, const int* seeds, int transformCount, const int* transforms,
                               const pf::FacePatternResult& result);

// The hole attributes on the faces of a copy of a body, made the copy's
// own before it joins the body: the axis moved by the transform and every
// listed face marked missing (kHoleCopyMissingFace) until
// MapCopiedHoleFaces names the copy's faces. S_OK, or E_FAIL when the
// copy's faces cannot be listed.
HRESULT TransformCopiedHoleAttributes(int* body, int transform);

// After the copies joined the body: the listed faces of each copy's hole
// attributes become the copy's faces, through the face map (each face of
// the body to its `copies` copies, in occurrence order). A face that has
// not exactly one image per copy stays missing. 0 or the first error of
// the hole attribute functions.
int MapCopiedHoleFaces(const EntityCopyMultiMap& faceMap, int copies);

// Drops from the faces every face that carries a name of a feature other
// than those of parentIds (faces without names stay). E_FAIL when the names
// of a face cannot be read.
HRESULT KeepFacesOfParents(const int* parentIds, int count, TAG_LIST* faces);
