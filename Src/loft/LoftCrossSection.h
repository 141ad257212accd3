// The cross sections of a lofted or swept feature: one section
// (JMLoftCrossSection: its bodies, its edges in chain order, its fins and
// vertices in loop order, its start point and plane) and the ordered set of
// them (JMLoftCrossSections) with the arrays and vertex matches the kernel
// loft takes. Both classes are exported.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <mathcore/mathcore.h>

#include <tarnbrook/loft_records.h>

#include <cfloat>
#include <vector>

#include "frame/FaceToEdgeMap.h"

struct LoftCurveChain;

// Kernel body types as the sections test them.
enum {
    kLoftBodySheet = GM_BODY_type_sheet,
    kLoftBodyMinimum = GM_BODY_type_minimum,
    kLoftBodyWire = GM_BODY_type_wire,
};

class JMLoftCrossSection {
public:
    JMLoftCrossSection();
    ~JMLoftCrossSection();
    JMLoftCrossSection(const JMLoftCrossSection&) = delete;
    JMLoftCrossSection& operator=(const JMLoftCrossSection&) = delete;

    // Empties the section: deletes its bodies and the tangent sheets it
    // owns, frees its arrays; every freed field is zeroed. 0.
    int Clear();

    // Sets the section from a body (the body itself, or a copy with the
    // copy flag): a minimum body of one vertex is a point section; a wire or
    // sheet gives the ordered edges, start point and plane point. 0 or E_FAIL.
    HRESULT SetCrossSection(int body, int copy, unsigned long version, unsigned long type);
    // Sets the section from picked edges (or one vertex): a wire of them, or
    // for a closed loop of face edges a sheet of the faces it encloses (the
    // alternate body) with the wire of its boundary. 0 for a null list, else
    // 0 or a failure.
    HRESULT SetCrossSection(TAG_LIST* entities, unsigned long version, unsigned long featureType,
                            int collectAdjacentFaces);
    // The face-loop form of the edge-list setter: the sheet of the faces the
    // closed loop of edges encloses and the wire of the loop.
    HRESULT MakeFaceLoopSection(TAG_LIST* edges, unsigned long version, unsigned long featureType,
                                int collectAdjacentFaces);

    // The section's curves in loop order; *isPoint set for a point section.
    // 1 on success.
    int BuildCurveChain(LoftCurveChain* chain, int* isPoint);
    // The least-squares normal of the section's curves (projected along the
    // direction first when they are not planar and a direction is given).
    // 1 on success; the normal is untouched on failure.
    int ComputePlaneNormal(tagGUnitVector* normal, const tagGVector* direction);
    // One direction per vertex of the ordered edges (less the excluded):
    // the plane normal, negated when asked. The directions stay the
    // section's; the vertex array is the caller's (kernel memory).
    HRESULT GetVertexDirections(bool negate, int* count, tagGUnitVector** directions, TAG_LIST* excluded,
                                int** vertices);

    // Start point and vertex: the vertex at the position (imprinted when
    // there is none) becomes the origin. 1, or 0 on a kernel failure.
    int SetStartPoint(tagGPosition position, bool force, const double* tolerance);
    int SetStartVertex(int vertex, bool force);
    // Imprints the point of the section nearest to the position. The
    // kernel error.
    int ImprintNearestPoint(tagGPosition position, bool keepOldVertex, int* vertex, const double* tolerance);
    // The point where a ray from the plane point meets a periodic section.
    // 1 with the hit, else 0.
    int CastRayToSection(const tagGVector& direction, tagGPosition* hit);
    // Makes sure the section has a vertex at the point: found within the
    // tolerance or imprinted on its edges. The kernel error.
    int ImprintPoint(tagGPosition point, int keep, int* vertex, int removeSeam, bool project, double tolerance);
    // The model face next to each section edge, for tangency to it: from
    // the edges' tag attributes, or for a section picked on faces, sheet
    // copies of the faces along its edges. The arrays stay the section's.
    // 0, 1 when there is nothing to do, E_OUTOFMEMORY or the kernel error.
    int GetTangentFaces(int* count, int** faces, int** edges, bool neighbourFace, int* inward, TAG_LIST* stop);

    // The body in use: the face sheet body of a closed section picked on
    // faces, else the working body.
    int GetWorkingBody();
    // The origin in use, by the same rule.
    int GetWorkingOrigin() const;
    void GetPlaneNormal(tagGUnitVector* normal) const { *normal = planeNormal; }
    int GetEdges(TAG_LIST* out) const;
    int GetOrderedEdgeCount() const { return orderedEdges.Count(); }
    int ComputeStartPoint(tagGPosition* out) const;
    // The plane point: the mean of points spread along the section's edges.
    int ComputePlanePoint(tagGPosition* out) const;

    // A new kernel array (GM_MEMORY_alloc, the caller frees it) of the fins
    // in loop order from the start point; null on failure.
    int* GetOrderedFins(bool makePositive);
    // The vertex after v along the section, or 0.
    int GetNextVertex(int vertex, int* edge, int* fin);
    // The vertices in order from the origin into a new kernel array
    // (*vertices is freed first). 0 or E_FAIL.
    HRESULT GetOrderedVertices(int* count, int** vertices);

    int Reverse();
    int MakeFlowOutOfOrigin();
    HRESULT MakeWireBody(bool* inside, int unused, unsigned long type);
    // Keeps only the faces of the face sheet body that the ordered edges
    // enclose (reversing the section when that turns the start fin). The
    // face search's result (1: the edges do not close), or E_FAIL.
    HRESULT TrimFaceBodyToInsideFaces(bool* inside, unsigned long version, unsigned long type);
    // A new sheet body capping the section: the enclosed faces of the face
    // sheet (the token faces moved onto it), else a fitted copy of the
    // working body; reversed when asked. 0, or a failure (*body then 0).
    HRESULT MakeCapSheetBody(bool reverse, int* body);

    // Fields, in order.
    TAG_LIST faceTokens;
    TAG_LIST tokenFaces;
    TAG_LIST orderedEdges;
    int workingBody = 0;
    int faceSheetBody = 0;
    TAG_LIST loopFins;
    int* orderedFinCache = nullptr;
    int originVertex = 0;
    int faceBodyOriginVertex = 0;
    int innerFin = 0;
    int startFin = 0;
    int reversed = 0;
    int singlePeriodicEdge = 0;
    int pointSection = 0;
    tagGPosition startPoint{0, 0, 0};
    tagGPosition planePoint{0, 0, 0};
    tagGUnitVector planeNormal{0, 0, 0};
    tagGUnitVector* vertexDirections = nullptr;
    int vertexDirectionCount = 0;
    int* tangentFaces = nullptr;
    int* tangentEdges = nullptr;
    int tangentCount = 0;
    int closed = 1;
    unsigned char ownsTangentBodies = 1;
    int keepCopyTokens = 1;
};

// The face in the edge's tag attribute (its first integer), or 0.
int GetTangentFaceFromAttribute(int edge);
// Every edge of the body with a face in its tag attribute: the face and
// the edge at the same index of new[] arrays sized for all the body's
// edges. 0, or E_OUTOFMEMORY.
int CollectTangentFacesFromAttributes(int** faces, int* count, int body, int** edges);

// One vertex map: a vertex per section (0 where none is known yet).
using LoftVertexMap = std::vector<int>;

// A clamped vertex of the loft's clamp-condition map and its magnitude.
struct LoftClampPoint {
    tagGPosition point{DBL_MAX, DBL_MAX, DBL_MAX};
    double value = 0.0;
};

// The profile record of a lofted flange's profile.
struct QX_PROFILE_CVS;

class JMLoftCrossSections {
public:
    JMLoftCrossSections() = default;
    ~JMLoftCrossSections();
    JMLoftCrossSections(const JMLoftCrossSections&) = delete;
    JMLoftCrossSections& operator=(const JMLoftCrossSections&) = delete;

    // Empties the set and makes n sections (n < 1: an empty set). 1, or 0
    // when memory runs out.
    int Init(long n);
    // Destroys the sections, the spine and path curves, the vertex maps and
    // the read-only caches.
    void Reset();

    long GetCount();
    // The section at the index; -1 is the last one. An index out of range
    // gives null (and asserts in debug builds).
    JMLoftCrossSection* operator[](long index);
    int* GetReadOnlyCrossSections();
    int* GetReadOnlyOrigins();
    int VerifyWireCrossSectionFlowOutOfOrigin();
    // Trims every section's face sheet and turns the inner sections (every
    // one when all is set) into wires. The last operation's result.
    HRESULT CapEndsSections(bool all, int version, unsigned long type);
    HRESULT CollectFaceTokens(int body, TAG_LIST* tokens, TAG_LIST* faces);
    HRESULT CollectEdgeTokens(int body, TAG_LIST* tokens, TAG_LIST* edges, int* unique);
    int AreAllVertexMapsEqual(const int* vertices) const;
    int SharesVertexWithFirstMap(const int* vertices) const;
    int CreateVertexMatches(GM_BODY_vertex_matches_s* matches);
    HRESULT MapLoftFacesAndCheckBody(GM_BODY_make_lofted_body_r_t* result, tagJMFaceToEdgeMap** map, int* body);
    // ---- vertex maps ----
    // Loads the maps of the feature's inputs (per map, one list per
    // section, each empty or one vertex); the first fixes the start vertices.
    HRESULT LoadVertexMaps(int nMaps, TAG_LIST** maps);
    // Maps through the two ends of open sections.
    HRESULT CreateEndVertexMapForOpenWires();
    // Maps of corresponding curves of the two profiles of a lofted flange.
    HRESULT GenerateVertexMapsForLoftedFlange(int nProfiles, QX_PROFILE_CVS* profiles);
    // Takes the maps (new[] arrays of slots); an entry taken is deleted and
    // cleared. E_FAIL when an entry is null.
    long AddVertexMaps(int n, int*** maps, bool mergeWithFirst);
    long SortVertexMaps(bool firstOnly);
    long PlaceFirstMapOnPeriodicSections();
    int GetMappingReference(int index, int* map, double* angle, tagGUnitVector* direction, tagGUnitVector* normal,
                            int* referenceIndex);
    int PlaceMappedVertex(int index, int* map, bool keepAndSetStart, bool useReference);
    int CompleteVertexMap(int* map, bool notFirst);
    int CompleteVertexMaps();
    HRESULT FillVertexMapsAlongSections(bool useReference);
    // Gives the maps without a vertex on an open end section next to a
    // closed one the open section's vertex on the side of the map's
    // neighbour vertex (the nearest one). 0, or E_FAIL.
    HRESULT GenerateVertexMapsForOpenToClosed();
    long CopyEndVertexMaps(std::vector<int>* first, std::vector<int>* last);
    // Slots of a map: one per section, one more for a closed set.
    int MapSlots() const { return (int)count + (closed ? 1 : 0); }

    // ---- section wire matching ----
    HRESULT MatchSectionWires(bool newMethod);
    HRESULT MatchWireSpans(int* startMap, int* endMap, bool full, bool newMethod, std::vector<LoftVertexMap>* out);

    // ---- spine and orientation ----
    // The spine along a path wire (from its first end when open); the
    // spine-given flag is set whatever the outcome. 1 when a curve was made.
    int SetSpineFromPath(int path);
    // Deletes the spine; the sections' plane points give the next one.
    void DeleteSpine();
    int GetSpineThroughPlanePoints();
    int GetSpineLengthBetweenSections(int index, int other, double* length);
    int GetSpineTangentAtSection(int index, tagGVector* tangent, double* parameter);
    int ValidatePathFlowOutOfFirstCrossSection();
    int AlignDirections(bool useStartVertices);

    HRESULT CreateBodyAndAttributeSet(QX_SKIN_OUT* skin, int sectionCount, QX_PROFILE_CVS* sections, int pathCount,
                                      QX_PROFILE_CVS* paths, tagJMFaceToEdgeMap** map, TAG_LIST* startCaps,
                                      TAG_LIST* endCaps, int& body, int replaceCaps);

    // Fields, in order.
    long count = 0;
    JMLoftCrossSection* sections = nullptr;
    int* readOnlyBodies = nullptr;
    int* readOnlyOrigins = nullptr;
    int closed = 0;
    int spine = 0;
    int pathCurve = 0;
    int spineGiven = 0;
    int reserved = 0;
    std::vector<LoftVertexMap> vertexMaps;
    unsigned char option0 = 0;
    unsigned char openToClosed = 0;
    unsigned char singleSection = 0;
};

namespace loft {

// Reverses one section body: a wire by its first edge and propagation, a
// sheet by its orientation; other types are left. The kernel error.
int ReverseSectionBody(int body);
// Keeps the boundary wire of a sheet body, oriented as the boundary ran.
int SheetBodyToWireBody(int sheet);
// 1 when the entities belong to more than one body.
int AreEntitiesOnSeveralBodies(const TAG_LIST& entities);
// One B-curve along the path's edges in chain order from the start vertex
// (the first edge's first vertex when 0), or 0.
int JoinPathEdgesIntoCurve(int body, int startVertex);
// The first chain of the picked edges that does not lie on an inner loop of
// a face goes to result; *changed when chains were passed over. 0 or the
// kernel error.
int GetValidEdges(TAG_LIST* edges, bool* changed, TAG_LIST* result);
// The wire of the edges in *slot when it is open; a closed wire is deleted
// (*slot 0). 0, 3 when no wire can be made, or the kernel error.
int IsEdgeSetOpen(TAG_LIST* edges, int* slot);

}  // namespace loft

extern "C" {
// The distance between two entities (GM_TOPOL_range); 1.0 and 0 when the
// kernel finds no range. The kernel error.
int JMGetDistanceBetweenEntities(int a, int b, double* distance);
// 0 when the first edge has no fin (a wireframe edge), else 1.
int JMAreEdgesOnFaces(TAG_LIST* edges);
// Frees the pair arrays and the match array of a vertex-match set; null is
// ignored.
void JMFreeVertexMatches(GM_BODY_vertex_matches_s* matches);
}
