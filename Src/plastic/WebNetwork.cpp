// The web network's recompute: the profiles ordered so that a web ending on
// another is built after it, the web options and the draft read, one web
// built per profile by the rib and web body builder; a web that fails is
// rolled back and tried once more after the others, and the part body is
// named once at the end.
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "extrude/ExtrudeShared.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "plastic/RibBuilder.h"
#include "plastic/RibInputs.h"
#include "plastic/WebNetwork.h"

namespace {

// Sorts the profiles by which one ends on which, then builds the webs on the part body in that
// order. CheckInputs stores the sorted profiles in ordered_, and Work sets a slot to null once its
// web is built, so a second pass meets only the profiles that failed. With several profiles, a
// partition mark moves forward after a success and is returned to after a failure, so a failed web
// leaves the earlier ones standing. The distance functions serve the sorting alone.
constexpr int kWebInputs = 14;
constexpr int kWebInputProfiles = 2;
constexpr int kWebInputExtend = 3;
constexpr int kWebInputDirection = 4;
constexpr int kWebInputThickness = 5;
constexpr int kWebInputSide = 6;
constexpr int kWebInputExtent = 7;
constexpr int kWebInputDepth = 8;
constexpr int kWebInputTreatment = 11;
constexpr int kWebErrorProfiles = 16;
constexpr int kWebErrorTreatment = 3300;
constexpr int kWebErrorPartial = 141;
// The second pass runs only when the first one both built a web and failed on another.
constexpr int kWebPasses = 2;
// A profile end lies on another profile within this distance.
constexpr double kWebEndOnProfile = 1e-8;

struct P3 {
    double x, y, z;
};
P3 Sub(const P3& a, const P3& b) { return P3{a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const P3& a, const P3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 Cross(const P3& a, const P3& b) { return P3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Len(const P3& a) { return std::sqrt(Dot(a, a)); }
P3 Of(const double v[3]) { return P3{v[0], v[1], v[2]}; }

// Projects the point onto the line and holds the foot between the two ends. For p (7,4,0) and the
// segment (0,0,0) to (4,0,0), t is 28/16 = 1.75, clamped to 1, and the distance to (4,0,0) is 5.
double SegmentDistance(const P3& p, const P3& a, const P3& b) {
    const P3 ab = Sub(b, a);
    const double l2 = Dot(ab, ab);
    // A segment of no length would divide by zero; t = 0 measures to its start.
    double t = l2 > 0.0 ? Dot(Sub(p, a), ab) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const P3 q{a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
    return Len(Sub(p, q));
}

// The distance from a point to an arc drawn counter-clockwise about the
// normal from its start to its end.
double ArcDistance(const P3& p, const HostCurveRecord& c, const P3& normal) {
    const P3 ctr = Of(c.center), s = Of(c.start), e = Of(c.end);
    const double r = Len(Sub(s, ctr));
    const double nl = Len(normal);
    // Without a radius or a normal there is no frame to measure angles in, so the nearer end is
    // taken. The negated tests catch NaN as well.
    if (!(r > 0.0) || !(nl > 0.0)) return std::min(Len(Sub(p, s)), Len(Sub(p, e)));
    const P3 n{normal.x / nl, normal.y / nl, normal.z / nl};
    const P3 x{(s.x - ctr.x) / r, (s.y - ctr.y) / r, (s.z - ctr.z) / r};
    // x points to the arc's start and y a quarter turn on, so angles count from the start in the
    // drawing direction.
    const P3 y = Cross(n, x);
    double sweep = std::atan2(Dot(Sub(e, ctr), y), Dot(Sub(e, ctr), x));
    // atan2 gives at most half a turn either way. An end at -90 degrees becomes a sweep of 270,
    // and an end equal to the start becomes a full circle.
    if (sweep <= 0.0) sweep += 2.0 * std::numbers::pi;
    const P3 d = Sub(p, ctr);
    const double h = Dot(d, n);
    double a = std::atan2(Dot(d, y), Dot(d, x));
    // Brings the point's angle into the range of the sweep, so that the two can be compared.
    if (a < 0.0) a += 2.0 * std::numbers::pi;
    if (a <= sweep) {
        const double radial = std::hypot(Dot(d, x), Dot(d, y)) - r;
        // Combines the distance in the plane with the height above it: radius 5, a point 8 from
        // the axis and 4 above the plane give hypot(3, 4) = 5.
        return std::hypot(radial, h);
    }
    // Beyond the sweep the nearest point of the arc is one of its ends. This also covers a point a
    // hair before the start, whose angle has just become almost a full turn.
    return std::min(Len(Sub(p, s)), Len(Sub(p, e)));
}

struct WebProfileData {
    ComPtr<IJProfile> profile;
    ComPtr<IUnknown> unknown;
    std::vector<HostCurveRecord> curves;
    // Keeps this default when the profile's plane cannot be read; only the arc distance uses it.
    P3 normal{0, 0, 1};
    bool closed = false;
};

// A curve that is not an arc is measured as the straight line between its ends. Without curves the
// result is HUGE_VAL, so nothing lies on such a profile.
double ProfileDistance(const WebProfileData& d, const P3& p) {
    double best = HUGE_VAL;
    for (const HostCurveRecord& c : d.curves)
        best = std::min(best, c.type == HostCurveArc ? ArcDistance(p, c, d.normal)
                                                     : SegmentDistance(p, Of(c.start), Of(c.end)));
    return best;
}

tb::frame::RecomputeOptions WebOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMWebNetworkAssocFunction";
    o.inputCount = kWebInputs;
    o.countMismatchError = kRibErrorBuild;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    return o;
}

}  // namespace

// Sets up the shared list reader for a web, with draft only. CheckInputs passes a count of 0 when
// the treatment list is absent.
HRESULT GetWebTreatmentValues(int count, JIDREF* refs, TreatmentValues* out) {
    tbx::TreatmentListReader reader;
    reader.function = "GetWebTreatmentValues";
    reader.source = "Webnet";
    reader.queryLine = 80;
    reader.readLine = 83;
    reader.draftOnly = true;
    return tbx::ReadTreatmentValues(count, refs, out, reader);
}

// Fills out with the same profiles in building order, closed ones first. The caller owns one
// reference per slot and must release it; after a failure the slots are null and there is nothing
// to release.
HRESULT JMOrderWebProfiles(int count, IUnknown** profiles, IJProfile** out) {
    if (!out) return E_FAIL;
    for (int i = 0; i < count; ++i) out[i] = nullptr;
    if (count <= 0 || !profiles) return E_FAIL;
    std::vector<WebProfileData> data(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        data[i].profile = ComQuery<IJProfile>(profiles[i]);
        if (!data[i].profile) return E_FAIL;
    }
    int placed = 0;
    // The slot holds a plain pointer that outlives the local data vector, so it needs a reference
    // of its own.
    auto place = [&](int i) {
        data[i].profile->AddRef();
        out[placed++] = data[i].profile.Get();
    };
    std::vector<bool> pending(static_cast<size_t>(count), false);
    // Closed profiles may already have been placed when a later one fails; their references are
    // given back here.
    auto failAll = [&] {
        for (int i = 0; i < count; ++i)
            if (out[i]) {
                out[i]->Release();
                out[i] = nullptr;
            }
        return E_FAIL;
    };
    for (int i = 0; i < count; ++i) {
        int open = 1;
        if (FAILED(data[i].profile->GetClosure(&open))) return failAll();
        if (!open) {
            place(i);  // a closed profile ends on nothing
            continue;
        }
        int n = 0;
        if (FAILED(data[i].profile->GetCurveCount(&n)) || n < 1) return failAll();
        data[i].curves.resize(static_cast<size_t>(n));
        int got = 0;
        if (FAILED(data[i].profile->GetCurves(n, data[i].curves.data(), &got)) || got < 1) return failAll();
        // The call may give fewer curves than were counted. At least one must remain, since
        // front() and back() are used for the ends.
        data[i].curves.resize(static_cast<size_t>(got));
        HostPlaneRecord plane{};
        // A failure is tolerated here, as the normal matters only for arcs.
        if (SUCCEEDED(pf::ReadProfilePlane(data[i].profile.Get(), &plane))) data[i].normal = Of(plane.normal);
        pending[i] = true;
    }
    if (placed == count) return S_OK;
    // The neighbours of each pending profile: the first other pending
    // profile each of its ends lies on.
    std::vector<std::vector<int>> neighbours(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!pending[i]) continue;
        const P3 ends[2] = {Of(data[i].curves.front().start), Of(data[i].curves.back().end)};
        for (const P3& p : ends)
            for (int j = 0; j < count; ++j) {
                // Closed profiles are no longer pending and are passed over: they are already
                // ahead in the order, so nothing has to wait for them.
                if (j == i || !pending[j]) continue;
                if (ProfileDistance(data[j], p) <= kWebEndOnProfile) {
                    neighbours[i].push_back(j);
                    // One neighbour per end is enough, so a profile waits for two others at most.
                    break;
                }
            }
    }
    // Each round places the profiles whose neighbours are already placed. If 0 ends on 1 and 1
    // ends on 2, the rounds place 2, then 1, then 0. A round that places nothing ends the loop.
    bool moved = true;
    while (moved && placed < count) {
        moved = false;
        for (int i = 0; i < count; ++i) {
            if (!pending[i]) continue;
            const bool blocked = std::any_of(neighbours[i].begin(), neighbours[i].end(),
                                             [&](int j) { return pending[j]; });
            if (blocked) continue;
            pending[i] = false;
            place(i);
            moved = true;
        }
    }
    // Profiles that end on each other: in input order.
    for (int i = 0; i < count; ++i)
        if (pending[i]) {
            // Two such profiles block each other in every round; a profile waiting for one of them
            // is left over too and is placed here with them.
            pending[i] = false;
            place(i);
        }
    return S_OK;
}

namespace {

class WebNetworkRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = WebOptions();
        return o;
    }
    // Releases the profiles whose webs were not built; Work has released the others and set their
    // slots to null.
    ~WebNetworkRecompute() override {
        for (IJProfile* p : ordered_)
            if (p) p->Release();
    }

private:
    HRESULT CheckInputs() override {
        // Inputs 3 to 7 must be single objects that are present. The profiles are left out of this
        // test because they come as a list, tested next.
        for (int i = kWebInputProfiles; i <= kWebInputExtent; ++i)
            if (i != kWebInputProfiles && (!Input(i) || !Input(i)->object)) return Fail(kRibErrorBuild);
        int n = 0;
        JIDREF* list = List(kWebInputProfiles, &n);
        if (!list || n < 1) return Fail(kRibErrorBuild);
        // Keeps the references behind the plain pointers in profiles alive while the order is
        // worked out.
        std::vector<ComPtr<IUnknown>> held;
        std::vector<IUnknown*> profiles;
        for (int i = 0; i < n; ++i) {
            ComPtr<IUnknown> u;
            if (!list[i].object ||
                FAILED(list[i].object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(u.ReleaseAndGetAddressOf()))) ||
                !u)
                return Fail(kWebErrorProfiles);
            profiles.push_back(u.Get());
            held.push_back(u);
        }
        // JMOrderWebProfiles writes one slot per profile, so the room must be there before the
        // call.
        ordered_.assign(profiles.size(), nullptr);
        if (FAILED(JMOrderWebProfiles(n, profiles.data(), ordered_.data()))) return Fail(kWebErrorProfiles);
        int code = 0;
        if (FAILED(pf::ReadCodeInput(Input(kWebInputExtend), &code)) ||
            (code != kRibCodeExtend && code != kRibCodeNoExtend))
            return Fail(kRibErrorBuild);
        extend_ = code == kRibCodeExtend ? 1 : 0;
        if (FAILED(pf::ReadCodeInput(Input(kWebInputDirection), &code)) || !RibDirectionOfCode(code, &direction_))
            return Fail(kRibErrorBuild);
        if (FAILED(pf::ReadValueInput(Input(kWebInputThickness), &thickness_))) return Fail(kRibErrorBuild);
        // The side is not stored: symmetric is the one value accepted.
        if (FAILED(pf::ReadCodeInput(Input(kWebInputSide), &code)) || code != kRibCodeSymmetric)
            return Fail(kRibErrorBuild);
        if (FAILED(RibReadExtentAndDepth(Input(kWebInputExtent), Input(kWebInputDepth), &finite_, &depth_)))
            return Fail(kRibErrorBuild);
        int t = 0;
        JIDREF* treatment = List(kWebInputTreatment, &t);
        if (FAILED(GetWebTreatmentValues(treatment ? t : 0, treatment, &treatment_)))
            return Fail(kWebErrorTreatment);
        return S_OK;
    }
    HRESULT PrepareWork() override {
        return FAILED(RibReadPartBody(input1Typed_.Get(), &partBody_)) ? Fail(kRibErrorBuild) : S_OK;
    }
    int PartitionEntity() const override { return partBody_; }

    HRESULT Work() override {
        HostPlaneRecord plane{};
        if (ordered_.empty() || FAILED(pf::ReadProfilePlane(ordered_.front(), &plane))) return Fail(kRibErrorBuild);
        ExtentProfilePlane profilePlane{};
        // The copy relies on both records having the same layout; the assertion can check only
        // their size.
        static_assert(sizeof(profilePlane) == sizeof(plane));
        std::memcpy(&profilePlane, &plane, sizeof plane);
        // A single web has no earlier web to preserve, so it is built without a mark.
        const bool several = ordered_.size() > 1;
        pf::PartitionMark mark;
        int partition = 0;
        if (several && (pf::AskPartition(partBody_, &partition) || mark.Make(partition))) return Fail(kRibErrorBuild);
        JMBooleanFeatureStopWatch watch;
        watch.SetFeature(feature_.Get());
        bool builtAny = false, lastPassFailed = false;
        int builderError = 0;
        for (int pass = 0; pass < kWebPasses; ++pass) {
            bool passFailed = false, retry = false;
            for (IJProfile*& profile : ordered_) {
                if (!profile) continue;
                pf::TempEntity wire;
                if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), profile, feature_.Get(), wire.Out())) ||
                    !wire.Tag())
                    return Fail(kRibErrorBuild);
                pf::DebugCheckBodyUnused(wire.Tag(), "profwire");
                // A nonzero result means the web was built. The plane and normal are those of the
                // first profile in the order and are used for every web; without a finite extent
                // the depth is passed as null.
                const int built = api_place_web(domain_.Get(), featureId_, extend_, partBody_, wire.Tag(),
                                                plane.normal[0], plane.normal[1], plane.normal[2], direction_,
                                                thickness_, finite_ ? &depth_ : nullptr, profile, version_,
                                                &treatment_, &profilePlane, &watch);
                // The wire goes before the mark moves: a later roll-back to
                // that mark would bring it back into the partition.
                if (pf::Delete(wire.Release())) return Fail(kRibErrorBuild);
                if (built) {
                    builtAny = true;
                    profile->Release();
                    profile = nullptr;
                    // An earlier web failed on the body as it was before this one; now that the
                    // body has changed, it gets another try.
                    if (passFailed) retry = true;
                    // Moving the mark takes the new web into the state that a later roll-back
                    // returns to.
                    if (several && mark.Make(partition)) return Fail(kRibErrorBuild);
                } else {
                    // Overwritten by each failure, so the last one's code is reported if no web
                    // gets built.
                    builderError = RibState().featureError;
                    passFailed = true;
                    if (builtAny) retry = true;
                    if (several && mark.Goto()) return Fail(kRibErrorBuild);
                }
            }
            // Only the last pass counts: if A fails, B is built and A then succeeds in the second
            // pass, the network is complete.
            lastPassFailed = passFailed;
            if (!retry) break;
        }
        if (lastPassFailed) {
            if (!builtAny) return Fail(builderError ? builderError : kRibErrorBuild);
            // Some webs stand and some are lacking: the result body is still set below, and
            // FinalStatus turns this error into a failed recompute.
            featureError_ = kWebErrorPartial;
        }
        resultBody_ = partBody_;
        return S_OK;
    }
    // Any feature error fails the recompute, a partial web network too.
    HRESULT FinalStatus(HRESULT hr) override {
        return featureError_ ? JM_E_RECOMPUTE_FAILED : RecomputeFrame::FinalStatus(hr);
    }
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        records[0].resultEntity = partBody_;
        records[0].resultKind = kResultKindUnset;
    }

    // Owned references in building order; a null slot marks a web that has been built.
    std::vector<IJProfile*> ordered_;
    int extend_ = 0;
    int direction_ = 0;
    double thickness_ = 0.0;
    // When false, depth_ is not passed to the web builder.
    bool finite_ = true;
    double depth_ = 0.0;
    TreatmentValues treatment_;
    int partBody_ = 0;
};

}  // namespace

extern "C" HRESULT JMWebNetworkAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** propertyCopy, void* passThrough) {
    WebNetworkRecompute f(WebNetworkRecompute::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
