// End treatments (draft and crown) of extrusion tools and their shared
// preparation; see EndTreatments.cpp.
#pragma once

#include <gmkernel/gm_taper.h>

#include <vector>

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
// The edge of the face at a position (within tolerance), other than the
// excluded one; through a vertex there, its first edge on the face. 9999
// when there is none.
int FindFaceEdgeAtPosition(int face, const tagGPosition& position, double tolerance, int excluded, int* edge);
// An edge's curve with its unit tangent and point at the projection of the
// position (may be null: the middle of the edge's interval).
int EvaluateEdgeCurve(int edge, const tagGPosition* position, int* curve, tagGUnitVector* tangent,
                      tagGPosition* point);
// The side face's boundary mapped onto the crown face at a position: its
// edges with their counterparts' curves (reversed where they run against
// them) and the vertices of the edge there with their positions; a sheet's
// lone edges all take a counterpart.
int GenerateEdgeDataForReplaceSurfs(int sideFace, int crownFace, bool sheet, const tagGPosition& position,
                                    TAG_LIST* edges, TAG_LIST* curves, TAG_LIST* vertices,
                                    std::vector<tagGPosition>& vertexPositions);
// The taper option record of the draft treatment for the current feature.
GM_FACE_taper_o_t TreatmentTaperOptions();

// Crown kind flags, by value.
inline constexpr int kCrownTakeoff = 1;
inline constexpr int kCrownRadius = 2;

}  // namespace tbx
