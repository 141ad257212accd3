// Coordinate systems of a part: the labelled construction body that stands
// for one (three square sheets in the principal planes, sewn along the three
// axis edges that meet at the origin), the placement stored on it, and the
// readers every other user of a coordinate system goes through.
#pragma once

#include <com/com.h>
#include <coreutil/usertext.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

namespace curve {

// Labels of the body's entities (character codes). Each labelled entity also
// carries a bound name under kCsysBindFunction with the key {1, label}.
enum CsysLabel : int {
    kCsysPlaneX = 120,   // 'x': the sheet in the plane x = 0
    kCsysPlaneY = 121,   // 'y'
    kCsysPlaneZ = 122,   // 'z'
    kCsysAxisX = 88,     // 'X': the axis edge along +X
    kCsysAxisY = 89,     // 'Y'
    kCsysAxisZ = 90,     // 'Z'
    kCsysAxisEndX = 97,  // 'a': far end of the X axis
    kCsysAxisEndY = 98,  // 'b'
    kCsysAxisEndZ = 99,  // 'c'
    kCsysOrigin = 111,   // 'o'
};
inline constexpr const char* kCsysBindFunction = "JMCoordinateSystemBindFunction";
inline constexpr unsigned char kCsysKeyLead = 1;
inline constexpr int kCsysKeyLength = 2;
// Number of doubles of the stored placement: the kernel matrix column by
// column (element 4c + r is M[r][c]).
inline constexpr int kCsysPlacementSize = 16;
// Edge of the squares when the document gives no display size (two inches).
inline constexpr double kCsysDefaultDisplaySize = 0.0508;

// Variable types of a coordinate system (their names are the base name and
// a suffix per type).
inline constexpr unsigned kCsysVariableFirst = 223;
inline constexpr unsigned kCsysVariableLast = 228;

// Kernel-level statuses of the builder besides the kernel's own errors.
inline constexpr int kCsysMissingDefinition = 3;
inline constexpr int kCsysGeometryFailure = 999;

// The builder's work at the identity placement: sheets, labels, names, sewing
// and marks (display size s). *body is the sewn body as soon as there is one.
int BuildCoordinateSystemBody(IUnknown* domain, int featureId, double size, int* body);
// Its second half on a sewn body at the identity: the axis edges found at the
// origin, turned to start there, labelled and named with their ends and the
// origin, then the marks.
int LabelCoordinateSystemAxes(IUnknown* domain, int featureId, int body);

// The stored placement of a body as the kernel matrix, row by row; E_FAIL
// unless the body carries exactly one placement of sixteen doubles.
HRESULT ReadCsysPlacement(int body, double matrix[16]);

// Global sequence: about the fixed X by a, Y by b, Z by c, then (d, e, f).
int CreateGlobalRotationTransform(double a, double b, double c, double d, double e, double f, int* transform);

// The kind of body a coordinate system's owner is asked for.
inline constexpr int kCsysOwnBodies = 1;
// The first body an owner gives (kind 1), 0 when it gives none; the owner's
// failure, or E_FAIL when the object is no body owner.
HRESULT FirstOwnedCsysBody(IUnknown* object, int* body);

// The value of a numeric input; feature error `error` when it cannot be read.
HRESULT GetCsysInputValue(JIDREF* input, int* featureError, int error, double* value);
// Whether the picked object's topology proxy is rejected (a proxy that
// answers non-zero at its check).
bool IsAxisProxyRejected(IUnknown* object);

}  // namespace curve

extern "C" {
int JMCreateCoordinateSystem(IUnknown* domain, int featureId, int transform, int* body);
HRESULT JMGetCoordinateSystemTransform(IUnknown* coordinateSystem, int* transform);
HRESULT JMGetCoordinateSystemDataFromVornakBody(int body, tagGUnitVector* x, tagGUnitVector* y, tagGUnitVector* z,
                                                tagGPosition* origin);
HRESULT JMIsEdgeCoordinateSystemAxis(int edge, char* label);
HRESULT JMIsFaceCoordinateSystemPlane(int face, char* label);
int JMGetCoordSysAxisEdges(int body, int* count, int** edges);
HRESULT JMPlaceAxisLabelAttributeOnEdge(IUnknown* domain, int featureId, int entity, int label);

int JMCreateCoordinateSystemTransform(double a, double b, double c, double d, double e, double f,
                                      tagGUnitVector referenceX, tagGUnitVector referenceY, tagGUnitVector referenceZ,
                                      tagGPosition referenceOrigin, int* transform, int originIsAbsolute);
int BuildCoordinateSystemTransform(double a, double b, double c, double d, double e, double f, double creationType,
                                   int orientationMode, tagGUnitVector referenceX, tagGUnitVector referenceY,
                                   tagGUnitVector referenceZ, tagGPosition referenceOrigin, int originIsAbsolute,
                                   int* transform, GTransform* placement);
HRESULT JMCoordinateSystemAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                        IUnknown** propertyCopy, void* passThrough);
// Rebuilds a coordinate system's body from the definition its object
// stores (the stored placement when there is one) and posts it through the
// object's body feature. E_INVALIDARG for null, E_FAIL otherwise.
HRESULT JMCreateCoordinateSystemGeometry(IUnknown* coordinateSystem);

// Queries of a coordinate system's pieces.
HRESULT JMIsProxyCoordinateSystemAxis(IUnknown* proxy);
HRESULT JMGetCoordSysAxisProxy(IUnknown* coordinateSystem, int label, IUnknown** proxy);
HRESULT JMGetCoordSysPlaneProxy(IUnknown* coordinateSystem, int label, IUnknown** proxy);
HRESULT JMGetCoordSysOriginProxy(IUnknown* coordinateSystem, IUnknown** proxy);
// context: the frame record the feature utilities keep (FuCsysContext).
HRESULT JMGetRPNTCParametersFromProxy(IUnknown* proxy, tagGPosition* origin, tagGUnitVector* axis,
                                      tagGUnitVector* second, tagGUnitVector* third, void* context);

// The document's coordinate systems as a whole.
HRESULT JMSetVisibilityStatusOfAllCoordinateSystems(IUnknown* document, int visible, int* changed);
// *state: 0 all hidden (also none), 1 all shown, -1 mixed.
HRESULT JMGetVisibilityStatusOfAllCoordinateSystems(IUnknown* document, int* state);
HRESULT JMSetDisplayOfCoordinateSystemsCollection(IUnknown* object, int visible, int* changed);
HRESULT JMGetDisplayOfCoordinateSystemsCollection(IUnknown* object, int* state);
// S_OK when a coordinate system other than `excluded` has exactly this name.
HRESULT JMIsCoordSystemNameInUse(IUnknown* document, const OLECHAR* name, IUnknown* excluded);
// Loads the name suffix of a variable type; non-zero without loading for
// other types.
int JMGetCoordSysVarNameSuffix(unsigned type, GUserText* text);
// S_OK when a variable named by the base name and one of the six suffixes
// exists in the variable table of the expression object's document, S_FALSE
// when none does; E_FAIL when the table cannot be reached.
HRESULT JMAreCoordSystemVarNamesInUse(IUnknown* expressionObject, const OLECHAR* baseName);

// Orientation from picked geometry: the rotation-value record.
struct CsysRotationValues {
    double origin[3];
    int firstAxis;
    double firstDirection[3];
    int firstSense;
    int secondAxis;
    double secondDirection[3];
    int secondSense;
    int reserved;  // passed as 1
    double* rotationX;
    double* rotationY;
    double* rotationZ;
};
int JMGetAxisNameFromDoubleValue(double value, int* index);
HRESULT JMCreateNormalVector(tagGVector a, tagGVector b, tagGVector* out);
HRESULT JMGetCoordinateSystemRotationValues(CsysRotationValues values);
HRESULT JMGetNormalOrTangentToTheObject(IUnknown* object, tagGPosition position, tagGUnitVector* direction);
HRESULT JMGetCSysInputValuesFromProxies(IUnknown* keyPoint, IUnknown* firstAxis, IUnknown* firstObject,
                                        IUnknown* firstSense, IUnknown* secondAxis, IUnknown* secondObject,
                                        IUnknown* secondSense, double* originX, double* originY, double* originZ,
                                        double* rotationX, double* rotationY, double* rotationZ);

// Physical properties relative to a coordinate system.
struct PhysicalPropertiesRecord {
    double values[40];
};
static_assert(sizeof(PhysicalPropertiesRecord) == 320, "forty doubles");
HRESULT QXComputePhyPropsRelativeToCoordSys(IUnknown* coordinateSystem, const PhysicalPropertiesRecord* input,
                                            PhysicalPropertiesRecord* output);
}
