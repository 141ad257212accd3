// The thread feature: cylindrical faces of a solid marked as threaded. A
// standard or straight pipe thread is cosmetic: the face is checked against
// the thread (diameter, length, start offset, a thread already on it), the
// thread is written into the face's hole attribute and the face is renamed
// as modified by the feature; the host draws the thread. A taper pipe
// thread also drafts the face into a cone about the plane where the thread
// ends and writes the attribute on the cone. The update
// function copies the thread's length and taper angle dimensions into the
// thread's hole data.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/hole_records.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

// Ends of a cylindrical face: at the start or the finish of its axial
// parameter range.
constexpr int kCylinderEndStart = 29;
constexpr int kCylinderEndFinish = 30;

// Feature errors of the thread feature.
constexpr int kThreadErrorNoHoleData = 210;
constexpr int kThreadErrorNotHoleData = 350;
constexpr int kThreadErrorFace = 351;
constexpr int kThreadErrorEndValue = 352;
constexpr int kThreadErrorDiameter = 353;
constexpr int kThreadErrorStartOffset = 354;
constexpr int kThreadErrorLength = 355;
constexpr int kThreadErrorSeveralFaces = 357;
constexpr int kThreadErrorSameEnd = 358;
constexpr int kThreadErrorAttribute = 359;
constexpr int kThreadErrorTaper = 360;
constexpr int kThreadErrorEndEntity = 361;
constexpr int kThreadErrorOtherEnd = 362;

// 11 inputs: 0 the feature (IJBodyFeature), 1 the body owner, 2 the hole
// data, 3 list of face proxies, 4 list of end codes (IJValue, one per
// face), 5 optional list of end proxies (an edge or vertex of the end the
// thread starts from). Always returns 0; the outcome is posted.
extern "C" HRESULT JMThreadFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                    IUnknown** propertyCopy, void* spare);
// 5 inputs: 0 the hole data (output), 1 the thread length (metres), 2 the
// taper angle. 0 when done or nothing to do, a failing HRESULT otherwise.
extern "C" HRESULT JMThreadParamsToHoleDataUpdateFunc(int count, AssocArg* inputs, IUnknown* context,
                                                      IJAssocOutput* output, IUnknown** propertyCopy, void* spare);

// Whether the face already carries thread data for that end (feature error
// 358) or a thread of the other end that the new one would run into (362).
// newThread's length and startOffset are in database units; newThread,
// faceLength, featureErrorOut and holeTypeOut may be null.
extern "C" bool QXDoesHoleThreadAttributeExistOnFace(int face, int endFlag, const HoleThreadData* newThread,
                                                     const double* faceLength, int* featureErrorOut,
                                                     int* holeTypeOut);
// The end of the cylinder proxy's face that the end proxy (an edge or vertex)
// marks: kCylinderEndStart or kCylinderEndFinish.
extern "C" HRESULT JMGetCylinderEndFromProxies(IUnknown* cylinderProxy, IUnknown* endProxy, int* endOut);

// The thread's placement on a cylindrical face: the start point (the axis
// point of v min for end flag 1, of v max for 0), the direction the thread
// is drawn along, the axis, the reference direction and the diameter.
HRESULT JMGetThreadAxisFromProxy(tagGPosition* startOut, IUnknown* proxy, IUnknown* domain, int face, int endFlag,
                                 tagGVector* directionOut, tagGVector* axisOut, tagGVector* referenceOut,
                                 double* diameterOut, double vMin, double vMax);
