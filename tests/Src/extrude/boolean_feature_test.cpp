// The boolean feature driven as a host drives it: a part body from an
// extrusion, tool bodies owned by other members, the recompute function
// called by name; results checked on the kernel bodies.
#include <host/body_facts.h>
#include <gtest/gtest.h>

#include <ostream>

#include <coreutil/errors.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_journal.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "extrude/ExPlatform.h"
#include "base_block.h"
#include "extrude/RevolvedBooleanEntries.h"
#include "result_faults.h"

using namespace tbhost;

namespace {

double Volume(int body) { return tbhost::BodyVolume(body); }

int FaceCount(int body) { return tbhost::BodyFaceCount(body); }

bool Alive(int entity) {
    GM_logical_t is = 0;
    return GM_ENTITY_is(entity, &is) == 0 && is;
}

constexpr double kAbsent = -1.0;

class BooleanFeature : public ::testing::Test {
protected:
    // The part: a 40 x 30 x 10 block with a corner at the origin.
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto f = AddBaseBlock(doc_.Get(), 40, 30, 10.0);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(Volume(Body()), 12000.0, 1e-6);
    }

    // A member owning a block body of the given size at the given corner.
    ComPtr<HostBodyOwner> Tool(double x, double y, double z, double dx, double dy, double dz) {
        int body = 0;
        EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &body), 0);
        EXPECT_EQ(pf::BodyTranslate(body, tagGVector{x, y, z}), 0);
        auto owner = doc_->AddBodyOwner();
        owner->SetBodies(HostBodiesOwn, {body});
        return owner;
    }

    // The boolean feature with the tool elements (a null object: an element
    // without one), the operation and side values (kAbsent: input absent).
    ComPtr<HostFeature> FeatureOf(const std::vector<ArgTable::Ref>& tools, double operation, double side,
                                  int version = 1) {
        auto f = doc_->AddFeature("Boolean", 60, version);
        auto args = std::make_unique<ArgTable>(8);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, tools);
        if (operation != kAbsent) args->Value(4, operation);
        if (side != kAbsent) args->Value(5, side);
        f->SetRecompute("JMBooleanFunction", std::move(args));
        return f;
    }
    ComPtr<HostFeature> Feature(const std::vector<IUnknown*>& tools, double operation, double side) {
        std::vector<ArgTable::Ref> refs;
        for (IUnknown* t : tools) refs.push_back({t, t ? IJBodyOwner::iid : GUID_NULL, 0});
        return FeatureOf(refs, operation, side);
    }

    static IUnknown* U(const ComPtr<HostBodyOwner>& o) { return static_cast<IJBodyOwner*>(o.Get()); }

    int Body() const { return doc_->Part()->Body(); }
    bool Valid(int body) const { return pf::DebugCheckBody(body, "test"); }

    ComPtr<HostDocument> doc_;
};

struct BodyCase {
    const char* name;
    double operation;
    const char* tools;  // p: the post, c: the cube, f: a cube far from the part
    double volume;
};
// A failing row reads as its case.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class BooleanBodies : public BooleanFeature, public ::testing::WithParamInterface<BodyCase> {};

// Tools: a 10 x 10 x 20 post through the block at (5, 5) and a
// 10 x 10 x 10 cube overhanging the x = 40 end by 5.
TEST_P(BooleanBodies, CombineThePartWithTheTools) {
    const BodyCase& c = GetParam();
    auto post = Tool(5, 5, -5, 10, 10, 20);
    auto cube = Tool(35, 10, 0, 10, 10, 10);
    int postBody = 0;
    {
        TAG_LIST l;
        post->GetBodies(HostBodiesOwn, &l);
        postBody = l[0];
    }
    int before = Body();
    auto far = Tool(100, 100, 100, 10, 10, 10);
    std::vector<IUnknown*> tools;
    for (const char* t = c.tools; *t; ++t) tools.push_back(*t == 'p' ? U(post) : *t == 'c' ? U(cube) : U(far));
    auto f = Feature(tools, c.operation, kAbsent);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(Volume(Body()), c.volume, 1e-6);
    EXPECT_TRUE(Valid(Body()));
    // The tools' own bodies are not touched: the boolean works on copies.
    ASSERT_TRUE(Alive(postBody));
    EXPECT_NEAR(Volume(postBody), 2000.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BooleanBodies,
    ::testing::Values(BodyCase{"subtract", 130.0, "pc", 12000.0 - 1000.0 - 500.0},
                      BodyCase{"unite", 131.0, "pc", 12000.0 + 1000.0 + 500.0},
                      // Any other operation, the absent value among them, intersects.
                      BodyCase{"intersect", 7.0, "p", 1000.0},
                      // A tool apart from the part: the kernel's warning counts as success.
                      BodyCase{"subtractMissing", 130.0, "f", 12000.0},
                      BodyCase{"intersectAbsent", kAbsent, "p", 1000.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A regeneration starts again from the part as it was before the feature.
TEST_F(BooleanFeature, RegeneratesWithANewOperation) {
    auto post = Tool(5, 5, -5, 10, 10, 20);
    auto f = Feature({U(post)}, 130.0, kAbsent);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    EXPECT_NEAR(Volume(Body()), 11000.0, 1e-6);
    f->Inputs()->ValueAt(4)->SetValue(131.0);
    RecomputeResult r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(Body()), 13000.0, 1e-6);
    EXPECT_TRUE(Valid(Body()));
}

TEST_F(BooleanFeature, ToolListWithAnAbsentElement) {
    auto post = Tool(5, 5, -5, 10, 10, 20);
    auto cube = Tool(35, 10, 0, 10, 10, 10);
    auto f = Feature({U(post), nullptr, U(cube)}, 130.0, kAbsent);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(Body()), 12000.0 - 1000.0 - 500.0, 1e-6);
    EXPECT_TRUE(Valid(Body()));

    // Without the first element there is no tool body to start from.
    auto g = Feature({nullptr, U(cube)}, 130.0, kAbsent);
    JLogCapture log;
    int before = Body();
    r = doc_->Recompute(g.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorFirstListEmpty);
    EXPECT_TRUE(log.Contains("Missing Tool Body."));
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(Volume(Body()), 10500.0, 1e-6);
}

struct PlaneCase {
    const char* name;
    double operation;
    double side;
    bool succeeds;
    int featureError;
    double volume;
};
// A failing row reads as its case.
void PrintTo(const PlaneCase& c, std::ostream* os) { *os << c.name; }

class BooleanPlaneCut : public BooleanFeature, public ::testing::WithParamInterface<PlaneCase> {};

// The plane x = 10 facing +x.
TEST_P(BooleanPlaneCut, KeepsOneSide) {
    const PlaneCase& c = GetParam();
    auto plane = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{10, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    int before = Body();
    auto f = FeatureOf({{static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, 0}}, c.operation, c.side);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(r.postings, 1);
    if (c.succeeds) {
        ASSERT_EQ(r.status, S_OK);
        EXPECT_NE(Body(), 0);
        EXPECT_NEAR(Volume(Body()), c.volume, 1e-6);
        EXPECT_TRUE(Valid(Body()));
        EXPECT_EQ(r.resultEntity, Body());
        EXPECT_EQ(FaceCount(Body()), 6);
    } else {
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(Body(), before);
        EXPECT_NEAR(Volume(Body()), 12000.0, 1e-6);
        EXPECT_EQ(FaceCount(Body()), 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BooleanPlaneCut,
    ::testing::Values(PlaneCase{"side1KeepsTheFront", 130.0, 1.0, true, 137, 30.0 * 30.0 * 10.0},
                      PlaneCase{"side2KeepsTheBack", 130.0, 2.0, true, 137, 10.0 * 30.0 * 10.0},
                      PlaneCase{"noSideConsumesAll", 130.0, kAbsent, false, 2450, 0.0},
                      PlaneCase{"uniteIsRejected", 131.0, 1.0, false, kFeatureErrorGeneric, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BooleanFeature, FailedBooleansLeaveThePartAsItWas) {
    struct Case {
        const char* name;
        double x, y, z, dx, dy, dz;
        int featureError;
    } cases[] = {
        // The whole part is removed: no result body.
        {"removesAll", -5, -5, -5, 50, 40, 20, 2450},
        // A slab across the block leaves two pieces.
        {"splitsInTwo", 15, -5, -5, 10, 40, 20, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before = Body();
        auto tool = Tool(c.x, c.y, c.z, c.dx, c.dy, c.dz);
        auto f = Feature({U(tool)}, 130.0, kAbsent);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(Body(), before);
        EXPECT_NEAR(Volume(Body()), 12000.0, 1e-6);
        EXPECT_EQ(FaceCount(Body()), 6);
        EXPECT_TRUE(Valid(Body()));
    }
}

// A sheet tool of a unite is tried once more facing the other way after a
// roll back; when the kernel still refuses it the part stays as it was.
TEST_F(BooleanFeature, SheetUniteIsRetriedThenLeavesThePart) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), 0);
    ASSERT_EQ(pf::BodyTranslate(block, tagGVector{5, 5, 5}), 0);
    int n = 0;
    int* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(block, &n, &faces), 0);
    int sheet = 0;
    ASSERT_EQ(FuFaceMakeSheetBody(1, faces, &sheet), 0);
    GM_MEMORY_free(faces);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(sheet, &type), 0);
    ASSERT_EQ(type, GM_BODY_type_sheet);
    auto owner = doc_->AddBodyOwner();
    owner->SetBodies(HostBodiesOwn, {sheet});

    int before = Body();
    auto f = Feature({U(owner)}, 131.0, kAbsent);
    JLogCapture log;
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(r.featureError, 0);
    int booleans = 0;
    for (const auto& e : log.Entries())
        if (e.kind == JLogKind::Kernel && e.function == "JMApiBoolean") ++booleans;
    EXPECT_EQ(booleans, 2);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(Volume(Body()), 12000.0, 1e-6);
    EXPECT_EQ(FaceCount(Body()), 6);
    // The tool's own sheet is untouched.
    ASSERT_TRUE(Alive(sheet));
    EXPECT_EQ(FaceCount(sheet), 1);
}

TEST_F(BooleanFeature, DocumentValueTwoKeepsRedundantTopology) {
    // A block flush with the x = 40 end: the union is one 50 x 30 x 10 box,
    // whose split faces merge only when redundant topology is removed.
    auto extend = [&](int value) {
        doc_->SetBooleanTargetValue(value);
        auto tool = Tool(40, 0, 0, 10, 30, 10);
        auto f = Feature({U(tool)}, 131.0, kAbsent);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(Volume(Body()), 15000.0, 1e-6);
        return FaceCount(Body());
    };
    int merged = extend(0);
    EXPECT_EQ(merged, 6);
    SetUp();  // a new document with the block
    int kept = extend(2);
    EXPECT_GT(kept, 6);
}

// A version-0 feature keeps redundant topology too. With the document's
// planar-face merge option off it runs under kernel option 4204 set, and the
// option has its old value afterwards.
TEST_F(BooleanFeature, VersionZeroKeepsRedundantTopologyAndTheKernelOption) {
    doc_->SetVariable("QXMergePlanarFacesOptionOff", 1.0);
    int before = -1;
    ASSERT_EQ(GM_SESSION_ask_software_option(4204, &before), 0);
    auto tool = Tool(40, 0, 0, 10, 30, 10);
    auto f = FeatureOf({{U(tool), IJBodyOwner::iid, 0}}, 131.0, kAbsent, 0);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(Body()), 15000.0, 1e-6);
    EXPECT_GT(FaceCount(Body()), 6);
    int after = -1;
    ASSERT_EQ(GM_SESSION_ask_software_option(4204, &after), 0);
    EXPECT_EQ(after, before);
}

// Under debug flag 5 the kernel boolean's inputs and outcome go to the
// feature utilities' kernel-call journal (written while its own flag, 17,
// is set too).
TEST_F(BooleanFeature, JournalUnderDebugFlag) {
    auto post = Tool(5, 5, -5, 10, 10, 20);
    auto f = Feature({U(post)}, 130.0, kAbsent);
    ASSERT_EQ(setenv("TARNBROOK_DEBUG_FLAGS", "5,17", 1), 0);
    RecomputeResult r = doc_->Recompute(f.Get());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    std::ifstream in(FuJournalPath());
    std::string line;
    bool inputs = false, result = false;
    while (std::getline(in, line)) {
        if (line.find("JMApiBoolean\"") == std::string::npos) continue;
        if (line.rfind("boolean ", 0) == 0 && line.find("target=" + std::to_string(Body())) != std::string::npos &&
            line.find("options=v10/f15902") != std::string::npos)
            inputs = true;
        if (line.rfind("boolean-result ", 0) == 0 && line.find("status=0") != std::string::npos) result = true;
    }
    EXPECT_TRUE(inputs);
    EXPECT_TRUE(result);
}

TEST_F(BooleanFeature, WrongInputCountPostsEmptyResults) {
    ArgTable args(7);
    auto out = ComMake<HostOutput>();
    JLogCapture log;
    size_t before = FsGetPostings().size();
    EXPECT_EQ(args.Call("JMBooleanFunction", out.Get()), JM_E_RECOMPUTE_FAILED);
    auto postings = FsGetPostings();
    ASSERT_EQ(postings.size(), before + 1);
    EXPECT_EQ(postings.back().featureError, kFeatureErrorGeneric);
    ASSERT_EQ(postings.back().records.size(), 1u);
    EXPECT_EQ(postings.back().records[0].entity, 0);
    EXPECT_TRUE(log.Contains("Wrong number of inputs to JMBooleanFunction!"));
    // Reported, never a break into the debugger.
    for (const auto& e : log.Entries()) EXPECT_NE(e.kind, JLogKind::DebugBreak);
}

TEST_F(BooleanFeature, AnOutputThatIsNoOutputInterfaceFailsAndLeavesThePart) {
    auto tool = Tool(5, 5, -5, 10, 10, 20);
    auto f = Feature({U(tool)}, 130.0, kAbsent);
    const int body = Body();
    const double volume = Volume(body);
    JLogCapture log;
    // A host hands the feature object over where the output interface belongs.
    auto* notAnOutput = reinterpret_cast<IJAssocOutput*>(static_cast<IJFeature*>(f.Get()));
    EXPECT_EQ(JMBooleanFunction(8, f->Inputs()->Data(), nullptr, notAnOutput, nullptr, nullptr),
              JM_E_RECOMPUTE_FAILED);
    EXPECT_TRUE(log.Contains("the output argument is not an output interface"));
    EXPECT_EQ(Body(), body);
    EXPECT_NEAR(Volume(Body()), volume, 1e-6);
    EXPECT_TRUE(Valid(Body()));
}

TEST_F(BooleanFeature, MissingFeatureTargetOrTools) {
    auto tool = Tool(5, 5, -5, 10, 10, 20);
    {
        ArgTable args(8);
        auto out = ComMake<HostOutput>();
        EXPECT_EQ(args.Call("JMBooleanFunction", out.Get()), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(FsGetPostings().back().featureError, 14);
    }
    {
        auto f = doc_->AddFeature("Boolean", 60, 1);
        ArgTable args(8);
        args.Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args.List(2, {{U(tool), IJBodyOwner::iid, 0}});
        auto out = ComMake<HostOutput>();
        EXPECT_EQ(args.Call("JMBooleanFunction", out.Get()), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(FsGetPostings().back().featureError, 15);
    }
    {
        auto f = Feature({}, 130.0, kAbsent);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 15);
    }
}

}  // namespace

namespace {

// A result that fails the check before posting: the cube overhanging the
// block united with it, with a fault put into the part it would post.
class BooleanResultFaults : public BooleanFeature, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(BooleanResultFaults, FailWithTheBlockAsItWas) {
    auto cube = Tool(35, 10, 0, 10, 10, 10);
    auto f = Feature({U(cube)}, 131.0, kAbsent);
    ExpectResultRefused(GetParam(), kFeatureErrorOwnValidation, [&] { return Body(); },
                        [&] { return doc_->Recompute(f.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, BooleanResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

}  // namespace
