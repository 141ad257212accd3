// Names of the edges of skinned bodies (lofted and swept surfaces, sweeps,
// lofted protrusions): bound names under "LSSurfBndFunc" whose token-based
// keys come from the input edges, the section corners (loft vertex
// attributes) and the path edges a body edge was made from, never from the
// kernel's order of edges and faces.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/loft_records.h>

#include "frame/FaceToEdgeMap.h"
#include "frame/TokenList.h"

inline constexpr char kLoftSweptBindFunction[] = "LSSurfBndFunc";

// Kinds of the code elements of a key (low byte; the loft vertex code of a
// corner goes in the second byte).
enum LoftSweptEdgeCode {
    kLSCodeSameEnds = 1,      // the input edge with the same two ends
    kLSCodeAcrossStrip = 2,   // the input edge across the face strip (one path)
    kLSCodeOneCorner = 3,     // an edge recorded on the single matched corner
    kLSCodeFirstCorner = 6,   // an edge recorded on the first of two corners
    kLSCodeSecondCorner = 7,  // an edge recorded on the second of two corners
    kLSCodePath = 8,          // a path edge a face at a matched corner was swept from
    kLSCodeFallback = 9,      // an input edge of a face of the body edge
};

extern "C" {
// Names every edge of the body; 0, or the failure of reading corner
// attributes or of a fallback name.
HRESULT JMCreateMonikerAttributeForLoftSweptSurface(IUnknown* feature, IUnknown* domain, int featureId, int body,
                                                    tagJMFaceToEdgeMap* map, int pathCount, QX_PROFILE_CVS* paths,
                                                    int singlePath, unsigned version, int type, TAG_LIST* exclude);
}

namespace loft {

// The bound name of the entity from the two key lists; E_FAIL when both are
// empty or the naming service fails.
HRESULT CreateLoftSweptBoundName(IUnknown* domain, int entity, int featureId, TokenList* tokens, TokenList* ids);
// Sorts what a body edge was made from into the four lists. 0 or E_FAIL.
HRESULT ClassifyLoftSweptEdge(int edge, tagJMFaceToEdgeMap* map, int pathCount, QX_PROFILE_CVS* paths,
                              int singlePath, TAG_LIST* exclude, TAG_LIST* matchedEdges, TAG_LIST* matchedVertices,
                              TAG_LIST* stripEdges, TAG_LIST* pathEdges);
int IsEdgeInProfiles(int edge, QX_PROFILE_CVS* records, int count);
int FindOppositeEdgeAcrossStrip(int edge, const TAG_LIST& startCaps, const TAG_LIST& endCaps, int* opposite);
int FindOppositeEdgeOnQuadFace(int edge, int face, int* opposite);
int FindEdgeJoiningVertices(int a, int b, int* edge);
int FindTransversalChainEnds(int edge, int* farStart, int* farEnd);
int FindTransversalEdgeAtVertex(int edge, int vertex, int* next, int* nextVertex);
HRESULT CollectSourceEdgesOfEdgeFaces(int edge, tagJMFaceToEdgeMap* map, TAG_LIST* sources);
// The key lists of an edge's name (fallback set: the edge takes the
// fallback key instead); a failure reading corner attributes is returned.
HRESULT LoftSweptEdgeKeyLists(int edge, tagJMFaceToEdgeMap* map, int pathCount, QX_PROFILE_CVS* paths, int singlePath,
                              TAG_LIST* exclude, TokenList* tokens, TokenList* ids, bool* fallback);
// The fallback key lists (code 9 per input edge of the edge's faces);
// S_FALSE when the map knows none of its faces.
HRESULT LoftSweptFallbackKeyLists(int edge, tagJMFaceToEdgeMap* map, TokenList* tokens, TokenList* ids);

}  // namespace loft
