// Lofted and swept surface bodies: the cross-section record, the section
// wires with their start vertices, senses, edges in chain order and loft
// vertex attributes, and the one body made from a skinning output.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/loft_records.h>

#include "frame/FaceToEdgeMap.h"

// Kinds of a cross-section record.
enum { kLoftCSEmpty = 0, kLoftCSProfile = 48, kLoftCSEntities = 49 };

// One cross section (or guide, or path) of a lofted or swept surface.
struct LoftCSRecord {
    LoftCSRecord();
    ~LoftCSRecord();
    LoftCSRecord(const LoftCSRecord&) = delete;
    LoftCSRecord& operator=(const LoftCSRecord&) = delete;

    // Deletes the wire body and frees the edge arrays; the inputs stay, so
    // the record can be rebuilt.
    void Reset();
    // As Reset, but the wire body is only forgotten; then the inputs are
    // released and the lists emptied.
    void Clear();

    // Fields, in order.
    int kind = kLoftCSEmpty;
    IJProfile* profile = nullptr;       // owned reference
    int profileState = 0;
    IUnknown* entityProxy = nullptr;    // owned reference (IJTopoProxy)
    TAG_LIST entities;                  // the section's edges, or its single vertex
    int owningBody = 0;
    IUnknown* entityFeature = nullptr;  // owned reference
    IUnknown* entityDomain = nullptr;   // owned reference
    TAG_LIST startEntities;             // where the section starts (first entry)
    int originRef = 0;
    int wireBody = 0;                   // owned by the record
    int startVertex = 0;
    double tolerance = 1e-8;
    int* edges = nullptr;               // kernel memory: wire edges in chain order
    int edgeCount = 0;
    int faceEdgeCount = 0;
    int* faceEdges = nullptr;           // kernel memory: wire edges whose source bounds one face
    int* edgeFaces = nullptr;           // kernel memory: that face
    int sense = 1;
    tagGPosition startPosition{0, 0, 0};
    tagGUnitVector direction{0, 0, 0};
    int planeState = 0;
    int planeValid = 0;
    HostPlaneRecord sectionPlane{};
};

extern "C" {
// Makes each record's wire body, start vertex, sense and chain-ordered
// edges, writing the loft vertex attributes on the wire's vertices. Stops at
// the first failure; the feature error is written only for 13 and 159.
HRESULT JMCreateCSWires(unsigned count, LoftCSRecord* records, IUnknown* feature, IUnknown* domain, IUnknown* unused,
                        int featureId, unsigned version, int type, int* featureError, int unused2, int computeSense);
// Puts the edges in chain order from the start vertex: 0, or 3 when the
// chain is shorter than the count.
int JMOrderLoftCSEdges(int startVertex, int count, int* edges);
// Makes the edges of each record's wire flow out of its start vertex and
// lists them in that order: 0, a kernel error, or 3.
int JMAlignEdgeFlowOutOfStartVertex(unsigned count, LoftCSRecord* records);
// Nothing to clean: every record's wire lives in the part's partition. 0.
int JMCleanCSUsedPartitions(int count, LoftCSRecord* records, void* unused);
// The body of a skinning output with its face-to-edge map: 0, a kernel
// error, or 9999.
int JMCreateLoftSweptSurfaceBody(QX_SKIN_OUT* skin, int sectionCount, QX_PROFILE_CVS* sections, int pathCount,
                                 QX_PROFILE_CVS* paths, tagJMFaceToEdgeMap** map, int* body);
}

namespace loft {

inline constexpr int kSurfaceBodyFailure = 9999;
// The feature type whose sections must name their start entity.
inline constexpr int kFeatureTypeStartRequired = 53;

// Where the profile starts: the first element of its curve chain (the
// profile has the given number of elements). 0, or the failure.
HRESULT ProfileStartPosition(IJProfile* profile, int elements, tagGPosition* start);
// The start of an edge chain (the vertex where exactly one listed edge
// starts; on a closed chain the first vertex of the first edge) and its
// precision. 0 or E_FAIL.
HRESULT GetEdgeChainStartPoint(TAG_LIST* edges, tagGPosition* start, double* tolerance);
// Finds the wire's vertex at the start position and walks the wire from it,
// writing {edge, 4} where an edge leaves and {edge, 5} where it arrives.
// 0 or E_FAIL; the vertices found come back also on failure.
HRESULT MarkSectionWireVertices(int wire, tagGPosition start, double tolerance, int* startVertex, int* endVertex);

}  // namespace loft
