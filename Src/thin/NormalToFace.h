// Protrusions, cutouts and trimmed surfaces made normal to faces: the
// records the engine passes between its steps, the decoding of the curve
// input, the imprint of the curves on the part, the region of faces they
// bound, its thickening into a tool, the queries on edges and curve sets
// other features share, and the recompute functions.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <geomcore/gc_chains.h>
#include <geomcore/gc_curves.h>
#include <gmkernel/gm_types.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/feature_errors.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <cstdint>
#include <vector>

// The kind of feature the engine builds.
enum NormalToFaceKind : int {
    kNormalToFaceProtrusion = 91,
    kNormalToFaceCutout = 92,
    kNormalToFaceTrimSurface = 100,
};

// Markers of the curve input.
inline constexpr int kNtfSideGroupStart = 162;  // a side group follows (a new curve set)
inline constexpr int kNtfSideGroupEnd = 163;    // the side group ends; objects are curves again
inline constexpr int kNtfPartnerBefore = 44;    // a value whose partner is the element before it
inline constexpr int kNtfHoleKind = 4;          // the kind value of a group round a hole

// Per curve set: the side of the curves the feature lies on.
struct SideInfo {
    int firstVertex;
    int secondVertex;
    int sideEdge;
    int holeFlag;  // 1 when the group's kind value is 4
    int side;      // 1 or 2
};
static_assert(sizeof(SideInfo) == 20, "SideInfo layout");

// Per curve set: the curves imprinted and the edges they made. The arrays
// are kernel memory (GM_MEMORY_free).
struct ImprintInfo {
    int sourceCount;
    int* sources;
    int edgeCount;
    int* edges;
    int firstEdge;      // the first imprinted edge (0: none recorded)
    int directionFlag;  // 1: the first imprinted edge runs along the curves
};

// Per picked curve: the object, its domain, its entities, the body owning
// the first of them (a reference plane: its naming id) and its feature.
struct CurveParent {
    IUnknown* curve = nullptr;
    IUnknown* domain = nullptr;
    TAG_LIST entities;
    int owningBody = 0;
    IUnknown* feature = nullptr;
};

// A plane given in place of curves (a trimmed surface cut by a reference
// plane); a zero normal says no plane is given.
struct NtfPlaneRecord {
    tagGPosition origin{0, 0, 0};
    tagGUnitVector normal{0, 0, 0};
    tagGUnitVector xDirection{0, 0, 0};
};
inline bool NtfHasPlane(const NtfPlaneRecord* plane) {
    return plane && (plane->normal.x != 0.0 || plane->normal.y != 0.0 || plane->normal.z != 0.0);
}

// A set of faces (kernel array) as the simplification's region search makes it.
struct FaceSet;

using NtfProxyArray = GrowList<IUnknown*>;
using NtfIndexArray = GrowList<int>;

extern "C" {

// ---- records ---------------------------------------------------------------------
// count records (malloc): the first four words zero; E_INVALIDARG for a null
// out pointer, E_OUTOFMEMORY.
HRESULT JMAllocateMemoryForSideInfo(int count, SideInfo** info);
void JMDeallocateMemoryForSideInfo(int count, SideInfo** info);
// count records (malloc), each {0, 0, 0, 0, 0, 1}.
HRESULT JMAllocateMemoryForImprintInfo(int count, ImprintInfo** info);
// Frees both kernel arrays of each record, then the array; clears the pointer.
void JMDeallocateMemoryForImprintInfo(int count, ImprintInfo** info);
// One record per proxy, the count stored ahead of the elements. A single
// reference plane gives its naming id as entity and owning body.
HRESULT JMGetCurveParentDomainAndEntities(NtfProxyArray* proxies, CurveParent** parents);
// The number of records of an array made above (0 for null).
int NtfCurveParentCount(const CurveParent* parents);
// Releases each record's interfaces and list, then the array; clears the pointer.
void JMReleaseCurveSetMemory(CurveParent** parents);
// delete[] of a curve array made by JMExtractInputCurvesFromAssocArgs.
void JMDeallocateCurveParents(IUnknown*** curves);

// ---- the curve input ----------------------------------------------------------------
// The objects of the list that are curves (not between a marker other than
// 163 and the next 163); new[] array, not referenced. The status of the
// last element's value query: a list ending with an object is negative.
HRESULT JMExtractInputCurvesFromAssocArgs(int count, JIDREF* elements, int* curveCount, IUnknown*** curves);
// The side parents of every group (objects and values in list order);
// E_INVALIDARG for a value whose partner would lie outside the list.
HRESULT JMExtractSideInfoParentsFromAssocArgs(NtfProxyArray* proxies, int count, JIDREF* elements,
                                             NtfProxyArray* parents);
// 1 when every entity is an edge (an empty list too); E_FAIL when the class
// query of the last entity examined failed.
HRESULT JMAreAllCurves(TAG_LIST* entities, int* allCurves);
// The number of runs of equal consecutive indices.
int GetNumSets(NtfIndexArray* indices);

// ---- imprinting -------------------------------------------------------------------
// Status 0, 3 (a failed step), 999 (nothing imprinted) or a kernel error.
int JMImprintCrvsNrmToFaces(TAG_LIST* curves, const NtfPlaneRecord* plane, double tolerance, int body,
                            TAG_LIST* imprinted, int endFlagOption, int tagging, int* unchangedFaceCount,
                            ImprintInfo* info);
int JMImprintAndAttributeResultingEdges(int body, const NtfPlaneRecord* plane, double tolerance, TAG_LIST* curves,
                                        int imprintAttdef, int setIndex, ImprintInfo* info, int* endFlagOption);
int JMPopulateImprintedEdgesField(int body, int imprintAttdef, NtfIndexArray* indices, ImprintInfo* info);
HRESULT JMGenerateImprintInfo(IUnknown* feature, int body, double tolerance, const NtfPlaneRecord* plane,
                              CurveParent* parents, NtfIndexArray* indices, ImprintInfo** info, int* endFlagOption);
// 1 when the edges branch (an edge meets more than two others of the list).
int JMDoCurvesOverlap(TAG_LIST* edges);

// 1 when every curve imprints on the sheet's faces along itself (the
// imprinted edges go to edges); the sheet keeps the imprints.
int JMIsTheCurveOnTheFace(TAG_LIST* curves, int sheet, TAG_LIST* edges);
// 1 when the ring edge imprints on the body as one edge bounding a hole
// loop; otherwise what it imprinted is cleaned away again.
int JMIsAValidRingEdgeForNormalToFaceFeature(int ringEdge, int body);
// The tool faces (or the plane) cut with the target faces, chained and
// oriented, the first chain as one kernel curve with its interval; E_FAIL
// (reported) when nothing is cut or a step fails.
HRESULT JMGetToolTargetIntersection(TAG_LIST* toolFaces, const NtfPlaneRecord* plane, TAG_LIST* targetFaces,
                                    int* curve, GM_interval_t* interval);

// ---- test cases -------------------------------------------------------------------------
// A wire body of copies of the curve entities, the copy of the side edge
// marked with the imprint attribute (a ring 4 around a hole, else 5; else
// its start vertex 1, end vertex 2 and the edge 3); 0 on any failure.
int JMMakeMarkedWireBody(TAG_LIST* curves, const SideInfo* side);
// Under the test-case debug flag: the case's input file, the target body and
// the marked wires of the curve sets, all created new in the private
// diagnostics directory. S_FALSE without the flag.
HRESULT JMGenerateNormalToFaceTestInput(int target, NtfProxyArray* proxies, NtfIndexArray* indices, SideInfo* sides,
                                        int sideCode, double thickness, int kind);

// ---- body generation -----------------------------------------------------------------
HRESULT JMGenerateBrepForNormalToFaceFeature(int* target, int setCount, SideInfo* sides, ImprintInfo* imprints,
                                             IUnknown* part, IUnknown* feature, double thickness, int sideCode,
                                             int kind, int* featureError, int* mark, int* workingBody,
                                             TAG_LIST* otherFaces, int planeId, int curvesFlag);
// 0, 3 (no seed), 9999 (an edge without two fins), 61 (no fin curve) or a kernel error.
int JMGetSeedFace(int setCount, SideInfo* sides, ImprintInfo* imprints, int* seed, int curvesFlag);
HRESULT JMGetFacesToThicken(TAG_LIST* boundary, int seed, int sideCode, int* count, FaceSet** sets);

// ---- queries -------------------------------------------------------------------------
int JMComputeEdgeLength(int edge, double* length);
int JMComputeContiguousEdgesLength(TAG_LIST* edges, double* total);
int JMIsFinPositive(int fin);
int JMGetTheOrientingFin(int edge, TAG_LIST* faces);
int JMAreEdgesInTheSameDirection(int a, int b);
int JMAreEntitySetsContiguous(TAG_LIST* first, TAG_LIST* second);
HRESULT QXAreFacesConnected(TAG_LIST* faces, bool* connected);
HRESULT JMGetLongestCurveProxy(int count, CurveParent* parents, CurveParent** longest);
// The record's longest edge (a later one must be longer by ten times the
// distance tolerance) and, with a body, the first face of the body it lies on.
HRESULT JMGetTheLongestEdgeAndTheFaceOnWhichItLies(CurveParent* parent, int body, int* edge, int* face);
// The face on the given side (1 or 2) of the imprinted edge lying on the
// longest picked edge. count: the number of imprint records (the curve
// parents' own count is stored with them). 0, 3 (nothing found) or a
// kernel error.
int JMGetSeedEdgeAndFaceForAreaSearch(int side, int count, CurveParent* parents, ImprintInfo* imprints, int* edge,
                                      int* face);
// The design body of a part, or of the first part of a document; nothing is
// copied. E_POINTER for a null object or out pointer, E_FAIL otherwise.
HRESULT JMCopyActivePartIntoGhostPartition(IUnknown* object, int* body);

// ---- curve grouping ------------------------------------------------------------------
// The open curves grouped into connected sets that close, then each closed
// curve a set of its own; nothing when no curve is open. The sets array
// keeps its count ahead of the elements.
HRESULT JMGroupOpenCrvsIntoClosedConnectedSets(NtfProxyArray* proxies, int* setCount, NtfProxyArray** sets,
                                               IUnknown* feature);
void JMDeallocateMemoryForClosedCurveSets(int count, NtfProxyArray** sets);
// One group proxy (referenced) per parent domain holding two or more curves.
HRESULT JMCreateGroupProxyForOpenCrvsFromSingleDomain(NtfProxyArray* proxies, NtfProxyArray* grouped,
                                                      NtfProxyArray* groupProxies);
HRESULT JMCreateGroupProxyForConnectedCurvesFromSameDomain(NtfProxyArray* proxies, IUnknown** proxy);
HRESULT JMCreateProxyFromEntity(int entity, IUnknown* context, IUnknown** proxy);
// The first proxy whose entities hold the entity (not referenced); none
// leaves *proxy unchanged.
HRESULT JMGetOwningProxy(int entity, NtfProxyArray* proxies, IUnknown** proxy);

// ---- recompute functions -----------------------------------------------------------------
HRESULT JMNormalToFaceProtrusionsAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough);
HRESULT JMNormalToFaceCutoutsAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                           IUnknown** propertyCopy, void* passThrough);
HRESULT QXTrimSurfaceAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                   IUnknown** propertyCopy, void* passThrough);
HRESULT JMNormalToFaceRegenerateFunction(int kind, int count, AssocArg* inputs, IUnknown* context,
                                         IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough);

}  // extern "C"

// ---- internal steps (tests reach them) -----------------------------------------------
// The curve-set index of every curve that is not a failed proxy.
HRESULT JMExtractCurveSetIndices(NtfProxyArray* proxies, int count, JIDREF* elements, NtfIndexArray* indices);
// 1 when the object is one of the proxies and its selection resolves to nothing.
int JMIsFailedCurveProxy(IUnknown* object, NtfProxyArray* proxies);
HRESULT RemoveAllFailedCurves(NtfProxyArray* proxies);
// One record per group, at most `records` of them (more groups fail).
HRESULT JMComputeSideInfo(NtfProxyArray* parents, int records, SideInfo* sides);
// 1 when some curve set is not a closed cross section.
int JMCheckCurveSetsClosed(NtfIndexArray* indices, NtfProxyArray* proxies, IUnknown* feature, bool precision);
HRESULT JMSplitOpenAndClosedCurves(NtfProxyArray* proxies, NtfProxyArray* open, NtfProxyArray* closed,
                                   IUnknown* feature);
// 0 when the set closed, the closedness answer when the curves ran out,
// 0x807B0079 when no remaining curve touches the chain.
HRESULT JMGetConnectedOpenCurvesForTheSeedCurve(IUnknown* seed, NtfProxyArray* remaining, NtfProxyArray* set,
                                                IUnknown* feature);
// JMGenerateImprintInfo telling a set that imprinted nothing (the curves
// miss the body) from a failed step.
HRESULT NtfGenerateImprintInfo(IUnknown* feature, int body, double tolerance, const NtfPlaneRecord* plane,
                               CurveParent* parents, NtfIndexArray* indices, ImprintInfo** info, int* endFlagOption,
                               bool* nothingImprinted);
// 1 when some edge has both its first two faces among the faces.
int JMIsEdgeInsideFaceSet(TAG_LIST* edges, TAG_LIST* faces);
// 1 when some loop of the face has all its edges among the edges.
int JMIsFaceLoopBoundedByEdges(TAG_LIST* edges, int face);
// The faces of the pool reached from the start face across shared edges,
// appended to collected.
void JMCollectConnectedFaces(int start, const std::vector<int>& pool, std::vector<int>& collected);
// Drops the faces that lie where their source face lay (unless a loop of
// theirs is all boundary) and the excluded ones. 0, 3 (a face without a
// source) or a kernel error.
int JMRemoveUnchangedFaces(TAG_LIST* boundary, const std::vector<int>& exclude, std::vector<int>& faces);
// The set's faces touching the boundary, in connected components; none
// when every face touches.
std::vector<std::vector<int>> JMSplitFaceSetAtEdges(TAG_LIST* boundary, const FaceSet& set);
// Removes every imprint attribute of the body.
int JMDeleteImprintAttributes(int body);

// ---- curves from faces or a plane ------------------------------------------------------
// A curve where a tool face (source; 0 for the plane) cuts a target face, as
// a geometry record, with its open ends to extend (0 none, 1 both, 2 start,
// 3 end).
struct NtfFaceCurve {
    int source;
    int target;
    GcGeometryHandle record;
    int endFlag;
};
// The curves of the tool faces (or of the plane) on each target face,
// chained, each chain oriented by JMAdjustCurveDirection and each curve
// turned to run along its chain; with markEnds (never for a plane) the free
// ends of open chains marked. The chains are handed out when asked for
// (FreeChains). E_INVALIDARG for no tool, no targets or a tool that is no
// face; E_FAIL otherwise, nothing left allocated.
HRESULT NtfSetFaceCurves(TAG_LIST* toolFaces, const NtfPlaneRecord* plane, const std::vector<int>& targets,
                         bool markEnds, std::vector<NtfFaceCurve>& curves, std::vector<GcChainRecord>* chainsOut);
void NtfFreeFaceCurves(std::vector<NtfFaceCurve>& curves);

// ---- tangent side faces of a cutout's tool ------------------------------------------------
// The samples taken along an edge when comparing the faces on either side.
inline constexpr int kNtfAngleSamples = 7;
// The fin of the edge on the face, 0 when the edge has none there.
int JMGetFinOfEdgeOnFace(int edge, int face, int* fin);
// kNtfAngleSamples points evenly spaced over the edge's fin on the face
// (the last exactly at its end).
int JMSampleFinCurve(int face, int edge, std::vector<tagGPosition>& points);
// For each point the nearest point of the fin's curve; points whose query
// finds nothing are left out (and the matching sample with them).
int JMProjectPointsOnFin(const std::vector<tagGPosition>& points, int fin, std::vector<tagGPosition>& nearest,
                         std::vector<tagGPosition>& sampled);
// The mean angle between the two faces' in-face directions across their
// edges, over the samples that project; 3 when none does.
int JMAverageAngleAlongEdges(int sourceEdge, int sourceFace, int toolEdge, int toolFace, double* angle);
// Each side face of the tool that meets the part's neighbouring face at 5
// degrees or less along a convex source edge takes the neighbour's surface.
// 0, 3 or a kernel error.
int JMReplaceTangentSideFaces(int tool);
