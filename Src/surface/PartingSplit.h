// The parting split: curved faces split along their parting line for the
// draw direction of a plane's normal; every parting edge named from the
// tokens around it and marked so that no merge of the kernel removes it.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <map>
#include <set>

#include "frame/TokenList.h"

namespace surface {

// The token data of one parting edge: the token of its first face (0 when
// that face has none), the tokens of the other edges at its first and its
// second vertex (-1 for an edge without a token), and the occurrence index
// that tells apart edges with the same surroundings (-1 until assigned).
struct PartingEdgeTokenData {
    int faceToken = 0;
    std::set<int> startTokens;
    std::set<int> endTokens;
    int occurrence = -1;
    // Equal surroundings: the occurrence index does not take part.
    bool operator==(const PartingEdgeTokenData& other) const {
        return faceToken == other.faceToken && startTokens == other.startTokens && endTokens == other.endTokens;
    }
};
// The records of one split by edge tag.
using PartingEdgeTokenMap = std::map<int, PartingEdgeTokenData>;

// Fills the face token and the two vertex sets of an edge. 0, or the kernel
// error of a failed enquiry (the record is then not to be used).
int QX_PrepareEdgeTokenData(int edge, PartingEdgeTokenData* data);
// The tokens of the vertex's other edges; 0 or the kernel error (the set is
// then empty).
int QX_PrepareEdgeSetForVertex(std::set<int>* set, int edge, int vertex);
// Assigns the edge's occurrence index (one more than the highest among the
// other records equal to it) and copies its record out; E_FAIL without a
// record.
HRESULT QX_GetEdgeTokenData(int edge, PartingEdgeTokenMap* map, PartingEdgeTokenData* out);
// The key lists of a parting edge's name: the face token and the start and
// end tokens ascending as tokens, the occurrence index as a name id.
void PartingEdgeKeyLists(const PartingEdgeTokenData& data, TokenList* tokens, TokenList* ids);
// Splits the non-planar faces of the list (a body stands for its faces)
// along their parting line for the plane's normal, names and marks the
// parting edges. 0, a kernel error, or 39 for its own failures.
int QX_PartingSplitCreate(IUnknown* domain, IUnknown* owningFeature, int namingId, IUnknown* table, IUnknown* plane,
                          TAG_LIST* entities, void* reserved);

}  // namespace surface

extern "C" HRESULT JMPartingSplitAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                           IUnknown** propertyCopy, void* passThrough);
