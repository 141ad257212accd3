// The delete features of a simplified body: delete regions, delete holes,
// delete faces and delete blends. Each removes faces from the body and
// heals it inside the change bracket; the feature error starts at 137 and
// stays so when nothing fails.
#include <tarnbrook/simplify.h>

#include <entlist/taglist.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "faceedit/SimplifyNames.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformSharedNames.h"
#include "frame/RecomputeFrame.h"

namespace {

// Feature errors of the delete features.
constexpr int kSmpErrorBoundaryMissing = 2150;
constexpr int kSmpErrorBoundaryEmpty = 2151;
constexpr int kSmpErrorEntitiesMissing = 2650;
constexpr int kSmpErrorEntitiesEmpty = 2651;
constexpr int kSmpErrorNoHole = 2653;
constexpr int kSmpErrorEveryFace = 2951;
// Set together with S_OK: the feature succeeds, and this code tells that some blends could not be
// deleted.
constexpr int kSmpErrorLeftoverBlends = 145;

// Inputs count from 0, so 6 inputs reach up to index 5, the optional selection that delete holes
// reads.
constexpr int kDeleteRegionsInputs = 6;
constexpr int kDeleteHolesInputs = 6;
constexpr int kDeleteFacesInputs = 5;
constexpr int kDeleteBlendsInputs = 5;
// Bodies of a body holder.
constexpr int kHolderBodies = 4;
// The delete-faces kind that heals wound by wound (the others delete the set
// in one call).
constexpr int kDeleteFacesHealKind = 169;
// Hole types of delete holes.
constexpr int kFeatureHolesOnly = 0;
constexpr int kNonFeatureHolesOnly = 1;
// Also the upper end of the range that DeleteHoles::CheckInputs accepts.
constexpr int kAllHoles = 2;
// The result record of delete faces carries the body's name id.
constexpr std::uint8_t kBodyNameIdRecord = 4;
// Posting flags of delete blends.
constexpr int kDeleteBlendsPostFlags = 0x100;
// Blend deletion: tolerance and option record up to version 1, and from 2 on.
constexpr double kBlendToleranceOld = 1e-8;
// Used from version 2 on; both versions go through Tolerance(), so a stored feature of an older
// version keeps recomputing with its own value.
constexpr double kBlendTolerance = 1e-5;
constexpr int kBlendDeleteOptionsOld[3] = {2, 18341, 22361};
// Differs from the old record in the last entry alone; DeleteOptions() picks the record by the
// same version step as the tolerance.
constexpr int kBlendDeleteOptions[3] = {2, 18341, 22360};
constexpr int kBlendVersionTolerance = 2;
constexpr int kBlendVersionChains = 3;

// The four features share these settings and differ in the function name, the number of inputs,
// the debug name and the posting flags.
tb::frame::RecomputeOptions SimplifyOptions(const char* function, int inputs, const char* debugName,
                                            int postFlags = 0) {
    tb::frame::RecomputeOptions o;
    o.function = function;
    o.inputCount = inputs;
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = kResultKindUnset;
    // DeleteFaces puts the name id into its records itself, in its FillRecords.
    o.recordNamingId = false;
    o.nameResult = true;
    o.debugName = debugName;
    o.postFlags = postFlags;
    return o;
}

// The frame of the delete features: bodies changed, the healing's mark, and
// one record per changed body.
class SimplifyFrame : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    // Sets the feature error and hands back the result, so that a refusal is a single return. A
    // plain return of a failure leaves the error that was set last, which is the one CheckInputs
    // starts with.
    HRESULT Refuse(int featureError, HRESULT hr) {
        featureError_ = featureError;
        return hr;
    }
    // The entities of a topology input: missing (2650 or the given code),
    // unreadable or empty (2651 or the given code).
    HRESULT ReadEntities(int index, std::vector<int>& out, int missing = kSmpErrorEntitiesMissing,
                         int empty = kSmpErrorEntitiesEmpty) {
        // The two codes let a caller tell its inputs apart: DeleteRegions passes 2150 and 2151 for
        // the boundary in input 2 and takes the defaults 2650 and 2651 for the seed in input 3. On
        // success the list holds at least one entity, which the callers' use of front() relies on.
        JIDREF* ref = Input(index);
        if (!ref || !ref->object) return Refuse(missing, E_FAIL);
        out.clear();
        if (FAILED(pf::AskSelectionEntities(ref->object, out)) || out.empty()) return Refuse(empty, E_FAIL);
        return S_OK;
    }
    // Takes the first body of input 1. A zero tag in first place is refused like an empty list,
    // and the caller's variable is written on success alone.
    HRESULT HolderBody(int* body) {
        std::vector<int> bodies;
        JIDREF* ref = Input1Ref();
        if (!ref || FAILED(pf::AskOwnerBodies(ref->object, kHolderBodies, bodies)) || bodies.empty() ||
            !bodies.front())
            return Refuse(kFeatureErrorInput1, E_FAIL);
        *body = bodies.front();
        return S_OK;
    }
    // Deletes the faces from the body and heals (checked from version 1 on).
    HRESULT DeleteAndHeal(int body, const std::vector<int>& faces) {
        TAG_LIST list;
        for (int f : faces) list.Add(f);
        // The faces must be listed before the healing, because NameCreatedFaces finds the new ones
        // by comparing with this list.
        std::vector<int> before;
        if (pf::BodyAskFaces(body, before) != 0) return Refuse(kFeatureErrorNamedFacesNotFound, E_FAIL);
        // Stays 0 when the healing fails without giving a reason; the generic feature error is
        // used then.
        int error = 0;
        if (JMDeleteFacesAndHealWounds(body, &list, &mark_, &error, version_ != 0) != 0)
            return Refuse(error ? error : kFeatureErrorGeneric, E_FAIL);
        // Noted before the naming, so the body counts as changed even if a created face cannot be
        // named.
        NoteChanged(body);
        return NameCreatedFaces(body, before);
    }
    // The faces of the body that were not there before get the created-face
    // name; faces that then share it are told apart by their neighbours.
    HRESULT NameCreatedFaces(int body, const std::vector<int>& before) {
        // New faces are found by tag: with 10, 11, 12 before and 10, 12, 20, 21 now, faces 20 and
        // 21 are named and the count is 2. Face 11, which is gone, plays no part.
        std::vector<int> now;
        if (pf::BodyAskFaces(body, now) != 0) return Refuse(kFeatureErrorNamedFacesNotFound, E_FAIL);
        int created = 0;
        for (int f : now)
            if (std::find(before.begin(), before.end(), f) == before.end()) {
                if (FAILED(JMNameSimplifyCreatedFace(f, domain_.Get(), featureId_, body))) return E_FAIL;
                ++created;
            }
        // A single created face has no other from this call to share its name with, so the
        // qualifying starts at two.
        if (created > 1 && FAILED(pf::QualifySharedBoundNames(body, featureId_)))
            return Refuse(kFeatureErrorNaming, E_FAIL);
        return S_OK;
    }
    // Keeps each body once, in the order of first change, which is also the order of the result
    // records. The first one becomes the result body unless one is set already.
    void NoteChanged(int body) {
        if (std::find(changed_.begin(), changed_.end(), body) == changed_.end()) changed_.push_back(body);
        if (!resultBody_) resultBody_ = body;
    }
    // The target is known once PrepareWork has run; until then the frame's own target entity
    // answers.
    int PartitionEntity() const override { return target_ ? target_ : targetEntity_; }
    HRESULT NameResult() override {
        for (int body : changed_)
            if (FAILED(pf::NameResultBody(domain_.Get(), body, featureId_)))
                return Refuse(kFeatureErrorNaming, E_FAIL);
        return S_OK;
    }
    void Cleanup(HRESULT /*status*/) override {
        // the part services close the bracket with a mark of their own
        if (mark_) pf::PmarkDelete(mark_);
        // Zeroed so that a second call does not delete the same mark again.
        mark_ = 0;
    }
    // At least one record is asked for, even when no body changed.
    int RecordCount() const override { return std::max<int>(1, static_cast<int>(changed_.size())); }
    // With bodies 7 and 9 changed, records 0 and 1 get 7 and 9. With none changed, record 0 gets
    // the target body, and a record past the end of the list gets 0.
    void FillRecords(FeatureResultBody* records, int count) override {
        for (int i = 0; i < count; ++i)
            records[i].resultEntity = i < static_cast<int>(changed_.size()) ? changed_[i] : (i ? 0 : target_);
    }

    // The body to simplify, or the first of several; set by each feature's PrepareWork.
    int target_ = 0;
    // Handed by address to the healing calls, which may fill it; Cleanup deletes it when it is not
    // zero.
    int mark_ = 0;
    std::vector<int> changed_;
};

// ---- delete regions -------------------------------------------------------------------

class DeleteRegions final : public SimplifyFrame {
public:
    // Built at the first call and kept for the life of the program, so the reference given to the
    // frame stays valid.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o =
            SimplifyOptions("JMDeleteRegionsAssocCFunction", kDeleteRegionsInputs, "SimpleBody");
        return o;
    }
    using SimplifyFrame::SimplifyFrame;

private:
    HRESULT CheckInputs() override {
        featureError_ = kFeatureErrorNamedFaceCountChanged;
        if (HRESULT hr = ReadEntities(2, boundary_, kSmpErrorBoundaryMissing, kSmpErrorBoundaryEmpty); FAILED(hr))
            return hr;
        std::vector<int> seed;
        if (HRESULT hr = ReadEntities(3, seed); FAILED(hr)) return hr;
        // Further entities in input 3 are not used; ReadEntities has made sure there is a first
        // one.
        seed_ = seed.front();
        return S_OK;
    }
    HRESULT PrepareWork() override { return HolderBody(&target_); }
    // Turns the boundary edges and the seed face into sets of faces, joins the sets into one list
    // and deletes that list in a single healing.
    HRESULT Work() override {
        TAG_LIST edges, seeds;
        for (int e : boundary_) edges.Add(e);
        seeds.Add(seed_);
        JMWriteSimplifyATPInput(kSimplifyCaseDeleteRegions, target_, &edges, &seeds, 0, 0.0);
        int count = 0;
        FaceSet* sets = nullptr;
        if (FAILED(JMGetDeleteRegionsFaces(&edges, seed_, &count, &sets)))
            return Refuse(kFeatureErrorNamedFacesNotFound, E_FAIL);
        std::vector<int> faces;
        // The tags are copied out here because the next call frees the sets. Two sets of 3 and 2
        // faces give one list of 5.
        for (int i = 0; i < count; ++i) faces.insert(faces.end(), sets[i].faces, sets[i].faces + sets[i].count);
        JMDeallocateMemoryForFaceSets(count, &sets);
        // the seed must be a face of the body the feature simplifies
        if (pf::GetOwningBody(seed_) != target_) return Refuse(kSmpErrorEntitiesEmpty, E_INVALIDARG);
        return DeleteAndHeal(target_, faces);
    }

    std::vector<int> boundary_;
    int seed_ = 0;
};

// ---- delete holes ---------------------------------------------------------------------

class DeleteHoles final : public SimplifyFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o =
            SimplifyOptions("JMDeleteHolesAssocCFunction", kDeleteHolesInputs, "SimpleBody");
        return o;
    }
    using SimplifyFrame::SimplifyFrame;

private:
    HRESULT CheckInputs() override {
        // The plain E_INVALIDARG returns below leave this feature error standing.
        featureError_ = kFeatureErrorNamedFaceCountChanged;
        // Input 5 is optional. The class of its first entity decides how the list is taken: as
        // bodies to search for holes, or as the very faces to delete. Without it PrepareWork takes
        // the bodies of input 1.
        if (JIDREF* given = Input(5)) {
            std::vector<int> entities;
            if (!given->object || FAILED(pf::AskSelectionEntities(given->object, entities)) || entities.empty())
                return E_INVALIDARG;
            if (pf::IsOfClass(entities.front(), GM_CLASS_body)) {
                bodies_ = entities;
            } else if (pf::IsOfClass(entities.front(), GM_CLASS_face)) {
                faces_ = entities;
                // DeleteAndHeal works on one body, so the given faces must all belong to the body
                // of the first.
                bodies_ = {pf::GetOwningBody(entities.front())};
                for (int f : faces_)
                    if (pf::GetOwningBody(f) != bodies_.front()) return Refuse(kFeatureErrorNamedFacesNotFound, E_INVALIDARG);
            } else {
                return Refuse(kFeatureErrorNamedFacesNotFound, E_FAIL);
            }
        }
        // Type and threshold are required and checked even when input 5 names the faces and no
        // search takes place.
        double type = 0;
        if (!Input(2) || !Input(3) || FAILED(pf::ReadValueInput(Input(2), &type)) ||
            FAILED(pf::ReadValueInput(Input(3), &threshold_)))
            return Refuse(kFeatureErrorNamedFacesNotFound, E_FAIL);
        // Must come before the range check: every comparison with a NaN is false, so a NaN would
        // pass it and reach the cast.
        if (!std::isfinite(type) || !std::isfinite(threshold_)) return E_INVALIDARG;
        // The range is checked on the truncated double, before the cast, so the cast cannot
        // overflow. 2.9 becomes 2 and is accepted, -0.5 becomes zero and is accepted, 3.0 is
        // refused.
        const double truncated = std::trunc(type);
        if (truncated < kFeatureHolesOnly || truncated > kAllHoles) return E_INVALIDARG;
        type_ = static_cast<int>(truncated);
        return S_OK;
    }
    HRESULT PrepareWork() override {
        // Bodies taken from input 5 go before those of input 1.
        if (bodies_.empty()) {
            JIDREF* ref = Input1Ref();
            if (!ref || FAILED(pf::AskOwnerBodies(ref->object, kHolderBodies, bodies_)) || bodies_.empty())
                return E_INVALIDARG;
        }
        target_ = bodies_.front();
        return target_ ? S_OK : E_INVALIDARG;
    }
    HRESULT Work() override {
        // Written once, for the first body, before anything is changed.
        JMWriteSimplifyATPInput(kSimplifyCaseDeleteHoles, target_, nullptr, nullptr, type_, threshold_);
        // Faces given in input 5 are deleted as they are, without the search by type and
        // threshold.
        if (!faces_.empty()) return DeleteAndHeal(target_, faces_);
        for (int body : bodies_) {
            TAG_LIST holes;
            // This search fails on a negative return, while the one below fails on anything but 0.
            // Type 2 runs both, and they add to the same list.
            if (type_ != kNonFeatureHolesOnly &&
                JMGetAllFeatureHolesWithinThresholdDia(threshold_, body, domain_.Get(), &holes) < 0)
                return Refuse(kSmpErrorNoHole, E_FAIL);
            if (type_ != kFeatureHolesOnly &&
                JMGetAllNonFeatureHolesWithinThresholdDia(threshold_, body, domain_.Get(), &holes) != 0)
                return Refuse(type_ == kAllHoles ? int{kFeatureErrorNamedFacesNotFound} : kSmpErrorNoHole, E_FAIL);
            // One body without a matching hole ends the whole feature with an error, even if other
            // bodies have some.
            if (holes.IsEmpty()) return Refuse(kSmpErrorNoHole, E_FAIL);
            // The deletion below works on this copy, while the full list keeps the count to
            // compare with: 6 before and 4 left means that walls have gone and the body has
            // changed.
            TAG_LIST left = holes;
            int unused = 0;
            // the walls between the same two faces go first, holes filled;
            // a refused group leaves them all to the healing
            JMDeleteHolesBoundByTheSameFaces(body, &left, &mark_, &unused);
            if (left.ValidCount() < holes.ValidCount()) NoteChanged(body);
            if (!left.IsEmpty()) {
                // Zero entries and tags that no longer stand for an entity are dropped before the
                // healing. If none remain, the healing is not called.
                std::vector<int> rest;
                for (int f : pf::TagsOf(left))
                    if (f && pf::IsEntity(f)) rest.push_back(f);
                if (!rest.empty())
                    if (HRESULT hr = DeleteAndHeal(body, rest); FAILED(hr)) return hr;
            }
        }
        return S_OK;
    }

    // The face list is filled only when input 5 gives faces; it then also decides the path Work
    // takes.
    std::vector<int> bodies_, faces_;
    double threshold_ = 0;
    int type_ = 0;
};

// ---- delete faces ---------------------------------------------------------------------

class DeleteFaces final : public SimplifyFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o =
            SimplifyOptions("JMDeleteFacesAssocCFunction", kDeleteFacesInputs, "SimpleBody");
        return o;
    }
    using SimplifyFrame::SimplifyFrame;

private:
    HRESULT CheckInputs() override {
        featureError_ = kFeatureErrorNamedFaceCountChanged;
        if (HRESULT hr = ReadEntities(2, faces_); FAILED(hr)) return hr;
        // Input 4 is optional; without it the kind stays 169, healing wound by wound. The value is
        // truncated, so 169.7 also counts as 169.
        if (JIDREF* kind = Input(4)) {
            double value = 0;
            if (FAILED(pf::ReadValueInput(kind, &value)) || !std::isfinite(value))
                return TB_REPORT(E_INVALIDARG, "the kind could not be read", Options().function);
            kind_ = static_cast<int>(std::trunc(value));
        }
        return S_OK;
    }
    HRESULT PrepareWork() override {
        // Collects the owning bodies, each once, in the order the faces name them. A face without
        // a body is passed over, and it is an error if no body is found at all.
        for (int f : faces_) {
            const int body = pf::GetOwningBody(f);
            if (body && std::find(bodies_.begin(), bodies_.end(), body) == bodies_.end()) bodies_.push_back(body);
        }
        if (bodies_.empty()) return E_INVALIDARG;
        target_ = bodies_.front();
        return S_OK;
    }
    HRESULT Work() override {
        // names follow the healing only where the bodies are named in the
        // body naming mode; without it every kind heals wound by wound
        bool namingMode = false;
        // Fetched at the first body found in the naming mode and kept for the ones after it. It is
        // set exactly when the naming mode is on, which the tests of the table below rely on.
        ComPtr<IUnknown> table;
        JIDREF* holder = Input1Ref();
        IUnknown* owner = holder ? holder->object : nullptr;
        for (int body : bodies_) {
            // The faces of this body, each once. Duplicates have to go because of the count check
            // below: six entries with one repeated are five faces, which a body of six can lose.
            std::vector<int> own;
            for (int f : faces_)
                if (pf::GetOwningBody(f) == body && std::find(own.begin(), own.end(), f) == own.end())
                    own.push_back(f);
            // Refused when no face of the body would be left.
            if (static_cast<int>(own.size()) >= pf::BodyFaceCount(body)) return Refuse(kSmpErrorEveryFace, E_FAIL);
            // Once one body has turned the mode on, it stays on for the bodies that follow.
            namingMode = namingMode || pf::BodyNamingMode(domain_.Get(), body);
            if (namingMode && !table &&
                FAILED(pf::GetFeatureMonikerTable(domain_.Get(), feature_.Get(), table.ReleaseAndGetAddressOf())))
                return Refuse(kFeatureErrorNaming, E_FAIL);
            // A kind other than 169 survives here in the naming mode alone, so the branch for the
            // whole set always has a table.
            const int kind = namingMode ? kind_ : kDeleteFacesHealKind;
            TAG_LIST gone;
            for (int f : own) gone.Add(f);
            JMWriteSimplifyATPInput(kSimplifyCaseDeleteFaces, body, &gone, nullptr, 0, 0.0);
            if (kind == kDeleteFacesHealKind) {
                // The order matters: list the edges and write the tokens while the old faces still
                // exist, then delete and heal, then name the new edges from the tokens. That last
                // step also removes the tokens.
                std::vector<int> edgesBefore;
                if (table && (pf::BodyAskEdges(body, edgesBefore) != 0 ||
                              FAILED(JMTokenizeDeleteFaceEdges(&gone, body, kind, owner, domain_.Get(), table.Get()))))
                    return Refuse(kFeatureErrorNaming, E_FAIL);
                if (HRESULT hr = DeleteAndHeal(body, own); FAILED(hr)) return hr;
                if (table) {
                    std::vector<int> edgesNow;
                    if (pf::BodyAskEdges(body, edgesNow) != 0) return Refuse(kFeatureErrorNaming, E_FAIL);
                    TAG_LIST made;
                    // Edges whose tag was not there before: with 1, 2, 3 before and 1, 3, 8 now,
                    // edge 8 is named.
                    for (int e : edgesNow)
                        if (std::find(edgesBefore.begin(), edgesBefore.end(), e) == edgesBefore.end()) made.Add(e);
                    if (FAILED(JMMonikerizeDeleteFaceHealEdges(nullptr, domain_.Get(), featureId_, body, &made)))
                        return Refuse(kFeatureErrorNaming, E_FAIL);
                }
            } else {
                // the wound's boundary edges carry their tokens through the
                // deletion of the whole set; each is named from its own
                if (FAILED(JMTokenizeDeleteFaceEdges(&gone, body, kind, owner, domain_.Get(), table.Get())))
                    return Refuse(kFeatureErrorNaming, E_FAIL);
                std::vector<int> before;
                if (pf::BodyAskFaces(body, before) != 0) return Refuse(kFeatureErrorNamedFacesNotFound, E_FAIL);
                // Returns a kernel error code, 0 for success, which is translated into a feature
                // error.
                if (int err = pf::DeleteFaceSet(body, own))
                    return Refuse(pf::FeatureErrorFromKernelError(err), E_FAIL);
                NoteChanged(body);
                if (HRESULT hr = NameCreatedFaces(body, before); FAILED(hr)) return hr;
                if (FAILED(JMMonikerizeAllBodyEdges(nullptr, domain_.Get(), featureId_, body)))
                    return Refuse(kFeatureErrorNaming, E_FAIL);
            }
        }
        return S_OK;
    }
    // Adds the name id to the records the base class has filled. A record without an entity, or
    // whose body gives no name id, stays as the base class left it.
    void FillRecords(FeatureResultBody* records, int count) override {
        SimplifyFrame::FillRecords(records, count);
        for (int i = 0; i < count; ++i) {
            int id = 0;
            if (!records[i].resultEntity || FAILED(pf::AskBodyNameId(records[i].resultEntity, &id))) continue;
            records[i].namingMode = kBodyNameIdRecord;
            records[i].namingValue.namingId = id;
        }
    }

    std::vector<int> faces_, bodies_;
    // Used as it stands in the naming mode; otherwise Work replaces it by 169.
    int kind_ = kDeleteFacesHealKind;
};

// ---- delete blends --------------------------------------------------------------------

// The attempts of delete blends, reported under the test-case debug flag:
// appended to "DeleteBlendRep.txt" in the private diagnostics directory
// (never through a link); nothing when the flag is off or the file cannot
// be opened. Times in whole milliseconds.
class BlendReport {
public:
    using Clock = std::chrono::steady_clock;
    // If the flag is off or the file cannot be opened, the file pointer stays null and every
    // writing method does nothing, so callers need not ask first.
    BlendReport(IUnknown* domain, int featureId) {
        if (!pf::DebugFlag(kBlendReportDebugFlag)) return;
        file_ = pf::AppendDiagnosticFile(kBlendReportFile);
        if (!file_) return;
        std::fprintf(file_, "\n\n Report for %s\n\n", pf::FeatureDebugName(domain, featureId).c_str());
        // Each attempt writes one row. The one that ends the loop stops after the fifth column,
        // since the two counts of faces left are written only when another attempt follows.
        std::fprintf(file_, "Faces,Chains,TimeForChains,SuccessfulDeletes,TimeForAllDeleteBlends,FacesLeft,ValidFaces\n");
    }
    ~BlendReport() {
        if (file_) std::fclose(file_);
    }
    // A copy would close the same file a second time.
    BlendReport(const BlendReport&) = delete;
    BlendReport& operator=(const BlendReport&) = delete;
    void Number(long long value, const char* after) {
        if (file_) std::fprintf(file_, "%lld%s", value, after);
    }
    void Text(const char* text) {
        if (file_) std::fputs(text, file_);
    }
    // The cast drops the fraction, so 1.9 milliseconds are reported as 1.
    static long long Milliseconds(Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }

private:
    static constexpr int kBlendReportDebugFlag = 5;
    static constexpr const char* kBlendReportFile = "DeleteBlendRep.txt";
    std::FILE* file_ = nullptr;
};

class DeleteBlends final : public SimplifyFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = SimplifyOptions(
            "JMDeleteBlendsAssocCFunction", kDeleteBlendsInputs, nullptr, kDeleteBlendsPostFlags);
        return o;
    }
    using SimplifyFrame::SimplifyFrame;

private:
    HRESULT CheckInputs() override {
        featureError_ = kFeatureErrorNamedFaceCountChanged;
        return ReadEntities(2, blends_);
    }
    HRESULT PrepareWork() override {
        // The first face sets the body; a face of another body, or an entity that is not a face,
        // is refused with the same code as an empty selection.
        target_ = pf::GetOwningBody(blends_.front());
        for (int f : blends_)
            if (!pf::IsOfClass(f, GM_CLASS_face) || pf::GetOwningBody(f) != target_)
                return Refuse(kSmpErrorEntitiesEmpty, E_INVALIDARG);
        return target_ ? S_OK : Refuse(kSmpErrorEntitiesEmpty, E_INVALIDARG);
    }
    const int* DeleteOptions() const {
        return version_ >= kBlendVersionTolerance ? kBlendDeleteOptions : kBlendDeleteOptionsOld;
    }
    double Tolerance() const { return version_ >= kBlendVersionTolerance ? kBlendTolerance : kBlendToleranceOld; }
    // Also names the created faces when some blends were left over, because DeleteInAttempts
    // returns S_OK in that case.
    HRESULT Work() override {
        std::vector<int> before;
        if (pf::BodyAskFaces(target_, before) != 0) return E_FAIL;
        HRESULT hr = DeleteInAttempts();
        if (SUCCEEDED(hr)) hr = NameCreatedFaces(target_, before);
        return hr;
    }
    HRESULT DeleteInAttempts() {
        // Before version 3 all blends go in one call, without marks or further attempts.
        if (version_ < kBlendVersionChains) return DeleteAll(blends_);
        // attempts: each chain of connected blends under its own mark; failed
        // chains are tried again in the next attempt, then all together
        BlendReport report(domain_.Get(), featureId_);
        // The first list is what this attempt works on; the second collects the faces of the
        // chains that fail in it.
        std::vector<int> current = blends_, left;
        bool anyDeleted = false;
        // Another round follows only if some chains failed and some went, so each round has
        // deleted at least one chain and the loop must end. With 5 chains of which 2 fail, those
        // faces are split anew; if all of them fail then, the loop stops.
        for (;;) {
            report.Number(static_cast<int>(current.size()), ",");
            const auto identifyStart = BlendReport::Clock::now();
            const std::vector<std::vector<int>> chains = Chains(current);
            report.Number(static_cast<int>(chains.size()), ",");
            report.Number(BlendReport::Milliseconds(identifyStart), ",");
            const auto deleteStart = BlendReport::Clock::now();
            int failed = 0;
            for (const std::vector<int>& chain : chains) {
                int mark = 0;
                // A mark for each chain means that undoing a failed one keeps the chains deleted
                // before it. The mark is deleted in either case, after any return to it.
                if (int err = pf::MakePmark(partition_, &mark)) return Kernel(err);
                if (pf::FaceDeleteBlends(chain, Tolerance(), DeleteOptions()) != 0) {
                    pf::GotoPmark(mark);
                    left.insert(left.end(), chain.begin(), chain.end());
                    ++failed;
                } else {
                    anyDeleted = true;
                }
                pf::PmarkDelete(mark);
            }
            report.Number(static_cast<int>(chains.size()) - failed, ",");
            report.Number(BlendReport::Milliseconds(deleteStart), ",");
            if (failed == 0 || failed == static_cast<int>(chains.size())) break;
            report.Number(static_cast<int>(left.size()), ",");
            current.clear();
            // Some of the failed faces may have gone with a later chain, so only those that still
            // exist are tried again. The list is emptied afterwards, or the next attempt would add
            // to old failures.
            for (int f : left)
                if (pf::IsEntity(f)) current.push_back(f);
            left.clear();
            report.Number(static_cast<int>(current.size()), "\n");
        }
        report.Text("\n");
        // No chain failed in the last round, so there is nothing for a joint attempt.
        if (left.empty()) {
            resultBody_ = target_;
            NoteChanged(target_);
            return S_OK;
        }
        report.Text("Last Attempt, Faces Left ");
        report.Number(static_cast<int>(left.size()), "\n");
        // The leftovers are tried in one call, under a new mark, so that a failure does not undo
        // the chains already deleted.
        int mark = 0;
        if (int err = pf::MakePmark(partition_, &mark)) return Kernel(err);
        const int err = pf::FaceDeleteBlends(left, Tolerance(), DeleteOptions());
        if (err != 0 && anyDeleted) {
            // the chains deleted stay; the leftovers are rolled back
            pf::GotoPmark(mark);
            pf::PmarkDelete(mark);
            featureError_ = kSmpErrorLeftoverBlends;
            NoteChanged(target_);
            return S_OK;
        }
        // Reached when the joint attempt worked, or when it failed and no chain had been deleted
        // before. In the second case the kernel's error becomes the feature error.
        pf::PmarkDelete(mark);
        if (err) return Kernel(err);
        NoteChanged(target_);
        return S_OK;
    }
    HRESULT DeleteAll(const std::vector<int>& faces) {
        if (int err = pf::FaceDeleteBlends(faces, Tolerance(), DeleteOptions())) return Kernel(err);
        NoteChanged(target_);
        return S_OK;
    }
    HRESULT Kernel(int err) { return Refuse(pf::FeatureErrorFromKernelError(err), E_FAIL); }
    // The faces split into chains: faces joined through shared edges.
    static std::vector<std::vector<int>> Chains(const std::vector<int>& faces) {
        // Grows a chain from each face not yet placed, going over shared edges to neighbours that
        // are also in the input. If faces 1 and 2 share an edge and 3 touches neither, the result
        // is one chain of 1 and 2 and one of 3.
        std::vector<std::vector<int>> out;
        // The first set is never reduced: it only tells whether a neighbour belongs to the input.
        // The second keeps a face from entering two chains.
        std::set<int> left(faces.begin(), faces.end()), done;
        for (int seed : faces) {
            if (done.count(seed)) continue;
            std::vector<int> chain, work{seed};
            while (!work.empty()) {
                const int f = work.back();
                work.pop_back();
                // A face can be put on the stack several times, once for each edge that leads to
                // it; the later ones are dropped here.
                if (!done.insert(f).second) continue;
                chain.push_back(f);
                std::vector<int> edges;
                pf::FaceAskEdges(f, edges);
                for (int e : edges) {
                    std::vector<int> around;
                    pf::EdgeAskFaces(e, around);
                    for (int g : around)
                        if (left.count(g) && !done.count(g)) work.push_back(g);
                }
            }
            out.push_back(chain);
        }
        return out;
    }

    std::vector<int> blends_;
};

// Needs a static Options() from the feature class. The feature object lives for this one call, so
// nothing in its fields carries over to the next recompute.
template <class Feature>
HRESULT RunSimplify(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy,
                    void* passThrough) {
    Feature f(Feature::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}

}  // namespace

// Input 1 holds the body, input 2 the boundary edges and input 3 the seed face.
extern "C" HRESULT JMDeleteRegionsAssocCFunction(int count, AssocArg* inputs, IUnknown* context,
                                                 IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough) {
    return RunSimplify<DeleteRegions>(count, inputs, context, output, propertyCopy, passThrough);
}

// Input 2 is the hole type, input 3 the threshold diameter, and the optional input 5 the bodies or
// faces to work on instead of the bodies of input 1.
extern "C" HRESULT JMDeleteHolesAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                               IUnknown** propertyCopy, void* passThrough) {
    return RunSimplify<DeleteHoles>(count, inputs, context, output, propertyCopy, passThrough);
}

// Input 2 holds the faces, which may lie on several bodies, and the optional input 4 the kind.
extern "C" HRESULT JMDeleteFacesAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                               IUnknown** propertyCopy, void* passThrough) {
    return RunSimplify<DeleteFaces>(count, inputs, context, output, propertyCopy, passThrough);
}

// Input 2 holds the blend faces, all of one body; that body is found from the faces and not from
// input 1.
extern "C" HRESULT JMDeleteBlendsAssocCFunction(int count, AssocArg* inputs, IUnknown* context,
                                                IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough) {
    return RunSimplify<DeleteBlends>(count, inputs, context, output, propertyCopy, passThrough);
}
