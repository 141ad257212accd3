// The flags of a body as its part knows them.
#include <namingsvc/nm_body_feature.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

extern "C" HRESULT NmAskBodyFlags(IUnknown* domain, int body, int* flags) {
    if (!flags) return E_POINTER;
    *flags = 0;
    int cls = 0;
    if (GM_ENTITY_ask_class(body, &cls) != GM_ERR_OK || cls != GM_CLASS_body) return E_INVALIDARG;
    int owner = 0;
    // A body no feature named as its result carries no flags.
    if (FAILED(NmAskBodyOwnerId(domain, body, &owner)) || !owner || !domain) return S_OK;
    TAG_LIST construction;
    if (FAILED(NmAskFeatureIdList(domain, kResultKindConstruction, &construction))) return S_OK;
    for (int i = 0; i < construction.Count(); ++i)
        if (construction[i] == owner) *flags |= NmBodyFlagConstruction;
    return S_OK;
}
