// The tube feature: the host's tube definition gives profile sheets and the
// centreline wire; the outer profile is swept along it, the inner sweep
// subtracted, and the single body left is named and posted as the feature's
// solid. A tube whose definition did not change posts the body it owns.
#include "sweep/Tube.h"

#include <gmkernel/gm_ops.h>

#include <utility>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "sweep/SweepAlongWire.h"
#include "sweep/TubeDataRecompute.h"

namespace sweep {
namespace {

constexpr const char* kSource = "Tube";
constexpr int kInputCount = 6;
constexpr int kTubeType = 47;
constexpr int kOwnTube = 0;  // body query mode of the tube itself
constexpr unsigned char kNameFaces = 1;
constexpr int kNoLaw = 1;

// Sweeps one tube profile along the path; 0 or the sweep's status.
int SweepProfile(IUnknown* domain, int featureId, int* profile, const SweepProfilePlane* plane, int path,
                 IUnknown* feature, unsigned version, int* body) {
    // The null after body is where MakeWireBody passes the address of its face-to-edge map;
    // nothing in the tube code looks at the caps, so no map is asked for.
    return JMSweepAlongWire(domain, featureId, 0, profile, plane, path, 0, 0, feature, kNameFaces,
                            GM_sweep_align_normal, body, nullptr, version, kTubeType, 0, 0, kNoLaw, nullptr, nullptr,
                            nullptr, nullptr, nullptr);
}

}  // namespace

// The cases match the whole value and do not test single bits: 16 gives 2603, but 20 (16 and 4
// together) matches no case and gives kFeTubeOther, and so does 0.
int TubeProblemError(int bits) {
    switch (bits) {
    case 1: return 2601;
    case 4: return 2620;
    case 8: return 2602;
    case 16: return 2603;
    case 64: return 2604;
    case 256: return 2605;
    case 512: return 2606;
    case 2048: return 2621;
    case 4096: return 2622;
    default: return kFeTubeOther;
    }
}

// Only a failed sweep sets *featureError. Every other failure leaves it 0 and speaks through the
// HRESULT alone, which is how Work tells the two apart. On success the caller owns *body.
HRESULT MakeTubeBody(IUnknown* domain, int featureId, int* outer, int* inner, const SweepProfilePlane* plane, int path,
                     IUnknown* feature, int* body, int* featureError) {
    static const char* const kFn = "MakeTubeBody";
    if (!body || !featureError) return E_POINTER;
    *body = 0;
    *featureError = 0;
    // Tested after the outputs are cleared, so a caller that passes no outer profile still finds
    // *body and *featureError at 0.
    if (!outer) return E_POINTER;
    int version = 0;
    if (HRESULT hr = pf::GetFeatureVersion(feature, &version); FAILED(hr))
        return HRerrEx(hr, "the feature's version cannot be read", kSource, __LINE__, kFn);

    int outerBody = 0;
    if (SweepProfile(domain, featureId, outer, plane, path, feature, static_cast<unsigned>(version), &outerBody)) {
        *featureError = kFeTubeSweepFailed;
        return E_FAIL;
    }
    // A null pointer and a zero tag both mean a tube without a bore. Work takes the second way,
    // since it passes the address of inner_ whatever its value.
    if (!inner || !*inner) {
        *body = outerBody;
        return S_OK;
    }
    // Holds the outer sweep for the error returns below; the return for a solid tube comes earlier
    // because there the body goes straight to the caller.
    pf::TempEntity outerHeld(outerBody);
    int innerBody = 0;
    if (SweepProfile(domain, featureId, inner, plane, path, feature, static_cast<unsigned>(version), &innerBody)) {
        *featureError = kFeTubeSweepFailed;
        return E_FAIL;
    }
    pf::TempEntity innerHeld(innerBody);
    std::vector<int> pieces;
    // The subtraction gets a copy of the tag and may change it. A zero afterwards means the inner
    // body was consumed, so its holder must let go, and this is settled before the error check
    // because it matters on the failing path too.
    int tool = innerBody;
    const int err = pf::BodySubtractBodies(outerBody, &tool, pieces);
    if (!tool) innerHeld.Release();
    if (err != GM_ERR_OK && err != GM_ERR_bool_accepted) {
        pf::ReportKernelError(err, "GM_BODY_subtract_bodies", kSource, __LINE__, kFn);
        return E_UNEXPECTED;
    }
    // The outer body now lives on in the pieces, so the holder gives it up; otherwise it would
    // delete the result on return.
    outerHeld.Release();
    // No piece at all, or two or more when the bore cuts the tube apart, is a failure and
    // everything is deleted. outerBody may be one of the pieces just deleted, hence a delete that
    // first checks for life.
    if (pieces.size() != 1) {
        for (int piece : pieces) pf::DeleteIfAlive(piece);
        pf::DeleteIfAlive(outerBody);
        return HRerrEx(E_UNEXPECTED, "the bore does not leave one tube body", kSource, __LINE__, kFn);
    }
    *body = pieces.front();
    return S_OK;
}

namespace {

const tb::frame::RecomputeOptions& TubeOptions() {
    // Built on the first call and then shared by every TubeFeature through the reference.
    static const tb::frame::RecomputeOptions o = [] {
        tb::frame::RecomputeOptions r;
        r.function = "JMTubeFunction";
        r.inputCount = kInputCount;
        r.outputIid = &IJBodyFeature::iid;
        r.postFlags = 3;
        return r;
    }();
    return o;
}

class TubeFeature : public TubeDataRecompute {
public:
    TubeFeature(int count, AssocArg* inputs, IUnknown* context, IUnknown* output, IUnknown** copy, void* pass)
        : TubeDataRecompute(TubeOptions(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT Work() override {
        HostSweepPlane hostPlane{};
        int problems = 0;
        const HRESULT asked = pf::AskTubeBodies(tubeData_.Get(), feature_.Get(), kOwnTube, &outer_, &inner_,
                                                &hostPlane, &path_, &problems);
        if (FAILED(asked)) return Fail(kFeTubeOther);
        // 1 is a success code that comes with problem bits, so it passes the FAILED test above. It
        // ends the work only when the path or the outer profile is missing; a missing inner
        // profile just means no bore.
        if (asked == 1) {
            featureError_ = TubeProblemError(problems);
            if (!path_ || !outer_) return E_FAIL;
        }
        {
            // a copy of the path gets back the attributes its counterpart
            // holds; the copy is not kept
            int copy = 0;
            if (pf::Copy(path_, &copy) == GM_ERR_OK) pf::RestoreBodyAttributes(copy, partition_);
            pf::DeleteIfAlive(copy);
        }
        const SweepProfilePlane plane{
            McMakePosition(hostPlane.origin[0], hostPlane.origin[1], hostPlane.origin[2]),
            McMakeUnitVector(hostPlane.normal[0], hostPlane.normal[1], hostPlane.normal[2])};
        int body = 0, error = 0;
        const HRESULT made = MakeTubeBody(domain_.Get(), featureId_, &outer_, &inner_, &plane, path_, feature_.Get(),
                                          &body, &error);
        featureError_ = error;
        // A failed sweep already has its own code in featureError_, so it returns plainly; a
        // failure without a code gets kFeTubeOther through Fail.
        if (error) return E_FAIL;
        if (FAILED(made)) return Fail(kFeTubeOther);
        resultBody_ = body;
        return S_OK;
    }

    void Cleanup(HRESULT status) override {
        // Each member is zeroed as its tag is handed to the delete, so a repeated cleanup finds
        // nothing left to remove. The profiles and the path go on success as well, being only
        // input to the sweeps.
        for (int* b : {&path_, &outer_, &inner_}) pf::DeleteIfAlive(std::exchange(*b, 0));
        if (FAILED(status) && !keepResult_) pf::DeleteIfAlive(std::exchange(resultBody_, 0));
    }

private:
    int outer_ = 0, inner_ = 0, path_ = 0;
};

}  // namespace
}  // namespace sweep

extern "C" HRESULT JMTubeFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** propertyCopy, void* passThrough) {
    sweep::TubeFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
