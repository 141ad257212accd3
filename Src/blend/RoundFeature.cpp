// The round feature: reads its thirteen inputs into the arrays of the round
// pipeline, runs it inside the part's change bracket, names the bodies it
// changed and posts one result record per body.

#include "blend/Rounds.h"

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

#include <coreutil/stopwatch.h>
#include <featsvc/featsvc.h>
#include <featsvc/fs_helpers.h>
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>

namespace {

using tb::frame::QueryOwn;

constexpr int kRoundType = 10;
// Warning: not every edge was rounded (a set, or some members of a set, no
// longer found, or edges the pipeline could not round).
constexpr int kRoundWarningNotEveryEdge = 579;

// Reads the value of a list element (absent: *present false).
HRESULT readElement(JIDREF* ref, double* value, bool* present) {
    *present = ref && ref->object;
    *value = 0.0;
    if (!*present) return S_OK;
    return pf::ReadValueInput(ref, value);
}

class RoundRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = [] {
            tb::frame::RecomputeOptions r;
            r.function = "JMRoundFunction";
            r.inputCount = 13;
            r.postOnCountMismatch = true;
            r.requireInput1 = true;
            r.input0QueryError = 14;
            r.input1QueryError = 15;
            r.inputsAfterContext = true;  // the edge sets are tested against the domain
            r.nameResult = false;         // the bodies are named by the round itself
            return r;
        }();
        return o;
    }

protected:
    // The domain of the part input (input 1).
    HRESULT GetDomain(IUnknown** domain) override { return pf::GetFeatureDomain(input1Typed_.Get(), domain); }
    // The bracket is opened on the partition of the first body rounded.
    int PartitionEntity() const override {
        for (int i = 0; i < bodies_.Count(); ++i)
            if (bodies_[i]) return bodies_[i];
        return targetEntity_;
    }
    HRESULT CheckInputs() override;
    HRESULT Work() override;
    int RecordCount() const override { return bodies_.ValidCount(); }
    void FillRecords(FeatureResultBody* records, int count) override {
        for (int i = 0, k = 0; i < bodies_.Count() && k < count; ++i)
            if (bodies_[i]) {
                records[k].resultEntity = bodies_[i];
                records[k].resultKind = 0;
                ++k;
            }
    }

private:
    HRESULT fail(int featureError) {
        if (featureError_ == 0) featureError_ = featureError;
        return E_FAIL;
    }

    ComPtr<IUnknown> inputDomain_;
    int n_ = 0;
    std::vector<TAG_LIST> sets_;
    std::vector<double> kinds_, radii_;
    int failedSets_ = 0;
    int partlyFoundSets_ = 0;
    TAG_LIST bodies_;
    std::vector<tagGPosition> points_;
    std::vector<double> pointRadii_;
    int letters_[3] = {'B', 'D', 'G'};
    int fourth_ = 152;
    std::vector<TAG_LIST> lists_;
    std::vector<double> setbackValues_;
    TAG_LIST excluded_;
};

HRESULT RoundRecompute::CheckInputs() {
    inputDomain_ = domain_;

    // Edge sets.
    int n = 0, nKinds = 0, nRadii = 0;
    JIDREF* sets = List(2, &n);
    JIDREF* kinds = List(3, &nKinds);
    JIDREF* radii = List(4, &nRadii);
    if (n == 0) return fail(501);
    if (nKinds != n || nRadii != n) return fail(503);
    n_ = n;
    sets_.resize(static_cast<size_t>(n));
    int tested = 0, edges = 0;
    for (int i = 0; i < n; ++i) {
        ComPtr<IUnknown> proxy;
        if (FAILED(QueryOwn(&sets[i], &proxy))) return fail(501);
        if (!pf::TestProxyForFeature(inputDomain_.Get(), proxy.Get())) continue;
        ++tested;
        std::vector<int> entities;
        const HRESULT read = pf::AskSelectionEntities(proxy.Get(), entities);
        if (read == pf::kForeignInput) return fail(502);  // an edge of another part is never rounded
        if (FAILED(read) || entities.empty()) {
            ++failedSets_;
            continue;
        }
        // A set that lost some of its edges rounds the others and warns.
        if (pf::IsPartlyFound(read)) ++partlyFoundSets_;
        for (int e : entities) {
            sets_[(size_t)i].Add(e);
            if (int b = pf::GetOwningBody(e)) bodies_.Add(b);
            int cls = 0;
            if (pf::AskClass(e, &cls) == GM_ERR_OK && cls == GM_CLASS_edge) ++edges;
        }
    }
    if (tested > 0 && failedSets_ == tested) return fail(502);
    // Faces, vertices, bodies, entities gone with their body: nothing to round.
    if (edges == 0) return fail(502);

    // Points.
    int p = 0, q = 0;
    JIDREF* points = List(5, &p);
    JIDREF* pointRadii = List(6, &q);
    if (p > 0) {
        if (p != q) return fail(501);
        points_.assign(static_cast<size_t>(p), tagGPosition{1e30, 1e30, 1e30});
        int failedPoints = 0;
        for (int i = 0; i < p; ++i) {
            if (!points[i].object) continue;
            ComPtr<IUnknown> own;
            if (FAILED(QueryOwn(&points[i], &own))) return fail(501);
            if (FAILED(pf::AskFirstProxyPoint(own.Get(), &points_[(size_t)i]))) {
                points_[(size_t)i] = tagGPosition{1e30, 1e30, 1e30};
                ++failedPoints;
            }
        }
        if (failedPoints == p) return fail(502);
    }

    // Kinds and radii.
    kinds_.resize(static_cast<size_t>(n));
    radii_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        bool present = false;
        if (FAILED(readElement(&kinds[i], &kinds_[(size_t)i], &present)) || !present) return fail(503);
        if (kinds_[(size_t)i] == 1.0) {
            if (FAILED(readElement(&radii[i], &radii_[(size_t)i], &present)) || !present) return fail(505);
            if (!(radii_[(size_t)i] > 0.0) || !std::isfinite(radii_[(size_t)i])) return fail(506);
        } else if (kinds_[(size_t)i] == 2.0) {
            readElement(&radii[i], &radii_[(size_t)i], &present);
            if (!std::isfinite(radii_[(size_t)i]) || radii_[(size_t)i] < 0.0) return fail(506);
        } else {
            return fail(504);
        }
    }

    // Point radii (the end radii of the sets when there are no points).
    pointRadii_.assign(static_cast<size_t>(q), 0.0);
    for (int i = 0; i < q; ++i) {
        bool present = false;
        if (FAILED(readElement(&pointRadii[i], &pointRadii_[(size_t)i], &present))) return fail(507);
        if (present && !(pointRadii_[(size_t)i] >= 0.0)) return fail(508);
    }

    // Options.
    int nOptions = 0;
    JIDREF* options = List(7, &nOptions);
    for (int i = 0; i < nOptions && i < 4; ++i) {
        if (!options[i].object) continue;
        double v = 0;
        bool present = false;
        int t = pf::kNoCode;
        if (FAILED(readElement(&options[i], &v, &present)) || !pf::CodeOfValue(v, &t)) return fail(508);
        if (i == 0 && t != 'B' && t != 'C') return fail(508);
        if (i == 1 && t != 'D' && t != 'E') return fail(508);
        if (i < 3) letters_[i] = t;
        else fourth_ = t;
    }

    // Vertex lists and setback values.
    int m = 0, c = 0;
    JIDREF* lists = List(8, &m);
    JIDREF* values = List(9, &c);
    lists_.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        if (!lists[i].object) continue;
        ComPtr<IUnknown> proxy;
        if (FAILED(QueryOwn(&lists[i], &proxy))) return fail(501);
        if (!pf::TestProxyForFeature(inputDomain_.Get(), proxy.Get())) continue;
        std::vector<int> entities;
        const HRESULT read = pf::AskSelectionEntities(proxy.Get(), entities);
        if (read == pf::kForeignInput) return fail(501);
        if (SUCCEEDED(read))
            for (int e : entities) lists_[(size_t)i].Add(e);
    }
    setbackValues_.assign(static_cast<size_t>(c), 0.0);
    for (int i = 0; i < c; ++i) {
        bool present = false;
        if (FAILED(readElement(&values[i], &setbackValues_[(size_t)i], &present)) || !present) return fail(503);
        if (!std::isfinite(setbackValues_[(size_t)i])) return fail(503);
        // Every third value from the fourth on is a setback code.
        int code = 0;
        if (i >= 3 && (i - 3) % 3 == 0 && !pf::CodeOfValue(setbackValues_[(size_t)i], &code)) return fail(503);
    }
    // Code-115 triples: their vertex lists are the exclusion list.
    for (int k = 0; 3 + 3 * k < c; ++k) {
        int code = 0;
        if (!pf::CodeOfValue(setbackValues_[(size_t)(3 + 3 * k)], &code) || code != 115) continue;
        if (k >= m) return fail(503);
        if (!lists[k].object) continue;
        excluded_.AddList(lists_[(size_t)k]);
        lists_[(size_t)k].Destroy();
    }
    if (bodies_.IsEmpty()) return E_FAIL;
    return S_OK;
}

HRESULT RoundRecompute::Work() {
    RoundOptions options;
    InitRoundOptions(&options, letters_[0], letters_[1], letters_[2]);
    options.tolerance = version_ >= 1 ? 1e-6 : 1e-5;
    pf::LocalStopWatch watch(feature_);
    watch.Start();

    int warning = 0;
    int fifth = 154;
    int lastMark = 0;
    // A round takes material off or fills a corner: the result stays in the
    // box of the bodies it rounds.
    for (int body : pf::TagsOf(bodies_)) tb::frame::DeclareReach(body, tb::frame::kLocalReachMargin);
    bodies_.Reset();
    const int firstBody = bodies_.Next();
    HRESULT hr = JMApiRound(inputDomain_, n_, sets_.data(), kinds_.data(), radii_.data(),
                            static_cast<int>(points_.size()), points_.data(), static_cast<int>(pointRadii_.size()),
                            pointRadii_.data(), &options, firstBody, &featureError_, &warning, featureId_,
                            static_cast<unsigned>(version_), kRoundType, static_cast<int>(lists_.size()),
                            lists_.data(), static_cast<int>(setbackValues_.size()), setbackValues_.data(), &excluded_,
                            nullptr, &fourth_, &fifth, &lastMark);
    // The last group's mark holds a copy of the partition: it goes now.
    pf::PartitionMark last;
    *last.Slot() = lastMark;
    last.Delete();
    if (FAILED(hr)) return hr;
    watch.Stop();
    watch.LogTimes();
    for (int i = 0; i < bodies_.Count(); ++i)
        if (bodies_[i] && FAILED(pf::NameResultBody(domain_.Get(), bodies_[i], featureId_))) return fail(12);
    if (warning == 0 && (failedSets_ > 0 || partlyFoundSets_ > 0)) warning = kRoundWarningNotEveryEdge;
    if (featureError_ == 0 && warning) featureError_ = warning;
    if (featureError_ && !pf::IsWarningStatus(featureError_)) return E_FAIL;
    resultBody_ = firstBody;
    return S_OK;
}

}  // namespace

extern "C" HRESULT JMRoundFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                   IUnknown** propertyCopy, void* spare) {
    RoundRecompute frame(RoundRecompute::Options(), count, inputs, context, output, propertyCopy, spare);
    return frame.Run();
}
