// The loft-based surface has no geometry of its own: its 24 inputs are laid
// into the argument positions of the lofted features' common body, whose
// feature type (109) selects the construction-surface behaviour. Nothing is
// posted here; a wrong count is refused before the body is entered.
#include "surface/LoftBasedSurface.h"

#include <gmkernel/gm.h>

#include "frame/RecomputeFrame.h"
#include "loft/LoftedFeature.h"

namespace surface {
namespace {

constexpr const char* kUsFunction = "QXUnisurfAssocFunc";
constexpr const char* kUsSource = "unisurf";
constexpr int kUsInputs = 24;

enum UnisurfInput : int {
    kUsInFeature = 0,
    kUsInBodyOwner = 1,
    kUsInSections = 2,
    kUsInLoftSweepData = 3,
    kUsInStartClosure = 4,
    kUsInEndClosure = 5,
    kUsInStartCondition = 6,
    kUsInStartClampEntities = 7,
    kUsInStartClampValues = 8,
    kUsInEndCondition = 9,
    kUsInEndClampEntities = 10,
    kUsInEndClampValues = 11,
    kUsInFaceAttachment = 12,
    kUsInGuides = 17,
    kUsInStartGuideCondition = 18,
    kUsInStartGuideClampEntities = 19,
    kUsInStartGuideClampValues = 20,
    kUsInEndGuideCondition = 21,
    kUsInEndGuideClampEntities = 22,
    kUsInEndGuideClampValues = 23,
};

// A list input as its element count and elements (0 and null when empty).
struct UsList {
    int count = 0;
    JIDREF* elements = nullptr;
};

}  // namespace
}  // namespace surface

extern "C" HRESULT QXUnisurfAssocFunc(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**,
                                      void*) {
    using namespace surface;
    if (FAILED(tb::frame::CheckInputCount(count, kUsInputs, kUsFunction, kUsSource, __LINE__))) return E_INVALIDARG;
    auto in = [&](int i) { return tb::frame::SingleInput(inputs, count, i); };
    auto list = [&](int i) {
        UsList l;
        l.elements = tb::frame::ListInput(inputs, count, i, &l.count);
        if (!l.elements) l.count = 0;
        return l;
    };
    const UsList sections = list(kUsInSections), maps = list(kUsInLoftSweepData);
    const UsList startClampEntities = list(kUsInStartClampEntities), startClampValues = list(kUsInStartClampValues);
    const UsList endClampEntities = list(kUsInEndClampEntities), endClampValues = list(kUsInEndClampValues);
    const UsList guides = list(kUsInGuides);
    const UsList startGuideEntities = list(kUsInStartGuideClampEntities);
    const UsList startGuideValues = list(kUsInStartGuideClampValues);
    const UsList endGuideEntities = list(kUsInEndGuideClampEntities);
    const UsList endGuideValues = list(kUsInEndGuideClampValues);
    // The common body refuses a missing map list; the host's empty list of
    // start points and maps is a list without elements, as the lofted
    // features' own entries hand it on.
    static JIDREF noMaps{};
    return JMLoftedProtrusionOrCutoutFunction(
        in(kUsInFeature), in(kUsInBodyOwner), sections.count, sections.elements, maps.count,
        maps.elements ? maps.elements : &noMaps, nullptr, in(kUsInStartClosure), nullptr, nullptr,
        in(kUsInEndClosure), nullptr, nullptr, in(kUsInStartCondition), startClampEntities.count,
        startClampEntities.elements, startClampValues.count, startClampValues.elements, in(kUsInEndCondition),
        endClampEntities.count, endClampEntities.elements, endClampValues.count, endClampValues.elements,
        guides.count, guides.elements, in(kUsInStartGuideCondition), startGuideEntities.count,
        startGuideEntities.elements, startGuideValues.count, startGuideValues.elements, in(kUsInEndGuideCondition),
        endGuideEntities.count, endGuideEntities.elements, endGuideValues.count, endGuideValues.elements,
        GM_boolean_unite, output, in(kUsInFaceAttachment), nullptr);
}
