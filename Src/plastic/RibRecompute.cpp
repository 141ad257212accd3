// The rib's recompute: the options read from the rib's inputs, the profile
// turned into a named wire, the rib built and united with the part body by
// the rib and web body builder, the part body named and posted.
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "plastic/RibBuilder.h"
#include "plastic/RibInputs.h"

namespace {

// The positions below count from 1, as Input() takes them, and name fewer inputs than the total
// the frame is told to expect.
constexpr int kRibInputs = 13;
constexpr int kRibInputPart = 1;
constexpr int kRibInputProfile = 2;
constexpr int kRibInputMode = 3;
constexpr int kRibInputExtend = 4;
constexpr int kRibInputSide = 5;
constexpr int kRibInputDirection = 6;
constexpr int kRibInputThickness = 7;
constexpr int kRibInputExtent = 8;
constexpr int kRibInputDepth = 9;
// The host's option codes of the rib's mode.
constexpr int kRibCodeRib = 12;
constexpr int kRibCodeWeb = 11;

// A wrong input count is reported with the same kRibErrorBuild that the input checks below use, so
// both look alike to the user.
tb::frame::RecomputeOptions RibOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMRibAssocFunction";
    o.inputCount = kRibInputs;
    o.countMismatchError = kRibErrorBuild;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    return o;
}

class RibRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;
    // The options are built on the first call and shared by later recomputes, so they must stay
    // independent of a single feature.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = RibOptions();
        return o;
    }

private:
    HRESULT CheckInputs() override {
        // Inputs 1 to 8 must be present. The depth, input 9, stays outside the loop because
        // RibReadExtentAndDepth accepts a missing one.
        for (int i = kRibInputPart; i <= kRibInputExtent; ++i)
            if (!Input(i) || !Input(i)->object) return Fail(kRibErrorBuild);
        if (FAILED(tb::frame::QueryOwn(Input(kRibInputProfile), profile_.ReleaseAndGetAddressOf())))
            return Fail(kRibErrorBuild);
        // One variable serves each option read in turn, so its value has to be translated into a
        // member before the next read overwrites it.
        int code = 0;
        if (FAILED(pf::ReadCodeInput(Input(kRibInputMode), &code))) return Fail(kRibErrorBuild);
        if (code == kRibCodeRib) mode_ = kRibModeRib;
        else if (code == kRibCodeWeb) mode_ = kRibModeWeb;
        else return Fail(kRibErrorBuild);
        if (FAILED(pf::ReadCodeInput(Input(kRibInputExtend), &code)) ||
            (code != kRibCodeExtend && code != kRibCodeNoExtend))
            return Fail(kRibErrorBuild);
        extend_ = code == kRibCodeExtend ? 1 : 0;
        if (FAILED(pf::ReadCodeInput(Input(kRibInputSide), &code)) || !RibSideOfCode(code, &side_))
            return Fail(kRibErrorBuild);
        if (FAILED(pf::ReadCodeInput(Input(kRibInputDirection), &code)) || !RibDirectionOfCode(code, &direction_))
            return Fail(kRibErrorBuild);
        if (FAILED(pf::ReadValueInput(Input(kRibInputThickness), &thickness_))) return Fail(kRibErrorBuild);
        // For a rib up to the part, or a finite one without a depth input, depth_ keeps its
        // initial 0.0.
        if (FAILED(RibReadExtentAndDepth(Input(kRibInputExtent), Input(kRibInputDepth), &finite_, &depth_)))
            return Fail(kRibErrorBuild);
        return S_OK;
    }
    HRESULT PrepareWork() override {
        // The body found here is what PartitionEntity, Work and FillRecords use; partBody_ is 0
        // until this has succeeded.
        return FAILED(RibReadPartBody(input1Typed_.Get(), &partBody_)) ? Fail(kRibErrorBuild) : S_OK;
    }
    int PartitionEntity() const override { return partBody_; }
    HRESULT Work() override {
        int wire = 0;
        if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), profile_.Get(), feature_.Get(), &wire)) || !wire)
            return Fail(kRibErrorBuild);
        // The wire goes into wire_ before the next step that can fail, so that Cleanup resets it
        // on the error returns below as well.
        wire_.Reset();
        *wire_.Out() = wire;
        pf::DebugCheckBodyUnused(wire, "profwire");
        HostPlaneRecord plane{};
        if (FAILED(pf::ReadProfilePlane(profile_.Get(), &plane))) return Fail(kRibErrorBuild);
        JMBooleanFeatureStopWatch watch;
        watch.SetFeature(feature_.Get());
        // The depth travels as a pointer: null tells the builder that the rib runs up to the part,
        // whatever depth_ holds.
        const int built = api_place_rib(domain_.Get(), featureId_, mode_, extend_, partBody_, wire, plane.normal[0],
                                        plane.normal[1], plane.normal[2], side_, direction_, thickness_, &watch,
                                        version_, finite_ ? &depth_ : nullptr);
        // The builder reports failure as 0 and leaves the reason in the process-wide RibState;
        // when no reason was set there, the general build error stands in.
        if (!built) return Fail(RibState().featureError ? RibState().featureError : kRibErrorBuild);
        // The rib is united into the part body itself, so the result is the body that was read as
        // input, not a new one.
        resultBody_ = partBody_;
        return S_OK;
    }
    void Cleanup(HRESULT) override { wire_.Reset(); }
    // Any feature error fails the recompute, a partial web network too.
    HRESULT FinalStatus(HRESULT hr) override {
        // The test comes before the frame's own status, so a success in hr can't hide a feature
        // error.
        return featureError_ ? JM_E_RECOMPUTE_FAILED : RecomputeFrame::FinalStatus(hr);
    }
    // The record names the same part body as resultBody_; with no records to fill, nothing is
    // written.
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        records[0].resultEntity = partBody_;
        records[0].resultKind = kResultKindUnset;
    }

    ComPtr<IUnknown> profile_;
    pf::TempEntity wire_;
    int mode_ = kRibModeRib;
    int extend_ = 0;
    int side_ = kRibSideSymmetric;
    int direction_ = 0;
    double thickness_ = 0.0;
    bool finite_ = true;
    double depth_ = 0.0;
    int partBody_ = 0;
};

}  // namespace

extern "C" HRESULT JMRibAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                      IUnknown** propertyCopy, void* passThrough) {
    RibRecompute f(RibRecompute::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
