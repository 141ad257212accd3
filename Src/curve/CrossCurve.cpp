// The cross curve: the 3-D curve two sets of profiles on two planes describe
// together. Each set is swept both ways along its plane's normal into a
// sheet, the sheets are intersected face by face, and the curves become one
// wire whose edges and vertices are named after the profile edges that made
// them.
//
// Inputs: 0 the feature, 1 an optional object posted with the result, 2 and
// 3 the two lists of profiles, 4 not read.
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "curve/CrossCurve.h"
#include "curve/IntersectionCurve.h"
#include "frame/Platform.h"
#include "frame/PlatformCsys.h"
#include "frame/PlatformIntersections.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"

namespace curve {

namespace {

constexpr const char* kCrossFunction = "JMCrossCurveAssocFunc";
constexpr int kCrossInputs = 5;
constexpr int kCrossInSet1 = 2;
constexpr int kCrossInSet2 = 3;
// Travels back through the warning argument with a status of 0; Work then turns it into the
// feature's error.
constexpr int kCrossSheetsMiss = 387;
constexpr const char* kCrossBindFunction = "CrossCurveTokenBndFunc";
// Each profile is moved back by half the sweep and swept the whole length
// along its plane's normal (kernel units).
constexpr double kCrossHalfSweep = 250.0;
constexpr double kCrossMoveTolerance = 1e-8;
constexpr double kCrossWireTolerance = 1e-6;
// Roles of an edge's two ends. They are the single token in a vertex name, and are what sets the
// start's name apart from the end's.
constexpr int kCrossStartVertex = -2;
constexpr int kCrossEndVertex = -3;
constexpr int kCrossIndexedVersion = 1;

// The swept sheets of one set: each lateral face with the name id of the
// profile edge it was swept from, in the order the sweeps made them.
struct CrossLateralMap {
    std::vector<std::pair<int, int>> faces;  // face, name id
    // Linear search in which the first match wins. When the face is not in the map it returns
    // false and leaves *id as it was.
    bool Find(int face, int* id) const {
        for (const auto& [f, i] : faces)
            if (f == face) {
                *id = i;
                return true;
            }
        return false;
    }
};

tagGVector ScaledCrossVector(const tagGVector& v, double s) { return McMakeVector(v.x * s, v.y * s, v.z * s); }

// Sweeps the set's wires into sheets and maps their lateral faces.
int SweepCrossSet(const std::vector<CrossCurveProfile>& set, CrossLateralMap& map) {
    HostPlaneRecord plane{};
    if (set.empty() || FAILED(pf::ReadProfilePlane(set.front().profile.Get(), &plane))) return kFeatureErrorGeneric;
    tagGVector n = McMakeVector(plane.normal[0], plane.normal[1], plane.normal[2]);
    const double length = McVectorLength(n);
    // Written as a negated comparison so that a NaN length is refused along with zero, before the
    // division below.
    if (!(length > 0)) return kFeatureErrorGeneric;
    n = ScaledCrossVector(n, 1.0 / length);
    int shift = 0;
    // One shift serves the whole set. With a normal of (0, 0, 1), a profile at z = 10 moves to z =
    // -240, and the sweep of 500 then carries it to z = 260, so the sheet reaches 250 to either
    // side of the profile.
    if (int err = pf::TransformCreateTranslation(ScaledCrossVector(n, -kCrossHalfSweep), &shift)) return err;
    int status = 0;
    for (const CrossCurveProfile& p : set) {
        if (!p.wire) continue;
        // The wire itself becomes the sheet (the element deletes it).
        const int sheet = p.wire;
        // From here on a failure leaves the loop by break, not by return, so that the shift is
        // still deleted below.
        if ((status = pf::BodyTransform(sheet, shift, kCrossMoveTolerance)) != 0) break;
        std::vector<int> laterals, bases;
        if ((status = pf::BodySweep(sheet, ScaledCrossVector(n, 2 * kCrossHalfSweep), laterals, bases)) != 0) break;
        for (std::size_t i = 0; i < laterals.size(); ++i) {
            int id = 0;
            // The two lists run in parallel: bases[i] is the profile edge behind laterals[i]. A
            // lateral without a base, or a base without a name id, is kept with id 0, so its face
            // can still be found in the map.
            if (i >= bases.size() || FAILED(JMGetEntityNameId(bases[i], &id))) id = 0;
            map.faces.emplace_back(laterals[i], id);
        }
    }
    pf::DeleteIfAlive(shift);
    return status;
}

HRESULT NameCrossEntity(IUnknown* part, int entity, int featureId, TokenList& tokens, TokenList& ids,
                        const char* bind, bool dropOld) {
    return JMCreateTokenBasedUnknownAttribute(part, entity, featureId, &tokens, &ids, bind, dropOld);
}

}  // namespace

// After a sweep the tag stands for the sheet, so this also removes the swept sheet. A moved-from
// element holds 0, which leaves one owner for each body.
CrossCurveProfile::~CrossCurveProfile() { pf::DeleteIfAlive(wire); }

// Sweeps both sets, collects one segment per curve and face pair, joins the segments into a wire
// and names its edges and vertices. *body is not cleared here, and a naming failure returns with
// the wire already in it, so the caller must start it at 0 and delete it on error.
int JMMakeCrossCurve(CrossCurveProfileSets& sets, int featureId, IUnknown* part, int* body, int* warning,
                     TAG_LIST* excluded, int version) {
    *warning = 0;
    // The faces in these maps belong to the sheets held by the sets, so the sets must outlive
    // every lookup below.
    CrossLateralMap map1, map2;
    struct CurveCleanup {
        std::vector<int> curves;
        // Runs on every way out, success included, so the intersection curves never need deleting
        // by hand.
        ~CurveCleanup() {
            for (int c : curves) pf::DeleteIfAlive(c);
        }
    } cleanup;
    if (int err = SweepCrossSet(sets.set1, map1)) return err;
    if (int err = SweepCrossSet(sets.set2, map2)) return err;

    IntersectionSegmentArray segments;
    const int faceKind = static_cast<int>(IntersectOperandKind::Faces);
    for (const auto& [v, idV] : map1.faces) {
        for (const auto& [w, idW] : map2.faces) {
            // The exclusion list is tested against faces of the second set alone.
            if (w == v || (excluded && excluded->Contains(w))) continue;
            std::vector<pf::BoundedCurve> found;
            // A pair that fails to intersect is passed over like one that yields no curve; the
            // other pairs still count.
            if (pf::FaceIntersectFace(v, w, found) != 0) continue;
            for (std::size_t j = 0; j < found.size(); ++j) {
                // Registered before the allocation below, so that running out of memory does not
                // leave this curve behind.
                cleanup.curves.push_back(found[j].curve);
                std::unique_ptr<IntersectionSegment> s(new (std::nothrow) IntersectionSegment);
                if (!s) return kIntCurveNoMemory;
                s->kind1 = faceKind;
                s->source1 = v;
                s->kind2 = faceKind;
                s->source2 = w;
                s->curve = found[j].curve;
                s->start = found[j].bounds.value[0];
                s->end = found[j].bounds.value[1];
                // Counts from 1 within one face pair. If two faces meet in two curves, these get 1
                // and 2; without the index both edges would carry the same pair of ids. Version 0
                // stores 0 and leaves the index out of the name.
                s->index = version >= kCrossIndexedVersion ? static_cast<int>(j) + 1 : 0;
                if (segments.Append(std::move(s)) < 0) return kIntCurveNoMemory;
            }
        }
    }
    if (segments.Size() == 0) {
        *warning = kCrossSheetsMiss;
        return 0;
    }
    std::vector<int> curves, edges, index;
    std::vector<GM_interval_t> bounds;
    for (int i = 0; i < segments.Size(); ++i) {
        // Both arrays follow the order of the segments, because the index list returned with the
        // wire is used to look up segments again.
        curves.push_back(segments[i]->curve);
        bounds.push_back(GM_interval_t{{segments[i]->start, segments[i]->end}});
    }
    if (int err = pf::CurvesMakeWireBodyIndexed(curves, bounds, kCrossWireTolerance, body, edges, index)) return err;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const IntersectionSegment* s = segments[index[i]];
        if (!s) continue;
        int id1 = 0, id2 = 0;
        // source1 was taken from the first map and source2 from the second, so the lookups must
        // keep that order.
        if (!map1.Find(s->source1, &id1) || !map2.Find(s->source2, &id2)) return kFeatureErrorGeneric;
        TokenList tokens, ids;
        // The order of ids is part of the name: index, first set, second set. The third curve
        // between faces with ids 12 and 40 gives 3, 12, 40, or just 12, 40 in version 0.
        if (version >= kCrossIndexedVersion) ids.AddTail(s->index);
        ids.AddTail(id1);
        ids.AddTail(id2);
        if (FAILED(NameCrossEntity(part, edges[i], featureId, tokens, ids, kCrossBindFunction, true)))
            return kFeatureErrorNaming;
        int vertices[2] = {0, 0};
        // An edge without two vertices keeps its own name and gets no vertex names.
        if (pf::EdgeAskVertices(edges[i], vertices) != 0 || !vertices[0] || !vertices[1]) continue;
        TokenListNode* role = tokens.AddTail(kCrossStartVertex);
        if (FAILED(NameCrossEntity(part, vertices[0], featureId, tokens, ids, kIntCurveBindFunction, false)))
            return kFeatureErrorNaming;
        // The same list node is overwritten, so the end vertex carries one role token as the start
        // does, not both roles in a row.
        role->value = kCrossEndVertex;
        if (FAILED(NameCrossEntity(part, vertices[1], featureId, tokens, ids, kIntCurveBindFunction, false)))
            return kFeatureErrorNaming;
    }
    return 0;
}

namespace {

class CrossCurveFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // Built on the first call and shared by later ones; the language guarantees that a local
        // static is initialised once even with several threads.
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kCrossFunction;
            o.inputCount = kCrossInputs;
            o.resultKind = kResultKindConstruction;
            o.nameResult = true;
            o.debugName = "CrossCurve";
            return o;
        }();
        return options;
    }
    CrossCurveFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                      void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT Work() override;

private:
    HRESULT ReadSet(int index, int emptyError, std::vector<CrossCurveProfile>& set);
    CrossCurveProfileSets sets_;
};

HRESULT CrossCurveFeature::ReadSet(int index, int emptyError, std::vector<CrossCurveProfile>& set) {
    int n = 0;
    JIDREF* list = List(index, &n);
    std::vector<JIDREF*> refs;
    for (int i = 0; list && i < n; ++i)
        if (list[i].object) refs.push_back(&list[i]);
    if (refs.empty()) {
        featureError_ = emptyError;
        return E_FAIL;
    }
    // Sized in one step because the elements cannot be assigned. Their wires stay 0 until Work
    // fills them in.
    set.resize(refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        ComPtr<IJProfile> profile;
        if (FAILED(pf::QueryAs(refs[i]->object, &profile)) || !profile) return E_FAIL;
        set[i].profile = ComPtr<IUnknown>(static_cast<IUnknown*>(profile.Get()));
    }
    return S_OK;
}

HRESULT CrossCurveFeature::CheckInputs() {
    HRESULT hr = ReadSet(kCrossInSet1, kFeatureErrorFirstListEmpty, sets_.set1);
    if (FAILED(hr)) return hr;
    return ReadSet(kCrossInSet2, kFeatureErrorSecondListEmpty, sets_.set2);
}

HRESULT CrossCurveFeature::Work() {
    // Every wire of both sets must exist before the sweep starts. If one fails, those already made
    // are deleted with their elements.
    for (auto* set : {&sets_.set1, &sets_.set2})
        for (CrossCurveProfile& p : *set)
            if (FAILED(pf::CreateNamedProfileWireOfSurface(domain_.Get(), p.profile.Get(), feature_.Get(), &p.wire)) ||
                !p.wire) {
                featureError_ = kFeatureErrorProfileWire;
                return E_FAIL;
            }
    int body = 0, warning = 0;
    TAG_LIST excluded;
    const int status = JMMakeCrossCurve(sets_, featureId_, domain_.Get(), &body, &warning, &excluded, version_);
    if (status != 0) {
        pf::DeleteIfAlive(body);
        // The generic and naming codes are the feature's own; every other status, out of memory
        // among them, is reported as a kernel status.
        if (status == kFeatureErrorGeneric || status == kFeatureErrorNaming)
            featureError_ = status;
        else
            kernelStatus_ = status;
        return E_FAIL;
    }
    // Sheets that do not meet give status 0 with a warning, and the feature still fails, with the
    // warning as its error.
    if (warning) {
        pf::DeleteIfAlive(body);
        featureError_ = warning;
        return E_FAIL;
    }
    resultBody_ = body;
    return S_OK;
}

}  // namespace

}  // namespace curve

extern "C" HRESULT JMCrossCurveAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** copy, void* pass) {
    // The profile sets are members of this object, so the swept sheets live through Run and are
    // deleted when the function returns.
    curve::CrossCurveFeature feature(count, inputs, context, output, copy, pass);
    return feature.Run();
}
