// The advanced blend: a blend of given radius between a left and a right
// face for each of several face pairs, with cliff edges and tangent-hold
// lines. The feature reads its thirteen inputs and runs the blends inside
// the part's change bracket; each blend imprints its hold lines and makes a
// face-face blend.

#include "blend/AdvancedBlends.h"
#include "blend/HoldLines.h"

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

#include <coreutil/stopwatch.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using tb::frame::QueryOwn;

// Blends pairs of faces one after the other and reports the outcome as one recompute of the
// feature. The exported function builds an AdvBlendRecompute and runs it: CheckInputs turns the
// inputs into vectors that share the pair's index, and Work hands these to JMApiAdvBlend. That
// loop imprints the hold lines, makes the blend, clears up after the imprint and stops at the
// first failure. The outcome travels as an HRESULT and as a feature error, which a later failure
// in fail or JMApiAdvBlend does not overwrite. FinalStatus settles what the caller sees.
constexpr const char* kFile = "Advblend";
constexpr int kNotAFace = 510;
constexpr int kBlendFaceCheck = 576;
constexpr int kOptionWordSetting = 2;  // the blend option word among the settings (input 9)

std::vector<int> tagsOf(const TAG_LIST& list) { return pf::TagsOf(list); }

}  // namespace

HRESULT JMApiAdvBlend(IUnknown* domain, IUnknown* feature, int n, TAG_LIST* faceLists, const double* radii,
                      TAG_LIST* cliffLists, TAG_LIST* holdLists, int holdFlag, int /*body*/, int* featureError,
                      int* warning, int featureId, int* rollbackMark, unsigned int version, unsigned int options,
                      double shapeValue, TAG_LIST* resultBodies, TAG_LIST* bodies) {
    static const char* const kFn = "JMApiAdvBlend";
    // The lists and radii are indexed for each pair, and featureError is read and set on failure,
    // so these three are required.
    if (!faceLists || !radii || !featureError) return E_FAIL;
    HRESULT hr = S_OK;
    int kernelCode = 0;
    for (int i = 0; i < n && SUCCEEDED(hr) && kernelCode == 0; ++i) {
        // 1, 2. The pair: left and right faces of one body.
        const std::vector<int> pair = tagsOf(faceLists[i]);
        if (pair.size() != 2) {
            hr = E_FAIL;
            break;
        }
        // The body is asked for anew with each pair, because the blends before it have already
        // changed the model.
        const int B = pf::GetOwningBody(pair[0]);
        std::vector<int> facesBefore;
        // The faces are noted before anything is imprinted, so that step 6 can tell the added
        // faces from the old ones. Without hold lines there is no imprint and the list stays
        // empty.
        if (holdLists) pf::BodyAskFaces(B, facesBefore);
        if (!pf::IsOfClass(pair[0], GM_CLASS_face) || !pf::IsOfClass(pair[1], GM_CLASS_face)) {
            if (warning) *warning = kNotAFace;
            hr = E_FAIL;
            break;
        }
        // Slot 0 holds the pair's own face and the other slots are zero. JMGetTHLEntitiesEx gets
        // the arrays and their counts by address, so the blend call below passes on what they hold
        // after it.
        int left[10] = {pair[0]}, right[10] = {pair[1]};
        int nLeft = 1, nRight = 1;

        // 3. Radius and cliff edges.
        double radius = radii[i];
        // Entities that are not edges are dropped without an error, so this list can be empty
        // although cliff input was given.
        std::vector<int> cliff;
        if (cliffLists)
            for (int e : tagsOf(cliffLists[i]))
                if (pf::IsOfClass(e, GM_CLASS_edge)) cliff.push_back(e);

        // 4. Tangent-hold lines, imprinted where they lie.
        TAG_LIST holdEdges;
        int imprinted = 0;
        if (holdLists) {
            // Below version 5 the lines are imprinted body by body, which needs a non-null bodies
            // list. From version 5 on the call works from the faces of the pair.
            if (version < 5) {
                // Each body restarts the list: the last body's edges go on.
                for (int b : tagsOf(*bodies))
                    if (int err = l_ImprintHoldEdgesOnBody(b, &holdLists[i], &holdEdges, &imprinted)) {
                        pf::ReportKernelError(err, "l_ImprintHoldEdgesOnBody", kFile, __LINE__, kFn);
                        kernelCode = err;
                        // This leaves the loop over the bodies; the test of kernelCode further
                        // down then leaves the loop over the pairs.
                        break;
                    }
            } else {
                char both = 0;
                if (int err = JMGetTHLEntitiesEx(&nLeft, left, &nRight, right, &holdLists[i], &holdEdges,
                                                 &imprinted, &both)) {
                    pf::ReportKernelError(err, "JMGetTHLEntitiesEx", kFile, __LINE__, kFn);
                    kernelCode = err;
                }
                if (both) options |= kAdvBlendHoldBothSides;
            }
            if (kernelCode) break;
            // With the hold flag set, the hold edges take the place of the radius: a radius of 5
            // becomes 0 once one hold edge is found, but stays 5 when the list came back empty.
            if (!holdEdges.IsEmpty() && holdFlag) radius = 0.0;
        }
        const std::vector<int> hold = tagsOf(holdEdges);

        // 5. The face-face blend.
        TAG_LIST made;
        const int code = JMSetAndFixFaceFaceBlendAttributes(
            domain, feature, nLeft, left, nRight, right, radius, static_cast<int>(cliff.size()), cliff.data(),
            static_cast<int>(hold.size()), hold.data(), B, featureId, warning, &made, resultBodies, rollbackMark,
            version, options, shapeValue);
        if (code != 0) {
            // One int carries two kinds of failure. A failed HRESULT has its top bit set and so is
            // negative, like E_FAIL; a positive value is a kernel error or blend status and is
            // translated at the end.
            if (code < 0) hr = code;
            else kernelCode = code;
            break;
        }

        // 6. Imprinted hold lines leave redundant edges on the other faces.
        if (imprinted) {
            std::vector<int> now;
            pf::BodyAskFaces(B, now);
            for (int f : now) {
                // What remains after this test came from the imprint: the face was not there
                // before, and the blend did not report it as its own.
                if (std::find(facesBefore.begin(), facesBefore.end(), f) != facesBefore.end() || made.Contains(f))
                    continue;
                std::vector<int> edges;
                // The edges are copied into a vector first, so deleting some of them does not
                // disturb the loop. A face whose edges cannot be read is passed over.
                if (pf::FaceAskEdges(f, edges) == GM_ERR_OK)
                    for (int e : edges) pf::TopolDeleteRedundant(e);
            }
        }
    }
    if (kernelCode == 0 && FAILED(hr)) kernelCode = 1;
    if (kernelCode != 0) {
        if (SUCCEEDED(hr)) hr = E_FAIL;
        if (*featureError == 0) *featureError = pf::FeatureErrorFromKernelError(kernelCode);
    }
    return hr;
}

namespace {

class AdvBlendRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

    static const tb::frame::RecomputeOptions& Options() {
        // A function-local static is built once, on the first call, and shared by all later
        // recomputes, so it must hold nothing that belongs to a single run.
        static const tb::frame::RecomputeOptions o = [] {
            tb::frame::RecomputeOptions r;
            r.function = "JMAdvBlendFunction";
            r.inputCount = 13;
            r.postOnCountMismatch = true;
            r.requireInput1 = true;
            r.input0QueryError = 14;
            r.input1QueryError = 15;
            r.inputsAfterContext = true;
            r.nameResult = false;  // every result body is named here
            return r;
        }();
        return o;
    }

protected:
    HRESULT GetDomain(IUnknown** domain) override { return pf::GetFeatureDomain(input1Typed_.Get(), domain); }
    // Before CheckInputs has collected any body the target entity stands in; afterwards it is the
    // same body that Work passes to the blend.
    int PartitionEntity() const override { return bodies_.IsEmpty() ? targetEntity_ : firstBody(); }
    HRESULT CheckInputs() override;
    HRESULT Work() override;
    int RecordCount() const override { return resultBodies_.ValidCount(); }
    void FillRecords(FeatureResultBody* records, int count) override;
    HRESULT FinalStatus(HRESULT hr) override;

private:
    // Keeps the first error recorded and returns E_FAIL, so a check can record and leave in one
    // statement.
    HRESULT fail(int featureError) {
        if (featureError_ == 0) featureError_ = featureError;
        return E_FAIL;
    }
    // A list can hold zero entries, so the first slot is not enough; 0 means that there is no
    // body.
    int firstBody() const {
        for (int i = 0; i < bodies_.Count(); ++i)
            if (bodies_[i]) return bodies_[i];
        return 0;
    }
    // Reads the entities behind a reference. The queried flag separates two failures: false means
    // the input is no usable proxy, which callers treat as fatal; true with a failed result means
    // the proxy was reached but its entities were not read, which callers let pass.
    HRESULT entitiesOf(JIDREF* ref, std::vector<int>& entities, bool* queried) {
        *queried = false;
        ComPtr<IUnknown> proxy;
        if (!ref || !ref->object || !pf::IsTopoProxyIID(ref->iid) || FAILED(QueryOwn(ref, &proxy))) return E_FAIL;
        *queried = true;
        return pf::AskSelectionEntities(proxy.Get(), entities);
    }

    int n_ = 0;
    // One entry per face pair, all sized to n_ in CheckInputs, because JMApiAdvBlend reads the
    // same index in each of them.
    std::vector<TAG_LIST> faceLists_, cliffLists_, holdLists_;
    std::vector<double> radii_;
    bool useHold_ = false;
    int holdFlag_ = 0;
    unsigned options_ = 0;
    double shapeValue_ = 1.0;
    // Pairs that did not yield two entities. They are counted rather than refused at once, and
    // FinalStatus turns a count above 0 into a failure.
    int failedPairs_ = 0;
    int warning_ = 0;
    TAG_LIST bodies_, resultBodies_;
    std::vector<int> bodyIds_;
};

HRESULT AdvBlendRecompute::CheckInputs() {
    int n = 0, nRight = 0;
    JIDREF* lefts = List(2, &n);
    JIDREF* rights = List(8, &nRight);
    // Right faces are optional as a whole. When there are none, each left input must supply both
    // faces of its pair; when there are some, their number must match.
    if (nRight > 0 && nRight != n) {
        pf::ReportError(E_UNEXPECTED, "The right faces do not match the left faces", "Advbdasc", __LINE__,
                        "JMAdvBlendFunction");
        fail(511);  // no face pairs to blend
        return E_UNEXPECTED;
    }
    // Blend settings (input 9).
    int nSettings = 0;
    JIDREF* settings = List(9, &nSettings);
    // A setting that is missing, unreadable or not finite keeps its default here, so the shape
    // value falls back to 1.
    double values[4] = {0.0, 0.0, 0.0, 1.0};
    int optionWord = 0;
    for (int i = 0; i < nSettings && i < 4; ++i) {
        ComPtr<IJValue> v;
        if (!settings[i].object || FAILED(pf::QueryAs(settings[i].object, v.ReleaseAndGetAddressOf()))) continue;
        if (i == kOptionWordSetting) {
            // The option word is a code: a value that is none is refused.
            const HRESULT read = pf::ReadCode(v.Get(), &optionWord);
            if (read == pf::kNotACode) return fail(kFeatureErrorGeneric);
            if (FAILED(read)) optionWord = 0;
            continue;
        }
        double x = 0;
        if (SUCCEEDED(v->GetValue(&x)) && std::isfinite(x)) values[i] = x;
    }
    // The two switches have different thresholds: a value of 0.5 leaves hold lines off but would
    // turn the hold flag on.
    useHold_ = values[0] >= 1.0;
    holdFlag_ = values[1] != 0.0 ? 1 : 0;
    options_ = static_cast<unsigned>(optionWord);
    shapeValue_ = values[3];

    n_ = n;
    faceLists_.resize(static_cast<size_t>(n));
    cliffLists_.resize(static_cast<size_t>(n));
    holdLists_.resize(static_cast<size_t>(n));
    radii_.assign(static_cast<size_t>(n), 0.0);

    // Face pairs.
    for (int i = 0; i < n; ++i) {
        std::vector<int> a, b;
        bool queried = false;
        if (FAILED(entitiesOf(&lefts[i], a, &queried)) && !queried) return fail(511);
        if (nRight > 0) {
            if (FAILED(entitiesOf(&rights[i], b, &queried)) && !queried) return fail(511);
            if (a.empty() || b.empty()) {
                ++failedPairs_;
                continue;
            }
            // The left face must come first, since JMApiAdvBlend takes entry 0 as the left side.
            // Further entities in either selection are ignored.
            a = {a.front(), b.front()};
        } else if (a.size() != 2) {
            ++failedPairs_;
            continue;
        }
        for (int e : a) {
            faceLists_[(size_t)i].AddNoCheck(e);
            if (int body = pf::GetOwningBody(e)) bodies_.Add(body);
        }
    }
    if (n == 0 || failedPairs_ >= n) return fail(511);

    // Radii.
    int nRadii = 0;
    JIDREF* radii = List(3, &nRadii);
    for (int i = 0; i < n; ++i) {
        // Unlike cliff edges, a radius is mandatory for each pair: with three pairs and two radii
        // the third pair fails with 514.
        if (i >= nRadii || !radii[i].object) return fail(514);
        ComPtr<IJValue> v;
        if (FAILED(pf::QueryAs(radii[i].object, v.ReleaseAndGetAddressOf())) ||
            FAILED(v->GetValue(&radii_[(size_t)i])) || !std::isfinite(radii_[(size_t)i]))
            return fail(514);
    }
    // Cliff edges.
    int nCliff = 0;
    JIDREF* cliffs = List(6, &nCliff);
    for (int i = 0; i < n && i < nCliff; ++i) {
        if (!cliffs[i].object) continue;
        std::vector<int> es;
        bool queried = false;
        if (FAILED(entitiesOf(&cliffs[i], es, &queried)) && !queried) return fail(512);
        for (int e : es) cliffLists_[(size_t)i].Add(e);
    }
    // Tangent-hold lines: all to the first blend.
    if (useHold_ && n > 0) {
        int nHold = 0;
        JIDREF* holds = List(4, &nHold);
        for (int i = 0; i < nHold; ++i) {
            if (!holds[i].object) continue;
            std::vector<int> es;
            bool queried = false;
            if (FAILED(entitiesOf(&holds[i], es, &queried)) && !queried) return fail(513);
            for (int e : es) holdLists_[0].Add(e);
        }
    }
    if (bodies_.IsEmpty()) return fail(511);
    // The name ids are read here, before the blend alters the bodies. FillRecords later attaches
    // them to the result records.
    if ((options_ & 0x1) && (options_ & 0x8))
        for (int b : pf::TagsOf(bodies_)) {
            int id = 0;
            if (SUCCEEDED(pf::AskBodyNameId(b, &id))) bodyIds_.push_back(id);
        }
    return S_OK;
}

HRESULT AdvBlendRecompute::Work() {
    pf::LocalStopWatch watch(feature_);
    watch.Start();
    pf::PartitionMark lastMark;
    // A blend rolls between faces of these bodies: it stays in their box.
    for (int body : pf::TagsOf(bodies_)) tb::frame::DeclareReach(body, tb::frame::kLocalReachMargin);
    HRESULT hr = JMApiAdvBlend(domain_.Get(), feature_.Get(), n_, faceLists_.data(), radii_.data(),
                               cliffLists_.data(), useHold_ ? holdLists_.data() : nullptr, holdFlag_, firstBody(),
                               &featureError_, &warning_, featureId_, lastMark.Slot(),
                               static_cast<unsigned>(version_), options_, shapeValue_, &resultBodies_, &bodies_);
    // Validation and naming run only after a successful blend. A failure among them ends the loop
    // and leaves hr alone; the test of featureError_ below turns it into a failure unless it
    // counts as a warning status.
    if (SUCCEEDED(hr)) {
        watch.Stop();
        watch.LogTimes();
        for (int body : pf::TagsOf(resultBodies_)) {
            if (version_ > 9 && (options_ & 0x1)) {
                if (int err = pf::ValidateBody(body, &featureError_)) {
                    pf::ReportKernelError(err, "FuValidateBody", kFile, __LINE__, "JMAdvBlendFunction");
                    break;
                }
            }
            if (FAILED(pf::NameResultBody(domain_.Get(), body, featureId_))) {
                fail(12);
                break;
            }
        }
    }
    // This warning moves into the feature error when no error was recorded, and is cleared so that
    // it is not held in both places.
    if (featureError_ == 0 && warning_ == kBlendFaceCheck) {
        featureError_ = kBlendFaceCheck;
        warning_ = 0;
    }
    if (SUCCEEDED(hr) && featureError_ != 0 && !pf::IsWarningStatus(featureError_)) hr = E_FAIL;
    // Without any result body the first input body stands as the result.
    if (SUCCEEDED(hr)) resultBody_ = pf::TagsOf(resultBodies_).empty() ? firstBody() : pf::TagsOf(resultBodies_)[0];
    return hr;
}

void AdvBlendRecompute::FillRecords(FeatureResultBody* records, int count) {
    const std::vector<int> bodies = pf::TagsOf(resultBodies_);
    for (int i = 0; i < count && i < static_cast<int>(bodies.size()); ++i) {
        records[i].resultEntity = bodies[(size_t)i];
        records[i].resultKind = 0;
        if (options_ & 0x1) {
            records[i].resultKind = kResultKindConstruction;
            records[i].SetNamingId(featureId_);
            if (!bodyIds_.empty()) {
                // Each record gets its own array, so no two records share one pointer.
                records[i].intData = new std::int32_t[bodyIds_.size()];
                std::copy(bodyIds_.begin(), bodyIds_.end(), records[i].intData);
                records[i].intSize = records[i].intCapacity = static_cast<std::int32_t>(bodyIds_.size());
            }
        }
    }
}

HRESULT AdvBlendRecompute::FinalStatus(HRESULT hr) {
    // Some pairs that did not resolve fail the feature even when the others blended.
    if (failedPairs_ > 0) hr = E_FAIL;
    // The warning 510 goes to the feature; the call's status stands.
    if (warning_ == kNotAFace) pf::TellFeatureErrorStatus(feature_.Get(), kNotAFace, 0);
    // Callers see one failure code whatever went wrong; the detail is in the feature error.
    return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
}

}  // namespace

extern "C" HRESULT JMAdvBlendFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                      IUnknown** propertyCopy, void* spare) {
    AdvBlendRecompute frame(AdvBlendRecompute::Options(), count, inputs, context, output, propertyCopy, spare);
    return frame.Run();
}
