// Curves of split-face tools and their imprint on the target faces.
//
// A tool input of the split face is either one collection of faces, edges
// and vertices (one entry each) or one reference plane (a single entry).
// JMSplitFaceSetXCurveInfo makes each entry's curves on the targets (the
// intersection curves of tool faces and planes with the targets, or the tool
// edges themselves), orients them and marks which of their ends are free
// (may be extended); JMSplitFaceAdjustExtendInfo clears the marks of ends
// that touch another tool input; SplitFaceImprintCurves imprints the curves
// where they lie on the targets and tells which new edges each tool entity
// made.
#pragma once

#include <entlist/taglist.h>
#include <geomcore/gc_curves.h>
#include <tarnbrook/host_interfaces.h>

#include <map>
#include <set>

namespace surface {

// The 120-byte surface record of a reference plane: location, unit normal
// and unit x direction, then data carried along.
using SplitSurfaceRecord = HostPlaneRecord;

// Kinds of tool entries.
enum SplitToolKind : int {
    kSplitToolVertex = 0,
    kSplitToolEdge = 1,
    kSplitToolFace = 2,
    kSplitToolPlane = 3,
};

// Which ends of a tool curve are free (may be extended before imprinting).
enum SplitFreeEnds : int {
    kFreeEndsNone = 0,
    kFreeEndsBoth = 1,
    kFreeEndsStart = 2,
    kFreeEndsEnd = 3,
};

// One curve of a tool entry: a kernel curve over [t0, t1] and its free ends.
struct XCurveInfo {
    int curve;
    double t0;
    double t1;
    int freeEnds;  // SplitFreeEnds
};
static_assert(sizeof(XCurveInfo) == 32);

// One tool entity: its kernel tag (for a reference plane, the plane's
// feature id), the plane's surface record (reference planes only), its kind
// and its curves (an array of curveCount, made by JMSplitFaceSetXCurveInfo
// with std::calloc; released by SplitFaceFreeToolEntries).
struct SplitToolEntry {
    int entity;
    SplitSurfaceRecord surface;
    int kind;  // SplitToolKind
    int curveCount;
    XCurveInfo* curves;
};

// The same records under the names the split-face feature uses.
using SplitFaceCurveInfo = XCurveInfo;
using SplitFaceToolEntity = SplitToolEntry;

// Tool entity -> the edges its curves made on the targets.
using SplitToolEdgeMap = std::map<int, std::set<int>>;

// Room for curves in one call of JMSplitFaceSetXCurveInfo.
inline constexpr int kSplitCurveCapacity = 50;
// The status reported when one target gives more curves than there is room for.
inline constexpr int kSplitCurveCapacityStatus = 7;

// ---- curves of the tools --------------------------------------------------------------

// Fills the curves of one tool input's entries. Face mode (first entry a
// face or plane): intersection curves with the targets, oriented, one
// open chain's end curves marked free (never for a plane). Edge mode (first
// entry a vertex or an edge): a copy of each edge's curve running along the
// chain of the edges (started at the vertex when one is given), free at the
// chain's open ends. E_FAIL / E_INVALIDARG on failure; entries filled so far
// stay filled.
HRESULT JMSplitFaceSetXCurveInfo(TAG_LIST* targetFaces, int entryCount, SplitToolEntry* entries);
// Orients an intersection curve record so that tangent x target normal
// points along the tool normal (at a probe at a tenth of the curve), in
// place. Unchanged when no target face is near; E_FAIL when no tool face is
// near anywhere along the curve or the geometry library fails.
HRESULT JMAdjustCurveDirection(TAG_LIST* toolFaces, const SplitSurfaceRecord* toolSurface, TAG_LIST* targetFaces,
                               GcGeometryHandle* curve);
// Clears the free marks of curve ends that touch an edge or face of another
// tool input. The kernel status.
int JMSplitFaceAdjustExtendInfo(int toolCount, const int entryCounts[], SplitToolEntry* entries[]);
// Whether the point lies within the fit tolerance of an edge or face entry
// of a tool input other than skippedTool. The kernel status.
int JMSplitFaceIsTouched(const int entryCounts[], int toolCount, SplitToolEntry* entries[], int skippedTool,
                         const double point[3], int* touched);
// Deletes the kernel curves of the entries (when deleteCurves) and frees
// their curve arrays.
void SplitFaceFreeToolEntries(int entryCount, SplitToolEntry* entries, bool deleteCurves);

// ---- imprinting -----------------------------------------------------------------------

// Imprints every curve of every tool on the targets where it lies on them;
// the map receives, per tool entity, the new edges its curves made. The
// kernel status.
int SplitFaceImprintCurves(TAG_LIST* targetFaces, int toolCount, const int entryCounts[], SplitToolEntry* entries[],
                           SplitToolEdgeMap& toolEdges);
// Imprints the curves on one face and the faces it splits into; the faces
// left are added to resultFaces. New edges carry a tag attribute holding the
// tool entity. The kernel status.
int SplitFaceImprintCurve(int face, int toolCount, const int entryCounts[], SplitToolEntry* entries[],
                          TAG_LIST* resultFaces);
// Whether the curve over the interval meets the face, and the part of the
// interval to imprint (between its outermost crossings of the face's edges,
// widened by the parameter tolerance). Never fails: on trouble the answer
// is yes with the whole interval.
bool SplitFaceClipCurveToFace(int kernelCurve, const double interval[2], int face, double clipped[2]);
// A tag attribute holding the value on the entity. The kernel status.
int PlaceTrackingAttribute(int entity, int value);

}  // namespace surface

extern "C" {
// The intersection curves of a tool face, or of a plane given by its
// surface record (toolFace 0), with the target faces, as geometry-library
// records in curves[0 .. *curveCount). E_INVALIDARG for no tool or no
// targets; E_FAIL on failure, also when one target gives at least as many
// curves as there is room left (nothing is handed out then).
HRESULT JMGetToolTargetIntersectCurve(int toolFace, const surface::SplitSurfaceRecord* toolSurface,
                                      TAG_LIST* targetFaces, int capacity, int* curveCount, GcGeometryHandle curves[]);
// Whether any tool face or the plane (may be null) cuts any target in a
// curve (meeting in points does not count).
HRESULT JMIsTargetToolIntersect(TAG_LIST* targetFaces, TAG_LIST* toolFaces, const surface::SplitSurfaceRecord* plane,
                                int* intersects);
// Whether every edge among the entities lies on the faces (false when none
// is an edge).
bool JMIsCurvesOnFaces(TAG_LIST* faces, TAG_LIST* entities);
}
