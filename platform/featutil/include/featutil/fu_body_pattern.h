// The heavy calls of the body pattern: the clash test of the target with one
// copy, the move of a copy and the validity checks of copies and of the
// united target, each under its kernel-call label.
#pragma once

#include <gmkernel/gm_clash.h>

extern "C" {

// Where the tool's faces, edges and vertices meet the target's
// (GM_BODY_clash_entities, label "_topol_clash"): per clash its type
// (GM_CLASH_*), the target entity and the tool entity; none when the bodies
// are apart, one GM_CLASH_inside with the bodies when one lies inside the
// other without touching. clashes (may be null) is kernel memory, freed with
// GM_MEMORY_free. Neither body changes.
int FuTopolClash(int target, int tool, double tolerance, int* nClashes, GM_CLASH_entity_t** clashes);

// Moves the body by the transform (GM_BODY_transform, label
// "_body_transform"). An unusable argument (a tag that is no body or no
// transform, a bad tolerance) is answered as the kernel error; any other
// refusal sets *failed (may be null) to 1 and answers 0. The body is
// unchanged unless the answer is 0 and *failed is 0.
int FuBodyTransform(int body, int transform, double tolerance, int* failed);

// 0 when every copy (moved by the transform) is a valid body, negative when
// one is not or cannot be checked.
int FuCheckPatternTools(int nTools, const int* tools, int transform);

// 0 when the united target is a valid body, negative when it is not or
// cannot be checked.
int FuCheckPatternBody(int body);

}  // extern "C"
