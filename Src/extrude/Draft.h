// Drafts: the draft worker that tapers sets of faces about their parting
// references (used by the draft features, the end treatments of extrusions,
// holes and threads), the parting geometry of a face, the side test of
// two-sided drafts, the pivot curve of a drafted face, and the draft
// features with their angular auto-dimension.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <geomcore/gc_curves.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include "extrude/ExtrudeRecords.h"

// Parting kinds, split and step codes, angle orders and draw sides.
enum : int {
    kPartingPlane = 86,
    kPartingSurface = 87,
    kPartingEdges = 88,
    kPartingCurve = 89,
    kDraftSplit = 90,
    kDraftStep = 108,
    kDraftStepNormalEdges = 156,
    kDraftNone = 44,
    kAngleOrderAsGiven = 91,
    kAngleOrderSwapped = 92,
};

// Feature error codes of the draft features.
enum : int {
    kDraftErrorDrawSideMissing = 702,
    kDraftErrorDrawSideValue = 703,
    kDraftErrorPlaneMissing = 704,
    kDraftErrorPlaneUnreadable = 705,
    kDraftErrorAngleUnreadable = 706,
    kDraftErrorAngleTooSmall = 707,
    kDraftErrorFaceSetUnreadable = 708,
    kDraftErrorFaceSetNotFaces = 709,
    kDraftErrorCountMismatch = 710,
    kDraftErrorPartingMissing = 713,
    kDraftErrorPartingEmpty = 714,
    kDraftErrorOptionUnreadable = 715,
    kDraftWarningFacesLost = 716,  // warning: some faces of a set no longer found; the others are drafted
    kDraftErrorNoMemory = 10,
    kDraftErrorStatusNotice = 45,  // told to the feature's error status as well
};

// One set of faces drafted with the same angles.
struct DraftFaceSet {
    double angle;        // radians
    double secondAngle;  // radians: the other side of a split or step draft
    TAG_LIST faces;
    DraftFaceSet() : angle(0.0), secondAngle(0.0) {}
};

// ---- worker ---------------------------------------------------------------------------

// Tapers the face sets (see the file comment of DraftWorker.cpp). Kernel
// error, 0 on success, 9999 for the worker's own failures.
int JMApplyDraftToFaces(IUnknown* domain, int body, int setCount, DraftFaceSet* sets, const ExtentProfilePlane* plane,
                        int directionMode, TAG_LIST* parting, int partingKind, int splitCode, int stepCode,
                        int featureId, int reverse, unsigned int draftLevel, TAG_LIST* modifiedOut);

int JMGroupDraftFacesAndReferences(TAG_LIST* faces, TAG_LIST* parting, const ExtentProfilePlane* plane,
                                   int partingKind, int splitCode, int stepCode, int twoSided, int useFaceReferences,
                                   bool sideTestMode, TAG_LIST* firstFaces, TAG_LIST* firstReferences,
                                   TAG_LIST* secondFaces, TAG_LIST* secondReferences, TAG_LIST* temporaries);

int JMTaperDraftFaces(TAG_LIST* faces, IUnknown* domain, int featureId, int stepCode, const double direction[3],
                      double angle, TAG_LIST* references, unsigned int draftLevel, TAG_LIST* modified,
                      TAG_LIST* boundNamed);

HRESULT JMAttributeDraftFace(IUnknown* domain, int featureId, int face, int referenceEdge);
bool IsDraftReferenceOfFace(int reference, int face);
int MakePartingSurfaceCopies(TAG_LIST* partingFaces, TAG_LIST* surfaces, bool keepPlanes);

// The bound-name key of a face split off at a reference edge with a token.
void DraftBoundNameKey(int token, unsigned char key[6]);

// ---- parting geometry and pivot curve ----------------------------------------------------

extern "C" int JMGetPartingGeomList(int face, TAG_LIST* parting, int partingKind, int imprint, TAG_LIST* references,
                                    TAG_LIST* partingUsed, TAG_LIST* splitFaces, int* curveCopyFlag);

int IsFaceOnReverseSide(bool mode, int face, TAG_LIST* references, const ExtentProfilePlane* plane);
void AddEdgeVertices(TAG_LIST* vertices, TAG_LIST* edges);

extern "C" HRESULT JMGetDraftPivotCurve(IUnknown* planeObject, IUnknown* partingObject, IUnknown* faceSetObject,
                                        int partingKind, int draftType, GcLineRecord* pivotLine,
                                        GcLineRecord* dimensionLeg, GcGeometryHandle* pivotCurve, int* sideFlag);

// ---- features ------------------------------------------------------------------------------

extern "C" {
HRESULT JMAddDraftAssocFuntionEx(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                 IUnknown** propertyCopy, void* passThrough);
HRESULT JMAddDraftAssocFuntion(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                               IUnknown** propertyCopy, void* passThrough);
HRESULT JMCreateAngularAutoDimensionForDraft(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** propertyCopy, void* passThrough);
HRESULT JMFreeDraftPivotCurve(GcGeometryHandle pivotCurve);
}

HRESULT JMCreateAutoDimDataForAddDraft(IUnknown* faceSet, IUnknown* parting, IUnknown* plane, double angleSign,
                                       double angle, int partingKind, int angleOrder, int dimensionKind,
                                       IUnknown* profile, int directionFlag, GcArcRecord* arc,
                                       HostPlaneRecord* dimensionPlane, int draftType);

int IsDraftPlaneReversedForFaces(const ExtentProfilePlane* plane, TAG_LIST* faces);
