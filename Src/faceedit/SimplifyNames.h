// Persistent names of the edges that deleting faces and healing makes.
#pragma once

#include <com/com.h>

class TAG_LIST;
class TokenList;

extern "C" {

// Writes the feature's token attributes (through its moniker table, in the
// name of `owner`, the object of the feature's input 1) before the faces
// are deleted: kind 169 on the faces to delete and every face around them,
// each once; another kind on the edges of the wound's boundary (edges of a
// face to delete with a face that stays). A kernel error of an enquiry or a
// failing table update is returned, nothing attributed.
HRESULT JMTokenizeDeleteFaceEdges(TAG_LIST* faces, int body, int kind, IUnknown* owner, IUnknown* domain,
                                  IUnknown* table);
// Binds the edge's name from the tokens (key: byte 1, then per token byte 2
// and the token as a little-endian int32). E_FAIL with no tokens or when
// the name cannot be made.
HRESULT JMNameEdgeByTokens(IUnknown* domain, int edge, int featureId, TokenList* tokens, int body);
// Names each new edge from the tokens of its faces, in the order of the
// edge's faces (an edge between faces without tokens stays unnamed), then
// deletes the body's token attributes. 0 or E_FAIL.
HRESULT JMMonikerizeDeleteFaceHealEdges(IUnknown* unused, IUnknown* domain, int featureId, int body,
                                        TAG_LIST* newEdges);
// Names every edge of the body that carries a token from its own token,
// then deletes the body's token attributes. 0 or E_FAIL (also for a zero
// token and when the edges cannot be had).
HRESULT JMMonikerizeAllBodyEdges(IUnknown* unused, IUnknown* domain, int featureId, int body);

}  // extern "C"
