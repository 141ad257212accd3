// The thicken. The chosen faces and their edges and vertices are tagged with
// their own tags, copied into one sheet (the copies keep the tags), and the
// tags leave the model again. The sheet is thickened in place; each face the
// thickening made is paired with the sheet face or edge it grew from, and
// the names follow the model entities the tags of the pair name.
#include "thin/Thicken.h"

#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/feature_errors.h>

#include <cmath>
#include <string>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "thin/TagAttributes.h"

namespace {

constexpr int kThickenInputs = 10;
constexpr double kThickenTolerance = 1e-5;
constexpr const char* kThickenBindFunction = "JMThickenBindFunc";
// The kind of bodies asked of input 1's body owner: the target.
constexpr int kThickenTargetBodies = 4;
constexpr const char* kThickenSource = "Thicken";

// Side codes of input 3.
constexpr int kThickenSideBack = 1;
constexpr int kThickenSideFront = 2;
constexpr int kThickenSideBoth = 3;

// Feature errors of the thicken's inputs.
constexpr int kThickenErrorSideMissing = 21;
constexpr int kThickenErrorFacesMissing = 276;
constexpr int kThickenErrorFacesUnread = 277;
constexpr int kThickenErrorThicknessMissing = 278;
constexpr int kThickenErrorThicknessUnread = 279;

// The chosen faces do not make exactly one sheet.
constexpr int kThickenNotOneSheet = 999;
// Features from this version on take the newer thickening and name faces
// of vanished sources from their own tags.
constexpr int kThickenNewerVersion = 2;
// The feature error a boolean report maps to when it says nothing more
// than that the boolean failed.
constexpr int kThickenVagueBooleanError = 51;
// A tag, path or class the names cannot be built from.
constexpr int kThickenNamingFailed = 3;

struct ThickenDistances {
    double front = 0.0;
    double back = 0.0;
};

ThickenDistances DistancesOfSide(int side, double thickness) {
    switch (side) {
    case kThickenSideBack: return {0.0, thickness};
    case kThickenSideFront: return {thickness, 0.0};
    case kThickenSideBoth: return {thickness * 0.5, thickness * 0.5};
    default: return {};
    }
}

// A bound name on face keyed by the path of the model entity tagValue names.
int BindThickenedFace(int face, int tagValue, const ThickenNamingContext& names, IUnknown* domain, int featureId,
                      int target) {
    std::vector<unsigned char> bytes;
    if (FAILED(pf::EntityPathBytes(tagValue, names.owningBody, names.domain.Get(), bytes)) || bytes.empty())
        return kThickenNamingFailed;
    const HRESULT hr = pf::CreateBoundName(domain, face, kThickenBindFunction, GUID_NULL, featureId,
                                           static_cast<int>(bytes.size()), bytes.data(), 1, target);
    return FAILED(hr) ? kFeatureErrorNaming : 0;
}

// The faces to thicken: a body alone stands for all its faces.
int FacesToThicken(const std::vector<int>& entities, std::vector<int>& faces) {
    faces.clear();
    if (entities.size() == 1 && pf::IsOfClass(entities.front(), GM_CLASS_body))
        return pf::BodyAskFaces(entities.front(), faces);
    for (int e : entities)
        if (pf::IsOfClass(e, GM_CLASS_face)) faces.push_back(e);
    return faces.empty() ? GM_ERR_bad_argument : 0;
}

}  // namespace

int CollectSheetTagValues(int body, std::map<int, int>& values) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    for (int face : faces) {
        std::vector<int> entities{face}, edges, vertices;
        if (int err = pf::FaceAskEdges(face, edges)) return err;
        if (int err = pf::FaceAskVertices(face, vertices)) return err;
        entities.insert(entities.end(), edges.begin(), edges.end());
        entities.insert(entities.end(), vertices.begin(), vertices.end());
        for (int e : entities) {
            int value = 0;
            if (int err = JMAskTagValue(e, &value)) return err;
            values.emplace(e, value);
        }
    }
    return 0;
}

int NameThickenedBody(int body, const ThickenPairs& pairs, const ThickenNamingContext& names, IUnknown* domain,
                      int featureId, int target) {
    // The sheet faces, from the model faces they were copied from.
    for (const auto& [key, value] : pairs) {
        (void)value;
        if (!key || !pf::IsOfClass(key, GM_CLASS_face)) continue;
        int tagValue = 0;
        if (int err = JMAskTagValue(key, &tagValue)) return err;
        if (int err = BindThickenedFace(key, tagValue, names, domain, featureId, target)) return err;
    }
    // The faces the thickening made.
    for (const auto& [key, value] : pairs) {
        if (!value || !pf::IsOfClass(value, GM_CLASS_face)) continue;
        int err = 0;
        if (key == 0 || pf::IsOfClass(key, GM_CLASS_edge) || pf::IsOfClass(key, GM_CLASS_vertex)) {
            int tagValue = 0;
            err = JMAskTagValue(key ? key : value, &tagValue);
            if (!err) err = BindThickenedFace(value, tagValue, names, domain, featureId, target);
        } else if (pf::IsOfClass(key, GM_CLASS_face)) {
            if (FAILED(pf::NameFromEntity(domain, key, value, featureId, target))) err = kFeatureErrorNaming;
        } else {
            err = kThickenNamingFailed;
        }
        if (err) return err;
    }
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    for (int face : faces)
        if (int err = JMDetachTagTranstively(face)) return err;
    return 0;
}

namespace {

// The newer thickening's option record, its offset token set as every call
// wants it.
GM_BODY_thicken_o_t NewerThickenOptions() {
    GM_BODY_thicken_o_t o = GM_BODY_thicken_o_default();
    o.check_fa_fa = GM_thicken_check_fa_fa_no;
    o.offset_token = GM_thicken_offset_token_2;
    return o;
}

// The newer thickening in place. Tracked sources that still exist are
// paired with the faces made from them; with names from tags, a face made
// from a source that is gone takes the source's tag value (unless it has
// one) and is paired with 0. Every tracked source leaves the unpaired list.
int ThickenNewer(int sheet, const ThickenDistances& d, const std::string& debugName, bool namesFromTags,
                 const std::map<int, int>& tagValues, ThickenPairs& pairs, std::vector<int>& unpaired) {
    const GM_BODY_thicken_o_t options = NewerThickenOptions();
    pf::JournalThicken3Inputs(sheet, d.front, d.back, kThickenTolerance, options, debugName.c_str());
    int local = 0;
    std::vector<pf::ThickenRecord> records;
    const int err = pf::BodyThicken3(sheet, d.front, d.back, kThickenTolerance, options, &local, records);
    pf::JournalThickenResult(err, debugName.c_str());
    if (err) return err;
    if (local != GM_replace_done && local != GM_replace_done_changed && local != 0) return local;
    for (const pf::ThickenRecord& r : records)
        for (int source : r.sources) {
            const bool alive = pf::IsEntity(source);
            for (int product : r.products) {
                if (!pf::IsEntity(product)) continue;
                if (alive) {
                    pairs.emplace(source, product);
                    continue;
                }
                if (!namesFromTags) continue;
                int value = 0;
                if (pf::IsOfClass(product, GM_CLASS_face) && JMAskTagValue(product, &value) == kTagValueMissing) {
                    const auto known = tagValues.find(source);
                    if (known != tagValues.end())
                        if (int tagErr = JMTagFaceEdgesAndVerticesWithValue(product, known->second)) return tagErr;
                }
                pairs.emplace(0, product);
            }
            std::erase(unpaired, source);
        }
    return 0;
}

}  // namespace

int ThickenFacesIntoBody(const std::vector<int>& entities, int side, double thickness,
                         const ThickenNamingContext& names, IUnknown* feature, IUnknown* domain, int featureId,
                         int target, bool sheetMetal, int* thickBody, int* mark) {
    *thickBody = 0;
    const std::string debugName = pf::FeatureDebugName(domain, featureId);
    int version = 0;
    pf::GetFeatureVersion(feature, &version);

    // The model faces, each tagged with its own tag (edges and vertices too).
    std::vector<int> faces;
    if (int err = FacesToThicken(entities, faces)) return err;
    for (int face : faces)
        if (int err = JMTagFaceEdgesAndVerticesWithValue(face, face)) return err;

    // One sheet of copies; the model loses its tags again.
    std::vector<int> sheets;
    int err = pf::FaceMakeSheetBodies(debugName.c_str(), faces, sheets);
    for (int face : faces) {
        const int detached = JMDetachTagTranstively(face);
        if (!err) err = detached;
    }
    if (err) return err;
    if (sheets.size() != 1) {
        pf::DeleteEntities(sheets);
        return kThickenNotOneSheet;
    }
    const int sheet = sheets.front();
    *thickBody = sheet;

    std::vector<int> sheetFaces;
    if ((err = pf::BodyAskFaces(sheet, sheetFaces))) return err;
    for (int face : sheetFaces) {
        pf::RemoveNames(face);
        std::vector<int> edges;
        if ((err = pf::FaceAskEdges(face, edges))) return err;
        for (int edge : edges) pf::RemoveNames(edge);
    }

    // Thickened in place; each new face paired with its origin.
    const ThickenDistances d = DistancesOfSide(side, thickness);
    ThickenPairs pairs;
    std::vector<int> unpaired = sheetFaces;
    if (version < kThickenNewerVersion) {
        // The older thickening, from a mark it can go back to; the newer one
        // takes over when it fails.
        int partition = 0;
        if ((err = pf::AskPartition(sheet, &partition))) return err;
        if ((err = pf::MakePmark(partition, mark))) return err;
        pf::JournalThickenInputs(sheet, d.front, d.back, kThickenTolerance, debugName.c_str());
        std::vector<int> origins, made;
        err = pf::BodyThicken(sheet, d.front, d.back, kThickenTolerance, origins, made);
        pf::JournalThickenResult(err, debugName.c_str());
        if (!err) {
            for (size_t i = 0; i < made.size(); ++i) {
                pairs.emplace(origins[i], made[i]);
                std::erase(unpaired, origins[i]);
            }
        } else {
            if ((err = pf::GotoPmark(*mark))) return err;
            if ((err = ThickenNewer(sheet, d, debugName, false, {}, pairs, unpaired))) return err;
        }
    } else {
        std::map<int, int> tagValues;
        CollectSheetTagValues(sheet, tagValues);
        if ((err = ThickenNewer(sheet, d, debugName, true, tagValues, pairs, unpaired))) return err;
    }
    for (int face : unpaired) pairs.emplace(face, 0);

    if ((err = NameThickenedBody(sheet, pairs, names, domain, featureId, target))) return err;
    if (!sheetMetal) err = pf::TopolDeleteRedundant(sheet);
    return err;
}

namespace {

tb::frame::RecomputeOptions ThickenOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMThickenAssocFunc";
    o.inputCount = kThickenInputs;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = kResultKindSolid;
    return o;
}

class Thicken final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = ThickenOptions();
        return o;
    }

private:
    HRESULT CheckInputs() override {
        if (HRESULT hr = ReadFaces(); FAILED(hr)) return hr;
        return ReadSideAndThickness();
    }
    HRESULT ReadFaces() {
        int n = 0;
        JIDREF* list = List(2, &n);
        ComPtr<IUnknown> proxy;
        if (!list || FAILED(tb::frame::QueryOwn(&list[0], proxy.ReleaseAndGetAddressOf())))
            return Fail(kThickenErrorFacesMissing);
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities_)) || entities_.empty())
            return Fail(kThickenErrorFacesUnread);
        // A face deleted since it was picked (or a tag that is no entity)
        // cannot be read either.
        for (int e : entities_)
            if (!e || !pf::IsEntity(e)) return Fail(kThickenErrorFacesUnread);
        names_.owningBody = pf::GetOwningBody(entities_.front());
        int partition = 0;
        if (!names_.owningBody || pf::AskPartition(names_.owningBody, &partition))
            return Fail(kThickenErrorFacesUnread);
        ComPtr<IUnknown> owner;
        if (FAILED(pf::AskOwningFeature(proxy.Get(), owner.ReleaseAndGetAddressOf())) || !owner) return E_FAIL;
        if (HRESULT hr = pf::GetFeatureDomain(owner.Get(), names_.domain.ReleaseAndGetAddressOf()); FAILED(hr))
            return hr;
        pf::PrepareThickenInput(names_.domain.Get(), names_.owningBody);
        return S_OK;
    }
    // A list input's first value: missing when there is no element or it
    // does not answer; *unread when the value cannot be read.
    HRESULT ReadFirstValue(int index, double* value, bool* unread) {
        int n = 0;
        JIDREF* list = List(index, &n);
        ComPtr<IUnknown> object;
        if (!list || FAILED(tb::frame::QueryOwn(&list[0], object.ReleaseAndGetAddressOf()))) return E_FAIL;
        *unread = FAILED(pf::ReadValue(object.Get(), value));
        return S_OK;
    }
    HRESULT ReadSideAndThickness() {
        double v = 0.0;
        bool unread = false;
        if (FAILED(ReadFirstValue(3, &v, &unread))) return Fail(kThickenErrorSideMissing);
        // An unreadable side (or one beyond any code) thickens neither way.
        side_ = (!unread && std::isfinite(v) && std::fabs(v) < kThickenSideBoth + 1) ? static_cast<int>(v) : 0;
        if (FAILED(ReadFirstValue(4, &thickness_, &unread))) return Fail(kThickenErrorThicknessMissing);
        if (unread) return Fail(kThickenErrorThicknessUnread);
        // A thickness that is no finite positive length never reaches the
        // kernel.
        if (!(std::isfinite(thickness_) && thickness_ > 0.0)) {
            pf::ReportError(E_INVALIDARG, "the thickness is not a finite positive length", kThickenSource, __LINE__,
                            "JMThickenAssocFunc");
            return Fail(kThickenErrorThicknessUnread);
        }
        return S_OK;
    }
    HRESULT PrepareWork() override {
        if (input1Typed_) {
            std::vector<int> bodies;
            if (FAILED(pf::AskOwnerBodies(input1Typed_.Get(), kThickenTargetBodies, bodies))) return E_FAIL;
            if (!bodies.empty()) target_ = bodies.front();
        }
        if (target_) {
            int data[4] = {};
            sheetMetal_ = pf::AskSheetMetalBodyData(target_, data) && data[0] != 0;
        }
        return S_OK;
    }
    int PartitionEntity() const override { return target_ ? target_ : targetEntity_; }
    HRESULT Work() override {
        int thick = 0;
        const int err = ThickenFacesIntoBody(entities_, side_, thickness_, names_, feature_.Get(), domain_.Get(),
                                             featureId_, target_, sheetMetal_, &thick, mark_.Slot());
        if (err) {
            featureError_ = pf::FeatureErrorFromKernelError(err);
            return E_FAIL;
        }
        if (!target_) {
            resultBody_ = thick;
            return S_OK;
        }
        // United with the target.
        if (FAILED(pf::FinishBodyNames(thick))) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
        GM_boolean_o10_t options =
            pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, sheetMetal_);
        int tools[1] = {thick};
        const pf::BooleanOutcome b = pf::BodyBoolean2Outcome(target_, 1, tools, options);
        if (b.answer == GM_ERR_bool_accepted || b.status == GM_boolean_result_warning) return Merged();
        if (b.answer) return FailKernel(b.answer);
        if (b.bodies > 1) return FailKernel(0);
        if (b.status == GM_boolean_result_failed) {
            // The first report entry says why, unless all it says is the
            // general failure.
            const int reported = b.hasReport ? pf::FeatureErrorFromKernelError(b.firstReport) : kThickenVagueBooleanError;
            featureError_ = reported == kThickenVagueBooleanError
                                ? pf::FeatureErrorFromKernelError(GM_boolean_result_failed)
                                : reported;
            return E_FAIL;
        }
        return Merged();
    }
    // The united target: faces the unite left split on one surface (where a
    // slab inside the target ended) merged again, unless it is sheet metal,
    // whose edges stay as they are.
    HRESULT Merged() {
        if (!sheetMetal_)
            if (int err = pf::TopolDeleteRedundant(target_)) return FailKernel(err);
        resultBody_ = target_;
        return S_OK;
    }
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        if (!target_) return RecomputeFrame::FillRecords(records, count);
        // With a target the record carries the target, kind 0, no naming id.
        records[0].resultEntity = target_;
        records[0].resultKind = kResultKindUnset;
    }

    HRESULT FailKernel(int kernelError) {
        featureError_ = pf::FeatureErrorFromKernelError(kernelError);
        return E_FAIL;
    }

    std::vector<int> entities_;
    ThickenNamingContext names_;
    // The older thickening's mark, deleted once the bracket has closed.
    pf::PartitionMark mark_;
    int side_ = 0;
    double thickness_ = 0.0;
    int target_ = 0;
    bool sheetMetal_ = false;
};

}  // namespace

extern "C" HRESULT JMThickenAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                      IUnknown** propertyCopy, void* passThrough) {
    Thicken f(Thicken::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
