// The replace surface on the recompute skeleton, and its face-by-face
// engine of the first version.
#include "surface/ReplaceSurface.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/pattern_interfaces.h>

#include <algorithm>
#include <vector>

#include "frame/FaceReplace.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

namespace surface {
namespace {

constexpr const char* kReplaceFunction = "JMReplaceSurfaceAssocFunction";
constexpr int kReplaceInputs = 6;
// Positions in the input array, counted from 0 as Input() takes them. The faces to replace are at
// 2 and the entity that replaces them at 3; the body that owns the faces comes through input 1.
constexpr int kReplaceInFaces = 2;
constexpr int kReplaceInReplacing = 3;
// The face-by-face engine's fit of a face onto its new surface.
constexpr double kReplaceFaceTolerance = 1e-8;
// Two normals face against each other below this dot product.
constexpr double kReplaceOpposedDot = -1e-11;
// From this version the feature checks the faces it names.
constexpr int kReplaceNamedFacesVersion = 7;

double ReplaceDot(const tagGUnitVector& a, const tagGUnitVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool ReplaceListHas(const TAG_LIST& list, int tag) { return list.Find(tag) >= 0; }

// The sense that keeps the face's outward side when it goes onto the surface:
// 1 when the surface's normal at the face's point runs with the face's
// normal, 0 against it.
int ReplaceKeptSense(int face, int surface, char* sense) {
    tagGPosition point{};
    tagGUnitVector faceNormal{}, surfaceNormal{};
    // On an error sense is left unwritten, so the caller must treat a nonzero return as a failed
    // face and not use the value.
    if (int err = pf::AskFacePointAndNormal(face, &point, &faceNormal)) return err;
    if (int err = pf::SurfNormalAt(surface, point, &surfaceNormal)) return err;
    *sense = ReplaceDot(faceNormal, surfaceNormal) < kReplaceOpposedDot ? 0 : 1;
    return 0;
}

}  // namespace
}  // namespace surface

// The engine of version 0: puts each face on its own copy of the one surface and renames what
// changed. One success is enough for a return of 0. With three faces of which one fails, it
// returns 0 and sets allReplaced to 0; if all three fail, it returns the code of the first
// failure. The flag therefore means something only when the return is 0. A kernel error in copying
// or deleting, or a naming error, ends the run and is returned even if some faces were already
// replaced.
int ReplaceFacesBySingleSurface(IUnknown* domain, int body, int featureId, TAG_LIST* faces, TAG_LIST* surfaces,
                                int* allReplaced) {
    if (allReplaced) *allReplaced = 1;
    if (!faces || !surfaces || faces->Count() == 0 || surfaces->Count() != 1) return surface::kReplaceBadInput;
    // The whole list is checked before any copy is made, so a null or -1 tag in last place still
    // leaves the body untouched.
    for (int i = 0; i < faces->Count(); ++i)
        if ((*faces)[i] == 0 || (*faces)[i] == -1) return surface::kReplaceBadInput;
    const int n = faces->Count();
    std::vector<int> copies(static_cast<size_t>(n), 0);
    int err = 0;
    // All copies are made before the first face changes. If one fails, err keeps the replacing
    // loop from starting, and the copies already made are deleted at the end.
    for (int i = 0; i < n && !err; ++i) err = pf::Copy((*surfaces)[0], &copies[static_cast<size_t>(i)]);
    int replaced = 0, failed = 0, remembered = 0;
    for (int i = 0; i < n && !err; ++i) {
        const int face = (*faces)[i];
        // The face and its neighbours across each edge are collected before the replacement, while
        // the old edges can still be asked. A neighbour that shares several edges with the face is
        // entered once.
        std::vector<int> touched{face};
        std::vector<int> edges;
        pf::AskTopolOfClass(face, GM_CLASS_edge, edges);
        for (int e : edges) {
            std::vector<int> around;
            pf::AskTopolOfClass(e, GM_CLASS_face, around);
            for (int f : around)
                if (std::find(touched.begin(), touched.end(), f) == touched.end()) touched.push_back(f);
        }
        int status = 0;
        const int copy = copies[static_cast<size_t>(i)];
        // Each face keeps its sense: a face facing away from the first one
        // takes the surface the other way round.
        char sense = 1;
        int e = surface::ReplaceKeptSense(face, copy, &sense);
        if (!e) e = pf::FaceReplaceSurfs({face}, {copy}, {sense}, surface::kReplaceFaceTolerance, &status);
        // The kernel can report a failure in two ways, by return code or by status alone. Either
        // way only this face is skipped: its copy stays in the list for the final clean-up, and
        // the next face is still tried.
        if (e || status == GM_replace_failed) {
            ++failed;
            if (!remembered) remembered = e ? e : surface::kReplaceFaceNotReplaced;
            continue;
        }
        // the face took the surface's geometry; the copy goes unless the
        // face carries it itself
        if (int d = pf::DeleteSurfIfUnused(copy); d && !err) err = d;
        // Clearing the slot keeps the final clean-up away from a copy that the replaced face may
        // now lie on.
        copies[static_cast<size_t>(i)] = 0;
        ++replaced;
        // The neighbours are renamed too, since their common edges with the face have moved. The
        // replacement may have removed some of them, so each tag is tested before it is named. The
        // break leaves only this loop; err then ends the outer one.
        for (int f : touched)
            if (pf::IsEntity(f) && FAILED(pf::NameModifiedFace(domain, f, f, featureId, 1, body))) {
                err = kFeatureErrorNaming;
                break;
            }
    }
    // What is left here are the copies of faces that failed or were never reached.
    for (int c : copies)
        if (c && pf::IsEntity(c)) pf::Delete(c);
    if (err) return err;
    if (replaced && failed) {
        if (allReplaced) *allReplaced = 0;
        return 0;
    }
    return replaced ? 0 : remembered;
}

namespace surface {
namespace {

// One recompute of the feature. CheckInputs sorts the inputs into lists, PrepareWork finds the
// target body, Work makes the geometry and runs an engine, and Cleanup deletes the temporary
// entities. Each step relies on the fields the one before it has filled. Version 0 works on bare
// surfaces, in surfaces_ and toReverse_; later versions work on faces, sheets or planes, in
// replacing_.
class ReplaceSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // Built on the first call and then shared by every instance, so nothing that belongs to a
        // single recompute may go in here.
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kReplaceFunction;
            o.inputCount = kReplaceInputs;
            o.requireInput1 = true;
            o.input0QueryError = kFeatureErrorInput0;
            o.input1QueryError = kFeatureErrorInput1;
            o.inputsAfterContext = true;
            o.resultKind = kResultKindUnset;
            o.recordNamingId = false;
            return o;
        }();
        return options;
    }
    ReplaceSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                          void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT GetDomain(IUnknown** domain) override { return pf::GetFeatureDomain(input1Typed_.Get(), domain); }
    HRESULT PrepareWork() override;
    // Still 0 until PrepareWork has set the target.
    int PartitionEntity() const override { return target_; }
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;

private:
    HRESULT ReadFaces();
    HRESULT ReadReplacing();
    HRESULT AddReplacingFace(int face);
    bool OlderEngine() const { return version_ == 0; }

    // faces_ holds the faces to replace, each once. toReverse_ holds surfaces that still belong to
    // the replacing faces; Work negates copies of them and adds those to surfaces_.
    TAG_LIST faces_, replacing_, surfaces_, toReverse_;
    // True when at least two of the faces to replace share an edge; it does not mean that all of
    // them hang together.
    bool connected_ = false;
    bool sheet_ = false;
    bool reverse_ = false;
    bool havePlane_ = false;
    int lastSheetFaces_ = 0;
    HostPlaneRecord plane_{};
    // Normal of the first face to replace, filled for version 0 only.
    tagGUnitVector referenceNormal_{};
    int target_ = 0;
    // Owned by this object from the copy in Work until Cleanup.
    int sheetCopy_ = 0;
    std::vector<int> made_;  // planes and reversed copies of the first version
};

// Fills faces_ and works out connected_. Anything but a face in the selection fails the whole
// feature.
HRESULT ReplaceSurfaceFeature::ReadFaces() {
    JIDREF* in = Input(kReplaceInFaces);
    if (!in) {
        featureError_ = kReplaceErrorNoFaces;
        return E_FAIL;
    }
    IUnknown* proxy = nullptr;
    if (FAILED(tb::frame::QueryOwn(in, &proxy))) {
        featureError_ = kReplaceErrorBadFaces;
        return E_FAIL;
    }
    ComPtr<IUnknown> held;
    held.Attach(proxy);
    std::vector<int> entities;
    if (FAILED(pf::AskSelectionEntities(proxy, entities)) || entities.empty()) {
        featureError_ = kReplaceErrorBadFaces;
        return E_FAIL;
    }
    size_t edgeUses = 0;
    TAG_LIST edges;
    for (int e : entities) {
        if (!pf::IsOfClass(e, GM_CLASS_face)) {
            featureError_ = kReplaceErrorBadFaces;
            return E_FAIL;
        }
        // A face named twice would count its edges twice and look like two connected faces.
        if (ReplaceListHas(faces_, e)) continue;
        faces_.Add(e);
        std::vector<int> own;
        pf::AskTopolOfClass(e, GM_CLASS_edge, own);
        edgeUses += own.size();
        for (int x : own) edges.Add(x);
    }
    // An edge common to two faces is used twice but listed once. Two four-sided faces with one
    // common edge give 8 uses and 7 listed edges, so they are connected; apart they give 8 and 8.
    // This counts on the list keeping a repeated tag once.
    connected_ = static_cast<size_t>(edges.Count()) < edgeUses;
    return S_OK;
}

// A face of the replacing entity: the later engines take it as it is; the
// first takes its surface, to be reversed when it faces against the first
// face to replace.
HRESULT ReplaceSurfaceFeature::AddReplacingFace(int face) {
    if (!OlderEngine()) {
        replacing_.Add(face);
        return S_OK;
    }
    if (surfaces_.Count() == 0) {
        tagGUnitVector normal{};
        if (JMGetFaceNormalAtPosition(face, static_cast<const double*>(nullptr), &normal)) return E_FAIL;
        reverse_ = ReplaceDot(normal, referenceNormal_) < kReplaceOpposedDot;
    }
    int surf = 0;
    if (pf::FaceAskSurface(face, &surf) || !surf) return E_FAIL;
    (reverse_ ? toReverse_ : surfaces_).Add(surf);
    return S_OK;
}

// Accepts a reference plane, a topology proxy or a body reference, and refuses other interfaces
// before querying. It needs connected_ and, for version 0, referenceNormal_, so both must be set
// before the call.
HRESULT ReplaceSurfaceFeature::ReadReplacing() {
    JIDREF* in = Input(kReplaceInReplacing);
    if (!in || !in->object) {
        featureError_ = kReplaceErrorNoReplacing;
        return E_FAIL;
    }
    IUnknown* own = nullptr;
    const bool known = in->iid == IJRefPlane::iid || in->iid == IJTopoProxy::iid || in->iid == IJBodyReference::iid;
    if (!known || FAILED(tb::frame::QueryOwn(in, &own))) {
        featureError_ = kReplaceErrorBadReplacing;
        return E_FAIL;
    }
    ComPtr<IUnknown> held;
    held.Attach(own);
    if (in->iid == IJRefPlane::iid) {
        if (FAILED(pf::ReadRefPlane(own, &plane_))) return E_FAIL;
        if (OlderEngine()) {
            const tagGUnitVector n{plane_.normal[0], plane_.normal[1], plane_.normal[2]};
            // A plane normal of (0,0,-1) against a reference of (0,0,1) gives -1 and is turned to
            // (0,0,1). The x direction can stay, as it is square to both.
            if (ReplaceDot(n, referenceNormal_) < kReplaceOpposedDot)
                for (double& c : plane_.normal) c = -c;
        }
        havePlane_ = true;
        return S_OK;
    }
    if (in->iid == IJTopoProxy::iid) {
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(own, entities)) || entities.empty()) return E_FAIL;
        for (int e : entities) {
            int cls = 0;
            if (pf::AskClass(e, &cls)) return E_FAIL;
            if (cls == GM_CLASS_body) {
                int type = 0;
                if (pf::BodyAskType(e, &type) || type != GM_BODY_type_sheet) return E_FAIL;
                std::vector<int> sheetFaces;
                if (pf::BodyAskFaces(e, sheetFaces)) return E_FAIL;
                lastSheetFaces_ = static_cast<int>(sheetFaces.size());
                // A sheet of one face counts as that plain face when the faces to replace are not
                // connected. For connected faces even a one-face sheet goes in whole, as does any
                // sheet of several faces.
                if (!connected_ && sheetFaces.size() == 1) {
                    if (FAILED(AddReplacingFace(sheetFaces.front()))) return E_FAIL;
                } else {
                    replacing_.Add(e);
                    sheet_ = true;
                }
            } else if (cls == GM_CLASS_face) {
                if (FAILED(AddReplacingFace(e))) return E_FAIL;
            }
        }
        // A sheet of several faces must be the one replacing entity.
        if (sheet_ && replacing_.Count() != 1) {
            featureError_ = pf::FeatureErrorFromKernelError(kReplaceBadInput);
            return E_INVALIDARG;
        }
        return S_OK;
    }
    std::vector<int> bodies;
    if (FAILED(pf::AskOwnerBodies(own, HostBodiesOwn, bodies)) || bodies.empty())
        return Fail(pf::FeatureErrorFromKernelError(kReplaceBadInput));
    int face = 0;
    if (pf::BodyAskFirstFace(bodies.front(), &face) || !face) return E_FAIL;
    // Every face of the first body is taken; a next face of 0 ends the walk.
    while (face) {
        if (FAILED(AddReplacingFace(face))) return E_FAIL;
        int next = 0;
        if (pf::FaceAskNextInBody(face, &next)) return E_FAIL;
        face = next;
    }
    return S_OK;
}

// The faces must be read first: ReadFaces guarantees that faces_[0] exists for the reference
// normal, and ReadReplacing uses connected_.
HRESULT ReplaceSurfaceFeature::CheckInputs() {
    if (HRESULT hr = ReadFaces(); FAILED(hr)) return hr;
    JIDREF* in = Input(kReplaceInReplacing);
    if (!in || !in->object) {
        featureError_ = kReplaceErrorNoReplacing;
        return E_FAIL;
    }
    if (OlderEngine()) {
        tagGPosition point{};
        if (pf::AskFacePointAndNormal(faces_[0], &point, &referenceNormal_)) return E_FAIL;
    }
    return ReadReplacing();
}

HRESULT ReplaceSurfaceFeature::PrepareWork() {
    std::vector<int> bodies;
    if (FAILED(pf::AskOwnerBodies(input1Typed_.Get(), HostBodiesTarget, bodies)) || bodies.empty() || !bodies[0]) {
        featureError_ = kFeatureErrorInput1;
        return E_INVALIDARG;
    }
    target_ = bodies.front();
    // The engines work on one body, so a face owned by another body is refused before anything
    // changes.
    for (int i = 0; i < faces_.Count(); ++i)
        if (pf::GetOwningBody(faces_[i]) != target_) {
            featureError_ = kReplaceErrorBadFaces;
            return E_FAIL;
        }
    // The target is changed in place and is itself the result.
    resultBody_ = target_;
    // The count has to be taken before Work alters the body.
    if (version_ >= kReplaceNamedFacesVersion) NoteFaceCountBefore(target_);
    return S_OK;
}

// Turns the collected inputs into what the engine of this version takes, then runs it. Temporary
// entities are recorded as soon as they exist, so Cleanup finds them after a failure at any later
// step.
HRESULT ReplaceSurfaceFeature::Work() {
    if (havePlane_) {
        const tagGPosition origin{plane_.origin[0], plane_.origin[1], plane_.origin[2]};
        const tagGUnitVector normal{plane_.normal[0], plane_.normal[1], plane_.normal[2]};
        const tagGUnitVector x{plane_.xDirection[0], plane_.xDirection[1], plane_.xDirection[2]};
        int plane = 0;
        if (int err = pf::PlaneCreate(origin, normal, x, &plane)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        made_.push_back(plane);
        (OlderEngine() ? surfaces_ : replacing_).Add(plane);
    }
    if (sheet_) {
        // ReadReplacing lets a sheet through only as the single entry, so index 0 is the sheet.
        // The copy is named for this feature and handed to the engine beside the original.
        if (int err = pf::Copy(replacing_[0], &sheetCopy_)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        if (FAILED(pf::NameBodyCopy(domain_.Get(), sheetCopy_, featureId_, target_))) return E_FAIL;
    }
    if (OlderEngine())
        for (int i = 0; i < toReverse_.Count(); ++i) {
            int copy = 0;
            if (int err = pf::Copy(toReverse_[i], &copy)) {
                kernelStatus_ = err;
                return E_FAIL;
            }
            made_.push_back(copy);
            // The copy is negated, not the surface itself, which the replacing face still lies on.
            if (int err = pf::SurfNegate(copy)) {
                kernelStatus_ = err;
                return E_FAIL;
            }
            surfaces_.Add(copy);
        }

    int all = 1;
    pf::LocalStopWatch watch(feature_.Get());
    watch.Start();
    const int err = OlderEngine()
                        ? ReplaceFacesBySingleSurface(domain_.Get(), target_, featureId_, &faces_, &surfaces_, &all)
                        : JMFaceReplaceSurface2(domain_.Get(), target_, featureId_, &faces_, &replacing_,
                                                sheet_ ? &sheetCopy_ : nullptr, static_cast<unsigned>(version_),
                                                &all);
    watch.Stop();
    watch.LogTimes();
    if (err) {
        kernelStatus_ = err;
        featureError_ = pf::FeatureErrorFromKernelError(err);
        return E_FAIL;
    }
    // A partly successful replacement still returns S_OK, so the changed body is kept and the
    // feature error tells that some faces stayed as they were.
    if (!all) featureError_ = kReplaceErrorSomeNotReplaced;
    return S_OK;
}

void ReplaceSurfaceFeature::Cleanup(HRESULT /*status*/) {
    // The plane and the first version's reversed copies were only templates:
    // the faces took their geometry (a surface a face still lies on stays).
    for (int e : made_) pf::DeleteSurfIfUnused(e);
    made_.clear();
    // The engine was given the copy by address and may have used it up, so the tag is tested
    // before it is deleted.
    if (sheetCopy_ && pf::IsEntity(sheetCopy_)) pf::Delete(sheetCopy_);
    sheetCopy_ = 0;
}

}  // namespace
}  // namespace surface

// The feature object lives for this one call, so no lists or tags carry over from one recompute to
// the next.
extern "C" HRESULT JMReplaceSurfaceAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                 IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough) {
    surface::ReplaceSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
