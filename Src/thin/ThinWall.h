// The thin wall: the part's solid hollowed into walls of a common thickness,
// with open faces and sets of faces of their own thickness; and the
// geometry of the thickness dimension.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

class TAG_LIST;

// Wall types of JMApiThinWall.
enum ThinWallType : int {
    kThinWallInside = 0,     // walls inside the faces (offsets negated)
    kThinWallOutside = 1,    // walls outside the faces
    kThinWallSymmetric = 2,  // walls about the faces
};

// The feature error of a kernel error or local status of the thin wall.
int ThinWallFeatureErrorFromKernelError(int error);

// The dimension of the wall's thickness: a line from the dimension point
// along the face's normal over the thickness, and the plane it is shown in.
// face or plane (a reference plane's record) gives the normal.
HRESULT ComputeThinWallThicknessDimension(int face, const HostPlaneRecord* plane, double thickness, double side,
                                          HostLineRecord* line, HostPlaneRecord* dimensionPlane);

extern "C" {
// Hollows body into walls. sets: counts[i] entities of setFaces with
// thickness values[i]; openFaces are opened; olderForm 1 names as the older
// features did. *error: the kernel error or local status (0 when none). The
// pair outs (may be null) hand out kernel memory (GM_MEMORY_free).
HRESULT JMApiThinWall(int body, int type, double thickness, int setCount, const double* values, const int* counts,
                      TAG_LIST* setFaces, int input4Count, TAG_LIST* openFaces, IUnknown* domain, int featureId,
                      int olderForm, int* error, int* pairCount, int** sources, int** walls);

HRESULT JMThinwallAssocFunctionNew(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                   IUnknown** propertyCopy, void* passThrough);
HRESULT JMThinAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                            IUnknown** propertyCopy, void* passThrough);
HRESULT JMCreateThicknessAutoDimensionForThinWall(int count, AssocArg* inputs, IUnknown* context,
                                                  IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough);
}
