// Whether a feature of the document is a counterbore hole: asked by the
// host's commands that treat counterbores apart.
#include "frame/Platform.h"
#include "hole/HoleFeature.h"

namespace {

// Answers 0 for a counterbore and 1 for anything else, failures included, so the result alone does
// not tell an error from a plain no. The identifier is resolved against the given object, the
// result narrowed to a body feature, and the type read from the one hole data object related to
// it.
constexpr int kRelatedHoleDataCapacity = 5;
constexpr int kIsCounterbore = 0, kIsNotCounterbore = 1;
const char* const kIsCounterboreQuery = "JMIsCounterBoreHole";

int NotCounterbore(HRESULT hr, const char* what, int line) {
    // A call can succeed and still give no object; E_FAIL then stands in, so the report carries a
    // failure code.
    pf::ReportError(FAILED(hr) ? hr : E_FAIL, what, __FILE__, line, kIsCounterboreQuery);
    return kIsNotCounterbore;
}

}  // namespace

extern "C" int JMIsCounterBoreHole(int identifier, IUnknown* object) {
    ComPtr<IUnknown> resolved;
    HRESULT hr = object ? pf::FeatureOfId(object, identifier, &resolved) : E_POINTER;
    if (FAILED(hr) || !resolved) return NotCounterbore(hr, "the identifier resolves to no object", __LINE__);
    ComPtr<IJBodyFeature> feature;
    hr = resolved->QueryInterface(IJBodyFeature::iid, feature.AsOut());
    if (FAILED(hr) || !feature) return NotCounterbore(hr, "the object is no body feature", __LINE__);
    std::vector<ComPtr<IUnknown>> related;
    pf::CollectRelatedObjects(feature.Get(), IJHoleData::iid, kRelatedHoleDataCapacity, related);
    // No hole data, or more than one, is answered without a report.
    if (related.size() != 1) return kIsNotCounterbore;
    int type = 0;
    hr = static_cast<IJHoleData*>(related[0].Get())->GetHoleType(&type);
    if (FAILED(hr)) return NotCounterbore(hr, "the hole type could not be read", __LINE__);
    return type == tb::hole::kHoleCounterbore ? kIsCounterbore : kIsNotCounterbore;
}
