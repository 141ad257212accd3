// The lip and groove feature: its recompute and dimension functions, the
// chain of path edges it builds from the host's selections, and the body
// creation that builds one lip piece per path edge, merges the pieces into
// one tool and combines the tool with the part body (a lip unites it, a
// groove subtracts it).
#pragma once

#include <com/com.h>
#include <coreutil/stopwatch.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <vector>

namespace plastic {

// The value of the kind input that makes a lip (after truncation toward
// zero); every other value makes a groove.
inline constexpr int kLipKindLip = 84;
// Debug flags of the body creation: the kernel's session checks kept on,
// the lip report, the test-case journals.
inline constexpr int kLipDebugSessionChecks = 1;
inline constexpr int kLipDebugReport = 3;
inline constexpr int kLipDebugJournal = 5;

// The chain of path edges through the first edge that lies between a side
// face and an adjacent face: that edge, the edges reached forward from its
// end vertex, then those reached backward from its start vertex; each with
// the side face carried along the walk. E_FAIL when the edge set is empty,
// has no such first edge, branches, or holds edges the walk cannot reach.
HRESULT JMBuildLipEdgeChain(const std::vector<int>& edgeSet, const std::vector<int>& sideFaces,
                            const std::vector<int>& adjacentFaces, std::vector<int>* edges,
                            std::vector<int>* edgeSideFaces);

// The line a dimension is measured along and the plane it is drawn in, at
// the first vertex of the first path edge: the width across the side face
// (against its normal on a convex edge), the height along the adjacent
// face's normal (against it for a groove). E_FAIL when the edge or its
// faces cannot be had, or when the line runs along the face normal the
// plane is made from.
HRESULT LipWidthDimensionGeometry(double width, const std::vector<int>& edgeSet, const std::vector<int>& sideFaces,
                                  const std::vector<int>& adjacentFaces, HostLineRecord* line,
                                  HostPlaneRecord* plane);
HRESULT LipHeightDimensionGeometry(bool lip, double height, const std::vector<int>& edgeSet,
                                   const std::vector<int>& sideFaces, const std::vector<int>& adjacentFaces,
                                   HostPlaneRecord* plane, HostLineRecord* line);

// The path edges and their side faces put in chain order in place: an open
// chain from its free end, a closed one from the first edge's start vertex
// (closed 1). order, when given, receives for every placed entry the index
// the edge had in the input. 0, or 3 when a vertex is missing or the edges
// do not form one chain.
int JMOrderLipPathEdges(int n, int* edges, int* sideFaces, int* closed, std::vector<int>* order = nullptr);

// One collected lip attribute: the entity it is on, the entity it matches
// and the match type.
struct LipMatch {
    int entity = 0;
    int matched = 0;
    int type = 0;
};
// The lip attributes of the given scope on the faces, then the edges, of
// each body (scope 4 taken as it is, another only when the matched entity
// lies in one of the bodies), each taken attribute deleted.
int JMCollectLipMatches(const std::vector<int>& bodies, int scope, std::vector<LipMatch>* matches);
// The lip volume united with the tool on the end faces they share (the
// volume is consumed); 3 without such faces.
int JMMergeToolBodies(int tool, int volume);
// The first occurrence of every tag kept, in order.
void JMRemoveDuplicateTags(std::vector<int>* tags);

}  // namespace plastic

extern "C" {
// The lip (groove) of per-edge width and height along the path edges with
// their side faces, built on the target body in place. 0, a kernel error, or
// 3 for a request the operation cannot meet; the target is unchanged on
// failure.
int JMCreateLip(IUnknown* domain, unsigned long namingId, int count, const int* edges, const int* sideFaces,
                const double* widths, const double* heights, int target, JMBooleanFeatureStopWatch* watch);
int JMCreateGroove(IUnknown* domain, unsigned long namingId, int count, const int* edges, const int* sideFaces,
                   const double* widths, const double* heights, int target, JMBooleanFeatureStopWatch* watch);

HRESULT JMLOGAscFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy,
                     void* passThrough);
HRESULT JMLOGWADimFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                       IUnknown** propertyCopy, void* passThrough);
HRESULT JMLOGHADimFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                       IUnknown** propertyCopy, void* passThrough);
}
