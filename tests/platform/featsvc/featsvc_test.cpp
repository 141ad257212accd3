/*
 * Tests the layer between features and the kernel: how kernel errors become feature errors, and
 * how a change to a partition is bracketed, kept or undone. The FeatSvc fixture gives a test a new
 * document whose part holds a 1 x 2 x 3 block. The rollback test takes a Snapshot of that block,
 * runs a recompute that fails, and compares a second Snapshot with the first. Postings and
 * diagnostic files outlive a single document, so the fixture clears the former and the diagnostics
 * test deletes its own file.
 */
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_taper.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_wire_imprint.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include "tag_lists.h"
#include "test_features.h"

#include <gtest/gtest.h>

#include <coreutil/diagnostics.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Everything about a body that a rollback must restore: its tags, their
// attributes' count, and its volume.
struct Snapshot {
    std::vector<int> faces, edges, vertices;
    int labels = 0;
    double volume = 0;
    // The comparison is exact, also for the volume, and the tag vectors compare element by
    // element. A body rebuilt with the same shape but other tags would therefore count as
    // different.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(int body) {
    Snapshot s;
    s.faces = AskTags(GM_BODY_ask_faces, body);
    s.edges = AskTags(GM_BODY_ask_edges, body);
    s.vertices = AskTags(GM_BODY_ask_vertices, body);
    int label = 0;
    FuGetLabelAttdef(&label);
    TAG_LIST labelled;
    FuAskLabelledEntities(label, body, 99, &labelled);
    s.labels = labelled.ValidCount();
    GM_TEST_ask_mass(body, &s.volume);
    return s;
}

class FeatSvc : public ::testing::Test {
protected:
    // The part is given the block's tag itself, so tests can compare what the part returns with
    // body_. Postings are cleared last because PostingsAreRecordedAsPosted expects exactly the two
    // it makes.
    void SetUp() override {
        RegisterTestFeatures();
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &body_), GM_ERR_OK);
        doc_->Part()->SetBody(body_);
        FsClearPostings();
    }
    ComPtr<HostDocument> doc_;
    int body_ = 0;
};

// Three outcomes are covered: success stays 0, codes that are already feature errors pass through
// unchanged (99, 206, 948), and kernel codes are translated. Several kernel codes may share one
// feature error, as the three taper failures do with 45, so the mapping cannot be reversed.
TEST_F(FeatSvc, KernelErrorsMapToFeatureErrors) {
    struct Case {
        const char* name;
        int kernel, feature;
    } cases[] = {
        {"success", GM_ERR_OK, 0},
        {"general", GM_ERR_general, 3},
        {"negative", -5, 3},
        {"own generic", 3, 3},
        {"own missing attribute definition", 99, 99},
        {"own missing mark definition", 948, 948},
        {"own validation", 9999, 9999},
        {"feature error already chosen", 206, 206},
        {"extent failure passed on", 19, 19},
        {"taper not built", GM_ERR_taper_failed, 45},
        {"taper crosses neighbours", GM_ERR_taper_invalid, 45},
        {"taper reference refused", GM_ERR_taper_reference, 45},
        // Blend faults and face-blend statuses reach the host as the blend's own codes.
        {"blend not built", GM_blend_fault_unknown_c, 580},
        {"blend radius too large", GM_blend_fault_too_large_c, 581},
        {"blend of part of a chain", GM_blend_fault_partial_chain_c, 582},
        {"setback not honoured", GM_blend_fault_setback_c, 583},
        {"radii disagree at a vertex", GM_blend_fault_radius_jump_c, 584},
        {"blend result invalid or outside", GM_blend_fault_invalid_c, 585},
        {"blend of an edge without two faces", GM_blend_fault_no_edge_c, 586},
        {"face blend bad input", GM_blend_status_bad_input_c, 590},
        {"face blend not built", GM_blend_status_failed_c, 591},
        {"face blend no route", GM_blend_status_no_route_c, 592},
        {"face blend cross-section", GM_blend_status_xsection_c, 593},
        {"face blend left wall", GM_blend_status_wall_left_c, 594},
        {"face blend right wall", GM_blend_status_wall_right_c, 595},
        {"face blend both walls", GM_blend_status_wall_both_c, 596},
        {"curves of a wire overlap or cross", GM_ERR_imprint_overlap, 3105},
        {"edges of a wire run along each other", GM_ERR_wire_overlap, 3107},
        {"edges of a wire cross inside", GM_ERR_wire_crossing, 3106},
        {"a wire edge collapses or the wire touches itself", GM_ERR_wire_degenerate, 3105},
    };
    // A failing row does not stop the loop, and its name is printed, so one run shows every wrong
    // mapping.
    for (const Case& c : cases) EXPECT_EQ(FsFeatureErrorFromKernelError(c.kernel), c.feature) << c.name;
}

// Statuses without a feature error of their own must collapse to the general error 3. If one came
// through unchanged, the host would read a kernel number as a feature error. A status that gains
// its own mapping has to leave this list and get a row in the table above.
TEST_F(FeatSvc, NoKernelStatusReachesTheHostAsAFeatureError) {
    const int statuses[] = {GM_ERR_bad_tag,          GM_ERR_wrong_class,      GM_ERR_not_on_curve,
                            GM_ERR_at_vertex,        GM_ERR_not_connected,    GM_ERR_no_solution,
                            GM_ERR_bool_accepted,    GM_ERR_bool_failed,      GM_ERR_bool_bad_result,
                            GM_ERR_imprint_missed,   GM_ERR_curve_not_on_surf, GM_ERR_curve_in_use,
                            GM_ERR_faces_do_not_meet, GM_ERR_bad_body_type,   GM_ERR_sew_failed,
                            GM_ERR_sweep_failed,     GM_ERR_replace_failed,   GM_ERR_check_failed,
                            GM_boolean_result_failed};
    for (int s : statuses) EXPECT_EQ(FsFeatureErrorFromKernelError(s), 3) << s;
    // Operands that do not meet keep their own code.
    EXPECT_EQ(FsFeatureErrorFromKernelError(GM_ERR_no_intersection), 35);
}

TEST_F(FeatSvc, FeatureVersionTypeAndContext) {
    ComPtr<HostFeature> f = doc_->AddFeature("Protrusion", 3, 8);
    IUnknown* unk = f->GetUnknown();
    int version = -1, type = -1;
    ASSERT_EQ(FsGetFeatureVersion(unk, &version, 0), S_OK);
    ComPtr<IJFeatureVersion> fv = ComQuery<IJFeatureVersion>(unk);
    int viaOp4 = -1;
    ASSERT_EQ(fv->GetVersion(&viaOp4), S_OK);
    EXPECT_EQ(version, 8);
    EXPECT_EQ(viaOp4, version);  // the same stored value both ways
    // Written through the interface and read back through the free function, the reverse of the
    // check before it, so neither path can be holding a copy of its own.
    fv->SetVersion(9);
    FsGetFeatureVersion(unk, &version, 0);
    EXPECT_EQ(version, 9);
    ASSERT_EQ(FsGetFeatureType(unk, &type), S_OK);
    EXPECT_EQ(type, 3);

    IUnknown* domain = nullptr;
    ASSERT_EQ(FsGetFeatureDomain(unk, &domain, 1), S_OK);
    ComPtr<IJPartBody> part = ComQuery<IJPartBody>(domain);
    ASSERT_TRUE(part);
    int entity = 0;
    EXPECT_EQ(part->CheckReady(), S_OK);
    EXPECT_EQ(part->GetBody(&entity), S_OK);
    EXPECT_EQ(entity, body_);
    // The domain came back with a reference that the caller has to give up; part holds its own
    // through ComQuery.
    domain->Release();

    // Entering the context publishes the feature's type and version for FuAskVersionPair to read.
    // The pair is 3 and 9, not 3 and 8, because the version was changed before the call.
    ASSERT_EQ(FsEnterFeatureContext(unk), S_OK);
    int t = 0, v = 0;
    EXPECT_EQ(FuAskVersionPair(&t, &v), 0);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(FsEnterFeatureContext(nullptr), E_POINTER);

    // The name is appended to the text already there, so the "x:" prefix has to survive.
    GUserText name("x:");
    EXPECT_EQ(FsGetFeatureDebugName(doc_->Domain(), f->NamingId(), &name, 1), S_OK);
    EXPECT_EQ(name.str(), "x:Protrusion_" + std::to_string(f->NamingId()));
}

TEST_F(FeatSvc, FailedRecomputeLeavesThePartExactlyAsItWas) {
    ComPtr<HostFeature> f = doc_->AddFeature("Breaker", 1, 0);
    // The same feature fails in three ways, chosen by the value in argument 1. The snapshot is
    // taken anew in each pass, so a pass is compared with the state just before it.
    for (int what : {1, 2, 3}) {
        Snapshot before = snapshot(body_);
        auto args = std::make_unique<ArgTable>(2);
        args->Set(0, f->GetUnknown(), IJFeature::iid).Value(1, what);
        f->SetRecompute("TestFailAfterChangeFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << what;
        EXPECT_EQ(r.postings, 1) << what;
        EXPECT_TRUE(r.rolledBack) << what;
        EXPECT_EQ(r.featureError, 3) << what;  // the kernel's 22 is no feature error
        // Checked before the second snapshot, which has to ask the kernel about this tag. The body
        // must come back under its old tag, since the part still refers to it by that number.
        GM_logical_t alive = 0;
        ASSERT_EQ(GM_ENTITY_is(body_, &alive), GM_ERR_OK);
        ASSERT_TRUE(alive) << what;
        EXPECT_TRUE(snapshot(body_) == before) << what;
        EXPECT_EQ(doc_->Part()->Body(), body_);
    }
}

// Runs the same bracket twice around a new block: ended once so that the block is discarded, once
// so that it is kept. The two endings differ in the third and fourth arguments, 0 and 1 against 1
// and 0, and only the second returns an end mark.
TEST_F(FeatSvc, BracketDiscardAndKeep) {
    int partition = doc_->Partition();
    int start = 0, end = 0;
    ASSERT_EQ(FsBeginPartitionEdit(partition, 0, &start), S_OK);
    int extra = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &extra), GM_ERR_OK);
    ASSERT_EQ(FsEndPartitionEdit(partition, nullptr, 0, 1, start), S_OK);
    // Preset to 1, so that the check for a dead entity cannot pass merely because the query wrote
    // nothing.
    GM_logical_t alive = 1;
    GM_ENTITY_is(extra, &alive);
    EXPECT_FALSE(alive);  // discarded

    ASSERT_EQ(FsBeginPartitionEdit(partition, 1, &start), S_OK);
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &extra), GM_ERR_OK);
    EXPECT_EQ(FsTidyPartition(partition), S_OK);
    ASSERT_EQ(FsEndPartitionEdit(partition, &end, 1, 0, start), S_OK);
    EXPECT_NE(end, 0);  // kept
    // A kept bracket can be traced from its end mark back to its start mark, until the end mark is
    // released; after that the answer is 0.
    EXPECT_EQ(FsAskBracketStartMark(end), start);
    GM_ENTITY_is(extra, &alive);
    EXPECT_TRUE(alive);
    EXPECT_EQ(FsReleasePartitionMark(end), S_OK);
    EXPECT_EQ(FsAskBracketStartMark(end), 0);

    EXPECT_EQ(FsBeginPartitionEdit(0, 1, &start), E_INVALIDARG);
    // A refused call also clears the output, so the mark of the earlier bracket is not left behind
    // to be used by mistake.
    EXPECT_EQ(start, 0);
    // 12345 was not handed out by FsBeginPartitionEdit in this test, and a bracket cannot be ended
    // from such a mark.
    EXPECT_EQ(FsEndPartitionEdit(partition, &end, 1, 0, 12345), E_INVALIDARG);
}

TEST_F(FeatSvc, PostingsAreRecordedAsPosted) {
    HRESULT hr = S_OK;
    int end = 0;
    // A posting without records or a domain is still recorded, with its flags, which are the last
    // argument.
    FsPostFeatureResult(&hr, nullptr, nullptr, 0, nullptr, &end, 0, 8);
    FeatureResultBody r[2];
    r[0].resultEntity = body_;
    r[0].resultKind = 0x10000;
    // The two setters select different naming modes: a naming id is recorded as mode 1 with its
    // value, here 17, and a paired entity as mode 4.
    r[0].SetNamingId(17);
    r[1].SetPairedEntity(body_);
    hr = S_OK;
    FsPostFeatureResult(&hr, nullptr, doc_->Domain(), 2, r, &end, 137, 0);
    std::vector<FsPosting> p = FsGetPostings();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].flags, 8);
    EXPECT_TRUE(p[0].records.empty());
    ASSERT_EQ(p[1].records.size(), 2u);
    EXPECT_EQ(p[1].records[0].entity, body_);
    EXPECT_EQ(p[1].records[0].kind, 0x10000);
    EXPECT_EQ(p[1].records[0].namingMode, 1);
    EXPECT_EQ(p[1].records[0].namingValue, 17);
    EXPECT_EQ(p[1].records[1].namingMode, 4);
    EXPECT_EQ(p[1].featureError, 137);
    // Posting the feature error 137 leaves the status at S_OK; the error is carried in its own
    // field.
    EXPECT_EQ(p[1].statusOut, S_OK);
    EXPECT_FALSE(p[1].rolledBack);
}

TEST_F(FeatSvc, DebugCheckBodyAndDocumentQueries) {
    EXPECT_EQ(FsDebugCheckBody(body_, "block"), 1);
    EXPECT_EQ(FsDebugCheckBody(0, "none"), 0);
    // A partition's tag is a real entity but no body, so it gives 0 just as the null tag does.
    EXPECT_EQ(FsDebugCheckBody(doc_->Partition(), "partition"), 0);

    doc_->SetVariable("QXMergePlanarFacesOptionOff", 1.0);
    double v = -1;
    IUnknown* document = static_cast<IJDocument*>(doc_.Get());
    EXPECT_EQ(FsGetDocumentVariable(document, "QXMergePlanarFacesOptionOff", &v), S_OK);
    EXPECT_EQ(v, 1.0);
    // An unset variable is reported by S_FALSE, which is still a success code to SUCCEEDED, and
    // the output is overwritten with 0. The 1.0 left from the call before shows that it is
    // written.
    EXPECT_EQ(FsGetDocumentVariable(document, "Unset", &v), S_FALSE);
    EXPECT_EQ(v, 0.0);

    ComPtr<HostFeature> f = doc_->AddFeature("F", 1, 0);
    IJDocument* viaObject = nullptr;
    // Any object of the document leads back to the document itself, here from a feature; the
    // pointer returned carries a reference that is released below.
    ASSERT_EQ(JMGetDocument(f->GetUnknown(), IJDocument::iid, reinterpret_cast<void**>(&viaObject)), S_OK);
    EXPECT_EQ(viaObject, static_cast<IJDocument*>(doc_.Get()));
    viaObject->Release();
    doc_->SetBooleanTargetValue(2);
    int target = 0;
    EXPECT_EQ(FsGetBooleanTargetData(document, &target, 0), S_OK);
    EXPECT_EQ(target, 2);
}

}  // namespace

namespace {

TEST(FeatSvcDiagnostics, CheckedBodiesAreSavedUnderDebugFlag3) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    // The flag is read from the process environment, so it is set just before the check and
    // removed right after it, to keep other tests from saving bodies.
    setenv("TARNBROOK_DEBUG_FLAGS", "3", 1);
    EXPECT_EQ(FsDebugCheckBody(block, "../escape/body2"), 1);
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    const std::string& dir = JDiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    bool found = false;
    // The iterator does not go down into subdirectories, so a match lies directly in the
    // diagnostics directory in spite of the path parts in the name passed in.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.find("body2") != std::string::npos) {
            found = true;
            EXPECT_EQ(name.find('/'), std::string::npos);
            EXPECT_GT(std::filesystem::file_size(e.path()), 0u);
            // Deleted so that a later run cannot find this file and pass without having saved one.
            std::filesystem::remove(e.path());
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
