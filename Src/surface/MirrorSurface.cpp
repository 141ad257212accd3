// The mirror and pattern surfaces on the recompute skeleton, and the copying
// they share: sources gathered per owning body, one sheet (or wire) per body
// and transform, moved, made manifold again where the move left a sheet that
// touches itself, and named as the feature's copy of the occurrence.
#include "surface/MirrorSurface.h"

#include <coreutil/errors.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformSimplify.h"
#include "frame/PlatformSurfaces.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"
#include "pattern/BodyPattern.h"
#include "pattern/OccurrenceTransforms.h"
#include "pattern/PatternAttributes.h"
#include "surface/StitchSurface.h"

namespace surface {
namespace {

constexpr const char* kMsFunction = "JMMirrorSurfaceAssocFunc";
constexpr const char* kMsPatternFunction = "JMPatternSurfaceAssocFunc";
constexpr const char* kMsTransformFunction = "QX_TransformSurface";
constexpr const char* kMsEdgeBindFunction = "MirrorSurfTokenBndFunc";
constexpr const char* kMsQualifier = "PatternSurface";
constexpr const char* kMsMirrorFixup = "QXMirrorConstructionBodyIdFixup";
constexpr const char* kMsPatternFixup = "QXPatternConstructionBodyIdFixup";
constexpr int kMsInputs = 8;
constexpr int kMsInSources = 2;
constexpr int kMsInTransforms = 3;

constexpr int kMsErrorNoSources = 3250;
constexpr int kMsErrorNothingResolves = 3251;
constexpr int kMsErrorNoPlane = 3252;
// The rows of an occurrence's linear part are of unit length within this.
constexpr double kMsRigidTolerance = 1e-9;
// Given when the transform input is missing and the feature type is not the mirror's.
constexpr int kMsErrorNoPattern = 16;

constexpr double kMsTransformTolerance = 1e-8;
constexpr double kMsWireTolerance = 1e-5;
// The ValidateBody status that sends a moved sheet through MsMakeManifold; a status other than
// this and 0 fails the copy.
constexpr int kMsNotManifold = 60;
constexpr int kMsBooleanReport = 21653;
// The sheet-copy label's property mode: colours copied with the rest.
constexpr int kMsPropertyModeColours = 3;
// The severity bit is clear, so FAILED() is false for this value: it is a success that a caller
// can tell from S_OK.
constexpr HRESULT kMsPropertiesHandedBack = 0x00040210;
// From this version copies of edges are linked to their sources with the flag.
constexpr int kMsVersionLinkFlag = 1;

// The labels this copy gave the entity (its own tag) go; others stay.
void MsDeleteOwnLabel(int entity) {
    // CopyFaces labels a source with its own tag, and that is what is matched here. On entity 57 a
    // label holding just 57 is deleted, while one holding 12 or several values stays.
    const int def = pf::GetAttdef(pf::Attdef::Label);
    std::vector<int> attribs;
    if (!def || pf::EntityAskAttribs(entity, def, attribs) != GM_ERR_OK) return;
    for (int a : attribs) {
        std::vector<int> values;
        if (pf::AttribAskInts(a, 0, values) == GM_ERR_OK && values.size() == 1 && values[0] == entity)
            pf::AttribDelete(a);
    }
}

// A body counts as its own owner, so bodies, faces and edges can be compared by the same key.
int MsOwningBody(int entity) { return pf::IsOfClass(entity, GM_CLASS_body) ? entity : pf::GetOwningBody(entity); }

// Gives the edges in the order they are met. An edge shared by two of the faces is listed once, so
// it is labelled and mapped once.
std::vector<int> MsEdgesOfFaces(const std::vector<int>& faces) {
    std::vector<int> edges;
    for (int f : faces) {
        std::vector<int> own;
        pf::AskTopolOfClass(f, GM_CLASS_edge, own);
        for (int e : own)
            if (std::find(edges.begin(), edges.end(), e) == edges.end()) edges.push_back(e);
    }
    return edges;
}

// The identity text of a copy: the naming id, the source body's feature id,
// the occurrence index for a pattern, "+wire" for a wire.
void MsIdentity(OffsetSheetRecord* record, int type, int featureId, int sourceId, int index, bool wire) {
    // With feature 12, source body feature 7 and occurrence 3, a pattern sheet gets "12+7+3" and
    // its wire "12+7+3+wire"; a mirror gets "12+7" and "12+7+wire". The suffix keeps a sheet and a
    // wire from the same source body apart.
    const char* suffix = wire ? "+wire" : "";
    if (type == kPatternSurfaceType)
        std::snprintf(record->identity, sizeof(record->identity), "%d+%d+%d%s", featureId, sourceId, index, suffix);
    else
        std::snprintf(record->identity, sizeof(record->identity), "%d+%d%s", featureId, sourceId, suffix);
}

// A sheet the move left touching itself is split into its manifold pieces
// and united into one body again. The kernel status.
int MsMakeManifold(int* sheet, int* featureError) {
    std::vector<int> pieces;
    if (int err = pf::BodyMakeManifoldBodies(*sheet, pieces)) return err;
    if (pieces.empty()) return kTransformSurfaceFailed;
    *sheet = pieces.front();
    // A single piece is already one body, so there is nothing to unite.
    if (pieces.size() == 1) return 0;
    std::vector<int> tools(pieces.begin() + 1, pieces.end());
    // The first piece is the target and stays the caller's sheet; the others are tools.
    const GM_boolean_o10_t options = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
    std::vector<int> results;
    const int err = pf::BodyBoolean(*sheet, static_cast<int>(tools.size()), tools.data(), options, results);
    // GM_ERR_bool_accepted counts as success here and ends in a return of 0.
    if (err != 0 && err != GM_ERR_bool_accepted) {
        // No record holds the tool pieces, so they are deleted here. The feature error is written
        // on this path alone; the other failures leave it as it was.
        for (int t : tools) pf::DeleteIfAlive(t);
        *featureError = pf::FeatureErrorFromKernelError(err == kMsBooleanReport ? kMsBooleanReport : err);
        return err;
    }
    // Pieces that do not join into one body would break the rule of one sheet per body and
    // transform.
    if (results.size() > 1) return kTransformSurfaceFailed;
    return 0;
}

// Holds the arguments that stay the same for a whole QX_TransformSurface call. Each CopyFaces or
// CopyEdges call handles the entities of one body under one transform and appends one record. The
// pointers are borrowed, the label text included, so they must outlive the object.
class MsTransformer {
public:
    MsTransformer(int type, IUnknown* domain, int featureId, std::vector<OffsetSheetRecord>* sheets,
                  EntityCopyMultiMap* map, const char* label, int* featureError, int version)
        : type_(type), domain_(domain), featureId_(featureId), sheets_(sheets), map_(map), label_(label),
          featureError_(featureError), version_(version) {}

    int CopyFaces(const std::vector<int>& faces, int body, int transform, int index);
    int CopyEdges(const std::vector<int>& edges, int body, int transform, int index);

private:
    // The feature id becomes part of the copy's identity text, so a body for which none can be
    // found stops the copy before anything is made.
    int SourceId(int body, int* id) {
        if (FAILED(pf::AskSourceBodyFeatureId(domain_, body, id))) {
            HRerrEx(E_FAIL, "the source body is not one feature's", __FILE__, __LINE__, kMsTransformFunction);
            return kTransformSurfaceFailed;
        }
        return 0;
    }

    const int type_;
    IUnknown* const domain_;
    const int featureId_;
    std::vector<OffsetSheetRecord>* const sheets_;
    EntityCopyMultiMap* const map_;
    const char* const label_;
    int* const featureError_;
    const int version_;
};

// The order matters: label the sources, copy them, pair copies with sources by label, remove the
// labels, then move, check and name the sheet. Returns 0, or a status that stops the whole
// transform.
int MsTransformer::CopyFaces(const std::vector<int>& faces, int body, int transform, int index) {
    int sourceId = 0;
    if (int err = SourceId(body, &sourceId)) return err;
    // Labels tell which copy came from which source.
    const std::vector<int> edges = MsEdgesOfFaces(faces);
    const int labels = pf::GetAttdef(pf::Attdef::Label);
    // Without a label definition the sheet is still made, but the map gets no entries for it, so
    // no properties can be carried over to it.
    if (labels) {
        for (int f : faces) pf::SetLabel(f, f);
        for (int e : edges) pf::SetLabel(e, e);
    }
    std::vector<int> made;
    const int err = pf::FaceMakeSheetBodies(label_, faces, made);
    if (!err && made.size() == 1 && labels) {
        for (const std::vector<int>* sources : {&faces, &edges})
            for (int source : *sources) {
                std::vector<int> labelled;
                pf::AskLabelledEntities(made.front(), source, labelled);
                // The search can also give the source itself, which carries the same label; only
                // entities in the new sheet are taken as copies. A source with several images gets
                // one map entry for each.
                for (int image : labelled)
                    if (image != source && pf::GetOwningBody(image) == made.front()) map_->emplace(source, image);
            }
    }
    // The labels go before the copy's status is looked at, so a failed copy leaves none on the
    // sources. The new sheets inherited them and are cleared too.
    if (labels) {
        for (int f : faces) MsDeleteOwnLabel(f);
        for (int e : edges) MsDeleteOwnLabel(e);
        for (int s : made) DeletePartAttributesOfDefinition(labels, s);
    }
    if (err) return err;
    // No record exists yet for these bodies, so they are deleted here when there is not exactly
    // one.
    if (made.size() != 1) {
        for (int s : made) pf::DeleteIfAlive(s);
        return kTransformSurfaceFailed;
    }
    int sheet = made.front();
    OffsetSheetRecord record;
    record.sheet = sheet;
    // Recorded before the move, so that a failure in a later step still leaves the sheet known to
    // the caller.
    sheets_->push_back(record);  // deleted with the bracket on failure
    if (int moved = pf::BodyTransform(sheet, transform, kMsTransformTolerance)) return moved;
    int status = 0;
    if (int checked = pf::ValidateBody(sheet, &status)) return checked;
    if (status == kMsNotManifold) {
        // The repair can put another tag in sheet. The record must take it over, or naming, result
        // posting and token removal would use the old body. The second validation then replaces
        // status, which the test below needs.
        if (int united = MsMakeManifold(&sheet, featureError_)) return united;
        sheets_->back().sheet = sheet;
        if (int again = pf::ValidateBody(sheet, &status)) return again;
    }
    if (status != 0) {
        HRerrEx(E_FAIL, "the moved copy is not a valid sheet", __FILE__, __LINE__, kMsTransformFunction);
        return kTransformSurfaceFailed;
    }
    if (FAILED(pf::NameBodyCopy(domain_, sheet, featureId_, 0, kMsQualifier, index))) return kTransformSurfaceFailed;
    QXCleanPatternAttributesFromBody(sheet);
    // The identity is written last, into the record pushed above, which is still the last one.
    MsIdentity(&sheets_->back(), type_, featureId_, sourceId, index, false);
    return 0;
}

// The edge counterpart of CopyFaces. It needs no labels, because the kernel's tracking records
// tell which product edge came from which source edge.
int MsTransformer::CopyEdges(const std::vector<int>& edges, int body, int transform, int index) {
    int sourceId = 0;
    if (int err = SourceId(body, &sourceId)) return err;
    GM_EDGE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    // The picked edges of one body need not touch each other; they still go into one wire body.
    options.allow_disjoint = 1;
    options.allow_general = 1;
    options.option3 = 0;
    options.tolerance = kMsWireTolerance;
    GM_TOPOL_track_r_t tracking{};
    int wire = 0;
    if (int err = pf::EdgeMakeWireBody(edges, options, &wire, &tracking)) return err;
    OffsetSheetRecord record;
    record.sheet = wire;
    sheets_->push_back(record);
    int err = 0;
    for (int r = 0; r < tracking.n_track_records && !err; ++r) {
        const GM_TOPOL_track_t& t = tracking.track_records[r];
        // A record without an original has no source to link to.
        if (t.n_original_topols < 1) continue;
        // One source edge must give at most one copy, since names and attributes are carried over
        // one to one. The loop is left with break rather than return so that the tracking data is
        // still freed below.
        if (t.n_product_topols > 1) {
            HRerrEx(E_FAIL, "a source edge made several edges", __FILE__, __LINE__, kMsTransformFunction);
            err = kTransformSurfaceFailed;
            break;
        }
        const int source = t.original_topols[0];
        for (int p = 0; p < t.n_product_topols; ++p) {
            const int product = t.product_topols[p];
            map_->emplace(source, product);
            // The flag is 1 from feature version 1 on and 0 for version 0, so older features keep
            // the linking they were made with.
            pf::LinkCopyToSource(product, source, version_ >= kMsVersionLinkFlag ? 1 : 0);
            JMMonikerTableCopyAttributes(source, product);
        }
    }
    // Freed before err is tested, so the success and failure paths both release it.
    pf::FreeTopolTrack(&tracking);
    if (err) return err;
    if (int moved = pf::BodyTransform(wire, transform, kMsTransformTolerance)) return moved;
    if (FAILED(pf::NameWireCopy(domain_, wire, featureId_, kMsQualifier, index))) return kTransformSurfaceFailed;
    QXCleanPatternAttributesFromBody(wire);
    MsIdentity(&sheets_->back(), type_, featureId_, sourceId, index, true);
    return 0;
}

}  // namespace

// Appends one record per owning body and transform to sheets, and source-to-copy pairs to map.
// Returns 0 on success. After a failure the records made so far stay in sheets, and featureError
// is set only when uniting a sheet's pieces failed; the caller must handle both.
int QX_TransformSurface(int type, IUnknown* domain, IUnknown* owner, int featureId, IUnknown* table,
                        TAG_LIST* sources, int transformCount, const int* transforms, const int* indices,
                        std::vector<OffsetSheetRecord>* sheets, EntityCopyMultiMap* map, const char* featureName,
                        int* featureError, int version) {
    if (type != kMirrorSurfaceType && type != kPatternSurfaceType) {
        HRerrEx(E_INVALIDARG, "the feature is no mirror or pattern surface", __FILE__, __LINE__,
                kMsTransformFunction);
        return kTransformSurfaceFailed;
    }
    // A null transform array is accepted only with a count of 0, in which case nothing is copied.
    if (!sources || !sheets || !map || !featureError || transformCount < 0 || (transformCount && !transforms))
        return kTransformSurfaceFailed;

    // Faces and edges to copy; a body gives its faces, or its edges when it
    // has none.
    std::vector<int> faces, edges;
    for (int i = 0; i < sources->Count(); ++i) {
        const int e = (*sources)[i];
        int cls = 0;
        // An empty tag or one the kernel cannot classify is passed over, so one lost source does
        // not fail the rest.
        if (!e || pf::AskClass(e, &cls) != 0) continue;
        if (cls == GM_CLASS_face) {
            // Duplicates are dropped: a face picked by itself and again through its body is copied
            // once.
            if (std::find(faces.begin(), faces.end(), e) == faces.end()) faces.push_back(e);
        } else if (cls == GM_CLASS_edge) {
            if (std::find(edges.begin(), edges.end(), e) == edges.end()) edges.push_back(e);
        } else if (cls == GM_CLASS_body) {
            std::vector<int> own;
            pf::BodyAskFaces(e, own);
            if (own.empty()) pf::BodyAskEdges(e, own);
            for (int x : own) {
                std::vector<int>& list = pf::IsOfClass(x, GM_CLASS_face) ? faces : edges;
                if (std::find(list.begin(), list.end(), x) == list.end()) list.push_back(x);
            }
        }
    }
    // Edges without a name are given tokens: their copies are named from them.
    std::vector<int> met = MsEdgesOfFaces(faces);
    for (int e : edges)
        if (std::find(met.begin(), met.end(), e) == met.end()) met.push_back(e);
    TAG_LIST unnamed;
    for (int e : met)
        if (!pf::IsNamed(e)) unnamed.Add(e);
    const bool tokenised = unnamed.Count() > 0;
    // This must come before the copying: the tokens are looked for on the copies' edges at the
    // end, and they get there with the copy.
    if (tokenised && FAILED(JMMonikerTableUpdateAndAttributeEntities(table, owner, domain, &unnamed)))
        return kTransformSurfaceFailed;

    MsTransformer copier(type, domain, featureId, sheets, map, featureName, featureError, version);
    // The list is taken by value, so erasing from it leaves the caller's faces and edges as they
    // are. Two bodies A and B with three transforms give six records: A under each transform, then
    // B under each.
    const auto eachGroup = [&](std::vector<int> remaining, bool ofFaces) {
        while (!remaining.empty()) {
            const int body = MsOwningBody(remaining.front());
            std::vector<int> group;
            for (int e : remaining)
                if (MsOwningBody(e) == body) group.push_back(e);
            for (int k = 0; k < transformCount; ++k) {
                // Without an index array the position of the transform serves as the occurrence
                // index.
                const int index = indices ? indices[k] : k;
                const int err = ofFaces ? copier.CopyFaces(group, body, transforms[k], index)
                                        : copier.CopyEdges(group, body, transforms[k], index);
                if (err) return err;
            }
            // The first entity belongs to the group just copied, so each round shortens the list
            // and the loop ends.
            remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                           [&](int e) { return MsOwningBody(e) == body; }),
                            remaining.end());
        }
        return 0;
    };
    // Faces go first, so the first record is a sheet whenever there are faces to copy, and a wire
    // only when there are just edges.
    if (int err = eachGroup(faces, true)) return err;
    if (int err = eachGroup(edges, false)) return err;

    // Copies of tokenised edges are bound by their tokens.
    if (tokenised) {
        for (const OffsetSheetRecord& r : *sheets) {
            std::vector<int> own;
            pf::BodyAskEdges(r.sheet, own);
            for (int e : own) {
                int token = 0;
                // Edges that had a name before the copy carry no token and are left alone.
                if (JMAttributeHasTokenAttribute(e, &token, nullptr) != 0) continue;
                TokenList tokens;
                tokens.AddTail(token);
                if (FAILED(JMCreateTokenBasedUnknownAttribute(domain, e, featureId, &tokens, nullptr,
                                                              kMsEdgeBindFunction, true)))
                    return kTransformSurfaceFailed;
            }
        }
    }
    return 0;
}

namespace {

// One feature class for both the mirror and the pattern surface. CheckInputs gathers sources and
// occurrences, PrepareWork gets the moniker table, Work turns the occurrences into transforms and
// has QX_TransformSurface copy. The remaining overrides name, clean up and post all the sheets,
// not just the frame's single result body.
class MirrorSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kMsFunction;
            o.inputCount = kMsInputs;
            // The type decides the error codes, the identity text and the fixup name, and
            // QX_TransformSurface refuses a type that is neither mirror nor pattern.
            o.needFeatureType = true;
            o.inputsAfterContext = true;
            o.resultKind = kResultKindConstruction;
            o.nameResult = true;
            return o;
        }();
        return options;
    }
    MirrorSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                         void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    HRESULT NameResult() override;
    void Cleanup(HRESULT status) override;
    // At least one record, even without a sheet; FillRecords then leaves its filling to the base
    // class.
    int RecordCount() const override { return std::max<int>(1, static_cast<int>(sheets_.size())); }
    void FillRecords(FeatureResultBody* records, int count) override;
    HRESULT FinalStatus(HRESULT hr) override;

private:
    // Hides the frame's own Fail in this class. A code of 0 keeps whatever feature error was set
    // before.
    HRESULT Fail(int code) {
        if (code) featureError_ = code;
        return E_FAIL;
    }

    std::vector<int> sources_;
    OwnedOccurrences occurrences_;
    // At most one of these two flags is set; with both false the occurrences are spatial.
    bool planar_ = false;
    bool mirror_ = false;
    GTransform reflection_{};
    ComPtr<IUnknown> table_;
    std::vector<OffsetSheetRecord> sheets_;
    // Filled during the copying and read in FinalStatus, where properties follow these
    // source-to-copy pairs.
    EntityCopyMultiMap copies_;
    // The distinct bodies of the sources, from which Cleanup removes the temporary tokens.
    std::vector<int> tokenised_;
};

HRESULT MirrorSurfaceFeature::CheckInputs() {
    int n = 0;
    JIDREF* list = List(kMsInSources, &n);
    if (!list) return Fail(kMsErrorNoSources);
    for (int i = 0; i < n; ++i) {
        ComPtr<IUnknown> proxy;
        if (FAILED(tb::frame::QueryOwn(&list[i], &proxy))) return Fail(kMsErrorNoSources);
        std::vector<int> entities;
        // A selection that no longer resolves is skipped, and the feature goes on with the others.
        // Only when none gives an entity does the check below fail.
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities))) continue;
        for (int e : entities)
            if (e && std::find(sources_.begin(), sources_.end(), e) == sources_.end()) sources_.push_back(e);
    }
    if (sources_.empty()) return Fail(kMsErrorNothingResolves);

    JIDREF* source = Input(kMsInTransforms);
    if (!source) return Fail(featureType_ == kMirrorSurfaceType ? kMsErrorNoPlane : kMsErrorNoPattern);
    IUnknown* object = source->object;
    // The order of the queries decides: an object that answers to more than one interface is taken
    // as a planar pattern first, then a spatial pattern, then a plane.
    if (ComPtr<IJPatternParameters> planar = ComQuery<IJPatternParameters>(object)) {
        planar_ = true;
        if (FAILED(planar->GetPlanarOccurrences(&occurrences_.list, 0)) || occurrences_.list.count < 1)
            return HRerrEx(E_FAIL, "the pattern has no occurrences", __FILE__, __LINE__, kMsFunction);
    } else if (ComPtr<IJPatternTransforms> spatial = ComQuery<IJPatternTransforms>(object)) {
        if (FAILED(spatial->GetSpatialOccurrences(&occurrences_.list, 0)) || occurrences_.list.count < 1)
            return HRerrEx(E_FAIL, "the pattern has no occurrences", __FILE__, __LINE__, kMsFunction);
    } else if (ComPtr<IJPlane> plane = ComQuery<IJPlane>(object)) {
        mirror_ = true;
        // Only the reflection is worked out here; Work makes the kernel transform from it.
        if (FAILED(JMCreateMirrorOccuranceTransform(plane.Get(), &reflection_))) {
            HRerrEx(E_FAIL, "the mirror plane cannot be read", __FILE__, __LINE__, kMsFunction);
            return Fail(kMsErrorNoPlane);
        }
    } else {
        return HRerrEx(E_FAIL, "input 3 is no pattern and no plane", __FILE__, __LINE__, kMsFunction);
    }
    return S_OK;
}

HRESULT MirrorSurfaceFeature::PrepareWork() {
    if (FAILED(pf::GetFeatureMonikerTable(domain_.Get(), feature_.Get(), &table_)) || !table_)
        return HRerrEx(E_FAIL, "no moniker table", __FILE__, __LINE__, kMsFunction);
    return S_OK;
}

HRESULT MirrorSurfaceFeature::Work() {
    OwnedTransforms t;
    int err = 0;
    // The mirror fills the same arrays as the two pattern calls, with a single entry, so the code
    // below treats all three cases alike.
    if (mirror_) {
        err = pf::MemoryAlloc(sizeof(int), reinterpret_cast<void**>(&t.transforms));
        if (!err) err = pf::MemoryAlloc(sizeof(int), reinterpret_cast<void**>(&t.indices));
        if (!err) {
            t.transforms[0] = 0;
            err = KernelTransformFromGTransform(&reflection_, &t.transforms[0]);
            if (!err) {
                // The count becomes 1 only after the transform was made, so a failed conversion
                // leaves no entry counted.
                t.indices[0] = kMirrorOccurrenceIndex;
                t.count = 1;
            }
        }
    } else if (planar_) {
        err = JMGetKernelTransformsForPlanarOccurrences(&occurrences_.list, Input(kMsInTransforms)->object, &t.count,
                                                        &t.transforms, &t.indices);
    } else {
        err = JMGetKernelTransformsForSpatialOccurrences(&occurrences_.list, Input(kMsInTransforms)->object,
                                                         &t.count, &t.transforms, &t.indices);
    }
    if (err) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    // A pattern can have occurrences and still none that is active; that is a failure here, not an
    // empty result.
    if (t.count < 1) return HRerrEx(E_FAIL, "the pattern has no active occurrence", __FILE__, __LINE__, kMsFunction);
    // a copy keeps its source's size: every occurrence moves it rigidly
    for (int k = 0; k < t.count; ++k) {
        double m[16];
        if (!PatternMatrixFromKernelTransform(t.transforms[k], m)) return Fail(kTransformSurfaceFailed);
        // For column 1 the length is taken from m[4], m[5] and m[6]. A scale of 1.001 misses 1 by
        // far more than 1e-9 and is refused; a reflection passes, because a change of sign keeps
        // the length.
        for (int column = 0; column < 3; ++column) {
            const double length = std::sqrt(m[4 * column] * m[4 * column] + m[4 * column + 1] * m[4 * column + 1] +
                                            m[4 * column + 2] * m[4 * column + 2]);
            // The negated comparison refuses a NaN length too, which a plain "greater than" would
            // let through.
            if (!(std::fabs(length - 1.0) <= kMsRigidTolerance)) {
                HRerrEx(E_FAIL, "an occurrence is no rigid motion", __FILE__, __LINE__, kMsFunction);
                return Fail(kTransformSurfaceFailed);
            }
        }
    }

    // The sources' bodies carry this recompute's tokens until it ends.
    for (int e : sources_) {
        const int body = MsOwningBody(e);
        // Listed before the copying starts, so that Cleanup finds every source body even when the
        // copying fails halfway.
        if (std::find(tokenised_.begin(), tokenised_.end(), body) == tokenised_.end()) tokenised_.push_back(body);
    }
    std::string name = pf::FeatureDebugName(domain_.Get(), featureId_);
    // The copier keeps only a pointer to this text, so name has to live until the call below
    // returns.
    if (name.empty()) name = "MirrorSurface";
    TAG_LIST sources;
    for (int e : sources_) sources.Add(e);
    // Kept apart from featureError_, so that a failure without a code of its own does not wipe an
    // error already set.
    int ownError = 0;
    err = QX_TransformSurface(featureType_, domain_.Get(), input1Typed_.Get(), featureId_, table_.Get(), &sources,
                              t.count, t.transforms, t.indices, &sheets_, &copies_, name.c_str(), &ownError,
                              version_);
    if (err) {
        if (ownError) featureError_ = ownError;
        kernelStatus_ = err;
        return E_FAIL;
    }
    // The first sheet stands for the feature as the frame's result body; the others reach the host
    // through NameResult and FillRecords.
    resultBody_ = sheets_.empty() ? 0 : sheets_.front().sheet;
    return S_OK;
}

HRESULT MirrorSurfaceFeature::NameResult() {
    // Every copy is named here, since resultBody_ covers only the first.
    for (const OffsetSheetRecord& r : sheets_)
        if (FAILED(pf::NameResultBody(domain_.Get(), r.sheet, featureId_))) return Fail(kFeatureErrorNaming);
    return S_OK;
}

void MirrorSurfaceFeature::Cleanup(HRESULT status) {
    for (int body : tokenised_)
        if (pf::IsEntity(body)) JMDeleteTemporaryAttributeTokens(body);
    // The copies took tokens over from their sources, so they are cleared as well.
    for (const OffsetSheetRecord& r : sheets_)
        if (pf::IsEntity(r.sheet)) JMDeleteTemporaryAttributeTokens(r.sheet);
    // a failure rolls the sheets made so far back: their records post no body
    if (FAILED(status))
        for (OffsetSheetRecord& r : sheets_) r.sheet = 0;
}

void MirrorSurfaceFeature::FillRecords(FeatureResultBody* records, int count) {
    if (sheets_.empty()) {
        RecomputeFrame::FillRecords(records, count);
        return;
    }
    // Picks the fixup name that goes out with each identity text; a type that is neither of the
    // two gets none.
    const char* fixup = featureType_ == kMirrorSurfaceType    ? kMsMirrorFixup
                        : featureType_ == kPatternSurfaceType ? kMsPatternFixup
                                                              : nullptr;
    // Bounded by both the host's count and the number of sheets. After a failure the records are
    // still written, but with an entity of 0.
    for (int i = 0; i < count && i < static_cast<int>(sheets_.size()); ++i) {
        const OffsetSheetRecord& r = sheets_[static_cast<size_t>(i)];
        records[i].resultEntity = r.sheet;
        records[i].resultKind = kResultKindConstruction;
        records[i].SetBodyIdentity(r.identity, r.ownerId, fixup);
    }
}

HRESULT MirrorSurfaceFeature::FinalStatus(HRESULT hr) {
    // The base class settles the status first; properties are copied only for a recompute that
    // succeeded and has copies.
    hr = RecomputeFrame::FinalStatus(hr);
    if (FAILED(hr) || copies_.empty()) return hr;
    // Colours and other properties of the sources go to their copies.
    IUnknown* record = nullptr;
    // A property record is asked for only when the caller gave a place to put it.
    const HRESULT copied = QXCopyCustomAndStylePropertiesMultiMap(kMsPropertyModeColours, feature_.Get(), &copies_,
                                                                  propertyCopy_ ? &record : nullptr);
    // Failing to carry the properties over fails the whole recompute, although the geometry was
    // made.
    if (FAILED(copied)) return JM_E_RECOMPUTE_FAILED;
    if (record) {
        *propertyCopy_ = record;
        // This success code replaces hr to tell the caller that propertyCopy_ now holds a record.
        return kMsPropertiesHandedBack;
    }
    return hr;
}

}  // namespace
}  // namespace surface

extern "C" HRESULT JMMirrorSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** propertyCopy, void* passThrough) {
    // The feature object lives for this one call, so no state passes from one recompute to the
    // next.
    surface::MirrorSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}

extern "C" HRESULT JMPatternSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** propertyCopy, void* passThrough) {
    // The pattern runs through the same feature class; its feature type and the object on the
    // transform input make the difference. This entry only adds a report on failure, and success
    // codes, the one for handed-back properties included, pass through unchanged.
    const HRESULT hr = JMMirrorSurfaceAssocFunc(count, inputs, context, output, propertyCopy, passThrough);
    if (FAILED(hr)) HRerrEx(hr, "the pattern surface failed", __FILE__, __LINE__, surface::kMsPatternFunction);
    return hr;
}
