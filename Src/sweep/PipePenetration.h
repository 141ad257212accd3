// The steps of the pipe penetration cut, shared by the cut, the frame-tube
// variants and the cache.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/pipe_penetration.h>

#include <vector>

namespace sweep {

inline constexpr char kPipeSource[] = "pipe";
inline constexpr char kPipeBindFunction[] = "PipePenetrationBindFunc";
inline constexpr int kPipeKeyLength = 6;

// Side codes of a penetration name: which cap of the other pipe the face faces.
enum PipeSide : unsigned char { kSideUndecided = 0, kSideTop = 1, kSideBottom = 2 };

// Statuses of the steps (besides kernel errors).
inline constexpr int kPipeStepFailed = 3;
inline constexpr int kPipeNoRange = 120;
inline constexpr int kPipeFaceMissing = 948;
inline constexpr int kPipeWiresDiffer = 999;
inline constexpr int kPipeBooleanFailed = 999;
inline constexpr int kPipeEdgeCountsDiffer = 1028;
inline constexpr int kPipeLoftFailed = 5117;

int CylinderAxis(int face, tagGPosition* origin, tagGUnitVector* direction);
int CylinderDiameter(int face, double* diameter);
bool HaveEqualDiameters(int faceA, int faceB);
int GetPlaneNormal(int face, tagGUnitVector* normal);
// The nearer and farther coaxial cylindrical faces of the pipe at the point
// and, when wanted, its end face there (0 when missing).
int GetCylindricalAndEndPipeFaces(int body, const tagGVector& axis, int* first, int* second, int* endFace,
                                  bool wantEnd, const tagGPosition& point);
HRESULT ValidateInternalPenetrationCase(int first1, int second1, int end1, int first2, int second2, int end2,
                                        bool* sameSize);
// The first face of a 1 x 1 sheet in the plane that bisects the end faces.
int CreateBisectorFace(int endFace1, int endFace2, const tagGPosition& point, int* face);
// The wire where two faces (a body: all its faces) meet; with a point only
// the connected piece nearest it.
HRESULT CreateIntersectionWire(int entityA, int entityB, int* wire, const tagGPosition* point);
int OrientIntersectionWire(int faceA, int wire, int faceB);
int GetClosestBody(const tagGPosition& point, int body, int* closest);
int AlignWiresForLoft(int wire1, int wire2, int match[2]);
int FindClosestVertex(const std::vector<int>& vertices, int vertex, int* closest);
int ImprintPointAtMinimumDistance(int entityA, int entityB, int match[2]);
int LoftPipeWires(int wire1, int wire2, const int match[2], int* body);
HRESULT MonikerizePenetrationSheet(int sheet, IUnknown* domainA, unsigned long featureIdA, int otherBody,
                                   IUnknown* domainB, bool useGivenKey, unsigned long givenKey,
                                   unsigned long featureIdB, bool byNames);
HRESULT GetPipeTopAndBottomFaces(unsigned long featureIdB, int otherBody, int* top, int* bottom, bool byNames,
                                 IUnknown* domainB);
HRESULT CreatePenetrationFaceMonikerAttribute(int face, unsigned long keyId, int sideCode, IUnknown* domain,
                                              unsigned long featureId);
// The 6-byte key of a penetration name.
void PenetrationNameKey(unsigned long keyId, int sideCode, unsigned char key[kPipeKeyLength]);
// Cuts the target with the sheet (cut) or only orients the sheet to the
// side to keep; the reference direction is the end face's normal, else the
// direction given.
int PerformBoolean(int target, int sheet, bool flipSide, bool cut, int endFace, const tagGUnitVector* direction);
int GetCylindricalFaceByGeometry(int body, int* smaller, int* larger);
HRESULT GetPipeBodyAxis(int body, tagGVector* axis);

}  // namespace sweep
