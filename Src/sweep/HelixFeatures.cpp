// Helical protrusions and cutouts: each profile becomes a named wire, a
// helix body is swept from it (finite extent, or between two limits), the
// bodies of several profiles are united, and the helix is united with or
// subtracted from the part body, with the faces of the helix that lie on
// cylinders of the part declared coincident to the kernel boolean.
#include <gmkernel/gm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "frame/RecomputeFrame.h"
#include "sweep/Helix.h"

namespace tb::helix {
namespace {

constexpr int kInputCount = 22;
constexpr int kDebugTiming = 5;
// The name the cutout's boolean is journalled under.
constexpr const char* kHelixCutJournal = "HelixCut";
// A change of volume below this fraction of the target's is no change.
constexpr double kNoVolume = 1e-9;
constexpr int kRetryAnyFailureFrom = 5;
// Feature errors of the helical features beside the shared ones.
constexpr int kFeProfiles = 16;
constexpr int kFeFromLimit = 25;
constexpr int kFeToLimit = 27;

// The match sub-record of a boolean with declared coincident faces.
struct MatchRecord {
    GM_boolean_match_topol_t record{};
    GM_boolean_match_t* pairs = nullptr;
    int count = 0;
    MatchRecord() = default;
    MatchRecord(const MatchRecord&) = delete;
    MatchRecord& operator=(const MatchRecord&) = delete;
    ~MatchRecord() { Free(); }
    void Free() {
        pf::MemoryFree(pairs);
        pairs = nullptr;
        count = 0;
    }
    GM_boolean_match_topol_t* Fill() {
        record.o_t_version = 3;
        record.n_matches = count;
        record.matches = pairs;
        record.flag = 0;
        record.tolerance = 0.0;
        record.relax = pf::NamedOption("RELAX_OPTION") ? GM_boolean_relax_on : GM_boolean_relax_off;
        return &record;
    }
};

// The kernel status of a boolean: a tool that missed counts as success.
int BooleanStatus(int err) { return err == GM_ERR_bool_accepted ? 0 : err; }

// Whether a tool reaches into the target: a point inside one of the tool's
// faces lies inside the target.
bool ReachesInto(int target, int tool) {
    std::vector<int> faces;
    if (pf::BodyAskFaces(tool, faces) != GM_ERR_OK) return false;
    for (int face : faces) {
        double p[3];
        int where = 0;
        if (pf::FaceMidPoint(face, p) == GM_ERR_OK && pf::BodyContainsPoint(target, p, &where) == GM_ERR_OK &&
            where == GM_CLASSIFY_inside)
            return true;
    }
    return false;
}

bool Retried(unsigned version, int status) {
    if (status == 0) return false;
    if (version >= kRetryAnyFailureFrom) return true;
    return status == GM_ERR_bool_failed || status == GM_ERR_bool_bad_result;
}

const frame::RecomputeOptions& Options(bool cutout) {
    static const frame::RecomputeOptions protrusion = [] {
        frame::RecomputeOptions o;
        o.function = "JMHelixProtrusionFunction";
        o.inputCount = kInputCount;
        o.inputsAfterContext = true;
        o.input0QueryError = kFeatureErrorInput0;
        return o;
    }();
    static const frame::RecomputeOptions cut = [] {
        frame::RecomputeOptions o;
        o.function = "JMHelixCutoutFunction";
        o.inputCount = kInputCount;
        o.inputsAfterContext = true;
        o.requireInput1 = true;
        o.input0QueryError = kFeatureErrorInput0;
        o.input1QueryError = kFeatureErrorInput1;
        o.resultKind = 0;
        o.recordNamingId = false;
        return o;
    }();
    return cutout ? cut : protrusion;
}

class HelixFeature : public frame::RecomputeFrame {
public:
    HelixFeature(bool cutout, int count, AssocArg* inputs, IUnknown* context, IUnknown* output, IUnknown** copy,
                 void* pass)
        : RecomputeFrame(Options(cutout), count, inputs, context, output, copy, pass), cutout_(cutout) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    int PartitionEntity() const override { return target_ ? target_ : targetEntity_; }
    HRESULT Work() override;
    void Cleanup(HRESULT) override;
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        if (target_ || cutout_) {
            records[0].resultEntity = target_;
            records[0].resultKind = 0;
        } else {
            records[0].resultEntity = resultBody_;
            records[0].resultKind = kResultKindSolid;
            records[0].SetNamingId(featureId_);
        }
    }

private:
    HRESULT Fail(int code) {
        if (code) featureError_ = code;
        return E_FAIL;
    }
    HRESULT KernelFailure(int status) {
        kernelStatus_ = status;
        if (!featureError_ || featureError_ == kFeHelixSelfIntersects)
            featureError_ = pf::FeatureErrorFromKernelError(status);
        return E_FAIL;
    }
    HRESULT BuildTool(std::size_t i);
    HRESULT Combine(int helix);
    HRESULT ClassifyLimit(IUnknown* limit, int failure, int* kind, int* face, HostPlaneRecord* plane);

    const bool cutout_;
    int target_ = 0;
    std::vector<ComPtr<IUnknown>> profiles_;
    HelixAxisData data_;
    HelixFromToLimits limits_;
    int fromFace_ = 0, toFace_ = 0;
    HostPlaneRecord fromPlane_{}, toPlane_{};
    std::vector<int> wires_, copies_, helices_;
};

HRESULT HelixFeature::CheckInputs() {
    // The target: the first of input 1's target bodies (a cutout needs
    // exactly one).
    if (input1Typed_) {
        std::vector<int> bodies;
        // A body of another part, bodies that cannot be asked, or (for a
        // cutout) other than one body: no target to work on.
        if (FAILED(pf::AskOwnerBodies(input1Typed_.Get(), HostBodiesTarget, bodies)))
            return Fail(kFeatureErrorInput1);
        if (cutout_ && bodies.size() != 1) return Fail(kFeatureErrorInput1);
        if (!bodies.empty()) target_ = bodies.front();
    }
    int n = 0;
    JIDREF* list = List(4, &n);
    if (!list || n < 1) return Fail(kFeProfiles);
    for (int i = 0; i < n; ++i) {
        IUnknown* p = nullptr;
        if (FAILED(frame::QueryOwn(&list[i], &p))) return Fail(kFeProfiles);
        ComPtr<IUnknown> held;
        held.Attach(p);
        profiles_.push_back(held);
    }
    HelixInputRefs refs;
    refs.axis = Input(2);
    refs.axisStartCode = Input(3);
    refs.extent = Input(5);
    refs.unused6 = Input(6);
    refs.pitch = Input(7);
    refs.turns = Input(8);
    refs.direction = Input(9);
    refs.from = Input(10);
    refs.to = Input(11);
    refs.taperAngle = Input(12);
    refs.taperSense = Input(13);
    refs.endPitch = Input(14);
    refs.pitchRatio = Input(15);
    refs.startRadius = Input(16);
    refs.endRadius = Input(17);
    refs.accuracy = Input(18);
    if (FAILED(JMGetHelixAxisData(refs, profiles_.front().Get(), static_cast<unsigned>(version_), &data_))) {
        featureError_ = data_.featureError;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT HelixFeature::ClassifyLimit(IUnknown* limit, int failure, int* kind, int* face, HostPlaneRecord* plane) {
    int error = 0;
    if (FAILED(JMGetRequiredInfoForFromTo(target_, limit, kind, face, plane, &error))) return Fail(failure);
    return S_OK;
}

HRESULT HelixFeature::PrepareWork() {
    if (data_.extent == kHelixFromTo) {
        if (HRESULT hr = ClassifyLimit(data_.fromLimit.Get(), kFeFromLimit, &limits_.fromKind, &fromFace_, &fromPlane_);
            FAILED(hr))
            return hr;
        if (HRESULT hr = ClassifyLimit(data_.toLimit.Get(), kFeToLimit, &limits_.toKind, &toFace_, &toPlane_);
            FAILED(hr))
            return hr;
        limits_.fromLimit = limits_.fromKind == kLimitPlane ? static_cast<const void*>(&fromPlane_) : &fromFace_;
        limits_.toLimit = limits_.toKind == kLimitPlane ? static_cast<const void*>(&toPlane_) : &toFace_;
    }
    if (cutout_) NoteFaceCountBefore(target_);
    return S_OK;
}

// The sample point of a profile: an end of its first element off the axis.
HRESULT SamplePoint(IUnknown* profile, const tagGPosition& a, const tagGPosition& b, tagGPosition* s) {
    HostProfileGeometry* g = nullptr;
    if (FAILED(pf::AskProfileGeometry(profile, &g)) || !g || g->count < 1) {
        pf::FreeProfileGeometry(g);
        return E_FAIL;
    }
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    bool found = false;
    for (int i = 0; i < g->count && !found; ++i)
        for (const double* p : {g->elements[i].start, g->elements[i].end}) {
            const double vx = p[0] - a.x, vy = p[1] - a.y, vz = p[2] - a.z;
            const double t = (vx * dx + vy * dy + vz * dz) / l;
            const double r2 = vx * vx + vy * vy + vz * vz - t * t;
            if (r2 > 1e-16) {
                *s = tagGPosition{p[0], p[1], p[2]};
                found = true;
                break;
            }
        }
    pf::FreeProfileGeometry(g);
    return found ? S_OK : E_FAIL;
}

HRESULT HelixFeature::BuildTool(std::size_t i) {
    if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), profiles_[i].Get(), feature_.Get(), &wires_[i])))
        return Fail(kFeatureErrorProfileWire);
    if (int err = pf::Copy(wires_[i], &copies_[i])) return KernelFailure(err);
    // A cut keeps no face of its tool on the part's surface. Limits that are
    // faces bound only the tool as it is (a face of the rod ends at its
    // cylinder): the profile stays as drawn there.
    const bool planeLimits = limits_.fromKind == kLimitPlane && limits_.toKind == kLimitPlane;
    if (cutout_ && (data_.extent == kHelixFinite || planeLimits))
        if (int err = OutsetThreadProfile(target_, data_.axisStart, data_.axisEnd, data_.taper, &wires_[i]))
            return KernelFailure(err);
    // The helix sweeps the region the profile bounds.
    if (int err = pf::BodyFillPlanarWire(wires_[i])) return KernelFailure(err);

    const tagGPosition& a = data_.axisStart;
    const tagGPosition& b = data_.axisEnd;
    tagGPosition s{};
    if (FAILED(SamplePoint(profiles_[i].Get(), a, b, &s))) return E_FAIL;
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double d[3] = {dx / l, dy / l, dz / l};
    const double t = (s.x - a.x) * d[0] + (s.y - a.y) * d[1] + (s.z - a.z) * d[2];
    const tagGPosition foot{a.x + t * d[0], a.y + t * d[1], a.z + t * d[2]};
    const double rx = s.x - foot.x, ry = s.y - foot.y, rz = s.z - foot.z;
    const double rl = std::sqrt(rx * rx + ry * ry + rz * rz);
    const tagGUnitVector radial{rx / rl, ry / rl, rz / rl};

    const unsigned version = static_cast<unsigned>(version_);
    // the tool builder's inputs for profile i
    const auto tool = [&](int namingBody) {
        HelixToolParameters p;
        p.domain = domain_.Get();
        p.featureId = featureId_;
        p.version = version;
        p.namingBody = namingBody;
        p.profile = wires_[i];
        p.axisStart = a;
        p.axisEnd = b;
        p.pitch = data_.pitch;
        p.pitchIncrement = data_.pitchIncrement;
        p.radialDirection = radial;
        p.taper = data_.taper;
        p.rightHanded = data_.rightHanded;
        p.outBody = &helices_[i];
        p.featureError = &featureError_;
        p.accuracy = data_.accuracy;
        return p;
    };
    if (data_.extent == kHelixFinite) {
        if (cutout_) {
            if (int status = JMBuildHelixToolBody(tool(target_))) {
                kernelStatus_ = status;
                return E_FAIL;
            }
            return S_OK;
        }
        int warning = 0;
        const int status = JMCreateHelixBody(domain_.Get(), featureId_, version, target_, wires_[i], &a, &b,
                                             data_.pitch, data_.pitchIncrement, &radial, 1.0, data_.taper,
                                             data_.rightHanded, &helices_[i], &warning, data_.accuracy);
        if (status) return KernelFailure(status);
        if (warning) featureError_ = kFeHelixSelfIntersects;
        return S_OK;
    }
    if (data_.extent == kHelixFromTo) {
        if (int status = JMCreateHelixFromToBody(tool(cutout_ ? target_ : 0), &limits_, &foot))
            return KernelFailure(status);
        return S_OK;
    }
    return KernelFailure(kHelixGeneric);
}

HRESULT HelixFeature::Work() {
    const std::size_t n = profiles_.size();
    wires_.assign(n, 0);
    copies_.assign(n, 0);
    helices_.assign(n, 0);
    const auto total = std::chrono::steady_clock::now();
    pf::ToolBooleanStopWatch watch(feature_.Get());
    watch.StartTool();
    for (std::size_t i = 0; i < n; ++i)
        if (HRESULT hr = BuildTool(i); FAILED(hr)) return hr;
    if (data_.turns < 1.0 && featureError_ == kFeHelixSelfIntersects) featureError_ = 0;
    watch.StopTool();
    watch.StartBoolean();
    const auto started = std::chrono::steady_clock::now();
    HRESULT hr = S_OK;
    if (cutout_) {
        hr = Combine(0);
    } else {
        int helix = std::exchange(helices_[0], 0);
        if (n > 1) {
            GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
            std::vector<int> tools(helices_.begin() + 1, helices_.end()), results;
            const int status = BooleanStatus(pf::BodyBoolean(helix, static_cast<int>(tools.size()), tools.data(), o,
                                                             results));
            if (status == 0)
                for (std::size_t i = 1; i < n; ++i) helices_[i] = 0;
            if (status) {
                pf::DeleteIfAlive(helix);
                return KernelFailure(featureError_ == kFeHelixSelfIntersects ? kHelixSelfIntersectFailure : status);
            }
            if (results.size() > 1) {
                pf::DeleteIfAlive(helix);
                return Fail(pf::FeatureErrorFromKernelError(0));
            }
        }
        if (!target_) {
            resultBody_ = helix;
        } else {
            helices_[0] = helix;
            hr = Combine(helix);
        }
    }
    watch.StopBoolean();
    watch.LogTimes();
    if (SUCCEEDED(hr) && !cutout_ && pf::DebugFlag(kDebugTiming)) {
        const auto now = std::chrono::steady_clock::now();
        const auto ms = [&now](std::chrono::steady_clock::time_point from) {
            return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - from).count());
        };
        if (std::FILE* f = pf::AppendDiagnosticFile("helixtimes.txt")) {
            std::fprintf(f, "\t BooleanTime : %lld, TotalTimeForHelix : %lld\n", ms(started), ms(total));
            std::fclose(f);
        }
    }
    return hr;
}

// The boolean of the helix tools with the target: unite (one helix) or
// subtract (every profile's tool at once), first with the coincident faces
// declared, once more without them after a rollback when that fails.
HRESULT HelixFeature::Combine(int helix) {
    // A cutting tool is kept to the target's length.
    if (cutout_)
        for (int h : helices_)
            if (h)
                if (int err = TrimHelixToolToTarget(target_, data_.axisStart, data_.axisEnd, h))
                    return KernelFailure(err);
    const int first = cutout_ ? helices_[0] : helix;
    MatchRecord match;
    JMGetHelixCoincidentFacePairs(target_, first, &data_.axisStart, &data_.axisEnd, data_.taper, &match.count,
                                  &match.pairs);
    GM_boolean_o10_t o = pf::BodyBooleanOptions(cutout_ ? GM_boolean_subtract : GM_boolean_unite,
                                                GM_boolean_keep_both, true, true, false);
    if (cutout_ || match.count > 0) o.topology_match = match.Fill();
    double targetVolume = 0.0;
    if (cutout_) pf::TopolEvalAmount(target_, 0.0, &targetVolume);
    // whether the boolean took volume out of the target
    const auto RemovedVolume = [&](double before) {
        double after = before;
        if (pf::TopolEvalAmount(target_, 0.0, &after) != GM_ERR_OK) return true;
        return before - after > kNoVolume * std::max(1.0, before);
    };
    pf::DebugCheckBody(target_, "HelixBase");
    if (!cutout_) pf::DebugCheckBody(helix, "HelixSecondary");
    int partition = 0;
    if (int err = pf::AskPartition(target_, &partition)) return KernelFailure(err);
    pf::PartitionMark mark;
    if (int err = mark.Make(partition)) return KernelFailure(err);
    std::vector<int> tools;
    for (int h : helices_)
        if (h) tools.push_back(h);
    // The result stays in the box of the part united with the helices'.
    tb::frame::DeclareReach(target_);
    for (int h : tools) tb::frame::DeclareReach(h);
    std::string label;
    if (cutout_) {
        pf::FeatureName(feature_.Get(), &label);
        label += "_bool1";
    }
    // Under the journal flag the protrusion records its first boolean under
    // the feature's debug name; the cutout records its inputs and its final
    // status as "HelixCut".
    const bool journal = pf::DebugFlag(kDebugTiming);
    const std::string journalName = cutout_ ? std::string(kHelixCutJournal) : pf::FeatureDebugName(domain_.Get(), featureId_);
    if (journal) pf::JournalBooleanInputs(target_, tools, o, journalName.c_str());
    auto boolean = [&]() {
        std::vector<int> results;
        std::vector<int> t = tools;
        pf::KernelCallLabel scope(label.c_str());
        const int raw = pf::BodyBoolean(target_, static_cast<int>(t.size()), t.data(), o, results);
        return std::make_tuple(BooleanStatus(raw), results.size(), raw);
    };
    auto [status, bodies, raw] = boolean();
    if (journal && !cutout_) pf::JournalBooleanResult(raw, journalName.c_str());
    if (Retried(static_cast<unsigned>(version_), status)) {
        match.Free();
        o.topology_match = nullptr;
        if (mark.Goto() != GM_ERR_OK) return E_FAIL;
        if (cutout_) label += "_bool2";
        std::tie(status, bodies, raw) = boolean();
    }
    if (journal && cutout_) pf::JournalBooleanResult(raw, journalName.c_str());
    if (status) {
        return KernelFailure(featureError_ == kFeHelixSelfIntersects ? kHelixSelfIntersectFailure : status);
    }
    // A cut that left the target's volume as it was although its tools
    // reach into the target has not cut (the boolean can miss a thread whose
    // faces lie on the rod's cylinder on past the rod's end): refused.
    if (cutout_ && !RemovedVolume(targetVolume)) {
        if (mark.Goto() != GM_ERR_OK) return E_FAIL;
        for (int h : tools)
            if (ReachesInto(target_, h)) return KernelFailure(GM_ERR_bool_failed);
        std::tie(status, bodies, raw) = boolean();
        if (status) return KernelFailure(status);
    }
    // the tools are consumed
    for (int& h : helices_) h = 0;
    if (bodies > 1) {
        featureError_ = pf::FeatureErrorFromKernelError(0);
        return E_FAIL;
    }
    resultBody_ = target_;
    return S_OK;
}

void HelixFeature::Cleanup(HRESULT) {
    // Wires, their copies and every helix tool not consumed by a boolean.
    for (int w : wires_) pf::DeleteIfAlive(w);
    for (int c : copies_) pf::DeleteIfAlive(c);
    for (int h : helices_)
        if (h && h != resultBody_) pf::DeleteIfAlive(h);
}

}  // namespace

}  // namespace tb::helix

extern "C" HRESULT JMHelixProtrusionFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** propertyCopy, void* passThrough) {
    tb::helix::HelixFeature feature(false, count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}

extern "C" HRESULT JMHelixCutoutFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough) {
    tb::helix::HelixFeature feature(true, count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}

// A placeholder recompute entry of the helices: it builds nothing.
extern "C" HRESULT JMBaseHelixFunction(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    return JM_E_RECOMPUTE_FAILED;
}

