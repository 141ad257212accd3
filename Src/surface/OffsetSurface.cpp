// The offset surface on the recompute skeleton, the face offset and the
// token naming of offset sheets.
#include "surface/OffsetSurface.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_ops.h>
#include <prefsvc/prefsvc.h>
#include <relengine/re_notify.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "frame/Platform.h"
#include "frame/PropertyCopy.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "frame/PlatformSheetBuild.h"
#include "frame/TokenList.h"
#include "frame/PlatformSurfaces.h"
#include "surface/FaceIndexAttribute.h"

namespace {

// Both the checked and the option-driven offset receive this same tolerance, and so do the journal
// entries written before them, so a journalled call shows the values really used.
constexpr double kOffsetTolerance = 1e-5;
// Distances up to this copy the faces without offsetting them.
constexpr double kOffsetNoDistance = 1e-8;
// A side of 1 flips the sign of the distance in QX_FACE_offset and any other value keeps it.
// CheckInputs lets through just 1 and 2.
constexpr int kOffsetSideNegate = 1;
constexpr int kOffsetSideKeep = 2;
// With this kind, a copy that is a sheet body goes through ProcessSheetBody before the offset; the
// default kind skips that step.
constexpr int kOffsetKindProcessSheet = 110;
constexpr int kOffsetKindDefault = 109;
// Returned in the same int as the kernel's own codes, so callers that store the result as a kernel
// status can also see this value.
constexpr int kOffsetErrorSheetCount = 999;
constexpr int kOffsetTokenUnnamedFace = -2;
constexpr int kOffsetTokenUnnamedEdge = -3;
constexpr const char* kOffsetTokenBindFunction = "OffSurfTokenBndFunc";
constexpr const char* kOffsetPathBindFunction = "OffSurfBndFunc";
constexpr const char* kOffsetIdentityFixup = "QXMirrorConstructionBodyIdFixup";
// The journal names an option-driven offset call by the kernel operation.
constexpr const char* kOffsetOptionDrivenCall = "GM_BODY_offset_2";

// A face's side as the feature utilities' offset report it.
bool OffsetReportDone(int status) { return status == GM_replace_done || status == GM_replace_done_changed; }

// The faces of the body, or null when the list is not all of them.
bool IsAllFacesOf(int body, const std::vector<int>& given) {
    // A failed query answers false, so the caller then takes the route of extracting the given
    // faces rather than copying the whole body.
    std::vector<int> all;
    if (pf::AskTopolOfClass(body, GM_CLASS_face, all) != GM_ERR_OK) return false;
    std::vector<int> a = all, b = given;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Duplicates go from the given list before the comparison: {7, 5, 5} sorts and shrinks to {5,
    // 7}, which equals a body whose faces are 5 and 7. A face of another body makes the lists
    // differ.
    b.erase(std::unique(b.begin(), b.end()), b.end());
    return a == b;
}

// The sheet offset by d: the checked offset first, then, when it fails,
// the option-driven offset from the mark made before it (the earlier mark
// deleted); option-driven from the start when asked.
int OffsetSheet(int sheet, double d, int partition, bool optionDriven, const char* label, int* mark) {
    int status = 0;
    // This route makes no mark, so *mark keeps whatever value the caller had in it.
    if (optionDriven) {
        pf::JournalBodyOffsetInputs(sheet, d, kOffsetTolerance, kOffsetOptionDrivenCall, false);
        if (int err = pf::BodyOffset(sheet, d, kOffsetTolerance, &status)) return err;
        // The call can succeed and still report a side that was not replaced. That report is then
        // returned as the error, so a non-zero result may be a kernel error code or a replace
        // status.
        return OffsetReportDone(status) ? GM_ERR_OK : status;
    }
    // The mark has to exist before the checked offset touches the sheet, because the second
    // attempt starts by going back to it.
    if (int err = pf::MakePmark(partition, mark)) return err;
    pf::JournalBodyOffsetInputs(sheet, d, kOffsetTolerance, label, false);
    if (pf::BodyOffsetChecked(sheet, d, kOffsetTolerance) == GM_ERR_OK) return GM_ERR_OK;
    // Undoes whatever the failed checked offset left on the sheet, so the option-driven attempt
    // starts from the unoffset copy. If the rollback itself fails there is no known starting
    // state, and its error is returned.
    if (int err = pf::GotoPmark(*mark)) return err;
    pf::DebugCheckBody(sheet, "insurf");
    pf::JournalBodyOffsetInputs(sheet, d, kOffsetTolerance, kOffsetOptionDrivenCall, true);
    if (int err = pf::BodyOffset(sheet, d, kOffsetTolerance, &status)) return err;
    if (!OffsetReportDone(status)) return status;
    pf::DebugCheckBody(sheet, "outsurf");
    return GM_ERR_OK;
}

}  // namespace

// Copies the source, moves the copy into the wanted partition and offsets it there, so the source
// body's own geometry is not offset. The caller owns *sheet on success; on failure it stays 0
// after the entry check. *mark is written when the checked offset is tried, and the caller deletes
// it.
extern "C" int QX_FACE_offset(TAG_LIST* faces, double distance, int side, int kind, OffsetSurfEntityRecords* records,
                              int partitionEntity, int* sheet, int* mark, const GUserText* label, int optionDriven) {
    if (!pf::EntryCheck("QX_FACE_offset").List(faces).Entities({partitionEntity})) return GM_ERR_bad_argument;
    static const char* const kFunction = "QX_FACE_offset";
    if (sheet) *sheet = 0;
    if (!faces || !sheet || !mark || faces->ValidCount() == 0) return GM_ERR_bad_argument;
    if (!std::isfinite(distance)) return GM_ERR_bad_argument;
    const std::string callLabel = std::string(label ? label->c_str() : "") + "_offset";
    std::vector<int> given = pf::TagsOf(*faces);
    // Zero tags are dropped here, so given.front() below is a real entity; the ValidCount test has
    // already refused a list without one.
    given.erase(std::remove(given.begin(), given.end(), 0), given.end());

    // The source body.
    int body = 0;
    // The first entity decides how the list is read: a body there means the whole body is copied,
    // otherwise its owning body is looked up.
    const bool wholeBody = pf::IsOfClass(given.front(), GM_CLASS_body);
    if (wholeBody) {
        body = given.front();
    } else if (int err = pf::FaceAskBody(given.front(), &body)) {
        pf::ReportKernelError(err, "GM_FACE_ask_body", __FILE__, __LINE__, kFunction);
        return err;
    }
    // The copy: the whole body, or one sheet of the faces.
    int copy = 0;
    // Copying the body outright when the faces are all of its faces avoids extracting a sheet from
    // them. A proper subset goes through FaceMakeSheetBodies instead.
    if (wholeBody || IsAllFacesOf(body, given)) {
        if (int err = pf::Copy(body, &copy)) {
            pf::ReportKernelError(err, "GM_ENTITY_copy", __FILE__, __LINE__, kFunction);
            return err;
        }
    } else {
        std::vector<int> sheets;
        if (int err = pf::FaceMakeSheetBodies(callLabel.c_str(), given, sheets)) return err;
        // One call hands out one sheet. If the faces come out as none or as several, the pieces
        // are deleted here, since no TempEntity guards them yet.
        if (sheets.size() != 1) {
            pf::DeleteEntities(sheets);
            return kOffsetErrorSheetCount;
        }
        copy = sheets.front();
    }
    // From here on each early return deletes the copy, and Release at the end gives it up to the
    // caller.
    pf::TempEntity keep(copy);  // deleted unless handed out
    int partition = 0;
    // A partitionEntity of 0 means the source body's partition. The copy is moved there first so
    // that the mark made in OffsetSheet and the sheet it must restore are in the same partition.
    if (int err = pf::AskPartition(partitionEntity ? partitionEntity : body, &partition)) return err;
    if (int err = pf::BodyChangePartition(copy, partition)) return err;
    int type = 0;
    if (int err = pf::BodyAskType(copy, &type)) {
        pf::ReportKernelError(err, "GM_BODY_ask_type", __FILE__, __LINE__, kFunction);
        return err;
    }
    if (type == GM_BODY_type_sheet && kind == kOffsetKindProcessSheet) {
        if (int err = pf::ProcessSheetBody(copy, nullptr)) return err;
    }

    // At or below this limit the copy is handed out unmoved and no mark is made; a distance of
    // 5e-9, for example, gives a plain copy.
    if (std::fabs(distance) > kOffsetNoDistance) {
        // A distance of 0.02 becomes -0.02 for side 1 and stays 0.02 for side 2. A negative
        // distance is legal too, so side 1 with -0.02 offsets by +0.02.
        const double d = side == kOffsetSideNegate ? -distance : distance;
        // Under the debug flag each offset call and the final error go to
        // the journal.
        const int err = OffsetSheet(copy, d, partition, optionDriven, callLabel.c_str(), mark);
        pf::JournalBodyOffsetResult(err);
        if (err) return err;
    }

    // The records find their entities by the face-index attribute the
    // copies carry from their sources.
    if (records) {
        // Faces and edges are searched in one pass because both kinds share one index range in the
        // records.
        std::vector<int> entities, edges;
        pf::BodyAskFaces(copy, entities);
        pf::BodyAskEdges(copy, edges);
        entities.insert(entities.end(), edges.begin(), edges.end());
        for (int e : entities) {
            int index = -1;
            // Entities without the attribute have no source record and are skipped, as are indexes
            // outside the list. If several entities carry the same index, the last one in this
            // list becomes the record's result.
            if (surface::JMGetFaceIndexAttribute(e, &index) != GM_ERR_OK || index < 0) continue;
            if ((size_t)index < records->size() && (*records)[(size_t)index]) (*records)[(size_t)index]->result = e;
        }
    }
    *sheet = keep.Release();
    return GM_ERR_OK;
}

// Gives tokens to the source faces and their edges through the moniker table. It has to run before
// the sheet is copied, since the sheet's entities get their tokens from the sources they are
// copied from.
extern "C" HRESULT JMTokenizeOffsetSurfEntities(TAG_LIST* entities, IUnknown* owningFeature, IUnknown* ownerDomain,
                                                IUnknown* table, int kernelFaceOrder) {
    if (!pf::EntryCheck("JMTokenizeOffsetSurfEntities").List(entities)) return pf::kForeignInput;
    if (!entities || !table) return E_FAIL;
    std::vector<int> faces = pf::TagsOf(*entities);
    faces.erase(std::remove(faces.begin(), faces.end(), 0), faces.end());
    if (faces.size() == 1 && pf::IsOfClass(faces.front(), GM_CLASS_body)) {
        const int body = faces.front();
        faces.clear();
        // The two queries may list the same faces in a different order, so the flag picks which
        // one feeds the table. WorkTokens passes it as true below version 5.
        const int err = kernelFaceOrder ? pf::BodyAskFaces(body, faces) : pf::AskTopolOfClass(body, GM_CLASS_face, faces);
        if (err != GM_ERR_OK) return E_FAIL;
    }
    // The faces go in as a block first, followed by the edges face by face. Keep that order when
    // changing the loops, as it is the order in which the table sees them.
    TAG_LIST all;
    for (int f : faces) all.Add(f);
    for (int f : faces) {
        std::vector<int> edges;
        if (pf::FaceAskEdges(f, edges) != GM_ERR_OK) return E_FAIL;
        for (int e : edges) all.Add(e);
    }
    if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table, owningFeature, ownerDomain, &all))) return E_FAIL;
    return S_OK;
}

extern "C" HRESULT QX_BODY_CreateTokenBasedOffsetSurfaceMonikerAttributes(IUnknown* /*feature*/, IUnknown* domain,
                                                                          int featureId, int sheet,
                                                                          int nameUntokenised) {
    if (!domain || !sheet || !pf::IsEntity(sheet)) return E_INVALIDARG;
    if (!pf::EntryCheck("QX_BODY_CreateTokenBasedOffsetSurfaceMonikerAttributes")
             .Entities({sheet}))
        return pf::kForeignInput;
    auto nameOne = [&](int entity, int untokenised) -> HRESULT {
        int token = 0;
        TokenList tokens;
        // A result of 0 means a token was found. It becomes the single member of the list that the
        // new name is built from.
        if (JMAttributeHasTokenAttribute(entity, &token, nullptr) == 0) {
            tokens.AddTail(token);
        } else if (nameUntokenised) {
            tokens.AddTail(untokenised);
        } else {
            return S_OK;  // keeps the names it was copied with
        }
        return JMCreateTokenBasedUnknownAttribute(domain, entity, featureId, &tokens, nullptr, kOffsetTokenBindFunction,
                                                  true);
    };
    HRESULT hr = S_OK;
    std::vector<int> faces;
    if (pf::BodyAskFaces(sheet, faces) != GM_ERR_OK) hr = E_FAIL;
    for (size_t i = 0; SUCCEEDED(hr) && i < faces.size(); ++i) {
        if (FAILED(nameOne(faces[i], kOffsetTokenUnnamedFace))) hr = E_FAIL;
        // Edges are reached through their faces, so an edge between two faces of the sheet is
        // visited once for each of them.
        std::vector<int> edges;
        if (SUCCEEDED(hr) && pf::FaceAskEdges(faces[i], edges) != GM_ERR_OK) hr = E_FAIL;
        for (size_t k = 0; SUCCEEDED(hr) && k < edges.size(); ++k)
            if (FAILED(nameOne(edges[k], kOffsetTokenUnnamedEdge))) hr = E_FAIL;
    }
    // Runs after a naming failure as well, so no temporary token stays on the sheet once the
    // entity check has passed. It must come after the loops, which read those tokens.
    JMDeleteTemporaryAttributeTokens(sheet);
    return hr;
}

// Builds one record per face and then one per distinct edge, and writes each record's position on
// its source as the face-index attribute. Copying carries that number along, which lets
// QX_FACE_offset find the record again. The caller frees the records, including those added before
// a failure.
HRESULT JMCreateOffsetSurfEntityRecords(const std::vector<int>& faces, int body, IUnknown* ownerDomain,
                                        OffsetSurfEntityRecords& records) {
    auto addRecord = [&](int entity) -> HRESULT {
        // The unique_ptr holds the record until it is in the list, so a failure in the path or the
        // attribute frees it.
        auto record = std::make_unique<OffsetSurfEntityRecord>();
        record->source = entity;
        if (FAILED(NmCreateEntityPath(entity, body, ownerDomain, &record->path, nullptr, 1)) || !record->path)
            return E_FAIL;
        // The size is read before push_back, so the number written is the position the record is
        // about to take.
        if (surface::JMSetFaceIndexAttribute(entity, (int)records.size()) != GM_ERR_OK) return E_FAIL;
        records.push_back(record.release());
        return S_OK;
    };
    std::vector<int> edges;
    for (int f : faces) {
        if (FAILED(addRecord(f))) return E_FAIL;
        std::vector<int> own;
        if (pf::FaceAskEdges(f, own) != GM_ERR_OK) return E_FAIL;
        // A shared edge gets a single record, or its second index would replace the first. Two
        // four-sided faces with one common edge give 2 + 7 = 9 records: indexes 0 and 1 for the
        // faces, 2 to 8 for the edges.
        for (int e : own)
            if (std::find(edges.begin(), edges.end(), e) == edges.end()) edges.push_back(e);
    }
    for (int e : edges)
        if (FAILED(addRecord(e))) return E_FAIL;
    return S_OK;
}

// Names each result entity from the path of its source, prefixed with the feature's key so that
// two features offsetting the same face get different names. A failure stops at once and leaves
// the earlier entities named.
HRESULT JMBindOffsetSurfEntities(OffsetSurfEntityRecords& records, IUnknown* domain, int featureId,
                                 IUnknown* feature) {
    ReObjectKey key{};
    if (FAILED(pf::AskFeatureObjectKey(domain, feature, &key))) return E_FAIL;
    for (OffsetSurfEntityRecord* record : records) {
        // A source whose copy was not found on the sheet has a result of 0, and there is nothing
        // to name.
        if (!record || !record->result) continue;
        int length = 0;
        unsigned char* path = nullptr;
        if (FAILED(NmGetPathBytes(record->path, &length, &path)) || !path) return E_FAIL;
        // int32 key length, the feature key, the path
        std::vector<unsigned char> bytes(sizeof(std::int32_t) + sizeof(key) + (size_t)length);
        // The key's length goes first so that a reader can tell where the path starts. A key of 16
        // bytes and a path of 40, for example, would make 4 + 16 + 40 = 60 bytes.
        const std::int32_t keyLength = (std::int32_t)sizeof(key);
        std::memcpy(bytes.data(), &keyLength, sizeof(keyLength));
        std::memcpy(bytes.data() + sizeof(keyLength), &key, sizeof(key));
        std::memcpy(bytes.data() + sizeof(keyLength) + sizeof(key), path, (size_t)length);
        NmFreePathBytes(path);
        // The names copied along from the source have to go before the new one is made, or the
        // entity would keep them beside it.
        pf::RemoveNames(record->result, 1);
        surface::JMDeleteFaceIndexAttributes(record->result);
        if (FAILED(pf::CreateBoundName(domain, record->result, kOffsetPathBindFunction, GUID_NULL, featureId,
                                       (int)bytes.size(), bytes.data(), 1, 0)))
            return E_FAIL;
    }
    return S_OK;
}

namespace surface {
namespace {

constexpr const char* kOffsetFunction = "JMOffsetSurfaceAssocFunc";
constexpr int kOffsetInputs = 12;
constexpr int kOffsetInFaces = 2;
constexpr int kOffsetInSide = 3;
constexpr int kOffsetInDistance = 4;
constexpr int kOffsetInKind = 5;

constexpr int kOffsetErrorNoFaces = 276;
constexpr int kOffsetErrorFacesUnreadable = 277;
constexpr int kOffsetErrorNoSide = 21;
constexpr int kOffsetErrorBadSide = 22;
constexpr int kOffsetErrorNoDistance = 278;
constexpr int kOffsetErrorBadDistance = 279;

// Thresholds compared with the feature's version. They add up: version 4, say, uses tokens,
// validation, the option-driven offset and one sheet per body. The older branches must keep their
// results, because a feature of that version still recomputes through them.
constexpr int kOffsetVersionTokens = 1;
constexpr int kOffsetVersionValidate = 2;
constexpr int kOffsetVersionOptionDriven = 3;
constexpr int kOffsetVersionPerBody = 4;
constexpr int kOffsetVersionExpandBody = 5;

constexpr int kPropertyModeColours = 3;
constexpr int kPropertyModeCustomOnly = 1;
// The top bit is clear, so SUCCEEDED holds for this value; it reports success together with a
// property record handed to the caller.
constexpr HRESULT kPropertiesHandedBack = 0x00040210;

// The labels this feature gave the entity (its own tag) go; others stay.
void DeleteOwnLabel(int entity) {
    const int def = pf::GetAttdef(pf::Attdef::Label);
    std::vector<int> attribs;
    if (!def || pf::EntityAskAttribs(entity, def, attribs) != GM_ERR_OK) return;
    for (int a : attribs) {
        std::vector<int> values;
        // WorkTokens labels an entity with its own tag, so a single value equal to the entity
        // identifies such a label. Labels with other values or more than one value are left alone.
        if (pf::AttribAskInts(a, 0, values) == GM_ERR_OK && values.size() == 1 && values[0] == entity)
            pf::AttribDelete(a);
    }
}

// One object serves one recompute. CheckInputs fills the input fields, PrepareWork fetches the
// moniker table, and Work builds the sheets by a route chosen from the version. Naming, the result
// records and the property copy then read sheets_ and copies_, while Cleanup removes the tokens
// and the mark.
class OffsetSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kOffsetFunction;
            o.inputCount = kOffsetInputs;
            o.resultKind = kResultKindConstruction;
            o.nameResult = true;
            o.effect = tb::frame::ResultEffect::MakesSheetOrCurve;
            return o;
        }();
        return options;
    }
    OffsetSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IUnknown* output, IUnknown** copy,
                         void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    HRESULT NameResult() override;
    void Cleanup(HRESULT status) override;
    // The count is at least 1 even without a sheet; FillRecords then leaves the filling to the
    // base class.
    int RecordCount() const override { return std::max<int>(1, (int)sheets_.size()); }
    void FillRecords(FeatureResultBody* records, int count) override;
    HRESULT FinalStatus(HRESULT hr) override;

private:
    HRESULT WorkOldest();
    HRESULT WorkTokens();

    std::vector<int> entities_;
    // The first entity's body. The later per-body grouping works out the body of each entity for
    // itself.
    int sourceBody_ = 0;
    // Stays null when the selection has no owning feature, and ownerDomain_ then stays null too.
    ComPtr<IUnknown> owner_;
    ComPtr<IUnknown> ownerDomain_;
    int side_ = kOffsetSideKeep;
    double distance_ = 0.0;
    int kind_ = kOffsetKindDefault;
    ComPtr<IUnknown> table_;
    // Shared by the offsets of all groups in WorkTokens and deleted once, in Cleanup.
    int mark_ = 0;
    std::vector<OffsetSheetRecord> sheets_;
    std::vector<int> tokenised_;  // source bodies whose entities carry this feature's tokens
    // Filled for entities that are faces. A whole body left unexpanded at version 4 adds no pair,
    // so FinalStatus copies no properties for it.
    EntityCopyMap copies_;        // source face -> sheet face (from version 4)
};

HRESULT OffsetSurfaceFeature::CheckInputs() {
    // The faces.
    JIDREF* faces = Input(kOffsetInFaces);
    if (!faces || !faces->object) {
        featureError_ = kOffsetErrorNoFaces;
        return E_FAIL;
    }
    IUnknown* proxy = nullptr;
    if (FAILED(tb::frame::QueryOwn(faces, &proxy))) {
        featureError_ = kOffsetErrorFacesUnreadable;
        return E_FAIL;
    }
    ComPtr<IUnknown> held;
    // Attach takes over the reference that QueryOwn returned without adding one, so the proxy is
    // released on each way out.
    held.Attach(proxy);
    if (FAILED(pf::AskSelectionEntities(proxy, entities_)) || entities_.empty()) {
        featureError_ = kOffsetErrorFacesUnreadable;
        return E_FAIL;
    }
    for (int e : entities_) {
        if (!pf::IsOfClass(e, GM_CLASS_face) && !pf::IsOfClass(e, GM_CLASS_body)) {
            featureError_ = kOffsetErrorFacesUnreadable;
            return E_FAIL;
        }
    }
    sourceBody_ = pf::IsOfClass(entities_.front(), GM_CLASS_body) ? entities_.front()
                                                                   : pf::GetOwningBody(entities_.front());
    if (!sourceBody_) {
        featureError_ = kOffsetErrorFacesUnreadable;
        return E_FAIL;
    }
    pf::AskOwningFeature(proxy, &owner_);
    if (owner_) pf::GetFeatureDomain(owner_.Get(), &ownerDomain_);

    // The side: 1 or 2, checked before any geometry.
    JIDREF* side = Input(kOffsetInSide);
    if (!side || !side->object) {
        featureError_ = kOffsetErrorNoSide;
        return E_FAIL;
    }
    // The value arrives as a double and is cut towards zero before the test: 1.9 counts as 1 and
    // 2.7 as 2, while 0.5 becomes 0 and is refused. The finite test comes first, so the later cast
    // to int has a defined result.
    double sideValue = 0.0;
    if (FAILED(pf::ReadValueInput(side, &sideValue)) || !std::isfinite(sideValue) ||
        (std::trunc(sideValue) != kOffsetSideNegate && std::trunc(sideValue) != kOffsetSideKeep)) {
        featureError_ = kOffsetErrorBadSide;
        return E_FAIL;
    }
    side_ = (int)std::trunc(sideValue);

    // The distance: finite and inside the model's size.
    JIDREF* distance = Input(kOffsetInDistance);
    if (!distance || !distance->object) {
        featureError_ = kOffsetErrorNoDistance;
        return E_FAIL;
    }
    // NaN has to be caught on its own, because the comparison with the size limit is false for it.
    // The absolute value is tested so that negative distances have the same range.
    if (FAILED(pf::ReadValueInput(distance, &distance_)) || !std::isfinite(distance_) ||
        std::fabs(distance_) > GM_SIZE_LENGTH) {
        featureError_ = kOffsetErrorBadDistance;
        return E_FAIL;
    }

    // The kind is optional: without an object the default stays in force. A given value is cut
    // towards zero, so 110.4 selects 110.
    JIDREF* kind = Input(kOffsetInKind);
    if (kind && kind->object) {
        double value = 0.0;
        if (FAILED(pf::ReadValueInput(kind, &value)) || !std::isfinite(value)) {
            featureError_ = kOffsetErrorNoDistance;
            return E_FAIL;
        }
        kind_ = (int)std::trunc(value);
    }
    return S_OK;
}

HRESULT OffsetSurfaceFeature::PrepareWork() {
    // Version 0 names by source paths and has no use for the table, so a missing table must not
    // fail it.
    if (version_ < kOffsetVersionTokens) return S_OK;
    if (FAILED(pf::GetFeatureMonikerTable(domain_.Get(), feature_.Get(), &table_)) || !table_) {
        pf::ReportError(E_FAIL, "no moniker table", __FILE__, __LINE__, kOffsetFunction);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT OffsetSurfaceFeature::Work() { return version_ < kOffsetVersionTokens ? WorkOldest() : WorkTokens(); }

// Version 0: names keyed by the paths of the sources, carried through the
// copy by the face-index attribute.
HRESULT OffsetSurfaceFeature::WorkOldest() {
    OffsetSurfEntityRecords records;
    // Frees the records on each return. They have to live to the end of the function, because the
    // attribute clean-up still reads their source tags.
    struct Free {
        OffsetSurfEntityRecords& r;
        ~Free() {
            for (auto* p : r) delete p;
        }
    } owned{records};
    std::vector<int> faces = entities_;
    // A single body is expanded to its faces so that each face gets a record; QX_FACE_offset then
    // recognises the full set and copies the body whole.
    if (faces.size() == 1 && pf::IsOfClass(faces.front(), GM_CLASS_body))
        pf::AskTopolOfClass(faces.front(), GM_CLASS_face, faces);
    HRESULT hr = JMCreateOffsetSurfEntityRecords(faces, sourceBody_, ownerDomain_.Get(), records);
    int sheet = 0;
    if (SUCCEEDED(hr)) {
        TAG_LIST list;
        for (int f : faces) list.Add(f);
        const GUserText label("OffsetSurface");
        // The records are passed so that their results get filled in, and the final 0 keeps the
        // checked offset as the first attempt.
        if (int err = QX_FACE_offset(&list, distance_, side_, kind_, &records, targetEntity_, &sheet, &mark_, &label,
                                     0)) {
            kernelStatus_ = err;
            hr = E_FAIL;
        }
    } else {
        featureError_ = kFeatureErrorNaming;
    }
    if (SUCCEEDED(hr) && FAILED(JMBindOffsetSurfEntities(records, domain_.Get(), featureId_, feature_.Get()))) {
        featureError_ = kFeatureErrorNaming;
        hr = E_FAIL;
    }
    // No face-index attribute stays behind: not on the sources, not on the sheet.
    for (auto* r : records)
        if (r) JMDeleteFaceIndexAttributes(r->source);
    // The sheet's faces and edges inherited the attribute by copying. They are cleaned whether
    // binding worked or not, as binding clears just the entities it reached.
    if (sheet) {
        std::vector<int> all, edges;
        pf::BodyAskFaces(sheet, all);
        pf::BodyAskEdges(sheet, edges);
        all.insert(all.end(), edges.begin(), edges.end());
        for (int e : all) JMDeleteFaceIndexAttributes(e);
    }
    // The sheet is not yet in sheets_ at this point, so nothing else would delete it.
    if (FAILED(hr)) {
        pf::DeleteIfAlive(sheet);
        return hr;
    }
    OffsetSheetRecord record;
    record.sheet = sheet;
    sheets_.push_back(record);
    resultBody_ = sheet;
    return S_OK;
}

HRESULT OffsetSurfaceFeature::WorkTokens() {
    std::vector<int> remaining = entities_;
    // From version 5 a lone body is replaced by its faces, so that the face pairs for the property
    // copy can be formed. Earlier versions pass the body tag on and QX_FACE_offset copies it as a
    // whole.
    if (version_ >= kOffsetVersionExpandBody && remaining.size() == 1 && pf::IsOfClass(remaining.front(), GM_CLASS_body)) {
        const int body = remaining.front();
        remaining.clear();
        if (int err = pf::AskTopolOfClass(body, GM_CLASS_face, remaining)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
    }
    {
        // Tokens go on all the sources once, before the first copy is made. The original selection
        // is passed here because the tokenising call expands a lone body itself.
        TAG_LIST list;
        for (int e : entities_) list.Add(e);
        if (FAILED(JMTokenizeOffsetSurfEntities(&list, owner_.Get(), ownerDomain_.Get(), table_.Get(),
                                                version_ < kOffsetVersionExpandBody))) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
        tokenised_.push_back(sourceBody_);
    }
    const int labels = pf::GetAttdef(pf::Attdef::Label);
    // Each pass makes one sheet and takes its group off the list. From version 4 a group is the
    // entities of one body, so two faces of body A and one of body B give two passes and two
    // sheets; before that the first pass takes everything.
    while (!remaining.empty()) {
        std::vector<int> group;
        OffsetSheetRecord record;
        int body = 0;
        if (version_ >= kOffsetVersionPerBody) {
            body = pf::IsOfClass(remaining.front(), GM_CLASS_body) ? remaining.front()
                                                                   : pf::GetOwningBody(remaining.front());
            for (int e : remaining) {
                const int owner = pf::IsOfClass(e, GM_CLASS_body) ? e : pf::GetOwningBody(e);
                if (owner != body) continue;
                group.push_back(e);
                // The label holds the source's own tag and is copied with it, so the matching
                // sheet face can be looked up by that number after the offset. It must be set
                // before QX_FACE_offset makes the copy.
                if (labels) pf::SetLabel(e, e);
            }
            // Recorded so that Cleanup clears the tokens on each source body, with a body listed
            // once.
            if (std::find(tokenised_.begin(), tokenised_.end(), body) == tokenised_.end()) tokenised_.push_back(body);
            int sourceId = 0;
            if (FAILED(pf::AskSourceBodyFeatureId(domain_.Get(), body, &sourceId))) {
                // a failure the host must see as one: the body's identity
                // cannot be formed, as the copy surface answers it
                pf::ReportError(E_FAIL, "the source body is not one feature's", __FILE__, __LINE__, kOffsetFunction);
                featureError_ = kFeatureErrorOwnValidation;
                return E_FAIL;
            }
            // Feature 42 working on a body of feature 17 gets the identity "42+17", which tells
            // apart the sheets made from different bodies.
            std::snprintf(record.identity, sizeof(record.identity), "%d+%d", featureId_, sourceId);
            // With the copy-face colour preference on, the host's fix-up
            // finds the source body's owner (0 when it has none).
            int colours = 1;
            JKelPrefsColorManager().GetCopyFaceColors(&colours);
            if (colours && FAILED(pf::AskBodyOwnerId(domain_.Get(), body, &record.ownerId))) record.ownerId = 0;
        } else {
            group = remaining;
        }
        TAG_LIST list;
        for (int e : group) list.Add(e);
        const GUserText label("OffsetSurface");
        int sheet = 0;
        if (int err = QX_FACE_offset(&list, distance_, side_, kind_, nullptr, targetEntity_, &sheet, &mark_, &label,
                                     version_ >= kOffsetVersionOptionDriven)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        record.sheet = sheet;
        sheets_.push_back(record);  // posted, or deleted with the bracket on failure
        if (FAILED(QX_BODY_CreateTokenBasedOffsetSurfaceMonikerAttributes(
                feature_.Get(), domain_.Get(), featureId_, sheet, version_ >= kOffsetVersionValidate))) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
        if (version_ >= kOffsetVersionValidate) {
            int status = 0;
            // A failed call and a bad body are reported differently: the call's error becomes the
            // kernel status, while a non-zero validation result becomes the feature error.
            if (int err = pf::ValidateBody(sheet, &status)) {
                kernelStatus_ = err;
                return E_FAIL;
            }
            if (status != 0) {
                featureError_ = status;
                return E_FAIL;
            }
        }
        // Erasing by value removes repeated entries as well. The loop ends because each pass takes
        // out at least the front entity.
        for (int e : group) remaining.erase(std::remove(remaining.begin(), remaining.end(), e), remaining.end());
        if (version_ >= kOffsetVersionPerBody) {
            for (int e : group) {
                if (!pf::IsOfClass(e, GM_CLASS_face)) continue;
                // The sheet face that carries the source face's label.
                std::vector<int> labelled;
                if (pf::AskLabelledEntities(sheet, e, labelled) == 0 && !labelled.empty())
                    copies_[e] = labelled.front();
            }
            std::vector<int> edges;
            pf::BodyAskEdges(sheet, edges);
            pf::EdgeResetPrecisions(edges);
            // The sources lose their labels after the lookup above has used them. On the sheet the
            // labels hold the tags of the sources, which DeleteOwnLabel would not match, so there
            // they are deleted by definition.
            for (int e : group) DeleteOwnLabel(e);
            if (labels) DeletePartAttributesOfDefinition(labels, sheet);
        }
    }
    // The frame has room for one result body, so it gets the first sheet; FillRecords reports them
    // all.
    resultBody_ = sheets_.empty() ? 0 : sheets_.front().sheet;
    return S_OK;
}

HRESULT OffsetSurfaceFeature::NameResult() {
    for (const OffsetSheetRecord& r : sheets_) {
        if (FAILED(pf::NameResultBody(domain_.Get(), r.sheet, featureId_))) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
    }
    return S_OK;
}

void OffsetSurfaceFeature::Cleanup(HRESULT /*status*/) {
    // The tokens given to the sources are this recompute's only.
    for (int body : tokenised_)
        if (pf::IsEntity(body)) JMDeleteTemporaryAttributeTokens(body);
    // The mark is needed for going back inside OffsetSheet. Zeroing the field afterwards keeps a
    // second call from deleting it again.
    if (mark_) {
        pf::PmarkDelete(mark_);
        mark_ = 0;
    }
}

void OffsetSurfaceFeature::FillRecords(FeatureResultBody* records, int count) {
    // Without sheets RecordCount still answers 1, and that record is filled by the base class.
    if (sheets_.empty()) {
        RecomputeFrame::FillRecords(records, count);
        return;
    }
    for (int i = 0; i < count && i < (int)sheets_.size(); ++i) {
        records[i].resultEntity = sheets_[(size_t)i].sheet;
        records[i].resultKind = kResultKindConstruction;
        // Several sheets of one feature cannot be told apart by the feature id alone, so from
        // version 4 each carries its own identity text, the owner id and the name of the fix-up.
        // Older versions make one sheet and use the feature id.
        if (version_ >= kOffsetVersionPerBody)
            records[i].SetBodyIdentity(sheets_[(size_t)i].identity, sheets_[(size_t)i].ownerId, kOffsetIdentityFixup);
        else
            records[i].SetNamingId(featureId_);
    }
}

HRESULT OffsetSurfaceFeature::FinalStatus(HRESULT hr) {
    hr = RecomputeFrame::FinalStatus(hr);
    // Properties are copied just for a recompute that has succeeded and has face pairs. The base
    // class settles the status first.
    if (FAILED(hr) || version_ < kOffsetVersionPerBody || copies_.empty()) return hr;
    // Colours (with the copy-face colour preference) and other properties
    // of the source faces go to their copies, with notification and undo
    // recording held back while they change.
    int colours = 1;
    JKelPrefsColorManager().GetCopyFaceColors(&colours);
    IUnknown* record = nullptr;
    // The two suspensions are lifted in reverse order, before the copy's result is looked at. A
    // return placed between them would leave notification and undo recording held back.
    ReSuspendPropertyNotify();
    ReBeginUndoSuspend(0);
    const HRESULT copied =
        QXCopyCustomAndStyleProperties(colours ? kPropertyModeColours : kPropertyModeCustomOnly, feature_.Get(),
                                       &copies_, propertyCopy_ ? &record : nullptr);
    ReEndUndoSuspend(0);
    ReResumePropertyNotify();
    // The record is released here because it has not been handed to the caller, who takes over its
    // reference on the successful path below.
    if (FAILED(copied)) {
        if (record) record->Release();
        return JM_E_RECOMPUTE_FAILED;
    }
    if (record) {
        *propertyCopy_ = record;
        return kPropertiesHandedBack;
    }
    return hr;
}

}  // namespace
}  // namespace surface

// The feature object lives for this one call, so nothing it holds carries over to the next
// recompute.
extern "C" HRESULT JMOffsetSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** propertyCopy, void* passThrough) {
    surface::OffsetSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
