// The inputs the rib and the web network read alike.
#include "plastic/RibInputs.h"

#include <tarnbrook/host_interfaces.h>

#include <vector>

#include "frame/Platform.h"

HRESULT RibReadPartBody(IUnknown* part, int* body) {
    std::vector<int> bodies;
    // A part with several bodies is refused just like one with none, so *body is written only when
    // the answer is unambiguous.
    if (!part || !body || FAILED(pf::AskOwnerBodies(part, HostBodiesTarget, bodies)) || bodies.size() != 1)
        return E_FAIL;
    *body = bodies.front();
    return S_OK;
}

HRESULT RibReadExtentAndDepth(JIDREF* extent, JIDREF* depthInput, bool* finite, double* depth) {
    int code = 0;
    if (FAILED(pf::ReadCodeInput(extent, &code)) || (code != kRibExtentFinite && code != kRibExtentToNext))
        return E_FAIL;
    *finite = code == kRibExtentFinite;
    // By now *finite is already written, so a failing depth read leaves it changed; callers must
    // go by the returned result.
    if (*finite && depthInput && depthInput->object && FAILED(pf::ReadValueInput(depthInput, depth))) return E_FAIL;
    return S_OK;
}
