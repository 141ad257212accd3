// The wire feature: every segment of the host's wire definition is a
// circular profile swept along its own path; segments marked for it get a
// solid sphere on each end; all segment solids are united into one body,
// named and posted as the feature's solid.
#include "sweep/WireFeature.h"

#include <gmkernel/gm_ops.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "loft/LoftFaceMaps.h"
#include "sweep/SweepAlongWire.h"
#include "sweep/TubeDataRecompute.h"
#include "sweep/Tube.h"

namespace sweep {
namespace {

constexpr const char* kSource = "Wire";
constexpr int kInputCount = 6;
constexpr int kWireType = 106;
constexpr unsigned char kNameFaces = 1;
constexpr int kNoLaw = 1;
// Serves both as an angle in radians and as the least usable length of the rotation axis before it
// is normalised.
constexpr double kPoleAngle = 1e-12;

}  // namespace

// Matches whole values, so combined bits such as 9 (8 and 1) fall to the default, as does 0. The
// fallback is the tube's general code, and bit value 8 gives 3052, the same number as
// kFeWireSelfIntersecting.
int WireProblemError(int bits) {
    switch (bits) {
    case 1: return 3051;
    case 4: return 3081;
    case 8: return 3052;
    case 16: return 3053;
    case 64: return 3054;
    case 256: return 3055;
    case 512: return 3056;
    case 2048: return 3082;
    case 4096: return 3083;
    default: return kFeTubeOther;
    }
}

HRESULT MakeWireBody(IUnknown* domain, int featureId, int* profile, const HostWirePlaneRecord* planeRecord, int path,
                     IUnknown* feature, int* body, int* featureError, int* endCap, int* startCap) {
    static const char* const kFn = "MakeWireBody";
    // All pointers are tested before any output is written, so on E_POINTER the outputs keep what
    // the caller had in them.
    if (!body || !featureError || !endCap || !startCap || !profile || !planeRecord) return E_POINTER;
    *body = *featureError = *endCap = *startCap = 0;
    int version = 0;
    if (HRESULT hr = pf::GetFeatureVersion(feature, &version); FAILED(hr))
        return HRerrEx(hr, "the feature's version cannot be read", kSource, __LINE__, kFn);
    const HostSweepPlane& hp = planeRecord->plane;
    const SweepProfilePlane plane{McMakePosition(hp.origin[0], hp.origin[1], hp.origin[2]),
                                  McMakeUnitVector(hp.normal[0], hp.normal[1], hp.normal[2])};
    tagJMFaceToEdgeMap* map = nullptr;
    const int status = JMSweepAlongWire(domain, featureId, 0, profile, &plane, path, 0, 0, feature, kNameFaces,
                                        GM_sweep_align_normal, body, &map, static_cast<unsigned>(version),
                                        kWireType, 0, 0, kNoLaw, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The sweep writes straight into *body and may have made a map before failing, so both are
    // reset here.
    if (status) {
        JMDeleteFaceToEdgeMap(&map);
        *body = 0;
        *featureError = status == GM_sweep_status_self_intersect ? kFeWireSelfIntersecting : kFeWireSweepFailed;
        return E_FAIL;
    }
    // Only the first cap of each end is taken, and an end without caps leaves its output 0. The
    // tags are copied out before the map is deleted; the faces they name belong to the body.
    if (map) {
        if (map->endCaps.Count() > 0) *endCap = map->endCaps[0];
        if (map->startCaps.Count() > 0) *startCap = map->startCaps[0];
    }
    JMDeleteFaceToEdgeMap(&map);
    return S_OK;
}

// The result is always the tag of the first body, because the others are united into it. Callers
// can therefore go on using that tag and need only deal with the remaining entries.
int BooleanWireBodies(std::vector<int>& bodies, int* result) {
    static const char* const kFn = "BooleanWireBodies";
    // An empty list is refused before *result is cleared, so *result is defined only once this
    // test has passed.
    if (!result || bodies.empty()) return GM_ERR_bad_argument;
    *result = 0;
    if (bodies.size() == 1) {
        *result = bodies.front();
        return GM_ERR_OK;
    }
    const GM_boolean_o10_t options =
        pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
    const int target = bodies.front();
    // The kernel call works on a copy without the target, so tool i belongs to bodies[i + 1]. With
    // bodies {10, 11, 12} the tools are {11, 12}; if 11 is consumed the list becomes {10, 0, 12}.
    // The copy back comes before the error checks, so that after a failed unite callers do not
    // delete bodies that are already gone.
    std::vector<int> tools(bodies.begin() + 1, bodies.end());
    const int err = pf::BodyBoolean2(target, static_cast<int>(tools.size()), tools.data(), options);
    // the tools the kernel consumed are gone from the list
    for (std::size_t i = 0; i < tools.size(); ++i) bodies[i + 1] = tools[i];
    if (err == GM_boolean_result_failed) {
        HRerrEx(E_UNEXPECTED, "the unite of the wire's bodies failed", kSource, __LINE__, kFn);
        return err;
    }
    // GM_ERR_bool_accepted counts as success, as it does for the tube's subtraction.
    if (err != GM_ERR_OK && err != GM_ERR_bool_accepted) {
        pf::ReportKernelError(err, "FuBodyBoolean2", kSource, __LINE__, kFn);
        return err;
    }
    *result = target;
    return GM_ERR_OK;
}

int AttachAttributesToFaces(int body, const HostWireSegmentData* data, int partition, int* groupOut) {
    static const char* const kFn = "AttachAttributesToFaces";
    if (groupOut) *groupOut = 0;
    std::vector<int> faces;
    int err = pf::BodyAskFaces(body, faces);
    if (err) {
        pf::ReportKernelError(err, "GM_BODY_ask_faces", kSource, __LINE__, kFn);
        return err;
    }
    int group = 0;
    if ((err = pf::GroupCreate(faces, &group))) {
        pf::ReportKernelError(err, "GM_GROUP_create_from_entities", kSource, __LINE__, kFn);
        return err;
    }
    // A segment without data is attached as a null pointer of size 0. *groupOut is set only once
    // the attachment has succeeded, so a caller never gets a group lacking the data.
    if ((err = pf::AttachGroupAttribute(group, data, data ? static_cast<int>(sizeof *data) : 0, partition)))
        HRerrEx(E_UNEXPECTED, "the segment's data cannot be attached", kSource, __LINE__, kFn);
    else if (groupOut)
        *groupOut = group;
    return err;
}

namespace {

// Caps a segment's end with a sphere of the cap's circle, its face named
// from the cap. The kernel status.
int SphereOnCap(IUnknown* domain, int featureId, int cap, int* sphere) {
    *sphere = 0;
    std::vector<int> edges;
    int err = pf::FaceAskEdges(cap, edges);
    if (err) return err;
    if (edges.empty()) return GM_ERR_bad_argument;
    int curve = 0, curveClass = 0;
    // The second query, with the flag reversed, runs when the first fails or yields no curve, and
    // from then on only its own error counts.
    err = pf::EdgeAskGeometry(edges.front(), true, &curve, &curveClass);
    if (err || !curve) err = pf::EdgeAskGeometry(edges.front(), false, &curve, &curveClass);
    if (err) return err;
    GM_CIRCLE_sf_t circle{};
    if ((err = pf::CircleAsk(curve, &circle))) return err;
    const GM_vector_t& c = circle.basis_set.location;
    const tagGPosition centre = McMakePosition(c.coord[0], c.coord[1], c.coord[2]);
    if ((err = pf::SphereCreate(centre, circle.radius, sphere))) return err;
    // the sphere's poles onto the segment's axis: its seam then stays clear
    // of the circle where it meets the segment, and each half is one face
    const GM_vector_t& n = circle.basis_set.axis;
    // The angle from the z axis to the cap's normal. The clamp keeps a component that rounding
    // pushed just past 1 from turning acos into NaN.
    const double turn = std::acos(std::clamp(n.coord[2], -1.0, 1.0));
    if (turn > kPoleAngle) {
        // For n = (1, 0, 0) the turn is 90 degrees and the axis (0, 1, 0), which carries z onto x.
        // For n = (0, 0, -1) the turn is 180 degrees but the cross product vanishes, so the x axis
        // stands in; any axis square to z would do, and the division by zero is avoided.
        const double sx = -n.coord[1], sy = n.coord[0];  // z x n
        const double s = std::hypot(sx, sy);
        const tagGUnitVector axis = s > kPoleAngle ? McMakeUnitVector(sx / s, sy / s, 0) : McMakeUnitVector(1, 0, 0);
        if ((err = pf::BodyRotate(*sphere, centre, axis, turn))) return err;
    }
    std::vector<int> faces;
    if ((err = pf::BodyAskFaces(*sphere, faces)) || faces.empty()) return err ? err : GM_ERR_bad_argument;
    if (FAILED(pf::NameFromEntity(domain, cap, faces.front(), featureId, 0))) return GM_ERR_general;
    return GM_ERR_OK;
}

const tb::frame::RecomputeOptions& WireOptions() {
    // Built once on first use; all wire features read this one object, so it is handed out as
    // const.
    static const tb::frame::RecomputeOptions o = [] {
        tb::frame::RecomputeOptions r;
        r.function = "JMWireFunction";
        r.inputCount = kInputCount;
        r.outputIid = &IJBodyFeature::iid;
        r.postFlags = 3;
        return r;
    }();
    return o;
}

class WireFeature : public TubeDataRecompute {
public:
    WireFeature(int count, AssocArg* inputs, IUnknown* context, IUnknown* output, IUnknown** copy, void* pass)
        : TubeDataRecompute(WireOptions(), count, inputs, context, output, copy, pass) {}
    // Cleanup releases the same list; doing it here too covers an object destroyed without a
    // cleanup, and means the release has to accept a list it has already emptied.
    ~WireFeature() override { pf::ReleaseTubeRecords(tubeData_.Get(), &segmentData_); }

protected:
    HRESULT Work() override {
        static const char* const kFn = "JMWireFunction";
        int problems = 0;
        const HRESULT asked = pf::AskWireBodies(tubeData_.Get(), feature_.Get(), profiles_, planes_, paths_,
                                                &segmentData_, &problems);
        // Stricter than the tube: any problem bit ends the feature, even when the query itself
        // succeeded. A failed query without bits ends as kFeTubeOther through the default case.
        if (FAILED(asked) || problems) return Fail(WireProblemError(problems));
        const std::size_t n = profiles_.size();
        // Profiles, planes, paths and data are parallel arrays read with one index below, so their
        // counts must agree before the loop starts.
        if (n == 0 || planes_.size() != n || paths_.size() != n ||
            static_cast<std::size_t>(segmentData_.count) != n || !segmentData_.items)
            return E_FAIL;

        for (std::size_t i = 0; i < n; ++i) {
            const auto* data = static_cast<const HostWireSegmentData*>(segmentData_.items[i]);
            {
                // the segment's data recorded on a copy of its path, which
                // is not kept
                int copy = 0;
                // Unlike the tube's copy of its path, a failure here ends the feature. The copy is
                // deleted before the error is looked at, so both outcomes leave nothing behind.
                int err = pf::Copy(paths_[i], &copy);
                if (!err) err = pf::AttachGroupAttribute(copy, data, data ? static_cast<int>(sizeof *data) : 0,
                                                         partition_);
                pf::DeleteIfAlive(copy);
                if (err) {
                    kernelStatus_ = err;
                    return E_FAIL;
                }
            }
            int body = 0, error = 0, endCap = 0, startCap = 0;
            const HRESULT made = MakeWireBody(domain_.Get(), featureId_, &profiles_[i], &planes_[i], paths_[i],
                                              feature_.Get(), &body, &error, &endCap, &startCap);
            if (error) return Fail(error);
            if (FAILED(made)) return Fail(kFeTubeOther);
            // Recorded before the spheres are made, so that any later failure leaves the segment
            // for Cleanup to delete.
            solids_.push_back(body);
            if (data && (data->endKind == kHostWireSphereEnds || data->endKind == kHostWireSphereEndsBoth)) {
                std::vector<int> parts{body};
                for (int cap : {endCap, startCap}) {
                    int sphere = 0;
                    const int err = SphereOnCap(domain_.Get(), featureId_, cap, &sphere);
                    // SphereOnCap can fail after it has created the sphere, for instance while
                    // turning or naming it, so the tag is kept before the error is tested.
                    if (sphere) parts.push_back(sphere);
                    if (err) {
                        // Starts at 1 because parts[0] is the segment's body, which solids_
                        // already owns; deleting it here would take it from Cleanup.
                        for (std::size_t k = 1; k < parts.size(); ++k) pf::DeleteIfAlive(parts[k]);
                        pf::ReportKernelError(err, "the end sphere", kSource, __LINE__, kFn);
                        kernelStatus_ = err;
                        return E_FAIL;
                    }
                }
                int united = 0;
                // The unite keeps the tag of parts[0], so body and its entry in solids_ now stand
                // for the segment with its spheres, and united need not be read. Consumed spheres
                // are zero in parts by the time the loop below deletes what is left.
                const int err = BooleanWireBodies(parts, &united);
                for (std::size_t k = 1; k < parts.size(); ++k) pf::DeleteIfAlive(parts[k]);
                if (err) return Fail(kFeTubeOther);
            }
            // Placed after the spheres are united, so their faces join the segment's group, and
            // before the final unite, while the body still holds this segment's faces alone.
            AttachAttributesToFaces(body, data, partition_);
        }
        int result = 0;
        const int err = BooleanWireBodies(solids_, &result);
        if (err) {
            featureError_ = kFeTubeOther;
            return HRerrEx(E_UNEXPECTED, "the segments of the wire do not unite", kSource, __LINE__, kFn);
        }
        // This is the same tag as solids_[0], also for a wire of one segment.
        resultBody_ = result;
        return S_OK;
    }

    void Cleanup(HRESULT status) override {
        for (int& b : profiles_) pf::DeleteIfAlive(std::exchange(b, 0));
        for (int& b : paths_) pf::DeleteIfAlive(std::exchange(b, 0));
        // On success solids_ is left alone because its first entry is the result. On failure that
        // body can be named by both solids_ and resultBody_, so the second delete may meet a dead
        // tag and relies on the check for life.
        if (FAILED(status) && !keepResult_) {
            for (int& b : solids_) pf::DeleteIfAlive(std::exchange(b, 0));
            pf::DeleteIfAlive(std::exchange(resultBody_, 0));
        }
        pf::ReleaseTubeRecords(tubeData_.Get(), &segmentData_);
    }

private:
    std::vector<int> profiles_, paths_, solids_;
    std::vector<HostWirePlaneRecord> planes_;
    // Starts empty so that the release in the destructor has a defined list even when Work never
    // ran.
    HostRecordList segmentData_{0, nullptr};
};

}  // namespace
}  // namespace sweep

extern "C" HRESULT JMWireFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** propertyCopy, void* passThrough) {
    sweep::WireFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
