// The fillet weld feature: a bead of triangular section in the corner
// between two sets of member faces.
//
// Inputs: 0 the feature; 1 absent; 2 and 3 the first and second face sets
// (lists of topology inputs); 4 the size (a list of values: the kind, the
// first and the second size value); 5 the member parts; 6 and 7 absent; 8
// not read; 9 absent.
#include <tarnbrook/codes.h>

#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "frame/InputGuards.h"
#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "weld/FilletWeldBead.h"
#include "weld/FilletWeldTestCase.h"
#include "weld/WeldMembers.h"

namespace weld {

namespace {

constexpr const char* kFilletFunction = "JMFilletWeldMPartAssocFunction";
constexpr int kFilletInputs = 10;
constexpr int kFilletInFirst = 2;
constexpr int kFilletInSecond = 3;
constexpr int kFilletInSize = 4;
constexpr int kFilletInMembers = 5;
// Index 8 is not in this list, so a value given there does not fail the input check.
constexpr int kFilletAbsentInputs[] = {1, 6, 7, 9};
constexpr int kFilletSizeElements = 3;
// The size checks are written as !(size >= minimum) instead of size < minimum, so that a NaN is
// refused too.
constexpr double kFilletMinimumSize = 1e-8;
constexpr int kFilletJournalFlag = 5;

// Feature errors of the inputs.
constexpr int kFilletFirstMissing = 2800;
constexpr int kFilletFirstUnread = 2801;
constexpr int kFilletSecondMissing = 2802;
constexpr int kFilletSecondUnread = 2803;
constexpr int kFilletSize1Missing = 2804;
constexpr int kFilletSize1Unread = 2805;
constexpr int kFilletSize2Missing = 2806;
constexpr int kFilletSize2Unread = 2807;
constexpr int kFilletKindMissing = 2808;
constexpr int kFilletKindUnread = 2809;
constexpr int kFilletLegTooSmall = 2810;
constexpr int kFilletThroatTooSmall = 2811;
constexpr int kFilletKindUnknown = 2812;

// One recompute of the feature, in three steps that build on each other: CheckInputs stores the
// references and the raw sizes, PrepareWork turns them into legs and filled face sets, and Work
// builds the bead from those. No step reads the inputs of a former one again, so their order must
// stay.
class FilletWeldFeature final : public WeldRecomputeFrame {
public:
    // The options are a function-local static, so they exist before the constructor hands them to
    // the base class, and the reference stays valid after the call.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = WeldFrameOptions(kFilletFunction, kFilletInputs, "fillet");
        return options;
    }
    FilletWeldFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                      void* pass)
        : WeldRecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;

private:
    HRESULT ReadFaceSets(int index, int missing, std::vector<ComPtr<IUnknown>>& out);
    HRESULT ReadSize();
    HRESULT FillFaceSets(const std::vector<ComPtr<IUnknown>>& from, std::unique_ptr<WeldFaceSetInput[]>& to,
                         int unread);

    // The element at index i of first_ or second_ is filled from the reference at index i here,
    // and Work takes the array lengths from these two vectors.
    std::vector<ComPtr<IUnknown>> firstRefs_, secondRefs_;
    // Kind, first size, second size. An element that the list does not give stays 0.0.
    double sizes_[kFilletSizeElements] = {0.0, 0.0, 0.0};
    // ReadSize sets the kind and PrepareWork sets the two legs.
    WeldLegRecord legs_;
    std::unique_ptr<WeldFaceSetInput[]> first_, second_;
};

// Appends one reference per list element. An absent list, an empty one and an element that cannot
// be resolved all end in the same feature error.
HRESULT FilletWeldFeature::ReadFaceSets(int index, int missing, std::vector<ComPtr<IUnknown>>& out) {
    int n = 0;
    JIDREF* elements = List(index, &n);
    if (!elements || n <= 0) return Fail(missing);
    for (int i = 0; i < n; ++i) {
        ComPtr<IUnknown> element;
        if (FAILED(tb::frame::QueryOwn(&elements[i], element.ReleaseAndGetAddressOf()))) return Fail(missing);
        out.push_back(element);
    }
    return S_OK;
}

HRESULT FilletWeldFeature::ReadSize() {
    int n = 0;
    JIDREF* elements = List(kFilletInSize, &n);
    if (!elements || n <= 0) return Fail(kFilletKindUnread);
    static constexpr int missing[] = {kFilletKindMissing, kFilletSize1Missing, kFilletSize2Missing};
    static constexpr int unread[] = {kFilletKindUnread, kFilletSize1Unread, kFilletSize2Unread};
    // Elements beyond the third are ignored, and a short list passes here: with the kind alone,
    // sizes_[1] stays 0.0 and PrepareWork refuses it as too small.
    for (int i = 0; i < n && i < kFilletSizeElements; ++i) {
        ComPtr<IJValue> value;
        if (!elements[i].object || FAILED(pf::QueryAs(elements[i].object, &value)) || !value) return Fail(missing[i]);
        double v = 0.0;
        if (FAILED(value->GetValue(&v))) return Fail(unread[i]);
        sizes_[i] = v;
    }
    // the kind, truncated toward zero
    int kind = 0;
    if (!pf::CodeOfValue(sizes_[0], &kind) ||
        !(kind == kFilletEqualLegs || kind == kFilletUnequalLegs || kind == kFilletThroat))
        return Fail(kFilletKindUnknown);
    legs_.kind = kind;
    return S_OK;
}

HRESULT FilletWeldFeature::CheckInputs() {
    for (int index : kFilletAbsentInputs) {
        if (Input(index)) {
            pf::ReportError(E_INVALIDARG, "an input that must be absent is given", "filletfn", __LINE__,
                            kFilletFunction);
            return Fail(kFeatureErrorGeneric);
        }
    }
    int n = 0;
    // The presence of the first face sets and of the members is tested before any element is read.
    // If both the members and the second face sets are missing, the member error is therefore the
    // one reported.
    if (!List(kFilletInFirst, &n)) return Fail(kFilletFirstMissing);
    if (!List(kFilletInMembers, &n)) return Fail(kWeldErrorMemberMissing);
    HRESULT hr = ReadFaceSets(kFilletInFirst, kFilletFirstMissing, firstRefs_);
    if (SUCCEEDED(hr)) hr = ReadFaceSets(kFilletInSecond, kFilletSecondMissing, secondRefs_);
    if (SUCCEEDED(hr)) hr = ReadSize();
    if (SUCCEEDED(hr)) hr = ReadMemberParts(kFilletInMembers, true, WeldMemberReadRules{});
    return hr;
}

HRESULT FilletWeldFeature::FillFaceSets(const std::vector<ComPtr<IUnknown>>& from,
                                        std::unique_ptr<WeldFaceSetInput[]>& to, int unread) {
    // The nothrow form turns a failed allocation into a status instead of an exception crossing
    // the recompute frame.
    to.reset(new (std::nothrow) WeldFaceSetInput[from.size()]);
    if (!to) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < from.size(); ++i)
        if (FAILED(JMFillWeldFaceSetInput(to[i], from[i].Get()))) return Fail(unread);
    return S_OK;
}

HRESULT FilletWeldFeature::PrepareWork() {
    // The legs of the size kind: the first face sets take the first leg.
    const double s1 = sizes_[1], s2 = sizes_[2];
    switch (legs_.kind) {
        case kFilletEqualLegs:
            // The minimum test lets infinity through, so finiteness is tested as well.
            if (!(s1 >= kFilletMinimumSize) || !std::isfinite(s1)) return Fail(kFilletLegTooSmall);
            legs_.first = legs_.second = s1;
            break;
        case kFilletUnequalLegs:
            if (!(s1 >= kFilletMinimumSize) || !(s2 >= kFilletMinimumSize) || !std::isfinite(s1) ||
                !std::isfinite(s2))
                return Fail(kFilletLegTooSmall);
            // The sizes cross over here: sizes 5 and 8 give legs_.first = 8 and legs_.second = 5.
            legs_.first = s2;
            legs_.second = s1;
            break;
        // ReadSize lets three kinds pass, so what arrives here is the throat kind.
        default:
            if (!(s1 >= kFilletMinimumSize) || !std::isfinite(s1)) return Fail(kFilletThroatTooSmall);
            // In a right-angled section with equal legs the throat is the leg times cos 45°, so
            // the leg is the throat times the square root of 2: a throat of 5 gives legs of about
            // 7.07.
            legs_.first = legs_.second = 2.0 * std::cos(std::numbers::pi / 4.0) * s1;
            break;
    }
    HRESULT hr = FillFaceSets(firstRefs_, first_, kFilletFirstUnread);
    if (SUCCEEDED(hr)) hr = FillFaceSets(secondRefs_, second_, kFilletSecondUnread);
    return hr;
}

HRESULT FilletWeldFeature::Work() {
    const int n1 = static_cast<int>(firstRefs_.size()), n2 = static_cast<int>(secondRefs_.size());
    // Written ahead of the build, so that a build that fails has its test case too.
    if (pf::DebugFlag(kFilletJournalFlag)) JMWriteFilletWeldTestCase(n1, first_.get(), n2, second_.get(), legs_);
    int bead = 0;
    HRESULT hr = JMWeldFilletBead(n1, first_.get(), n2, second_.get(), &legs_, &members_, feature_.Get(),
                                  domain_.Get(), featureId_, &bead, &featureError_, version_);
    if (FAILED(hr)) {
        // A step may fail without setting a feature error, and the generic one then stands in. The
        // step's own status is not passed on; the frame gets E_FAIL.
        if (featureError_ == 0) featureError_ = kFeatureErrorGeneric;
        return E_FAIL;
    }
    resultBody_ = bead;
    return S_OK;
}

}  // namespace

}  // namespace weld

// The feature object lives for this one call, so references, sizes and face sets do not carry over
// from one recompute to the next.
extern "C" HRESULT JMFilletWeldMPartAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                  IJAssocOutput* output, IUnknown** copy, void* pass) {
    weld::FilletWeldFeature feature(count, inputs, context, output, copy, pass);
    return feature.Run();
}
