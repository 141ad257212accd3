// The projected curve feature: a set of edges, a profile or a point
// projected onto target faces, bodies or a reference plane, along a
// reference plane's normal (one side or both) or normal to the target.
#include <com/com.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>
#include <vector>

#include "curve/CurveProjection.h"
#include "curve/IntersectOperands.h"
#include "curve/ProjectionFeatures.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/RecomputeFrame.h"

namespace curve {
namespace {

using tb::frame::RecomputeOptions;

// The same text as the name of the exported entry point at the end, handed to the frame through
// the options.
constexpr const char* kProjectedCurveFunction = "JMProjectCurveAssocFunc";
constexpr int kProjectedCurveInputs = 12;
// The values are the positions handed to Input and List, so they follow the feature's argument
// order and cannot be renumbered on their own. Position 7 has no name because nothing here reads
// it.
enum ProjectedCurveInput {
    kInputElement = 2,
    kInputTargets = 3,
    kInputPlane = 4,
    kInputSide = 5,
    kInputMode = 6,
    kInputX = 8,
    kInputY = 9,
    kInputZ = 10,
};
// The numbers handed to Fail. One number can cover several causes: kErrorNoModeOrSide stands for
// either input lacking its object, and kErrorMode for a mode that is not finite as well as for one
// that Work does not know.
enum ProjectedCurveError {
    kErrorInputs = 284,
    kErrorElementRead = 285,
    kErrorTargetKind = 286,
    kErrorTargetRead = 287,
    kErrorElementNotEdges = 288,
    kErrorTargetTopology = 289,
    kErrorNoPlane = 457,
    kErrorNoModeOrSide = 458,
    kErrorMode = 460,
    kErrorWire = 461,
    kErrorSheet = 462,
    kErrorNothingProjected = 463,
    kErrorPoint = 465,
};
// Compared with the mode input after its fraction is cut off, so 82.9 still selects the plane
// direction.
constexpr int kModeAlongPlane = 82;
constexpr int kModeNormalToTarget = 83;

RecomputeOptions ProjectedCurveOptions() {
    RecomputeOptions o;
    o.function = kProjectedCurveFunction;
    o.inputCount = kProjectedCurveInputs;
    o.postOnCountMismatch = true;
    o.resultKind = kResultKindConstruction;
    o.debugName = "projectedCurve";
    return o;
}

// Covers both an absent reference and a reference without an object, so callers may use
// ref->object once this holds.
bool HasObject(JIDREF* ref) { return ref && ref->object; }

// The entities of a topology input and the owning body of each (each once).
HRESULT ResolveTopology(IUnknown* proxy, IntersectOperand& op) {
    std::vector<int> entities;
    const HRESULT hr = pf::AskSelectionEntities(proxy, entities);
    // A query that succeeds but yields no entities counts as a failure, so a caller that gets S_OK
    // has at least one entity.
    if (FAILED(hr) || entities.empty()) return FAILED(hr) ? hr : E_FAIL;
    for (int e : entities) {
        op.entities.Add(e);
        // A zero owner means no body and is left out, so the body list can be shorter than the
        // entity list or even empty.
        if (const int body = pf::GetOwningBody(e)) op.bodies.Add(body);
    }
    return S_OK;
}

// The feature that owns a proxy's entities and its part.
HRESULT OwnerOfProxy(IUnknown* proxy, IntersectOperand& op) {
    // Both steps also test the returned pointer, because success with a null feature or part would
    // leave the operand without an owner.
    if (FAILED(pf::ProxyOwningFeature(proxy, op.feature.ReleaseAndGetAddressOf())) || !op.feature) return E_FAIL;
    if (FAILED(pf::GetFeatureDomain(op.feature.Get(), op.part.ReleaseAndGetAddressOf())) || !op.part) return E_FAIL;
    return S_OK;
}

// CheckInputs reads the inputs into the members and Work then picks one of four projection calls
// from mode_ and isPoint_. FillRecords looks at isPoint_ again to mark a point result. A frame
// serves a single recompute, so the members start from their defaults each time.
class ProjectedCurveFrame final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override {
        int version = 0;
        if (FAILED(pf::AskFeatureVersion(feature_.Get(), &version))) return E_FAIL;
        // Must come before ReadElement, which uses isPoint_ to choose between a point operand and
        // an edge operand.
        if (HRESULT hr = ReadPoint(); FAILED(hr)) return hr;
        int targetCount = 0;
        JIDREF* targets = List(kInputTargets, &targetCount);
        // An element is read only when there are targets too. Without an element the recompute
        // goes on only if the coordinates gave a point, and operands_.first then keeps its
        // defaults.
        if (HasObject(Input(kInputElement)) && targets && targetCount > 0) {
            if (HRESULT hr = ReadElement(Input(kInputElement)); FAILED(hr)) return hr;
        } else if (HasObject(Input(kInputElement)) || !isPoint_) {
            return Fail(kErrorInputs);
        }
        // Reached without targets only by a point given as coordinates, since the branches above
        // reject the other cases.
        if (!targets || targetCount <= 0) return Fail(kErrorInputs);
        for (int i = 0; i < targetCount; ++i) {
            // The entry is added first and filled in place. ReadTarget does not add to the list,
            // so the reference it gets stays valid while it runs.
            operands_.further.emplace_back();
            if (HRESULT hr = ReadTarget(&targets[i], operands_.further.back()); FAILED(hr)) return hr;
        }
        JIDREF* mode = Input(kInputMode);
        double value = 0;
        if (!HasObject(mode)) return Fail(kErrorNoModeOrSide);
        if (HRESULT hr = pf::ReadValueInput(mode, &value); FAILED(hr)) return hr;
        // Tested before the cast, because converting a NaN or an infinity to int is undefined.
        if (!std::isfinite(value)) return Fail(kErrorMode);
        mode_ = static_cast<int>(std::trunc(value));
        // Plane and side matter only along the plane's normal. Any other mode leaves here with
        // S_OK, including an unknown one such as 90, which Work then refuses with kErrorMode.
        if (mode_ != kModeAlongPlane) return S_OK;
        JIDREF* planeRef = Input(kInputPlane);
        if (!HasObject(planeRef)) return Fail(kErrorNoPlane);
        ComPtr<IJRefPlane> plane;
        if (HRESULT hr = planeRef->object->QueryInterface(IJRefPlane::iid, plane.AsOut()); FAILED(hr) || !plane)
            return FAILED(hr) ? hr : E_FAIL;
        if (HRESULT hr = plane->GetPlane(&plane_, nullptr); FAILED(hr)) return hr;
        JIDREF* side = Input(kInputSide);
        if (!HasObject(side)) return Fail(kErrorNoModeOrSide);
        if (HRESULT hr = pf::ReadValueInput(side, &value); FAILED(hr)) return hr;
        // Unlike the mode, a side that is not finite is no error but becomes 0. Fractions are cut
        // towards zero: 1.9 gives 1 and -1.9 gives -1.
        side_ = std::isfinite(value) ? static_cast<int>(std::trunc(value)) : 0;
        return S_OK;
    }

    HRESULT Work() override {
        int status = 0;
        if (mode_ == kModeAlongPlane && !isPoint_) {
            // The edge records are handed over only from version 3 on; earlier versions pass null.
            status = QX_PROJECT_CURVE_create_projected(operands_, plane_, side_, featureId_, domain_.Get(),
                                                       feature_.Get(), &resultBody_, version_,
                                                       version_ >= 3 ? &records_ : nullptr);
        } else if (mode_ == kModeAlongPlane) {
            status = JMProjectPointAlongDirection(operands_, plane_, side_, featureId_, domain_.Get(), feature_.Get(),
                                                  version_, point_, &resultBody_);
        } else if (mode_ == kModeNormalToTarget && isPoint_) {
            status = JMProjectPointToTarget(operands_, featureId_, domain_.Get(), feature_.Get(), version_, point_,
                                            &resultBody_);
        } else if (mode_ == kModeNormalToTarget) {
            status = JMProjectCurveToTarget(operands_, featureId_, domain_.Get(), feature_.Get(), &resultBody_,
                                            version_);
        } else {
            return Fail(kErrorMode);
        }
        // Success needs both a zero status and a body; a zero status alone falls through to the
        // failure path.
        if (status == 0 && resultBody_) return S_OK;
        // Cleared so that a failed projection leaves no body tag behind in the frame.
        resultBody_ = 0;
        switch (status) {
            case kProjectionWireFailed: return Fail(kErrorWire);
            case kProjectionTargetFailed: return Fail(kErrorSheet);
            case kProjectionNothingProjected: return Fail(kErrorNothingProjected);
            case kProjectionPointFailed: return Fail(kErrorPoint);
            default: break;
        }
        // Statuses without a feature error of their own are kept here. A zero status that came
        // without a body is replaced by kProjectionOwnFailure, so the failure is not recorded as
        // 0.
        kernelStatus_ = status ? status : kProjectionOwnFailure;
        return E_FAIL;
    }

    void FillRecords(FeatureResultBody* records, int count) override {
        // The base fills the records first, so that the point kind set below is the value that
        // stands.
        RecomputeFrame::FillRecords(records, count);
        if (count >= 1 && isPoint_) records[0].resultKind = kResultKindConstruction | kResultKindPointFlag;
    }

private:
    // The point to project: input 2 as a point, or inputs 8 to 10.
    HRESULT ReadPoint() {
        JIDREF* element = Input(kInputElement);
        // An element takes precedence: once input 2 has an object, the coordinates are not read,
        // even if the element turns out to be no point.
        if (HasObject(element)) {
            ComPtr<IJPoint> point;
            if (FAILED(element->object->QueryInterface(IJPoint::iid, point.AsOut())) || !point) return S_OK;
            // a selection of edges or faces answers the point query without
            // a point: it is read as the element it is
            if (SUCCEEDED(point->GetPosition(&point_))) isPoint_ = true;
            return S_OK;
        }
        JIDREF* xyz[3] = {Input(kInputX), Input(kInputY), Input(kInputZ)};
        // An incomplete set of coordinates is not reported here. isPoint_ stays false, and
        // CheckInputs then fails with kErrorInputs because there is no element either.
        if (!HasObject(xyz[0]) || !HasObject(xyz[1]) || !HasObject(xyz[2])) return S_OK;
        // Collected locally so that point_ changes only after all three reads have succeeded.
        double v[3];
        for (int i = 0; i < 3; ++i)
            if (FAILED(pf::ReadValueInput(xyz[i], &v[i]))) return E_FAIL;
        point_ = {v[0], v[1], v[2]};
        isPoint_ = true;
        return S_OK;
    }

    // Fills operands_.first, branching on the interface id stored in the reference rather than on
    // what the object answers to.
    HRESULT ReadElement(JIDREF* ref) {
        IntersectOperand& op = operands_.first;
        if (ref->iid == IJTopoProxy::iid) {
            ComPtr<IJTopoProxy> proxy;
            if (FAILED(ref->object->QueryInterface(IJTopoProxy::iid, proxy.AsOut())) || !proxy)
                return Fail(kErrorInputs);
            const HRESULT check = proxy->Reserved13();
            // The entities are resolved only for these two results. With any other result the
            // lists stay empty, yet the kind and the owner are still read below.
            if (check == S_OK || check == E_NOTIMPL) {
                if (FAILED(ResolveTopology(proxy.Get(), op))) return Fail(kErrorElementRead);
            }
            if (isPoint_) {
                op.kind = IntersectOperandKind::Point;
            } else {
                if (!IsEdgeInput(ref->object)) return Fail(kErrorElementNotEdges);
                op.kind = IntersectOperandKind::Edges;
            }
            if (FAILED(OwnerOfProxy(proxy.Get(), op))) return Fail(kErrorElementRead);
            return S_OK;
        }
        if (ref->iid == IJProfile::iid) {
            op.kind = IntersectOperandKind::Profile;
            // A profile has no proxy to ask for an owner, so the feature being recomputed stands
            // in as its feature.
            op.feature = feature_;
            if (FAILED(ref->object->QueryInterface(IJProfile::iid, op.object.AsOut())) || !op.object)
                return Fail(kErrorInputs);
            return S_OK;
        }
        return Fail(kErrorInputs);
    }

    // Fills one entry of operands_.further. Topology gets its entities, bodies and owner, a
    // profile its object, and a reference plane its plane record and naming id.
    HRESULT ReadTarget(JIDREF* ref, IntersectOperand& op) {
        // CheckInputs tests only the list and its count, so an entry without an object is caught
        // here.
        if (!ref->object) return Fail(kErrorTargetKind);
        if (ref->iid == IJTopoProxy::iid) {
            ComPtr<IJTopoProxy> proxy;
            if (FAILED(ref->object->QueryInterface(IJTopoProxy::iid, proxy.AsOut())) || !proxy)
                return Fail(kErrorTargetKind);
            if (FAILED(ResolveTopology(proxy.Get(), op))) return Fail(kErrorTargetRead);
            // The first matching test decides the kind, in the order edges, faces, bodies.
            if (IsEdgeInput(ref->object)) op.kind = IntersectOperandKind::Edges;
            else if (IsFaceInput(ref->object)) op.kind = IntersectOperandKind::Faces;
            else if (IsBodyInput(ref->object)) op.kind = IntersectOperandKind::Bodies;
            else return Fail(kErrorTargetTopology);
            if (FAILED(OwnerOfProxy(proxy.Get(), op))) return Fail(kErrorTargetRead);
            return S_OK;
        }
        if (ref->iid == IJProfile::iid) {
            op.kind = IntersectOperandKind::Profile;
            op.feature = feature_;
            if (FAILED(ref->object->QueryInterface(IJProfile::iid, op.object.AsOut())) || !op.object)
                return Fail(kErrorInputs);
            return S_OK;
        }
        if (ref->iid == IJRefPlane::iid) {
            op.kind = IntersectOperandKind::RefPlane;
            ComPtr<IJRefPlane> plane;
            if (FAILED(ref->object->QueryInterface(IJRefPlane::iid, plane.AsOut())) || !plane)
                return Fail(kErrorTargetKind);
            // This is the plane projected onto, kept in the operand. It is separate from plane_,
            // whose normal gives the direction.
            if (FAILED(plane->GetPlane(&op.plane, nullptr))) return Fail(kErrorTargetRead);
            if (FAILED(pf::GetFeatureId(ref->object, &op.namingId))) return E_FAIL;
            return S_OK;
        }
        return Fail(kErrorTargetKind);
    }

    // The element is in first and the targets are in further, in input order.
    IntersectPointOperands operands_;
    ProjectionEdgeRecords records_;
    // Filled only in the plane mode, like side_.
    HostPlaneRecord plane_{};
    // Meaningful only while isPoint_ is true.
    tagGPosition point_{};
    bool isPoint_ = false;
    int mode_ = 0;
    int side_ = 0;
};

}  // namespace
}  // namespace curve

extern "C" HRESULT JMProjectCurveAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                           IUnknown** propertyCopy, void* passThrough) {
    // Built on the first call and shared by later ones, while the frame below is new for each
    // call.
    static const tb::frame::RecomputeOptions options = curve::ProjectedCurveOptions();
    curve::ProjectedCurveFrame frame(options, count, inputs, context, output, propertyCopy, passThrough);
    return frame.Run();
}
