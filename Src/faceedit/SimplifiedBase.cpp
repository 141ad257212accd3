// The simplified base feature: a copy of the part's body that the delete
// features then strip of detail, the part's own body left as it is. Every
// face and edge of the copy is mapped to its original so that custom
// properties and styles (face colours) follow them onto the copy.
#include <tarnbrook/simplify.h>

#include <tarnbrook/codes.h>
#include <tarnbrook/host_simplify_interfaces.h>

#include <algorithm>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformSimplify.h"
#include "frame/PropertyCopy.h"
#include "frame/RecomputeFrame.h"

namespace {

constexpr int kSimplifiedBaseInputs = 4;
// Bodies of a body holder.
constexpr int kBaseHolderBodies = 4;
// The copy's names are stamped with the feature over the names it took from
// the base body.
constexpr int kStampCopiedNames = 1;
// Property copy: items that are not styles (1), style items (2), and with
// face colours copied also the items whose attribute 2 is set (4).
constexpr int kCopyPropertiesAndStyles = 1 | 2;
constexpr int kCopyAlsoFaceColours = 4;
// Input 2: the parent object, when the host gave it.
constexpr int kParentInput = 2;
// The parent argument references the parent under IJBodyOwner with this flag.
constexpr unsigned kParentReferenceFlags = 0x80000000u;

tb::frame::RecomputeOptions SimplifiedBaseOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMSimplifiedBaseFeatureAssocCFunction";
    o.inputCount = kSimplifiedBaseInputs;
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = kResultKindSolid;
    o.recordNamingId = true;
    // the copy is named as a copy of the base body, not as a result
    o.nameResult = false;
    return o;
}

class SimplifiedBase final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = SimplifiedBaseOptions();
        return o;
    }
    using RecomputeFrame::RecomputeFrame;

private:
    // The host's side of the feature: it is told that it reads its parent
    // through the parent argument, and that argument is made to reference
    // the parent of the base body's holder (the holder's proxy factory
    // gives it, else the holder itself) unless input 2 already does.
    HRESULT ConnectParent() {
        static constexpr const char* kFunction = "JMSimplifiedBaseFeatureAssocCFunction";
        ComPtr<IJFeatureArgumentUse> use = ComQuery<IJFeatureArgumentUse>(feature_.Get());
        if (!use) {
            featureError_ = kFeatureErrorInput0;
            return TB_REPORT(E_NOINTERFACE, "The feature does not take its arguments' uses.", kFunction);
        }
        if (HRESULT hr = use->UseArgument(kArgumentUseRead, kParentObjectArgument); FAILED(hr)) {
            featureError_ = kFeatureErrorInput0;
            return TB_REPORT(hr, "The feature was not told its parent argument.", kFunction);
        }
        JIDREF* holder = Input1Ref();
        ComPtr<IJProxyFactory> factory = ComQuery<IJProxyFactory>(holder ? holder->object : nullptr);
        if (!factory) {
            featureError_ = kFeatureErrorInput1;
            return TB_REPORT(E_NOINTERFACE, "The base body's holder makes no proxies.", kFunction);
        }
        ComPtr<IUnknown> parent;
        if (ComPtr<IJProxyParent> source = ComQuery<IJProxyParent>(factory.Get())) {
            IUnknown* raw = nullptr;
            const HRESULT hr = source->GetParentObject(&raw);
            if (FAILED(hr)) {
                featureError_ = kFeatureErrorInput1;
                return TB_REPORT(hr, "The parent object could not be had.", kFunction);
            }
            parent.Attach(raw);
        }
        if (!parent) {
            ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(factory.Get());
            if (!owner) {
                featureError_ = kFeatureErrorInput1;
                return TB_REPORT(E_NOINTERFACE, "The base body's holder holds no bodies.", kFunction);
            }
            parent = ComPtr<IUnknown>(ComIdentity(owner.Get()));
        }
        JIDREF* given = Input(kParentInput);
        if (given && given->object && ComIdentity(given->object) == ComIdentity(parent.Get())) return S_OK;
        const HRESULT hr = pf::RedirectFeatureArgument(feature_.Get(), kParentObjectArgument, parent.Get(),
                                                       IJBodyOwner::iid, kParentReferenceFlags);
        if (FAILED(hr)) {
            featureError_ = kFeatureErrorInput1;
            return TB_REPORT(hr, "The parent argument could not be made to reference the parent.", kFunction);
        }
        return S_OK;
    }
    HRESULT PrepareWork() override {
        if (HRESULT hr = ConnectParent(); FAILED(hr)) return hr;
        std::vector<int> bodies;
        JIDREF* ref = Input1Ref();
        if (!ref || FAILED(pf::AskOwnerBodies(ref->object, kBaseHolderBodies, bodies)) || bodies.empty() ||
            !bodies.front() || !pf::IsOfClass(bodies.front(), GM_CLASS_body)) {
            featureError_ = kFeatureErrorInput1;
            return E_FAIL;
        }
        base_ = bodies.front();
        return S_OK;
    }
    HRESULT Work() override {
        int copy = 0;
        if (int err = pf::Copy(base_, &copy)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        if (FAILED(JMMapCopiedBodyTopology(base_, copy, &map_))) return E_FAIL;
        if (FAILED(pf::StampNamesWithFeature(copy, featureId_, kStampCopiedNames)) ||
            FAILED(pf::NameCopiedBody(copy, domain_.Get(), featureId_))) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
        resultBody_ = copy;
        return S_OK;
    }
    HRESULT FinalStatus(HRESULT hr) override {
        if (SUCCEEDED(hr) && !map_.empty()) {
            // the base body's face colours and properties go to the copy
            const int mode = kCopyPropertiesAndStyles | kCopyAlsoFaceColours;
            IUnknown* record = nullptr;
            const HRESULT copied =
                QXCopyCustomAndStyleProperties(mode, feature_.Get(), &map_, propertyCopy_ ? &record : nullptr);
            if (FAILED(copied))
                return RecomputeFrame::FinalStatus(
                    TB_REPORT(copied, "The properties of the base body were not copied.", Options().function));
            if (record) {
                *propertyCopy_ = record;
                hr = JM_S_OCCURRENCES_CHANGED;
            }
        }
        return RecomputeFrame::FinalStatus(hr);
    }

    int base_ = 0;
    EntityCopyMap map_;
};

}  // namespace

extern "C" HRESULT JMMapCopiedBodyTopology(int base, int copy, EntityCopyMap* map) {
    if (!map) return E_POINTER;
    std::vector<int> baseFaces, copyFaces;
    if (pf::BodyAskFaces(base, baseFaces) != 0 || pf::BodyAskFaces(copy, copyFaces) != 0 ||
        baseFaces.size() != copyFaces.size())
        return E_FAIL;
    // the copy's entities by their kernel identifiers (unique in a body)
    std::vector<int> copyFaceIds;
    copyFaceIds.reserve(copyFaces.size());
    for (int f : copyFaces) {
        int id = 0;
        if (pf::AskIdentifier(f, &id) != 0) return E_FAIL;
        copyFaceIds.push_back(id);
    }
    for (int face : baseFaces) {
        int id = 0;
        if (pf::AskIdentifier(face, &id) != 0) return E_FAIL;
        int partner = 0;
        for (std::size_t i = 0; i < copyFaces.size() && !partner; ++i)
            if (copyFaceIds[i] == id) partner = copyFaces[i];
        if (!partner) continue;  // left unmapped
        (*map)[face] = partner;
        std::vector<int> baseEdges, copyEdges;
        if (pf::FaceAskEdges(face, baseEdges) != 0 || pf::FaceAskEdges(partner, copyEdges) != 0) return E_FAIL;
        for (int edge : baseEdges) {
            int edgeId = 0;
            if (pf::AskIdentifier(edge, &edgeId) != 0) return E_FAIL;
            for (int candidate : copyEdges) {
                int candidateId = 0;
                if (pf::AskIdentifier(candidate, &candidateId) != 0) return E_FAIL;
                if (candidateId == edgeId) {
                    (*map)[edge] = candidate;
                    break;
                }
            }
        }
    }
    return S_OK;
}

namespace {

// The part's features whose results are solids: the first of them is the
// part's base feature.
constexpr int kSolidFeatureIds = kResultKindSolid;
// The simplified body's names are those of the base body, qualified.
constexpr const char* kSimplifiedNamesQualifier = "Simplify";

int FirstBodyOf(IUnknown* owner, HRESULT* hr) {
    std::vector<int> bodies;
    *hr = pf::AskOwnerBodies(owner, kBaseHolderBodies, bodies);
    if (FAILED(*hr)) return 0;
    if (bodies.empty()) *hr = E_FAIL;
    return bodies.empty() ? 0 : bodies.front();
}

}  // namespace

extern "C" HRESULT JMGetSimplifiedBody(int index, int baseBody, IUnknown* part, int* simplifiedBody) {
    static constexpr const char* kFunction = "JMGetSimplifiedBody";
    if (!simplifiedBody) return E_POINTER;
    *simplifiedBody = 0;
    if (!part) return E_POINTER;
    ComPtr<IUnknown> object;
    HRESULT hr = pf::GetSimplifiedBody(index, part, &object);
    if (FAILED(hr) || !object) return hr;
    ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(object.Get());
    if (!owner) return E_NOINTERFACE;

    // A body the object lists that carries the part's base feature's names.
    std::vector<int> listed;
    if (SUCCEEDED(pf::AskSimplifiedBodyList(object.Get(), listed)) && !listed.empty()) {
        std::vector<int> partIds;
        hr = pf::AskFeatureIdList(part, kSolidFeatureIds, partIds);
        if (FAILED(hr)) return TB_REPORT(hr, "The part's feature ids could not be had.", kFunction);
        for (int body : listed) {
            std::vector<int> ids;
            if (partIds.empty() || FAILED(pf::AskBodyFeatureIds(body, ids))) continue;
            if (std::find(ids.begin(), ids.end(), partIds.front()) != ids.end()) {
                *simplifiedBody = body;
                return S_OK;
            }
        }
    }

    // Otherwise the object's own body, named as a copy of the base body.
    const int simplified = FirstBodyOf(object.Get(), &hr);
    if (!simplified) return hr;
    int base = baseBody;
    if (!base) {
        ComPtr<IJBodyOwner> partOwner = ComQuery<IJBodyOwner>(part);
        if (!partOwner) return E_NOINTERFACE;
        base = FirstBodyOf(part, &hr);
        if (!base) return hr;
    }
    std::vector<int> baseIds;
    hr = pf::AskBodyFeatureIds(base, baseIds);
    if (FAILED(hr)) return hr;
    if (baseIds.size() <= 1) {
        const int id = baseIds.empty() ? 0 : baseIds.front();
        if (FAILED(hr = pf::NameCopyOfBody(simplified, part, id, base))) return hr;
        if (FAILED(hr = pf::QualifyBodyNames(simplified, index, kSimplifiedNamesQualifier))) return hr;
    }
    *simplifiedBody = simplified;
    return S_OK;
}

extern "C" HRESULT JMSimplifiedBaseFeatureAssocCFunction(int count, AssocArg* inputs, IUnknown* context,
                                                         IJAssocOutput* output, IUnknown** propertyCopy,
                                                         void* passThrough) {
    SimplifiedBase f(SimplifiedBase::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
