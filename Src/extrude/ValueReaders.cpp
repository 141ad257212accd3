// Readers of the offset and end-treatment values of a feature's list inputs,
// and the clean-up of the temporary attributes of one extrusion.
#include <gmkernel/gm.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "extrude/ExtrudeInternal.h"

namespace {
const char* const kSource = "Qxprtfun";
}

extern "C" HRESULT GetFromToOffsetValues(int count, JIDREF* refs, FromToOffsetValues* out) {
    if (count <= 0 || !refs || !out) return S_OK;
    for (int i = 0; i < count; ++i) {
        if (!refs[i].object) continue;
        double v = 0.0;
        HRESULT hr = pf::ReadValue(refs[i].object, &v);
        if (FAILED(hr)) {
            pf::ReportError(hr, "reading an offset value failed", kSource, 80, "GetFromToOffsetValues");
            return hr;
        }
        if (i == 0) out->offset = v;
        else if (i == 1) out->sideCode = tbx::TruncatedCode(v);
    }
    return S_OK;
}

extern "C" HRESULT GetTreatmentValues(int count, JIDREF* refs, TreatmentValues* out) {
    if (count <= 0 || !refs || !out) return S_OK;
    for (int i = 0; i < count; ++i) {
        if (!refs[i].object) continue;
        double v = 0.0;
        HRESULT hr = pf::ReadValue(refs[i].object, &v);
        if (FAILED(hr)) {
            pf::ReportError(hr, "reading a treatment value failed", kSource, 118, "GetTreatmentValues");
            return hr;
        }
        if (i == 0) {
            out->type = tbx::TruncatedCode(v);
        } else if (out->type == tbx::kTreatmentDraft) {
            if (i == 1) out->draft.angle = v;
            else if (i == 2) out->draft.directionCode = tbx::TruncatedCode(v);
        } else if (out->type == tbx::kTreatmentCrown) {
            switch (i) {
                case 1: out->crown.kind = tbx::TruncatedCode(v); break;
                case 2: out->crown.sideCode = tbx::TruncatedCode(v); break;
                case 3: out->crown.value = v; break;
                case 4: out->crown.secondValue = v; break;
                case 5: out->crown.secondCode = tbx::TruncatedCode(v); break;
                default: break;
            }
        }
    }
    if (out->crown.secondCode == 44) out->crown.secondCode = out->crown.sideCode == 4 ? 4 : 5;
    return S_OK;
}

extern "C" int DeleteAMRMTemporaryAttributes(int body) {
    using pf::Attdef;
    static const Attdef kTemporary[] = {Attdef::Mark,  Attdef::Keep,  Attdef::TempFace, Attdef::Left,
                                        Attdef::Right, Attdef::Start, Attdef::End,      Attdef::Imprint,
                                        Attdef::TempBody, Attdef::Label};
    std::vector<int> defs;
    for (Attdef a : kTemporary)
        if (int def = pf::GetAttdef(a)) defs.push_back(def);
    if (defs.empty()) return 0;
    // One look at the body and each of its faces, edges and vertices finds
    // the attributes of every temporary definition.
    std::vector<int> attribs;
    if (pf::AskAllAttribs(body, 0, attribs) != 0) return 0;
    for (int at : attribs) {
        int def = 0;
        if (GM_ATTRIB_ask_attdef(at, &def) == GM_ERR_OK && std::find(defs.begin(), defs.end(), def) != defs.end())
            pf::Delete(at);
    }
    return 0;
}
