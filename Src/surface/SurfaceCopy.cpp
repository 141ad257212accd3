// The copy surface: its recompute, the one-face copy and the side values of
// the copied edges.
#include "surface/SurfaceCopy.h"

#include <gmkernel/gm.h>
#include <prefsvc/prefsvc.h>
#include <relengine/re_notify.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "extrude/ExPlatform.h"
#include "extrude/NestedProfiles.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformSimplify.h"
#include "frame/PlatformSurfaces.h"
#include "frame/PropertyCopy.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "surface/OffsetSurface.h"
#include "surface/StitchSurface.h"

namespace surface {
namespace {

// Copies faces into new construction sheets during a recompute and carries the tokens, names and
// properties of the sources over to them. The exported function builds one CopySurfaceFeature and
// runs it. The inputs become face sets and two values, the work tokenises the faces and then
// copies them, either one face over a parameter box or groups of faces by a zero-distance offset.
// Both routes fill the same result list and source-to-copy map, from which the records and the
// property copy are made. Tokens must be on the source faces before copying, as the one-face route
// refuses a face without one, and the clean-up removes them again.
constexpr const char* kCopyFunction = "QX_FACE_Copysurface";
// A fin whose parameter range along u or v is below this is an iso line.
constexpr double kCopyIsoRange = 1e-8;
// None of these is 0, because 0 means "no side" and the one-face copy then sets no token on the
// edge.
constexpr int kCopyUvLowU = -1, kCopyUvHighU = -2, kCopyUvLowV = -3, kCopyUvHighV = -4;

// Surface classes whose faces give their own parameter box (analytic,
// swept and spun surfaces; offset surfaces from version 1).
bool CopyUsesFaceBox(int surfaceClass, unsigned version) {
    switch (surfaceClass) {
        case GM_CLASS_plane:
        case GM_CLASS_cyl:
        case GM_CLASS_cone:
        case GM_CLASS_sphere:
        case GM_CLASS_torus:
        case GM_CLASS_swept:
        case GM_CLASS_spun:
            return true;
        // In version 0 an offset face gets its surface's own box instead, so changing this case
        // alters the extent of the sheets that older features rebuild.
        case GM_CLASS_offset:
            return version >= 1;
        default:
            return false;
    }
}

// Whether the edge lies on one of the edges.
bool CopyEdgeOnAny(int edge, const std::vector<int>& edges) {
    // A failed overlap query counts as no overlap. The caller then takes the edge as lying off the
    // holes and keeps the sheet face it bounds.
    for (int e : edges) {
        bool overlap = false;
        if (QXDoEdgeAAndEdgeBOverlap(edge, e, &overlap) == 0 && overlap) return true;
    }
    return false;
}

// Cuts the face's holes out of the sheet over its box: a copy of the face is
// imprinted on the sheet and the sheet's faces bounded only by the copy's
// inner-loop edges go. The copy is deleted.
int CopyKeepsFaceHoles(int face, int sheet) {
    // Once the copy exists there is no early return: errors travel in err, so the delete at the
    // end is reached on success and failure alike.
    int copy = 0;
    if (int err = pf::FaceMakeSheetBody({face}, &copy)) return err;
    std::vector<int> copyEdges, holeEdges;
    int err = pf::BodyAskEdges(copy, copyEdges);
    for (size_t i = 0; !err && i < copyEdges.size(); ++i) {
        std::vector<int> fins;
        err = pf::EdgeAskFins(copyEdges[i], fins);
        // In the one-face copy a boundary edge has a single fin, while a seam has two and is
        // passed over.
        if (!err && fins.size() == 1 && JMIsFinPartOfAHole(fins[0])) holeEdges.push_back(copyEdges[i]);
    }
    xp::ImprintResult imprinted;
    // A face without holes skips the imprint and leaves the face list empty, so only the removal
    // of redundant topology is left to do.
    if (!err && !holeEdges.empty()) err = xp::ImprintBodies(sheet, copy, &imprinted);
    if (!err && imprinted.first.size() != imprinted.second.size()) err = kCopyFailed;
    std::vector<int> faces;
    if (!err && !holeEdges.empty()) err = pf::BodyAskFaces(sheet, faces);
    for (size_t i = 0; !err && i < faces.size(); ++i) {
        std::vector<int> edges;
        err = pf::FaceAskEdges(faces[i], edges);
        // One edge off the holes is enough to keep a face, and a face without edges is kept too.
        // For a 10 by 10 plate with a round hole, the disc has only the circle as its edge and
        // goes, while the rest also has the four sides and stays.
        bool inHole = !edges.empty();
        for (size_t k = 0; !err && inHole && k < edges.size(); ++k) inHole = CopyEdgeOnAny(edges[k], holeEdges);
        if (!err && inHole) err = pf::FaceDeleteFromSheet(faces[i]);
    }
    // The whole copy was imprinted, so the face's outer loop may have split the sheet as well.
    // Those pieces have to merge again, because the caller accepts exactly one face.
    if (!err) err = pf::TopolDeleteRedundant(sheet);
    pf::Delete(copy);
    return err;
}

}  // namespace

// The fin's parameter box tells which parameter is constant along the edge, and the sign of the
// away vector along that parameter's derivative tells the low side from the high one. With du
// (1,0,0) and away (-1,0,0), alongU is -1 and a constant-u edge gives -1; with away (1,0,0) it
// gives -2. The value is set to 0 before the first query, so a failure leaves 0 there.
int QXGetEdgeUVProperty(int edge, int face, int* value) {
    if (!value) return GM_ERR_bad_argument;
    *value = 0;
    std::vector<int> fins;
    if (int err = pf::EdgeAskFins(edge, fins)) return err;
    if (fins.size() != 1) return kCopyFailed;
    tagGPosition at{};
    double away[3] = {0, 0, 0}, across[3] = {0, 0, 0};
    if (int err = QXGetOffsetVector(face, edge, &at, away, across)) return err;
    int surface = 0;
    if (int err = pf::FaceAskSurface(face, &surface)) return err;
    GM_uv_t uv{};
    if (int err = pf::SurfParameterOf(surface, at, &uv)) return err;
    tagGVector du{}, dv{};
    if (int err = pf::SurfEvalFirstDerivatives(surface, uv.param[0], uv.param[1], nullptr, &du, &dv)) return err;
    GM_uvbox_t box{};
    if (int err = pf::FinFindUvbox(fins[0], &box)) return err;
    const double alongU = away[0] * du.x + away[1] * du.y + away[2] * du.z;
    const double alongV = away[0] * dv.x + away[1] * dv.y + away[2] * dv.z;
    // The box holds low u, low v, high u, high v, so entries 2 and 0 give the u range. The u range
    // is tested first, so an edge tiny in both gets a u side. Ranges of 2 and 3 meet neither test
    // and leave 0.
    if (box.param[2] - box.param[0] < kCopyIsoRange)
        *value = alongU < 0 ? kCopyUvLowU : kCopyUvHighU;
    else if (box.param[3] - box.param[1] < kCopyIsoRange)
        *value = alongV < 0 ? kCopyUvLowV : kCopyUvHighV;
    return 0;
}

// The result and the map entry are written only after every token is set, so a failed call adds
// nothing to either. Both output pointers may be null.
int QXCopyFaceOverSurface(int face, int boundaryMode, unsigned version, std::vector<CopySurfaceResult>* results,
                          std::map<int, int>* oldToNew) {
    int token = 0;
    // The token is read before any geometry is made, so a face that was not tokenised fails with
    // nothing to delete.
    if (JMAttributeHasTokenAttribute(face, &token, nullptr) != 0) {
        pf::ReportError(E_FAIL, "the face carries no token", __FILE__, __LINE__, kCopyFunction);
        return kCopyFailed;
    }
    int surface = 0, surfaceClass = 0;
    if (int err = pf::FaceAskSurface(face, &surface)) return err;
    if (int err = pf::AskClass(surface, &surfaceClass)) return err;
    GM_uvbox_t box{};
    // A plane has no finite extent of its own, so its box has to come from the face.
    const int boxed = CopyUsesFaceBox(surfaceClass, version) ? pf::FaceFindUvbox(face, &box)
                                                             : pf::SurfAskUvbox(surface, &box);
    if (boxed) return boxed;
    // An unbounded or undefined box is turned away here, before a sheet is asked for.
    for (double p : box.param)
        if (!std::isfinite(p)) return kCopyFailed;
    int sheet = 0;
    if (int err = pf::SurfMakeSheetBody(surface, box, &sheet)) return err;
    if (boundaryMode != kCopyWholeBox)
        if (int err = CopyKeepsFaceHoles(face, sheet)) {
            pf::Delete(sheet);
            return err;
        }
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    // The source face has one token and one entry in the map, so the sheet must have exactly one
    // face to receive them.
    if (faces.size() != 1) {
        pf::Delete(sheet);
        return kCopyFailed;
    }
    if (JMMonikerTableSetToken(faces[0], token)) return kCopyFailed;
    std::vector<int> edges;
    if (int err = pf::FaceAskEdges(faces[0], edges)) return err;
    // Only edges along a side value get a token here. A round hole's edge in a plane varies in
    // both u and v, gives 0 and is left alone.
    for (int e : edges) {
        int side = 0;
        if (int err = QXGetEdgeUVProperty(e, faces[0], &side)) return err;
        if (side && JMMonikerTableSetToken(e, side)) return kCopyFailed;
    }
    if (oldToNew) (*oldToNew)[face] = faces[0];
    if (results) {
        CopySurfaceResult r;
        r.body = sheet;
        results->push_back(r);
    }
    return 0;
}

}  // namespace surface

// ---- the recompute ----

namespace surface {
namespace {

constexpr const char* kCopyRecomputeFunction = "JMCopySurfaceAssocFunc";
// The frame is told of eight inputs, but this class reads only the lists at 2 and 3.
constexpr int kCopyInputs = 8;
constexpr int kCopyInFaceSets = 2;
constexpr int kCopyInValues = 3;
// 2650 stands for a face-set list that is absent, empty or holds an unusable item, 2651 for sets
// that give no entities, 2106 for missing or non-finite values, and 384 for a one-face copy given
// another number of faces.
constexpr int kCopyErrorFaceSets = 2650;
constexpr int kCopyErrorUnresolved = 2651;
constexpr int kCopyErrorValues = 2106;
constexpr int kCopyErrorOneFace = 384;
// The offset of a face set copied as it is: no distance, and the kinds that
// copy the faces (the whole-box mode cleans the copy first).
constexpr int kCopyOffsetSide = 2;
constexpr int kCopyOffsetKind = 109;
constexpr int kCopyOffsetCleanKind = 110;
// Before this version the face sets' edges are tokenised in the kernel's order.
constexpr int kCopyVersionOwnOrder = 2;
// From this version the faces are copied per source body, each result names
// its source body and the sources' properties go to the copies.
constexpr int kCopyVersionPerBody = 1;
constexpr const char* kCopyIdentityFixup = "QXMirrorConstructionBodyIdFixup";
// Property-copy modes: with the copy-face colour preference on, styles too.
constexpr int kCopyPropertiesWithStyles = 3;
constexpr int kCopyPropertiesCustomOnly = 1;
// The top bit is clear, so FAILED is false for this code, yet it differs from S_OK.
constexpr HRESULT kCopyPropertiesHandedBack = 0x00040210;
constexpr int kCopyBodyNotOneFeature = 9999;

// The labels this copy gave (their value the source face's tag) leave the
// entity; labels of other features stay.
void CopyDeleteOwnLabel(int entity, int value) {
    const int def = pf::GetAttdef(pf::Attdef::Label);
    std::vector<int> attribs;
    if (!def || pf::EntityAskAttribs(entity, def, attribs) != GM_ERR_OK) return;
    for (int a : attribs) {
        std::vector<int> values;
        // Only a label holding exactly one integer equal to the tag goes. For face 57, {57} is
        // deleted while {12} and {57, 3} stay.
        if (pf::AttribAskInts(a, 0, values) == GM_ERR_OK && values.size() == 1 && values[0] == value)
            pf::AttribDelete(a);
    }
}

// One face-set input: its entities and the feature that owns them.
struct ProxyFacesRecord {
    TAG_LIST entities;
    // Feature and domain are both non-null in every stored set, since CheckInputs fails otherwise.
    // Work needs them to tokenise the set.
    ComPtr<IUnknown> feature;
    ComPtr<IUnknown> domain;
};

// The steps share state: Work relies on the sets and modes from CheckInputs and the table from
// PrepareWork, and FinalStatus on the copies_ map that Work fills.
class CopySurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // Built once and shared by all instances, so nothing that depends on a single feature may
        // go in here.
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kCopyRecomputeFunction;
            o.inputCount = kCopyInputs;
            o.resultKind = kResultKindConstruction;
            o.nameResult = false;  // each result is named in the work
            return o;
        }();
        return options;
    }
    CopySurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                       void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;
    // At least one record is asked for even when there are no results; FillRecords then leaves
    // that record untouched.
    int RecordCount() const override { return static_cast<int>(std::max<size_t>(results_.size(), 1)); }
    void FillRecords(FeatureResultBody* records, int count) override {
        for (int i = 0; i < count && i < static_cast<int>(results_.size()); ++i) {
            const CopySurfaceResult& r = results_[static_cast<size_t>(i)];
            records[i].resultEntity = r.body;
            records[i].resultKind = kResultKindConstruction;
            if (version_ >= kCopyVersionPerBody)
                records[i].SetBodyIdentity(r.name, r.ownerId, kCopyIdentityFixup);
            else
                records[i].SetNamingId(featureId_);
        }
    }
    HRESULT FinalStatus(HRESULT hr) override;

private:
    std::vector<std::unique_ptr<ProxyFacesRecord>> sets_;
    int boundaryMode_ = 0, copyKind_ = 0;
    ComPtr<IUnknown> table_;
    std::vector<int> sourceBodies_;
    // Names the result after its source body ("%d+%d": this feature's
    // naming id, the body's one feature id) and gives it the body's owner;
    // kCopyBodyNotOneFeature when the body is not exactly one feature's.
    int NameAfterSource(int sourceBody, CopySurfaceResult* result);

    std::vector<CopySurfaceResult> results_;
    EntityCopyMap copies_;  // source face -> its copy, for the property copy
    // Filled in by the offset call and deleted in Cleanup; 0 means there is no mark.
    int mark_ = 0;
};

// Returns 0 or kCopyBodyNotOneFeature. A body with no feature id or several is refused, because
// the name has room for one source id only.
int CopySurfaceFeature::NameAfterSource(int sourceBody, CopySurfaceResult* result) {
    std::vector<int> ids;
    if (FAILED(pf::AskBodyFeatureIds(sourceBody, ids)) || ids.size() != 1) {
        pf::ReportError(E_FAIL, "the source body is not one feature's", __FILE__, __LINE__, kCopyFunction);
        return kCopyBodyNotOneFeature;
    }
    // Feature 12 copying a body of feature 7 gives "12+7".
    std::snprintf(result->name, sizeof(result->name), "%d+%d", featureId_, ids.front());
    // With the copy-face colour preference on, the host's fix-up finds the
    // source body's owner (0 when it has none).
    int colours = 1;
    // The call's status is not tested; starting from 1, the preference counts as on if nothing is
    // written.
    JKelPrefsColorManager().GetCopyFaceColors(&colours);
    if (colours && FAILED(pf::AskBodyOwnerId(domain_.Get(), sourceBody, &result->ownerId))) result->ownerId = 0;
    return 0;
}

HRESULT CopySurfaceFeature::CheckInputs() {
    int n = 0;
    JIDREF* list = List(kCopyInFaceSets, &n);
    if (!list || n <= 0) return Fail(kCopyErrorFaceSets);
    for (int i = 0; i < n; ++i) {
        IUnknown* proxy = nullptr;
        if (FAILED(tb::frame::QueryOwn(&list[i], &proxy))) return Fail(kCopyErrorFaceSets);
        ComPtr<IUnknown> held;
        // Attach takes over the reference without adding one, so each return below releases it
        // exactly once.
        held.Attach(proxy);
        auto set = std::make_unique<ProxyFacesRecord>();
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(proxy, entities)) || entities.empty()) return Fail(kCopyErrorUnresolved);
        for (int e : entities) set->entities.Add(e);
        if (FAILED(pf::ProxyOwningFeature(proxy, set->feature.ReleaseAndGetAddressOf())) || !set->feature ||
            FAILED(pf::GetFeatureDomain(set->feature.Get(), set->domain.ReleaseAndGetAddressOf())) || !set->domain)
            return E_FAIL;
        sets_.push_back(std::move(set));
    }
    int m = 0;
    JIDREF* values = List(kCopyInValues, &m);
    if (!values || m < 2) return Fail(kCopyErrorValues);
    double mode = 0, kind = 0;
    if (FAILED(pf::ReadValueInput(&values[0], &mode)) || FAILED(pf::ReadValueInput(&values[1], &kind)) ||
        !std::isfinite(mode) || !std::isfinite(kind))
        return Fail(kCopyErrorValues);
    // The values arrive as doubles and are cut towards zero, so 167.9 becomes 167. The finiteness
    // test has to come first, because converting a NaN or an infinity to int is undefined.
    boundaryMode_ = static_cast<int>(std::trunc(mode));
    copyKind_ = static_cast<int>(std::trunc(kind));
    return S_OK;
}

HRESULT CopySurfaceFeature::PrepareWork() {
    // A call that succeeds but gives no table is a failure too, since tokenising in Work uses the
    // table.
    if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), &table_)) || !table_) {
        pf::ReportError(E_FAIL, "no moniker table", __FILE__, __LINE__, kCopyRecomputeFunction);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CopySurfaceFeature::Work() {
    TAG_LIST faces;
    for (auto& set : sets_) {
        for (int i = 0; i < set->entities.Count(); ++i) {
            // The bodies are noted before their set is tokenised, so Cleanup can remove the tokens
            // even if tokenising fails part way. Each body is listed once.
            const int body = pf::GetOwningBody(set->entities[i]);
            if (body && std::find(sourceBodies_.begin(), sourceBodies_.end(), body) == sourceBodies_.end())
                sourceBodies_.push_back(body);
        }
        // Done set by set, because each has its own feature and domain. The list goes in by
        // address and joins the common list only afterwards, so that list follows whatever the
        // call leaves in it.
        if (FAILED(JMTokenizeOffsetSurfEntities(&set->entities, set->feature.Get(), set->domain.Get(), table_.Get(),
                                                version_ < kCopyVersionOwnOrder)))
            return E_FAIL;
        faces.AddList(set->entities);
    }
    if (!faces.Count()) return Fail(kCopyErrorUnresolved);
    if (copyKind_ == kCopyOneFace) {
        if (faces.Count() != 1) return Fail(kCopyErrorOneFace);
        // The name is worked out before any sheet is made, so a source body that is not one
        // feature's fails with nothing built. In version 0 the name stays empty.
        CopySurfaceResult named;
        if (version_ >= kCopyVersionPerBody)
            if (int err = NameAfterSource(pf::GetOwningBody(faces[0]), &named)) {
                kernelStatus_ = err;
                return E_FAIL;
            }
        std::map<int, int> oneFace;
        if (int err = QXCopyFaceOverSurface(faces[0], boundaryMode_, static_cast<unsigned>(version_), &results_,
                                           &oneFace)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        // The copy appends its own record with a blank name. The call returned 0, so the last
        // entry is that record.
        std::snprintf(results_.back().name, sizeof(results_.back().name), "%s", named.name);
        for (const auto& [from, to] : oneFace) copies_[from] = to;
    } else {
        // One sheet per source body (all faces in one from version 0).
        std::vector<int> remaining(faces.Data(), faces.Data() + faces.Count());
        const GUserText label("CopySurface");
        // Each pass takes the first remaining face's body and all faces on it, so the list shrinks
        // every time and the loop ends. Faces from bodies A, B, A give two sheets, {A, A} and {B};
        // in version 0 they give a single sheet of three.
        while (!remaining.empty()) {
            TAG_LIST group;
            const int body = pf::GetOwningBody(remaining.front());
            std::vector<int> rest;
            for (int f : remaining) {
                if (version_ == 0 || pf::GetOwningBody(f) == body)
                    group.Add(f);
                else
                    rest.push_back(f);
            }
            remaining = rest;
            CopySurfaceResult r;
            const bool perBody = version_ >= kCopyVersionPerBody;
            if (perBody) {
                if (int err = NameAfterSource(body, &r)) {
                    kernelStatus_ = err;
                    return E_FAIL;
                }
                // each face labelled with its own tag finds its copy
                for (int i = 0; i < group.Count(); ++i) pf::SetLabel(group[i], group[i]);
            }
            int sheet = 0;
            const int kind = boundaryMode_ == kCopyWholeBox ? kCopyOffsetCleanKind : kCopyOffsetKind;
            const int err = QX_FACE_offset(&group, 0.0, kCopyOffsetSide, kind, nullptr, targetEntity_, &sheet, &mark_,
                                           &label, 0);
            // The offset's status is tested only after this block, so the source faces lose their
            // temporary labels even when the offset failed.
            if (perBody) {
                for (int i = 0; i < group.Count(); ++i) {
                    const int face = group[i];
                    std::vector<int> labelled;
                    // Only the first entity carrying the label is mapped. A face whose label is
                    // not found stays out of copies_ and hands on no properties.
                    if (!err && pf::AskLabelledEntities(sheet, face, labelled) == 0 && !labelled.empty())
                        copies_[face] = labelled.front();
                    CopyDeleteOwnLabel(face, face);
                }
                // the copy is new: every label on it came with the faces
                if (!err && sheet) DeletePartAttributesOfDefinition(pf::GetAttdef(pf::Attdef::Label), sheet);
            }
            if (err) {
                kernelStatus_ = err;
                return E_FAIL;
            }
            // Version 0 sheets keep the edge precisions the offset gave them.
            if (perBody) {
                std::vector<int> edges;
                pf::BodyAskEdges(sheet, edges);
                pf::EdgeResetPrecisions(edges);
            }
            r.body = sheet;
            results_.push_back(r);
        }
    }
    // The frame's own naming is switched off in Options, so the results of both routes are named
    // here. This runs once all sheets exist.
    for (const CopySurfaceResult& r : results_) {
        if (FAILED(QX_BODY_CreateTokenBasedOffsetSurfaceMonikerAttributes(feature_.Get(), domain_.Get(), featureId_,
                                                                          r.body, 0)) ||
            FAILED(pf::NameResultBody(domain_.Get(), r.body, featureId_)))
            return Fail(kFeatureErrorNaming);
    }
    // The frame has one result body, the first sheet; the others are reported only through the
    // records.
    resultBody_ = results_.empty() ? 0 : results_.front().body;
    return S_OK;
}

// The base status comes first, and a failure there is returned before any property is touched.
// Version 0 and an empty map also end here.
HRESULT CopySurfaceFeature::FinalStatus(HRESULT hr) {
    hr = RecomputeFrame::FinalStatus(hr);
    if (FAILED(hr) || version_ < kCopyVersionPerBody || copies_.empty()) return hr;
    // The sources' properties go to their copies, with notification and
    // undo recording held back while they change.
    int colours = 1;
    JKelPrefsColorManager().GetCopyFaceColors(&colours);
    IUnknown* record = nullptr;
    ReSuspendPropertyNotify();
    ReBeginUndoSuspend(0);
    const HRESULT copied =
        QXCopyCustomAndStyleProperties(colours ? kCopyPropertiesWithStyles : kCopyPropertiesCustomOnly,
                                       feature_.Get(), &copies_, propertyCopy_ ? &record : nullptr);
    // Resumed in the reverse order and before the status is looked at, so a failed property copy
    // leaves neither undo recording nor notification suspended.
    ReEndUndoSuspend(0);
    ReResumePropertyNotify();
    // On failure the record has not been handed over, so its reference is released here.
    if (FAILED(copied)) {
        if (record) record->Release();
        return JM_E_RECOMPUTE_FAILED;
    }
    // A record can exist only when the caller gave a place for it. Its reference passes to the
    // caller, and the special success code says so.
    if (record) {
        *propertyCopy_ = record;
        return kCopyPropertiesHandedBack;
    }
    return hr;
}

void CopySurfaceFeature::Cleanup(HRESULT status) {
    // A source body may no longer exist by now, so its tag is checked before the tokens are
    // deleted.
    for (int body : sourceBodies_)
        if (pf::IsEntity(body)) JMDeleteTemporaryAttributeTokens(body);
    if (mark_) {
        pf::PmarkDelete(mark_);
        mark_ = 0;
    }
    // After a failure the lists are emptied, so RecordCount falls back to 1 and no result is
    // written to the records.
    if (FAILED(status)) {
        results_.clear();
        copies_.clear();
    }
}

}  // namespace
}  // namespace surface

extern "C" HRESULT JMCopySurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                          IUnknown** propertyCopy, void* passThrough) {
    // The feature object lives for this one call, so nothing it gathers carries over to the next
    // recompute.
    surface::CopySurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
