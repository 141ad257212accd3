// Readers of the offset and end-treatment values of a feature's list inputs,
// and the clean-up of the temporary attributes of one extrusion.
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "extrude/ExtrudeInternal.h"

namespace {
const char* const kSource = "Qxprtfun";

// Reads one element of a value list: queried as IJValue (a failure is
// reported on queryLine), then read (a failure is reported on readLine). A
// value that is no finite number is reported on readLine too and answers
// E_INVALIDARG.
HRESULT ReadListValue(JIDREF& ref, double* v, const char* function, int queryLine, int readLine,
                      const char* source = kSource) {
    ComPtr<IJValue> value = ComQuery<IJValue>(ref.object);
    if (!value) {
        pf::ReportError(E_NOINTERFACE, "a list value cannot be queried", source, queryLine, function);
        return E_NOINTERFACE;
    }
    HRESULT hr = value->GetValue(v);
    if (FAILED(hr)) {
        pf::ReportError(hr, "a list value cannot be read", source, readLine, function);
        return hr;
    }
    if (!std::isfinite(*v)) {
        pf::ReportError(E_INVALIDARG, "a list value is not a finite number", source, readLine, function);
        return E_INVALIDARG;
    }
    return S_OK;
}

// A length of a list (an offset, a crown value): no longer than the model.
HRESULT CheckLength(double v, const char* function, int line) {
    if (tbx::ModelLength(v)) return S_OK;
    pf::ReportError(E_INVALIDARG, "a length beyond the model", kSource, line, function);
    return E_INVALIDARG;
}

}  // namespace

extern "C" HRESULT GetFromToOffsetValues(int count, JIDREF* refs, FromToOffsetValues* out) {
    if (count <= 0 || !refs || !out) return S_OK;
    static const char* const kFunction = "GetFromToOffsetValues";
    for (int i = 0; i < count; ++i) {
        if (!refs[i].object) continue;
        double v = 0.0;
        if (HRESULT hr = ReadListValue(refs[i], &v, kFunction, 77, 80); FAILED(hr)) return hr;
        if (i == 0) {
            if (HRESULT hr = CheckLength(v, kFunction, 80); FAILED(hr)) return hr;
            out->offset = v;
        } else if (i == 1) {
            out->sideCode = tbx::TruncatedCode(v);
        }
    }
    return S_OK;
}

HRESULT tbx::ReadTreatmentValues(int count, JIDREF* refs, TreatmentValues* out, const TreatmentListReader& reader) {
    if (count <= 0 || !refs || !out) return S_OK;
    const char* const function = reader.function;
    const char* const source = reader.source ? reader.source : kSource;
    for (int i = 0; i < count; ++i) {
        if (!refs[i].object) continue;
        double v = 0.0;
        if (HRESULT hr = ReadListValue(refs[i], &v, function, reader.queryLine, reader.readLine, source); FAILED(hr))
            return hr;
        if (i == 0) {
            out->type = tbx::TruncatedCode(v);
        } else if (out->type == tbx::kTreatmentDraft) {
            if (i == 1) out->draft.angle = v;
            else if (i == 2) out->draft.directionCode = tbx::TruncatedCode(v);
        } else if (out->type == tbx::kTreatmentCrown && !reader.draftOnly) {
            switch (i) {
                case 1: out->crown.kind = tbx::TruncatedCode(v); break;
                case 2: out->crown.sideCode = tbx::TruncatedCode(v); break;
                case 3:
                case 4:
                    if (HRESULT hr = CheckLength(v, function, reader.readLine); FAILED(hr)) return hr;
                    (i == 3 ? out->crown.value : out->crown.secondValue) = v;
                    break;
                case 5: out->crown.secondCode = tbx::TruncatedCode(v); break;
                default: break;
            }
        }
    }
    if (!reader.draftOnly && out->crown.secondCode == 44) out->crown.secondCode = out->crown.sideCode == 4 ? 4 : 5;
    return S_OK;
}

extern "C" HRESULT GetTreatmentValues(int count, JIDREF* refs, TreatmentValues* out) {
    return tbx::ReadTreatmentValues(count, refs, out, tbx::TreatmentListReader{});
}

extern "C" int DeleteAMRMTemporaryAttributes(int body) {
    using pf::Attdef;
    static const Attdef kTemporary[] = {Attdef::Mark,  Attdef::Keep,  Attdef::TempFace, Attdef::Left,
                                        Attdef::Right, Attdef::Start, Attdef::End,      Attdef::Imprint,
                                        Attdef::TempBody, Attdef::Label};
    // The part answers each temporary definition's attributes from its
    // index, so the clean-up costs what it finds. Those on the body and its
    // faces, edges and vertices go; any on other topology stay.
    int bodyClass = 0;
    if (pf::AskClass(body, &bodyClass) != GM_ERR_OK) return 0;
    for (Attdef a : kTemporary) {
        const int def = pf::GetAttdef(a);
        if (!def) continue;
        if (bodyClass != GM_CLASS_body) {  // an entity given on its own: its own attributes
            pf::DeleteAttribs(body, def);
            continue;
        }
        std::vector<int> attribs;
        if (pf::PartAskAllAttribs(body, def, attribs) != GM_ERR_OK) continue;
        for (int at : attribs) {
            int owner = 0, cls = 0;
            if (pf::AttribAskOwner(at, &owner) != GM_ERR_OK || pf::AskClass(owner, &cls) != GM_ERR_OK) continue;
            if (cls == GM_CLASS_body || cls == GM_CLASS_face || cls == GM_CLASS_edge || cls == GM_CLASS_vertex)
                pf::Delete(at);
        }
    }
    return 0;
}
