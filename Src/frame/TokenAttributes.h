// Token attributes (an entity's moniker-table token during one recompute),
// token-based bound names, and the naming of the faces of lofted and swept
// secondary solids.
#pragma once

#include "frame/FaceToEdgeMap.h"
#include "frame/TokenList.h"

#include <com/com.h>
#include <entlist/taglist.h>

#include <vector>

extern "C" {

// The token attribute definition (two ints in field 0: the tag the entity
// had when attributed, and the token). Non-zero with the definition, 0 when
// it cannot be made.
int JMMonikerTableGetAttribDef(int* attdef);

int JMAttributeHasTokenAttribute(int entity, int* token, int* taggedEntity);
int JMMonikerTableCopyAttributes(int fromEntity, int toEntity);
// Replaces the entity's token attributes by one holding the token (tagged
// with the entity itself). 0 or E_FAIL.
int JMMonikerTableSetToken(int entity, int token);
// Deletes every token and temporary mark attribute in the whole part of the
// body (the second argument is reserved, 0).
HRESULT JMDeleteTemporaryAttributeTokensOnBody(int* body, int reserved = 0);
HRESULT JMMonikerTableUpdateAndAttributeEntities(IUnknown* table, IUnknown* feature, IUnknown* domain,
                                                 TAG_LIST* entities);
HRESULT JMCreateUnknownEntityPath(IUnknown* domain, int entity, int featureId, int body, TokenList* tokens,
                                  TokenList* ids);
HRESULT JMCreateTokenBasedUnknownAttribute(IUnknown* domain, int entity, int featureId, TokenList* tokens,
                                           TokenList* ids, const char* bindName, bool removeNamesFirst);
HRESULT JMMonikerTableAttributeSecondarySolid(IUnknown* feature, int bodyToClean, tagJMFaceToEdgeMap* map,
                                              int kind, int startCapCode, TAG_LIST* startCaps, int endCapCode,
                                              TAG_LIST* endCaps, int resultBody);
HRESULT JMMonikerTableAttributeSecondarySolidSweep(IUnknown* feature, tagJMFaceToEdgeMap* map, int startCapCode,
                                                   TAG_LIST* startCaps, int endCapCode, TAG_LIST* endCaps,
                                                   int resultBody);
HRESULT QX_GetMonikerTableForTheGivenFeature(IUnknown* domain, IUnknown* feature, IUnknown** table);

}  // extern "C"

HRESULT JMGetEntityNameId(int entity, int* id);
// A run of entities one source made, in order (the pieces of one new edge
// on faces of one token, the segments of one pair of intersected faces),
// with the key of each one's own token-based name (BuildTokenKey). Each is
// named under bindName with its key, as JMCreateTokenBasedUnknownAttribute
// names it. When the run holds several entities, each later one also
// carries the first one's name, so that a reference taken while the source
// made a single entity finds every piece now, and each one a piece name of
// its place in the run, so that a reference taken to one piece finds that
// piece alone. familyIds (optional) gets, per entity, the first name id of
// the run's first entity: the id that stands for the whole run.
HRESULT JMNameTokenPieces(IUnknown* domain, int featureId, const std::vector<int>& entities,
                          const std::vector<std::vector<unsigned char>>& keys, const char* bindName,
                          bool removeNamesFirst, std::vector<int>* familyIds);
HRESULT JMGetEntityTokenOrNameId(int entity, char* kind, int* value);
int JMHasTokenOrNameId(int entity);
HRESULT JMDeleteEdgeTokenAttributes(int body);
HRESULT JMDeleteFaceTokenAttributes(int body);
// The vertices' tokens, for features that give tokens to picked vertices
// (the edge and face forms above leave them).
HRESULT JMDeleteVertexTokenAttributes(int body);
HRESULT JMDeleteTemporaryAttributeTokens(int body);
HRESULT JMMonikerTableUpdate(IUnknown* table, IUnknown* feature, IUnknown* domain, TAG_LIST* entities);
HRESULT JMMonikerTableAttributeEntities(IUnknown* table, IUnknown* feature, IUnknown* domain, TAG_LIST* entities);
HRESULT JMCreateUnknownEntityPathFromSources(IUnknown* domain, int entity, int count, const int* sources,
                                             int featureId, int body);
HRESULT QXCreateSurfByBoundaryTokenAttribute(IUnknown* domain, int entity, int featureId, TokenList* tokens,
                                             bool isEdge);
HRESULT JMMonikerTableAttributeSecondarySolidSweepMerged(IUnknown* feature, tagJMFaceToEdgeMap* map,
                                                         int startCapCode, TAG_LIST* startCaps, int endCapCode,
                                                         TAG_LIST* endCaps, int namingContext);
HRESULT JMMonikerTableAttributeSecondarySolidLoft(IUnknown* feature, tagJMFaceToEdgeMap* map, int startCapCode,
                                                  TAG_LIST* startCaps, int endCapCode, TAG_LIST* endCaps,
                                                  int resultBody);
// 0 named, 1 not this face, E_FAIL.
HRESULT JMNameLoftCapFace(int sourceCount, int capCode, IUnknown* domain, int face, const int* sources,
                          int featureId, int resultBody, TAG_LIST* capList, int capType);
int JMDoEntityNameSetsDiffer(TAG_LIST* a, TAG_LIST* b);
int JMAreEntitiesOutOfOrder(int count, int n, const int* a, const int* b);
int JMHasInnerLoop(TAG_LIST* faces, bool* out);
