// Tube end treatments: one end of a tube expanded (U, V), reduced (neck) or
// capped (dome). The straight end portion is cut off the tube by a short
// tube piece that covers it, and the end profile, revolved a full turn about
// the tube's axis at that end, is united in its place.
#include "sweep/TubeEndTreatment.h"

#include <gmkernel/gm_ops.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "extrude/ExtrudeRecords.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "sweep/Tube.h"
#include "sweep/TubeEndProfile.h"

namespace sweep {
namespace {

constexpr const char* kSource = "Tube";
constexpr int kInputCount = 6;
constexpr double kFullTurn = 6.283185307179586;
constexpr int kEndPathLabel = 1;
constexpr int kUniteTool = 1;
constexpr int kTreatmentType = 47;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 Sub(const double a[3], const double b[3]) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }
bool Unit(Vec3& a) {
    const double n = Norm(a);
    if (!(n > 0) || !std::isfinite(n)) return false;
    a = {a.x / n, a.y / n, a.z / n};
    return true;
}

// The centreline as the tube data hands it out, released when done.
class Centreline {
public:
    explicit Centreline(IUnknown* tubeData) : tubeData_(tubeData) {}
    ~Centreline() { pf::ReleaseTubeRecords(tubeData_, &list_); }
    Centreline(const Centreline&) = delete;
    Centreline& operator=(const Centreline&) = delete;
    HostRecordList* List() { return &list_; }
    int Count() const { return list_.items ? list_.count : 0; }
    const HostCentrelineSegment& operator[](int i) const {
        return *static_cast<const HostCentrelineSegment*>(list_.items[i]);
    }

private:
    IUnknown* tubeData_;
    HostRecordList list_{0, nullptr};
};

// The treated end of the centreline: the end point, the unit direction
// into the tube and the length of the straight portion there (the end line
// and the following lines running the same way). False when the end
// segment is not a line.
bool EndLine(const Centreline& line, int end, Vec3* point, Vec3* inward, double* straight) {
    const int n = line.Count();
    auto direction = [&](int i, Vec3* d, double* length) {
        const HostCentrelineSegment& s = line[i];
        *d = Sub(s.end, s.start);
        *length = Norm(*d);
        if (end == 1) *d = {-d->x, -d->y, -d->z};
        return Unit(*d);
    };
    const int first = end == 0 ? 0 : n - 1;
    const int step = end == 0 ? 1 : -1;
    if (n <= 0 || line[first].kind != HostSegmentLine) return false;
    double length = 0;
    if (!direction(first, inward, &length)) return false;
    const double* p = end == 0 ? line[first].start : line[first].end;
    *point = {p[0], p[1], p[2]};
    *straight = length;
    for (int i = first + step; i >= 0 && i < n && line[i].kind == HostSegmentLine; i += step) {
        Vec3 d;
        double l = 0;
        if (!direction(i, &d, &l) || Dot(d, *inward) < 1 - 1e-12) break;
        *straight += l;
    }
    return true;
}

// The normal of the plane the centreline bends in: that of its first arc
// not square to the end line (a null vector for a straight centreline).
tagGUnitVector BendNormal(const Centreline& line, const Vec3& inward) {
    for (int i = 0; i < line.Count(); ++i) {
        if (line[i].kind != HostSegmentArc) continue;
        Vec3 n{line[i].normal[0], line[i].normal[1], line[i].normal[2]};
        Vec3 r = Cross(n, inward);
        if (Unit(r)) return McMakeUnitVector(n.x, n.y, n.z);
    }
    return tagGUnitVector{0, 0, 0};
}

tagGPosition Pos(const Vec3& v) { return McMakePosition(v.x, v.y, v.z); }
tagGUnitVector Dir(const Vec3& v) { return McMakeUnitVector(v.x, v.y, v.z); }

// What the end profile is built from and what it gives: the profile plane,
// the end line (its point and the direction into the tube) and the end
// path's length along it.
struct EndProfile {
    SweepProfilePlane plane{};
    Vec3 endPoint, inward, radial;
    double pathLength = 0;
};

// Checks the treatment's dimensions and builds the closed end profile on
// the empty (minimum) body, its edges named as profile elements 1, 2, 3 ...
// in construction order. 1 with *featureError when a dimension check fails
// (nothing built); E_INVALIDARG for an unknown shape; a failure to build it
// with feature error 51.
HRESULT CreateProfileWire(int end, TubeEndRequest rq, const Centreline& line, IUnknown* domain, int featureId,
                          int body, EndProfile* out, int* featureError) {
    static const char* const kFn = "CreateProfileWire";
    *featureError = 0;
    rq.segmentCount = line.Count();
    rq.endIsLine = EndLine(line, end, &out->endPoint, &out->inward, &rq.straightLength);
    TubeEndProfile profile;
    if (const int error = LayOutTubeEndProfile(rq, &profile)) {
        if (error < 0) return E_INVALIDARG;
        *featureError = error;
        return 1;
    }
    tagGUnitVector normal = BendNormal(line, out->inward);
    if (FAILED(CalcProfilePlane(Pos(out->endPoint), Dir(out->inward), &normal, &out->plane.origin))) {
        *featureError = kFeTubeOther;
        return HRerrEx(E_UNEXPECTED, "the profile plane", kSource, __LINE__, kFn);
    }
    out->plane.normal = normal;
    out->radial = Cross({normal.x, normal.y, normal.z}, out->inward);
    out->pathLength = profile.extent;
    const HRESULT hr =
        ImprintTubeEndProfile(profile, Pos(out->endPoint), Dir(out->inward), Dir(out->radial), domain, featureId, body);
    if (FAILED(hr)) {
        *featureError = kFeTubeOther;
        return HRerrEx(hr, "the end profile", kSource, __LINE__, kFn);
    }
    return S_OK;
}

const tb::frame::RecomputeOptions& TreatmentOptions() {
    static const tb::frame::RecomputeOptions o = [] {
        tb::frame::RecomputeOptions r;
        r.function = "JMTubeEndTreatmentFunction";
        r.outputIid = &IJBodyFeature::iid;
        r.requireInput1 = true;
        r.resultKind = 0;  // the tube's body, modified
        r.recordNamingId = false;
        r.invalidResultError = kFeatureErrorBodyCheck;
        return r;
    }();
    return o;
}

class TubeEndTreatment : public tb::frame::RecomputeFrame {
public:
    TubeEndTreatment(int shape, JIDREF* in0, JIDREF* in1, JIDREF* in2, int end, IUnknown* output)
        : RecomputeFrame(TreatmentOptions(), in0, in1, output), shape_(shape), end_(end), in2_(in2) {}

protected:
    HRESULT CheckInputs() override {
        std::vector<int> bodies;
        const HRESULT asked = pf::AskOwnerBodies(Input1Ref()->object, HostBodiesTarget, bodies);
        if (asked == pf::kForeignInput) return Fail(kFeatureErrorInput1);  // a tube of another part
        if (FAILED(asked) || bodies.empty()) return E_FAIL;
        tubeBody_ = bodies.front();
        if (!in2_ || !in2_->object || !ComQuery<IJTubeData>(in2_->object)) return Fail(kFeTubeOther);
        tubeData_ = ComPtr<IUnknown>(in2_->object);
        return S_OK;
    }

    HRESULT Work() override {
        static const char* const kFn = "JMTubeEndTreatmentFunction";
        // the treatment's record and the tube at that end
        // the record as the shape's own layout, read back member by member
        alignas(HostTubeEndUNeck) unsigned char record[sizeof(HostTubeEndUNeck)]{};
        int size = 0;
        switch (shape_) {
        case kTreatU:
        case kTreatNeck: size = sizeof(HostTubeEndUNeck); break;
        case kTreatV: size = sizeof(HostTubeEndV); break;
        case kTreatDome: size = sizeof(HostTubeEndDome); break;
        default: return E_INVALIDARG;
        }
        const std::int32_t shapeField = shape_;
        std::memcpy(record, &shapeField, sizeof shapeField);
        Centreline line(tubeData_.Get());
        double D = 0, t = 0;
        bool solid = false;
        const HRESULT asked =
            pf::AskTubeEndTreatment(tubeData_.Get(), end_, record, size, line.List(), &D, &t, &solid);
        if (FAILED(asked) || asked == 1) return Fail(kFeTubeOther);
        if (solid && (shape_ == kTreatU || shape_ == kTreatV)) return Fail(kFeEndSolidTube);
        int modeFlag = 0;
        if (FAILED(pf::AskTubeModeFlag(tubeData_.Get(), &modeFlag))) return Fail(kFeTubeOther);

        TubeEndRequest rq;
        rq.shape = shape_;
        if (shape_ == kTreatV) {
            HostTubeEndV v{};
            std::memcpy(&v, record, sizeof v);
            rq.a = v.a;
            rq.c = v.c;
            rq.d = v.d;
        } else if (shape_ != kTreatDome) {
            HostTubeEndUNeck u{};
            std::memcpy(&u, record, sizeof u);
            rq.a = u.a;
            rq.b = u.b;
            rq.c = u.c;
            rq.d = u.d;
        }
        rq.D = D;
        rq.t = t;
        rq.solidTube = solid;
        rq.tolerance = McGetDistanceTolerance();
        // empty bodies for the profile and the end path
        int err = pf::MinimumBodyCreate(&profile_);
        if (!err) err = pf::MinimumBodyCreate(&endPath_);
        if (err) return KernelFailure(err, "the empty bodies", kFn);
        EndProfile ends;
        int profileError = 0;
        const HRESULT made = CreateProfileWire(end_, rq, line, domain_.Get(), featureId_, profile_, &ends,
                                               &profileError);
        if (profileError) return Fail(profileError);
        if (made != S_OK) return FAILED(made) ? made : E_FAIL;
        const Vec3 endPoint = ends.endPoint, inward = ends.inward, radial = ends.radial;

        // the end path: along the axis over the treated portion, imprinted on
        // its minimum body as profile element 1
        std::vector<int> acorns;
        err = pf::BodyAskVertices(endPath_, acorns);
        int pathLine = 0;
        if (!err) err = pf::LineCreate(Pos(endPoint), Dir(inward), &pathLine);
        if (err) return KernelFailure(err, "the end path", kFn);
        const HRESULT imprinted = ImprintAndAttribute(endPath_, pathLine, 0.0, ends.pathLength, kEndPathLabel,
                                                      domain_.Get(), featureId_, false);
        pf::DeleteIfAlive(pathLine);
        if (FAILED(imprinted)) return Fail(kFeTubeOther);
        for (int v : acorns) pf::VertexDeleteAcorn(v);

        // the piece that covers the end portion
        if (modeFlag == 0) {
            HostSweepPlane hostPlane{};
            int ignoredPath = 0, problems = 0;
            const HRESULT bodies = pf::AskTubeBodies(tubeData_.Get(), feature_.Get(), end_, &outer_, &inner_,
                                                     &hostPlane, &ignoredPath, &problems);
            pf::DeleteIfAlive(ignoredPath);
            if (FAILED(bodies) || !outer_) return Fail(kFeTubeOther);
            const SweepProfilePlane plane{
                McMakePosition(hostPlane.origin[0], hostPlane.origin[1], hostPlane.origin[2]),
                McMakeUnitVector(hostPlane.normal[0], hostPlane.normal[1], hostPlane.normal[2])};
            int error = 0;
            const HRESULT made = MakeTubeBody(domain_.Get(), featureId_, &outer_, &inner_, &plane, endPath_,
                                              feature_.Get(), &piece_, &error);
            if (error) return Fail(error);
            if (FAILED(made)) return Fail(kFeTubeOther);
        } else {
            // the wall's section over the end portion, spun about the axis
            err = pf::Copy(endPath_, &piece_);
            const double bore = solid ? 0.0 : D / 2 - t;
            const double wall = solid ? D / 2 : t;
            if (!err && bore > 0)
                err = pf::BodyTranslate(piece_, tagGVector{bore * radial.x, bore * radial.y, bore * radial.z});
            if (!err) {
                std::vector<int> sides, sources;
                err = pf::BodySweep(piece_, tagGVector{wall * radial.x, wall * radial.y, wall * radial.z}, sides,
                                    sources);
            }
            if (!err) err = pf::BodySpin(piece_, Pos(endPoint), Dir(inward), kFullTurn);
            if (err) return KernelFailure(err, "the end piece", kFn);
        }

        // the end portion cut off
        std::vector<int> pieces;
        int tool = piece_;
        err = pf::BodySubtractBodies(tubeBody_, &tool, pieces);
        if (!tool) piece_ = 0;
        if (err != GM_ERR_OK && err != GM_ERR_bool_accepted) {
            pf::ReportKernelError(err, "GM_BODY_subtract_bodies", kSource, __LINE__, kFn);
            featureError_ = kFeTubeOther;
            return E_UNEXPECTED;
        }
        if (pieces.size() != 1) {
            featureError_ = kFeTubeOther;
            return HRerrEx(E_UNEXPECTED, "cutting the end off does not leave one tube body", kSource, __LINE__, kFn);
        }
        tubeBody_ = pieces.front();

        // the new end revolved about the axis and united
        tagGPosition axisPoint = Pos(endPoint);
        tagGUnitVector axis = Dir(inward);
        tagGUnitVector normal = Dir(Cross(inward, radial));
        tagGUnitVector direction = normal;
        int flags = 0;
        const int revolved = QX_finite_revolved_closed(&tubeBody_, &profile_, &normal, &direction, nullptr,
                                                       &axisPoint, &axis, kFullTurn, kUniteTool, feature_.Get(),
                                                       domain_.Get(), featureId_, &flags, kTreatmentType,
                                                       version_, 0);
        if (revolved) return Fail(revolved > 0 ? revolved : kFeTubeOther);
        resultBody_ = tubeBody_;
        return S_OK;
    }

    void Cleanup(HRESULT) override {
        for (int* b : {&profile_, &endPath_, &piece_, &outer_, &inner_}) pf::DeleteIfAlive(std::exchange(*b, 0));
    }

private:
    HRESULT KernelFailure(int err, const char* what, const char* fn) {
        pf::ReportKernelError(err, what, kSource, __LINE__, fn);
        featureError_ = kFeTubeOther;
        return E_UNEXPECTED;
    }

    const int shape_;
    const int end_;
    JIDREF* const in2_;
    ComPtr<IUnknown> tubeData_;
    int tubeBody_ = 0;
    int profile_ = 0, endPath_ = 0, piece_ = 0, outer_ = 0, inner_ = 0;
};

// The eight entries: shape, end and the line their count report names.
template <int Shape, int End, int Line>
HRESULT Entry(const char* name, int count, AssocArg* inputs, IUnknown* output) {
    if (FAILED(tb::frame::CheckInputCount(count, kInputCount, name, kSource, Line))) return E_INVALIDARG;
    return JMTubeEndTreatmentFunction(Shape, tb::frame::SingleInput(inputs, count, 0),
                                      tb::frame::SingleInput(inputs, count, 1),
                                      tb::frame::SingleInput(inputs, count, kTubeDataInput), End, output);
}

}  // namespace
}  // namespace sweep

extern "C" HRESULT JMTubeEndTreatmentFunction(int shape, JIDREF* input0, JIDREF* input1, JIDREF* input2, int end,
                                              IUnknown* output) {
    sweep::TubeEndTreatment treatment(shape, input0, input1, input2, end, output);
    return treatment.Run();
}

#define TB_TUBE_END_ENTRY(name, shape, end, line)                                                           \
    extern "C" HRESULT name(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**, void*) { \
        return sweep::Entry<shape, end, line>(#name, count, inputs, output);                               \
    }
TB_TUBE_END_ENTRY(JMTubeStartUEndTreatmentFunction, sweep::kTreatU, 0, 421)
TB_TUBE_END_ENTRY(JMTubeEndUEndTreatmentFunction, sweep::kTreatU, 1, 456)
TB_TUBE_END_ENTRY(JMTubeStartVEndTreatmentFunction, sweep::kTreatV, 0, 1855)
TB_TUBE_END_ENTRY(JMTubeEndVEndTreatmentFunction, sweep::kTreatV, 1, 1889)
TB_TUBE_END_ENTRY(JMTubeStartDomeEndTreatmentFunction, sweep::kTreatDome, 0, 1923)
TB_TUBE_END_ENTRY(JMTubeEndDomeEndTreatmentFunction, sweep::kTreatDome, 1, 1957)
TB_TUBE_END_ENTRY(JMTubeStartNeckEndTreatmentFunction, sweep::kTreatNeck, 0, 1992)
TB_TUBE_END_ENTRY(JMTubeEndNeckEndTreatmentFunction, sweep::kTreatNeck, 1, 2027)
#undef TB_TUBE_END_ENTRY
