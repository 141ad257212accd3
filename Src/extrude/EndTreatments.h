// End treatments (draft and crown) of extrusion tools and their shared
// preparation; see EndTreatments.cpp.
#pragma once

#include <gmkernel/gm_taper.h>

#include "extrude/ExtrudeRecords.h"

class TAG_LIST;

namespace tbx {

// The treatments of a tool's side faces: 0 on success or with nothing to
// do, kFeTreatment (3302) when a treatment failed (reported).
int QXAddTreatment(int body, TAG_LIST* sideFaces, ExtentProfilePlane* plane, int side, TreatmentValues* start,
                   TreatmentValues* end, ExtentProfileFrame* frame);
int QXAddTreatmentDraft(int body, TAG_LIST* sideFaces, const ExtentProfilePlane* plane,
                        const ExtentProfileFrame* frame, bool reverse, const DraftTreatment* leading,
                        const DraftTreatment* trailing);
int QXAddTreatmentCrown(int body, TAG_LIST* sideFaces, const ExtentProfilePlane* plane,
                        const ExtentProfileFrame* frame, bool reverse, const CrownTreatment* leading,
                        const CrownTreatment* trailing);
// Draw direction and the side faces split along the profile plane, sorted
// to its near side (where its normal points) and far side, each face with
// its taper reference; temporaries gets what the caller deletes.
int QXPreTreatment(int body, TAG_LIST* sideFaces, const ExtentProfilePlane* plane, const ExtentProfileFrame* frame,
                   bool reverse, tagGUnitVector* draw, TAG_LIST* nearFaces, TAG_LIST* nearReferences,
                   TAG_LIST* farFaces, TAG_LIST* farReferences, TAG_LIST* temporaries);
// The candidate face of the body at a position (within 1e-5), through the
// face, edge or vertex there; 0 when none. normal (may be null): the face's
// normal there.
int FindFaceAtPosition(int body, const TAG_LIST& candidates, const tagGPosition& position, int* face,
                       tagGUnitVector* normal);
// The taper option record of the draft treatment for the current feature.
GM_FACE_taper_o_t TreatmentTaperOptions();

// Crown kind flags, by value.
inline constexpr int kCrownTakeoff = 1;
inline constexpr int kCrownRadius = 2;

}  // namespace tbx
