// The thread feature's recompute and update functions and the queries they
// stand on: the clash of a new thread with the threads already on a face,
// the end of a cylinder an edge or vertex marks, and the thread's axis. A
// taper pipe thread drafts its face into a cone (TaperPipeDraft.h).
#include "hole/ThreadFeature.h"

#include "hole/HoleAttribute.h"
#include "hole/HoleFeature.h"
#include "hole/TaperPipeDraft.h"
#include "hole/ThreadRecords.h"

#include <coreutil/errors.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/InputsOnly.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "frame/RecomputeFrame.h"

namespace {

// The two names label the error reports of the two exported functions, and the recompute options
// carry the first one as well.
const char* const kThreadFunction = "JMThreadFunction";
const char* const kThreadUpdateFunction = "JMThreadParamsToHoleDataUpdateFunc";
// The counts cover the whole argument list, including inputs that this code never reads by index.
// ThreadOptions hands the first to the recompute frame, and the update function hands the second
// to InputsOnly.
constexpr int kThreadInputCount = 11;
constexpr int kThreadUpdateInputCount = 5;

// Positions in the recompute's argument list. Inputs 0 and 1 are reached through FeatureRef and
// Input1Ref, so they have no entry here. Inputs 3, 4 and 5 are lists that run in parallel: entry i
// of the end codes and end proxies belongs to face i.
enum ThreadInput : int {
    kThreadInputHoleData = 2,
    kThreadInputFaces = 3,
    kThreadInputEndCodes = 4,
    kThreadInputEndProxies = 5,
};
// The hole data is both input 0 and the object the function writes to. The length arrives in
// metres and has to be turned into table units before it is stored.
enum ThreadUpdateInput : int {
    kUpdateInputHoleData = 0,
    kUpdateInputLength = 1,
    kUpdateInputTaperAngle = 2,
};

// Threads of features before version 2 set this hole type on their data.
constexpr int kOldThreadHoleType = 5;
constexpr int kOldThreadVersionLimit = 2;
// Face lengths, offsets and diameters agree within this.
constexpr double kThreadFitTolerance = 1e-8;
// Table units to metres, and back.
constexpr double kMetresPerMillimetre = 0.001;
constexpr double kMetresPerInch = 0.0254;
// These two undo the metre factors above up to rounding, so a length keeps its value when it goes
// from the table to metres and back.
constexpr double kMillimetresPerMetre = 1000.0;
constexpr double kInchesPerMetre = 39.37007874015747;
// The attribute writer's side mode for a thread (the side comes from the
// thread data).
constexpr int kThreadSideModeFromData = 2;
constexpr int kHoleTreatmentThreaded = 1;
// An offset vector within this angle of a right angle to the axis marks no
// end.
constexpr double kEndDirectionTolerance = 1e-8;
// The related objects of a feature looked at for its profile.
constexpr int kRelatedObjectCapacity = 30;
// From this version a taper pipe thread's draft must give exactly one cone,
// which is named by its role.
constexpr int kSingleConeVersion = 3;

// A length of the thread data in table units as metres (unit system 2 and
// others: already metres).
double TableUnitsToMetres(double value, int unitSystem) {
    // A metric 12 becomes 0.012 m, and an inch value of 0.5 becomes 0.0127 m. A value that is not
    // finite stays so, which is why callers test after converting.
    if (unitSystem == kThreadUnitMetric) return value * kMetresPerMillimetre;
    if (unitSystem == kThreadUnitInch) return value * kMetresPerInch;
    return value;
}

// The inverse of TableUnitsToMetres, used when a length dimension is written back to the hole
// data. With 0.012 m it gives 12 for a metric table, and an unlisted unit system gets 0.012 back
// unchanged.
double MetresToTableUnits(double value, int unitSystem) {
    if (unitSystem == kThreadUnitMetric) return value * kMillimetresPerMetre;
    if (unitSystem == kThreadUnitInch) return value * kInchesPerMetre;
    return value;
}

// The point at parameter t on the axis. It treats t as a distance, so the axis has to be a unit
// vector for a face's v values to land on the ends of the cylinder.
tagGPosition AlongAxis(const double centre[3], const double axis[3], double t) {
    return McMakePosition(centre[0] + axis[0] * t, centre[1] + axis[1] * t, centre[2] + axis[2] * t);
}

// The circle record of a proxy (IJCircle), freed with the record.
struct ProxyCircle {
    // Owned by this object and released with free. Copying is deleted because two owners would
    // free the same record twice.
    HostCircleRecord* record = nullptr;
    ProxyCircle() = default;
    ProxyCircle(const ProxyCircle&) = delete;
    ProxyCircle& operator=(const ProxyCircle&) = delete;
    ~ProxyCircle() { std::free(record); }
    // Fills the record, and is meant for one call on a fresh object, since the pointer's address
    // is handed out without freeing an earlier record. Centre, axis and radius must be finite,
    // because a NaN would slip through later comparisons. If a check fails, the destructor still
    // frees the record.
    HRESULT Read(IUnknown* proxy) {
        ComPtr<IJCircle> circle;
        if (!proxy || FAILED(pf::QueryAs(proxy, &circle)) || !circle) return E_FAIL;
        if (FAILED(circle->GetGeometry(&record)) || !record) return E_FAIL;
        for (double c : record->centre)
            if (!std::isfinite(c)) return E_FAIL;
        for (double c : record->axis)
            if (!std::isfinite(c)) return E_FAIL;
        return std::isfinite(record->radius) ? S_OK : E_FAIL;
    }
};

// The first entity of a proxy (0 when it has none).
int FirstEntityOf(IUnknown* proxy) {
    // An unreadable proxy, an empty one and a null one all give 0, so callers need only one test.
    // Entities after the first are ignored.
    std::vector<int> entities;
    if (!proxy || FAILED(pf::AskSelectionEntities(proxy, entities)) || entities.empty()) return 0;
    return entities[0];
}

// v min and v max of a face's uv box.
int FaceAxialRange(int face, double* vMin, double* vMax) {
    GM_uvbox_t box{};
    if (int err = pf::FaceFindUvbox(face, &box)) return err;
    *vMin = box.param[1];
    *vMax = box.param[3];
    return 0;
}

// The faces an edge or vertex lies on (a face: itself).
std::vector<int> FacesOfEntity(int entity) {
    // An entity of some other class gives an empty list, which callers read as lying on no face.
    std::vector<int> faces;
    if (pf::IsOfClass(entity, GM_CLASS_face)) faces.push_back(entity);
    else if (pf::IsOfClass(entity, GM_CLASS_edge)) pf::EdgeAskFaces(entity, faces);
    else if (pf::IsOfClass(entity, GM_CLASS_vertex)) pf::VertexAskFaces(entity, faces);
    return faces;
}

// The edge of the face through a vertex that bounds an end of it: a
// circular edge (a cylinder's seam is a line).
int EndEdgeAtVertex(int face, int vertex) {
    std::vector<int> edges;
    if (pf::FaceAskEdges(face, edges) != 0) return 0;
    for (int edge : edges) {
        int ends[2] = {0, 0};
        int curve = 0, curveClass = 0;
        if (pf::EdgeAskVertices(edge, ends) != 0 || (ends[0] != vertex && ends[1] != vertex)) continue;
        if (QX_EDGE_ask_curve(edge, &curve, &curveClass) == 0 && curveClass == GM_CLASS_circle) return edge;
    }
    return 0;
}

// ---- the recompute ---------------------------------------------------------------------------

const tb::frame::RecomputeOptions& ThreadOptions() {
    static const tb::frame::RecomputeOptions options = [] {
        tb::frame::RecomputeOptions o;
        o.function = kThreadFunction;
        o.inputCount = kThreadInputCount;
        o.postOnCountMismatch = true;
        o.countMismatchStatus = S_OK;
        o.requireInput1 = true;
        o.input1First = true;
        o.resultKind = kResultKindSolid;
        o.recordNamingId = false;
        o.nameResult = false;
        o.postFlags = 0;
        o.failureIsRecomputeFailed = false;
        return o;
    }();
    return options;
}

// One face to thread, with the end its thread starts from. The proxy pointer is borrowed from the
// input list and holds no reference, so a target must not outlive the inputs. An empty face list
// is allowed and means there is nothing to do for this entry.
struct ThreadTarget {
    IUnknown* faceProxy = nullptr;
    std::vector<int> faces;
    int endCode = 0;
};

// The recompute proper. CheckInputs obtains the hole data, PrepareWork turns it into metres and
// builds the list of targets, and Work changes the faces. Each step relies on members set by the
// one before, and a refusal leaves its reason in featureError_.
class ThreadRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    // Each failure sets its own feature error before returning, so the user sees which input is at
    // fault. A missing hole data input and one of the wrong kind get different codes, 210 and 350.
    HRESULT CheckInputs() override {
        if (!output_) {
            featureError_ = kFeatureErrorGeneric;  // nothing to record the result on
            return TB_REPORT(E_INVALIDARG, "no output interface", kThreadFunction);
        }
        if (!IsEqualGUID(FeatureRef()->iid, IJBodyFeature::iid)) {
            featureError_ = kFeatureErrorInput0;
            return TB_REPORT(E_INVALIDARG, "input 0 is not a body feature", kThreadFunction);
        }
        if (!IsEqualGUID(Input1Ref()->iid, IJBodyOwner::iid)) {
            featureError_ = kFeatureErrorInput1;
            return TB_REPORT(E_INVALIDARG, "input 1 is not a body owner", kThreadFunction);
        }
        JIDREF* dataRef = Input(kThreadInputHoleData);
        if (!dataRef) {
            featureError_ = kThreadErrorNoHoleData;
            return E_FAIL;
        }
        IUnknown* own = nullptr;
        if (FAILED(tb::frame::QueryOwn(dataRef, &own))) {
            featureError_ = kThreadErrorNotHoleData;
            return E_FAIL;
        }
        ComPtr<IUnknown> held;
        // Attach takes over the reference that QueryOwn returned without adding another, so it is
        // released on every path out. holeData_ keeps a reference of its own through the query
        // below.
        held.Attach(own);
        if (FAILED(pf::QueryAs(own, holeData_.ReleaseAndGetAddressOf())) || !holeData_) {
            featureError_ = kThreadErrorNotHoleData;
            return E_FAIL;
        }
        return S_OK;
    }

    // Validates all input before a face is touched. It converts the lengths to metres, checks
    // them, pairs each face with its end and settles which body is worked on. Work can then rely
    // on finite metre values and on end codes of 29 or 30.
    HRESULT PrepareWork() override {
        if (version_ < kOldThreadVersionLimit && FAILED(holeData_->SetHoleType(kOldThreadHoleType)))
            return Refuse(kThreadErrorNotHoleData, "the hole data takes no hole type");
        if (FAILED(holeData_->GetThreadData(&thread_))) return Refuse(kThreadErrorNotHoleData, "no thread data");
        int unitSystem = 0;
        if (FAILED(holeData_->GetUnitSystem(&unitSystem))) return Refuse(kThreadErrorNotHoleData, "no unit system");
        // An external thread is matched against its nominal diameter, and other threads against
        // value1. The figure is still in table units here and is converted with the lengths below,
        // so a metric 10 becomes 0.010 m.
        expectedDiameter_ = thread_.thread.valueSelector == kThreadExternal ? thread_.thread.nominalDiameter
                                                                            : thread_.thread.value1;
        thread_.length = TableUnitsToMetres(thread_.length, unitSystem);
        thread_.startOffset = TableUnitsToMetres(thread_.startOffset, unitSystem);
        expectedDiameter_ = TableUnitsToMetres(expectedDiameter_, unitSystem);
        // A full-length thread ignores the stored length. Zeroing it lets it pass the finite test
        // and the later comparison with the face, whatever the hole data held.
        if (thread_.fullLength) thread_.length = 0.0;
        // A number that is not finite passes every comparison below.
        if (!std::isfinite(thread_.length)) return Refuse(kThreadErrorLength, "the thread length is not finite");
        if (!std::isfinite(thread_.startOffset))
            return Refuse(kThreadErrorStartOffset, "the thread's start offset is not finite");
        // A thread that is not full length has a length; it starts on the
        // face or further in, never before its end.
        if (!thread_.fullLength && !(thread_.length > 0.0))
            return Refuse(kThreadErrorLength, "the thread has no length");
        if (thread_.startOffset < 0.0) return Refuse(kThreadErrorStartOffset, "the thread starts before the face");
        if (!std::isfinite(expectedDiameter_))
            return Refuse(kThreadErrorDiameter, "the thread diameter is not finite");

        int faceCount = 0, codeCount = 0, endCount = 0;
        JIDREF* faceProxies = List(kThreadInputFaces, &faceCount);
        JIDREF* codes = List(kThreadInputEndCodes, &codeCount);
        JIDREF* endProxies = List(kThreadInputEndProxies, &endCount);
        for (int i = 0; i < faceCount; ++i) {
            ThreadTarget target;
            target.faceProxy = faceProxies[i].object;
            if (!target.faceProxy) return Refuse(kThreadErrorFace, "a face proxy is missing");
            // An end value is required for each face even when an end proxy is given. The proxy,
            // where there is one, then decides the end and the value is not read.
            if (!codes || i >= codeCount || !codes[i].object)
                return Refuse(kThreadErrorEndValue, "a thread has no end value");
            if (FAILED(pf::AskSelectionEntities(target.faceProxy, target.faces)))
                return Refuse(kThreadErrorFace, "a face proxy cannot be read");
            if (!target.faces.empty()) {
                // Only the first face is looked up, since Work refuses a target with more than
                // one. An empty selection skips the body test and leaves body_ as it was.
                const int body = pf::GetOwningBody(target.faces[0]);
                int type = 0;
                if (!body || pf::BodyAskType(body, &type) != 0 || type != GM_BODY_type_solid)
                    return Refuse(kThreadErrorFace, "the face's body is not a solid");
                if (!body_) body_ = body;
                resultBody_ = body_;
            }
            // The list of end proxies is optional and may be shorter than the list of faces. Faces
            // past its end, or with an empty entry, fall back to their end value.
            IUnknown* endProxy = endProxies && i < endCount ? endProxies[i].object : nullptr;
            HRESULT hr = endProxy ? EndFromProxy(target, endProxy) : EndFromValue(target, &codes[i]);
            if (FAILED(hr)) return hr;
            targets_.push_back(std::move(target));
        }
        // No target gave a face, so the body has to come from the body owner. It is taken only
        // when the owner has exactly one. With none or several the choice would be arbitrary, so
        // the result is kept and the step still succeeds.
        if (!body_) {
            std::vector<int> bodies;
            if (FAILED(pf::AskOwnerBodies(input1Typed_.Get(), HostBodiesTarget, bodies)) || bodies.size() != 1) {
                keepResult_ = true;
                return S_OK;
            }
            body_ = bodies[0];
            resultBody_ = body_;
        }
        return S_OK;
    }

    // The frame is given the body that PrepareWork settled on, or 0 if there is none.
    int PartitionEntity() const override { return body_; }

    HRESULT Work() override {
        resultBody_ = body_;
        for (const ThreadTarget& target : targets_) {
            // More than one face behind a proxy is refused rather than threading just one of them.
            // A proxy without faces is passed over, so the rest of the list is still threaded.
            if (target.faces.size() > 1) return Refuse(kThreadErrorSeveralFaces, "a proxy gives more than one face");
            if (target.faces.empty()) continue;
            if (HRESULT hr = ThreadFace(target); FAILED(hr)) return hr;
        }
        return S_OK;
    }

    HRESULT CheckResult() override {
        // Run only when no feature error is set and there is a body. The function returns S_OK
        // whatever this call does.
        if (featureError_ == 0 && body_) QXTestThreadInfoRetrieval(body_);
        return S_OK;
    }

    // The caller gets S_OK even after a refusal. Failures travel through featureError_ and
    // kernelStatus_ instead of the return value.
    HRESULT FinalStatus(HRESULT) override { return S_OK; }

private:
    // Records the feature error and reports the reason in one step, so that a caller can return
    // the result directly. It always gives E_FAIL.
    HRESULT Refuse(int featureError, const char* why) {
        featureError_ = featureError;
        return TB_REPORT(E_FAIL, why, kThreadFunction);
    }

    HRESULT EndFromValue(ThreadTarget& target, JIDREF* code) {
        // The value comes in as a double and its fraction is dropped, so 29.4 counts as 29, the
        // start, while 28.9 becomes 28 and is refused. The finite test comes first because
        // converting a NaN or infinity to int is undefined.
        double value = 0.0;
        if (FAILED(pf::ReadValueInput(code, &value))) return Refuse(kThreadErrorEndValue, "an end value cannot be read");
        // Only the two ends of the face are thread ends.
        if (!std::isfinite(value) || (std::trunc(value) != kCylinderEndStart && std::trunc(value) != kCylinderEndFinish))
            return Refuse(kThreadErrorEndEntity, "the end value names no end of the face");
        target.endCode = static_cast<int>(value);
        return S_OK;
    }

    HRESULT EndFromProxy(ThreadTarget& target, IUnknown* endProxy) {
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(endProxy, entities)))
            return Refuse(kThreadErrorEndEntity, "an end proxy cannot be read");
        for (int entity : entities) {
            // An entity of the proxy counts only if one of its faces is among the target's faces.
            // This stops an edge elsewhere on the body from choosing the end. The first entity
            // that qualifies settles the matter.
            bool onFace = false;
            for (int face : FacesOfEntity(entity))
                onFace = onFace || std::find(target.faces.begin(), target.faces.end(), face) != target.faces.end();
            if (!onFace) continue;
            int code = 0;
            if (FAILED(JMGetCylinderEndFromProxies(target.faceProxy, endProxy, &code)))
                return Refuse(kThreadErrorEndEntity, "the end of the face cannot be decided");
            target.endCode = code;
            return S_OK;
        }
        return Refuse(kThreadErrorEndEntity, "the end proxy marks no end of the face");
    }

    HRESULT ThreadFace(const ThreadTarget& target) {
        const int face = target.faces[0];
        // From here on the end is a flag: 1 for the start of the face (v min, code 29) and 0 for
        // the finish (v max, code 30). The attribute functions and the axis query use the same
        // flag.
        const int endFlag = target.endCode == kCylinderEndStart ? 1 : 0;
        double vMin = 0.0, vMax = 0.0;
        if (int err = FaceAxialRange(face, &vMin, &vMax)) {
            // A kernel failure is passed on through kernelStatus_, without a feature error.
            kernelStatus_ = err;
            return E_FAIL;
        }
        const double axialLength = std::fabs(vMax - vMin);
        int clash = 0;
        // thread_ is already in metres, as the clash test expects. On a clash the variable holds
        // 358 for the same end or 362 for the other end, and that number becomes the feature
        // error.
        if (QXDoesHoleThreadAttributeExistOnFace(face, endFlag, &thread_, &axialLength, &clash, nullptr))
            return Refuse(clash, "the face already carries a thread that this one meets");
        if (thread_.startOffset - axialLength >= kThreadFitTolerance)
            return Refuse(kThreadErrorStartOffset, "the thread starts beyond the face");
        // A taper pipe thread is exempt from this limit. For the others an excess under 1e-8 m
        // still passes, so a thread exactly as long as its face is not refused over rounding.
        if (thread_.thread.kind != kThreadKindTaperPipe && thread_.length - axialLength >= kThreadFitTolerance)
            return Refuse(kThreadErrorLength, "the thread is longer than the face");
        // Set before the attribute is written, so that the hole data handed to the writer already
        // holds this face's length.
        if (FAILED(holeData_->SetHoleDepth(axialLength)))
            return Refuse(kThreadErrorAttribute, "the face's length cannot be kept in the hole data");

        IJTopoProxy* proxy = nullptr;
        if (FAILED(pf::ReachTopoProxy(target.faceProxy, &proxy)) || !proxy)
            return Refuse(kThreadErrorFace, "a face proxy is not a topology proxy");
        ComPtr<IJTopoProxy> heldProxy;
        // ReachTopoProxy hands over a reference, and attaching it releases the proxy on every path
        // out of the function.
        heldProxy.Attach(proxy);
        tagGPosition start{};
        tagGVector direction{}, axis{}, reference{};
        double diameter = 0.0;
        if (FAILED(JMGetThreadAxisFromProxy(&start, proxy, domain_.Get(), face, endFlag, &direction, &axis,
                                            &reference, &diameter, vMin, vMax)))
            return Refuse(kThreadErrorFace, "the thread's axis cannot be found on the face");
        // Written as a negated "less than" so that a NaN is refused too. A face of 0.0102 m
        // against a thread of 0.0100 m differs by 2e-4 and fails.
        if (!(std::fabs(diameter - expectedDiameter_) < kThreadFitTolerance))
            return Refuse(kThreadErrorDiameter, "the face's diameter is not the thread's");

        // The taper case leaves here because drafting changes the face. Its attribute and name
        // have to go on the resulting cone, not on the cylinder.
        if (thread_.thread.kind == kThreadKindTaperPipe)
            return TaperFace(face, endFlag, start, direction, axis, reference);
        int faceList = face;
        if (QXSetHoleInfoIntoAttribute(holeData_.Get(), 0.0, 1, &faceList, 0, nullptr, 0, nullptr, 0, nullptr, endFlag,
                                       &start, &direction, 0, 0.0, kThreadSideModeFromData) != 0)
            return Refuse(kThreadErrorAttribute, "the thread attribute cannot be written");
        // The same face is passed as old and new, since a cosmetic thread leaves its geometry
        // alone and changes only the name.
        if (FAILED(pf::NameModifiedFace(domain_.Get(), face, face, featureId_, 1, body_)))
            return Refuse(kFeatureErrorNaming, "the threaded face cannot be renamed");
        return S_OK;
    }

    // A taper pipe thread: the face drafted into a cone about the plane
    // square to the axis where the thread ends, the attribute written on
    // the cone and the cone named.
    HRESULT TaperFace(int face, int endFlag, const tagGPosition& start, const tagGVector& direction,
                      const tagGVector& axis, const tagGVector& reference) {
        if (!tb::hole::IsTaperPipeAngle(thread_.taperAngle))
            return Refuse(kThreadErrorTaper, "the taper angle is not above 0 and below a right angle");
        const tagGUnitVector unitAxis = UnitOf(axis), unitReference = UnitOf(reference);
        // The plane lies one thread length into the face from the starting end, so the sign
        // depends on the end. On a face from z 0 to 0.020 with a length of 0.010, flag 1 gives 0 +
        // 0.010 and flag 0 gives 0.020 - 0.010. Both planes are at z 0.010.
        const double along = endFlag == 1 ? thread_.length : -thread_.length;
        tb::hole::TaperPipeDraft draft;
        draft.domain = domain_.Get();
        draft.body = body_;
        draft.featureId = featureId_;
        draft.faces = {face};
        // Exactly one of the two angles carries the taper and the other is 0. The plane's normal
        // is the axis for either end, so the choice of angle is what tells the ends apart.
        draft.angle = endFlag == 1 ? thread_.taperAngle : 0.0;
        draft.secondAngle = endFlag == 1 ? 0.0 : thread_.taperAngle;
        draft.origin = McMakePosition(start.x + unitAxis.x * along, start.y + unitAxis.y * along,
                                      start.z + unitAxis.z * along);
        draft.normal = unitAxis;
        draft.reference = unitReference;
        std::vector<int> cones;
        if (tb::hole::DraftTaperPipeFaces(draft, &cones) != 0)
            return Refuse(kThreadErrorTaper, "the thread's taper cannot be made");
        // A draft that changed nothing would leave the thread without its
        // cone and without its attribute.
        if (cones.empty()) return Refuse(kThreadErrorTaper, "the taper drafted no face");
        // Features before version 3 may produce several cones, and each gets the attribute and a
        // name in the loop below. From version 3 a role name has to point to a single face.
        if (version_ >= kSingleConeVersion && cones.size() != 1)
            return Refuse(kThreadErrorTaper, "the taper gave more than one face");
        for (int cone : cones) {
            // Measured again on the cone, because the length taken from the cylinder before the
            // draft need not hold for the drafted face.
            double coneLength = 0.0;
            if (tb::hole::TaperedFaceAxialLength(cone, &coneLength) != 0)
                return Refuse(kThreadErrorTaper, "a tapered face is not a cone");
            // Runs before the new attribute is written, since running it afterwards would put that
            // attribute within its reach.
            QXCleanOffJunkHoleAttributes(cone);
            // Replaces the cylinder's length that ThreadFace stored earlier, so the hole data and
            // the attribute written next both carry the cone's length.
            if (FAILED(holeData_->SetHoleDepth(coneLength)))
                return Refuse(kThreadErrorAttribute, "the cone's length cannot be kept in the hole data");
            int faceList = cone;
            if (QXSetHoleInfoIntoAttribute(holeData_.Get(), 0.0, 1, &faceList, 0, nullptr, 0, nullptr, 0, nullptr,
                                           endFlag, &start, &direction, 0, coneLength, kThreadSideModeFromData) != 0)
                return Refuse(kThreadErrorAttribute, "the thread attribute cannot be written on the cone");
            if (FAILED(NameCone(cone)))
                return Refuse(kFeatureErrorNaming, "the tapered face cannot be named");
        }
        return S_OK;
    }

    // From version 3 the cone's names from this feature give way to its
    // role name; before, it is named as modified.
    HRESULT NameCone(int cone) {
        if (version_ < kSingleConeVersion)
            return pf::NameModifiedFace(domain_.Get(), cone, cone, featureId_, 1, body_) < 0 ? E_FAIL : S_OK;
        // Renaming goes in a fixed order: mark the face, prepare the body's names, name the face,
        // then finish.
        if (FAILED(pf::MarkForRenaming(cone)) || FAILED(pf::PrepareBodyNames(body_))) return E_FAIL;
        const HRESULT named = pf::NameFaceByRole(domain_.Get(), cone, kHoleRoleTaperPipeThread, featureId_, body_);
        // Finishing runs even if naming failed, so that the step opened by PrepareBodyNames is
        // closed. The naming error takes precedence in the result.
        const HRESULT finished = pf::FinishBodyNames(body_);
        return FAILED(named) ? named : finished;
    }

    static tagGUnitVector UnitOf(const tagGVector& v) {
        const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return tagGUnitVector{v.x / length, v.y / length, v.z / length};
    }

    ComPtr<IJHoleData> holeData_;
    // Holds length and startOffset in metres once PrepareWork has converted them. The copy inside
    // holeData_ stays in table units.
    HoleThreadData thread_;
    double expectedDiameter_ = 0.0;
    std::vector<ThreadTarget> targets_;
    // The solid being worked on, a kernel tag with 0 for none. It is set once, from the first
    // target that has a face or else from the body owner.
    int body_ = 0;
};

}  // namespace

// The return value does not tell success from failure, because FinalStatus gives S_OK either way.
extern "C" HRESULT JMThreadFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                    IUnknown** propertyCopy, void* spare) {
    ThreadRecompute feature(ThreadOptions(), count, inputs, context, output, propertyCopy, spare);
    return feature.Run();
}

// Reads the thread data, replaces the length, the angle or both, and writes the whole record back,
// so the fields not driven by a dimension survive. Values are checked for being finite before
// anything is stored, and a failure on either one leaves the hole data as it was.
extern "C" HRESULT JMThreadParamsToHoleDataUpdateFunc(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output,
                                                      IUnknown**, void*) {
    tb::frame::InputsOnly in(kThreadUpdateFunction, kThreadUpdateInputCount, count, inputs, output);
    if (HRESULT hr = in.CheckCount(E_INVALIDARG); FAILED(hr)) return hr;
    if (!in.Input(kUpdateInputHoleData) || !output)
        return TB_REPORT(E_FAIL, "no hole data or no output interface", kThreadUpdateFunction);
    const bool modified = in.HasFlags(kUpdateInputHoleData, AssocArgModified) ||
                          in.HasFlags(kUpdateInputLength, AssocArgModified) ||
                          in.HasFlags(kUpdateInputTaperAngle, AssocArgModified);
    // Nothing is recorded or written when none of the three inputs changed.
    if (!modified) return S_OK;
    if (FAILED(in.RecordInput0())) return TB_REPORT(E_FAIL, "the output cannot be recorded", kThreadUpdateFunction);
    IUnknown* own = nullptr;
    ComPtr<IJHoleData> data;
    if (FAILED(in.Query(kUpdateInputHoleData, &own)) || FAILED(pf::QueryAs(own, &data)) || !data)
        return TB_REPORT(E_FAIL, "input 0 is not hole data", kThreadUpdateFunction);
    JIDREF* lengthRef = in.Input(kUpdateInputLength);
    JIDREF* angleRef = in.Input(kUpdateInputTaperAngle);
    if (!lengthRef && !angleRef) return S_OK;

    HoleThreadData thread;
    if (FAILED(data->GetThreadData(&thread)))
        return TB_REPORT(E_FAIL, "the thread data cannot be read", kThreadUpdateFunction);
    // A full-length thread takes its extent from the face, so a length dimension is ignored for it
    // instead of overwriting the stored value.
    if (lengthRef && !thread.fullLength) {
        double metres = 0.0;
        int unitSystem = 0;
        if (FAILED(pf::ReadValueInput(lengthRef, &metres)))
            return TB_REPORT(E_FAIL, "the thread length cannot be read", kThreadUpdateFunction);
        if (!std::isfinite(metres))
            return TB_REPORT(E_INVALIDARG, "the thread length is not finite", kThreadUpdateFunction);
        if (FAILED(data->GetUnitSystem(&unitSystem)))
            return TB_REPORT(E_FAIL, "the unit system cannot be read", kThreadUpdateFunction);
        // The data keeps lengths in its table's units. An input of 0.0127 m is stored as 12.7 for
        // a metric table and as 0.5 for an inch one.
        thread.length = MetresToTableUnits(metres, unitSystem);
    }
    // Other kinds of thread have no use for the angle and keep the one stored. Only finiteness is
    // checked here, and the range is tested when the face is drafted.
    if (angleRef && thread.thread.kind == kThreadKindTaperPipe) {
        double angle = 0.0;
        if (FAILED(pf::ReadValueInput(angleRef, &angle)))
            return TB_REPORT(E_FAIL, "the taper angle cannot be read", kThreadUpdateFunction);
        if (!std::isfinite(angle))
            return TB_REPORT(E_INVALIDARG, "the taper angle is not finite", kThreadUpdateFunction);
        thread.taperAngle = angle;
    }
    if (FAILED(data->SetThreadData(&thread)))
        return TB_REPORT(E_FAIL, "the thread data cannot be written", kThreadUpdateFunction);
    return S_OK;
}

extern "C" bool QXDoesHoleThreadAttributeExistOnFace(int face, int endFlag, const HoleThreadData* newThread,
                                                     const double* faceLength, int* featureErrorOut,
                                                     int* holeTypeOut) {
    // Works in two stages: first an attribute on the same end, which is always a clash, then a
    // single attribute on the other end, which clashes only if the two threads would meet. A face
    // whose attributes cannot be read counts as free.
    std::vector<int> attributes;
    if (GatherHoleAttributes(face, &attributes) != 0 || attributes.empty()) return false;
    HoleAttributeInfo infos[2];
    int count = 0;
    if (QXGetHoleInfoEx(face, &count, infos) != 0 || count < 1) return false;
    // The array has room for two entries, one for each end, so the loop stops there even if a
    // larger count is reported.
    for (int i = 0; i < count && i < 2; ++i) {
        if (infos[i].endFlag != endFlag) continue;
        if (featureErrorOut) *featureErrorOut = kThreadErrorSameEnd;
        ComPtr<IJHoleData> data;
        // The hole type is filled in only for a clash on the same end, and stays untouched if the
        // data cannot be reached.
        if (holeTypeOut && infos[i].holeData && SUCCEEDED(pf::QueryAs(infos[i].holeData, &data)) && data)
            data->GetHoleType(holeTypeOut);
        return true;
    }
    // The one attribute left belongs to the other end, since the loop found none for this end.
    // Comparing the two needs the new thread, the face length and somewhere to put the error, so a
    // caller that leaves one of them out gets only the same-end test.
    if (count != 1 || !newThread || !faceLength || !featureErrorOut || !infos[0].holeData) return false;
    ComPtr<IJHoleData> other;
    int treatment = 0, unitSystem = 0;
    HoleThreadData its;
    if (FAILED(pf::QueryAs(infos[0].holeData, &other)) || !other || FAILED(other->GetHoleTreatment(&treatment)) ||
        treatment != kHoleTreatmentThreaded || FAILED(other->GetUnitSystem(&unitSystem)) ||
        (unitSystem != kThreadUnitInch && unitSystem != kThreadUnitMetric) || FAILED(other->GetThreadData(&its)))
        return false;
    // A full-length thread takes up the whole face, so no room is left for a second one, whatever
    // the lengths say.
    if (its.fullLength || newThread->fullLength) {
        *featureErrorOut = kThreadErrorOtherEnd;
        return true;
    }
    // Both threads run inwards from opposite ends, so their offsets and lengths together must fit
    // the face. The new thread is in metres already, and the stored one is converted. On a 0.020 m
    // face, 0.012 new plus a metric 10 gives 0.022 and clashes, while 0.012 plus 8 gives 0.020 and
    // fits.
    const double total = newThread->startOffset + newThread->length + TableUnitsToMetres(its.startOffset, unitSystem) +
                         TableUnitsToMetres(its.length, unitSystem);
    // A stored length that is not a number cannot be shown to fit.
    if (!std::isfinite(total) || total - *faceLength >= kThreadFitTolerance) {
        *featureErrorOut = kThreadErrorOtherEnd;
        return true;
    }
    return false;
}

// Tries the cheap test first: whether the end entity's point is the axis point at v min or v max.
// A point that is neither, such as a vertex on the rim, is settled by direction instead. The
// output is written only on success.
extern "C" HRESULT JMGetCylinderEndFromProxies(IUnknown* cylinderProxy, IUnknown* endProxy, int* endOut) {
    constexpr const char* kFunction = "JMGetCylinderEndFromProxies";
    if (!endOut) return TB_REPORT(E_INVALIDARG, "no output", kFunction);
    const int face = FirstEntityOf(cylinderProxy);
    const int end = FirstEntityOf(endProxy);
    double vMin = 0.0, vMax = 0.0;
    if (!face || !end || FaceAxialRange(face, &vMin, &vMax) != 0)
        return TB_REPORT(E_FAIL, "the face or the end entity cannot be read", kFunction);
    ProxyCircle circle;
    if (FAILED(circle.Read(cylinderProxy))) return TB_REPORT(E_FAIL, "the face has no circle", kFunction);
    ComPtr<IJPointGeometry> point;
    tagGPosition at{};
    if (!endProxy || FAILED(pf::QueryAs(endProxy, &point)) || !point || FAILED(point->GetPointGeometry(&at)))
        return TB_REPORT(E_FAIL, "the end entity has no point", kFunction);
    if (McPositionEquals(at, AlongAxis(circle.record->centre, circle.record->axis, vMin))) {
        *endOut = kCylinderEndStart;
        return S_OK;
    }
    if (McPositionEquals(at, AlongAxis(circle.record->centre, circle.record->axis, vMax))) {
        *endOut = kCylinderEndFinish;
        return S_OK;
    }
    // Otherwise the side of the face the end entity's edge leads away to.
    const int edge = pf::IsOfClass(end, GM_CLASS_vertex) ? EndEdgeAtVertex(face, end) : end;
    tagGPosition position{};
    double away[3] = {0, 0, 0}, across[3] = {0, 0, 0};
    if (!edge || !pf::IsOfClass(edge, GM_CLASS_edge) || QXGetOffsetVector(face, edge, &position, away, across) != 0)
        return TB_REPORT(E_UNEXPECTED, "no offset vector at the end entity", kFunction);
    const double* axis = circle.record->axis;
    // The sign of the dot product picks the end. With the axis at (0, 0, 1), an offset of (0, 0,
    // -1) gives -1 and so the start, and (0, 0, 1) gives the finish. A value near 0 points to
    // neither end and is refused.
    const double along = away[0] * axis[0] + away[1] * axis[1] + away[2] * axis[2];
    if (!std::isfinite(along) || std::fabs(along) <= kEndDirectionTolerance)
        return TB_REPORT(E_UNEXPECTED, "the end entity leads along no end of the face", kFunction);
    *endOut = along < 0 ? kCylinderEndStart : kCylinderEndFinish;
    return S_OK;
}

HRESULT JMGetThreadAxisFromProxy(tagGPosition* startOut, IUnknown* proxy, IUnknown* domain, int face, int endFlag, tagGVector* directionOut, tagGVector* axisOut, tagGVector* referenceOut,
                                 double* diameterOut, double vMin, double vMax) {
    // Every output is required. They are first filled from the proxy's circle, and only the
    // direction may be replaced further down, so the axis stays that of the cylinder.
    if (!startOut || !directionOut || !axisOut || !referenceOut || !diameterOut) return E_INVALIDARG;
    ProxyCircle circle;
    if (FAILED(circle.Read(proxy))) return E_FAIL;
    const HostCircleRecord& c = *circle.record;
    // With the centre at the origin, axis (0, 0, 1) and v from 0 to 0.020, flag 1 starts the
    // thread at z 0 and flag 0 at z 0.020.
    const tagGPosition p1 = AlongAxis(c.centre, c.axis, vMin);
    const tagGPosition p2 = AlongAxis(c.centre, c.axis, vMax);
    // The radius vector is the radius along the reference direction.
    *diameterOut = 2.0 * std::fabs(c.radius);
    *startOut = endFlag == 1 ? p1 : p2;
    *axisOut = McMakeVector(c.axis[0], c.axis[1], c.axis[2]);
    *directionOut = *axisOut;
    *referenceOut = McMakeVector(c.xDirection[0], c.xDirection[1], c.xDirection[2]);

    // A face made from a profile is threaded along the profile's normal.
    int featureId = 0;
    bool named = false;
    // A failure here fails the whole query. A face that merely has no named feature, or whose
    // feature cannot be found, is no error and keeps the axis as its direction.
    if (pf::AskFirstFeatureId(face, &featureId, &named) < 0) return E_FAIL;
    ComPtr<IUnknown> feature;
    if (!named || FAILED(pf::FeatureOfId(domain, featureId, feature.ReleaseAndGetAddressOf())) || !feature)
        return S_OK;
    std::vector<ComPtr<IUnknown>> profiles;
    pf::CollectRelatedObjects(feature.Get(), IJProfile::iid, kRelatedObjectCapacity, profiles);
    // Only the first profile that is not null is looked at. If its plane cannot be read or its
    // normal is not finite, the direction stays on the axis and no further profile is tried.
    for (const ComPtr<IUnknown>& profile : profiles) {
        if (!profile) continue;
        HostPlaneRecord plane{};
        if (SUCCEEDED(pf::ReadProfilePlane(profile.Get(), &plane)) && std::isfinite(plane.normal[0]) &&
            std::isfinite(plane.normal[1]) && std::isfinite(plane.normal[2]))
            *directionOut = McMakeVector(plane.normal[0], plane.normal[1], plane.normal[2]);
        break;
    }
    return S_OK;
}
