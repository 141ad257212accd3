// Bad inputs of the extruded, revolved and boolean features, driven as a host
// drives them: targets that are no body owners or live in another document,
// empty and degenerate profiles, directed distances with bad directions, and
// every bad number through every numeric input of every recompute function.
// Each ends in a clean failure that leaves the part exactly as it was, or in
// a correct body.
#include <host/body_facts.h>
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include <tarnbrook/codes.h>

#include "test_numbers.h"

using namespace tbhost;

namespace {


// The tag is tested first, so a document without a part body (tag 0) counts as invalid and the
// kernel is not asked about it. A check that itself returns an error counts as invalid too; only a
// clean call that sets the flag passes.
bool ValidBody(int body) {
    GM_logical_t valid = 0;
    return body && GM_TEST_check_body(body, &valid) == GM_ERR_OK && valid;
}

// What a failed recompute must leave: the same part body, volume and faces.
struct PartPrint {
    // The zeros are the print of a document with no part body. ExpectUnchanged reads body 0 that
    // way and then checks only that no body has appeared.
    int body = 0;
    double volume = 0;
    int faces = 0;
};

// A body owner whose body query fails.
class FailingOwner final : public ComObject<FailingOwner, IJBodyOwner> {
public:
    // The target does answer as a body owner here and the failure comes one step later, from the
    // query. That is a different path from the value object in the same test, which has no such
    // interface at all.
    HRESULT GetBodies(int, TAG_LIST*) override { return E_FAIL; }
};

// Fixture shared by the tests below. The usual path is Block for a part to work on, Print to
// record it, Extruded for a table of good arguments, one argument replaced by a bad one, Run, and
// ExpectUnchanged. All helpers work on doc_, so features of a second document have to be put
// together by hand.
class BadInputs : public ::testing::Test {
protected:
    // Tests that loop over cases call this again at the top of each round, which gives every round
    // an empty document. Body tags, prints and profiles taken before such a call belong to the
    // earlier document and must not be compared with or fed into the new one.
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }

    // Origin at height z, normal along +z, x axis along x. The normal matters to the side
    // argument: with side 2 the sweep goes along it, with side 1 against it.
    static HostPlaneRecord Plane(double z) {
        return MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0});
    }
    // Four lines head to tail, counter-clockwise seen from above. Each corner is computed by the
    // same expression in both lines that meet there, so the loop closes exactly. The height goes
    // into the plane and into the points alike, which keeps the profile in its own plane:
    // Rectangle(5, 5, 5, 5, 10.0) covers 5 to 10 in x and y on top of the block.
    ComPtr<HostProfile> Rectangle(double x0, double y0, double w, double h, double z = 0.0) {
        auto p = doc_->AddProfile(Plane(z));
        p->Line({x0, y0, z}, {x0 + w, y0, z});
        p->Line({x0 + w, y0, z}, {x0 + w, y0 + h, z});
        p->Line({x0 + w, y0 + h, z}, {x0, y0 + h, z});
        p->Line({x0, y0 + h, z}, {x0, y0, z});
        return p;
    }
    // A section in the plane y = 0 for revolutions about the z axis.
    ComPtr<HostProfile> Section(double x0, double x1, double z0, double z1) {
        // The normal is -y and the x axis is x, so the second axis in the plane, normal cross x,
        // is +z. The ranges therefore read directly as radius and height: x0 above 0 keeps the
        // section clear of the z axis.
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        p->Line({x0, 0, z0}, {x1, 0, z0});
        p->Line({x1, 0, z0}, {x1, 0, z1});
        p->Line({x1, 0, z1}, {x0, 0, z1});
        p->Line({x0, 0, z1}, {x0, 0, z0});
        return p;
    }

    // An extruded feature: extent 13, side 2, distance 5 on the given
    // profiles; with a target, the part's body owner.
    std::unique_ptr<ArgTable> Extruded(ComPtr<HostFeature>& f, const char* function,
                                       const std::vector<ComPtr<HostProfile>>& profiles, bool withTarget) {
        // The sheet-metal cutout takes a table of 14 slots, the other extruded functions one of
        // 21. The slots filled below (0 to 6) lie within both sizes.
        const bool sheetMetal = std::string(function) == "JMSheetMetalCutoutFunction";
        f = doc_->AddFeature(function, 1, 13);
        auto args = std::make_unique<ArgTable>(sheetMetal ? 14 : 21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        // Without a target slot 1 stays empty, which makes a base feature. Tests that want an odd
        // target also pass false and then fill the slot themselves.
        if (withTarget) {
            auto target = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        }
        std::vector<ArgTable::Ref> refs;
        // A null profile becomes a list element with a null pointer rather than being dropped, so
        // a list of nulls keeps its length. The null-profile test depends on this.
        for (auto& p : profiles) refs.push_back({p ? static_cast<IJProfile*>(p.Get()) : nullptr, IJProfile::iid, 0});
        args->List(2, refs);
        args->Value(3, 13).Value(4, 2).Value(6, 5.0);
        return args;
    }

    // The table is moved into the feature, so the caller's pointer is empty afterwards. Anything a
    // recompute writes back into its arguments has to be read through the feature's Inputs.
    RecomputeResult Run(ComPtr<HostFeature>& f, const char* function, std::unique_ptr<ArgTable> args) {
        f->SetRecompute(function, std::move(args));
        return doc_->Recompute(f.Get());
    }

    // The part: a 40 x 30 x 10 block with a corner at the origin.
    void Block() {
        // Returns nothing because the ASSERT macros leave the function they stand in with a plain
        // return, which needs a void function.
        ComPtr<HostFeature> f;
        auto args = Extruded(f, "JMProtrusionFunction", {Rectangle(0, 0, 40, 30)}, false);
        // Overrides the distance 5 that Extruded has put in slot 6. The top face then lies at z =
        // 10, the height at which the tests place their profiles on the part.
        args->Value(6, 10.0);
        RecomputeResult r = Run(f, "JMProtrusionFunction", std::move(args));
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), 40.0 * 30.0 * 10.0, 1e-6);
    }

    int Body() const { return doc_->Part()->Body(); }
    // Volume and face count are asked only for a body that exists; without one they stay 0.
    PartPrint Print() const {
        PartPrint p;
        p.body = Body();
        p.volume = p.body ? BodyVolume(p.body) : 0.0;
        p.faces = p.body ? BodyFaceCount(p.body) : 0;
        return p;
    }
    // Compares the tag first: a recompute that swapped the part for an equal copy would also count
    // as a change. The face count catches damage that leaves the volume alone, such as a face
    // split in two. The tight 1e-9 holds because the same untouched body is measured twice.
    void ExpectUnchanged(const PartPrint& before, const std::string& what) const {
        EXPECT_EQ(Body(), before.body) << what;
        if (before.body) {
            EXPECT_NEAR(BodyVolume(Body()), before.volume, 1e-9) << what;
            EXPECT_EQ(BodyFaceCount(Body()), before.faces) << what;
        }
    }
    // The bodies of the document's partition.
    std::vector<int> PartitionBodies() const {
        // The kernel allocates the array and the caller has to release it with GM_MEMORY_free, so
        // the tags are copied out first. They keep the kernel's order, and comparing two of these
        // vectors compares that order as well.
        int n = 0;
        GM_tag_t* b = nullptr;
        EXPECT_EQ(GM_PARTITION_ask_bodies(doc_->Partition(), &n, &b), GM_ERR_OK);
        std::vector<int> out(b, b + n);
        GM_MEMORY_free(b);
        return out;
    }

    ComPtr<HostDocument> doc_;
};

// ---- targets ----------------------------------------------------------------------------------

TEST_F(BadInputs, ATargetThatIsNoBodyOwnerFailsAsAMissingTarget) {
    Block();
    const PartPrint before = Print();
    // The part print alone would not show a stray body that was built beside the part. The list of
    // all bodies in the partition does.
    const std::vector<int> bodiesBefore = PartitionBodies();
    struct Case {
        const char* name;
        std::function<void(ArgTable&)> target;
    } cases[] = {
        {"a value object", [&](ArgTable& a) { a.Set(1, static_cast<IJValue*>(doc_->AddValue(1.0).Get()), IJValue::iid); }},
        {"a failing body query",
         [&](ArgTable& a) {
             auto owner = ComMake<FailingOwner>();
             a.Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
         }},
    };
    // The block is built once for both cases. That works because each case must leave it
    // untouched, which the checks at the end of the round confirm before the next one starts.
    for (const Case& c : cases) {
        ComPtr<HostFeature> f;
        auto args = Extruded(f, "JMProtrusionFunction", {Rectangle(5, 5, 5, 5, 10.0)}, false);
        c.target(*args);
        RecomputeResult r = Run(f, "JMProtrusionFunction", std::move(args));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << c.name;
        EXPECT_EQ(r.featureError, kFeatureErrorInput1) << c.name;
        ExpectUnchanged(before, c.name);
        EXPECT_EQ(PartitionBodies(), bodiesBefore) << c.name;  // no separate base body left behind
    }
}

TEST_F(BadInputs, ATargetOrToolOfAnotherDocumentIsRefused) {
    Block();
    const PartPrint before = Print();
    // Another document with a block of its own.
    auto other = HostDocument::Create();
    ASSERT_TRUE(other);
    {
        // A 10 x 10 x 10 block, put together by hand because Extruded and Run work on the
        // fixture's own document.
        auto p = other->AddProfile(Plane(0));
        p->Line({0, 0, 0}, {10, 0, 0}).Line({10, 0, 0}, {10, 10, 0}).Line({10, 10, 0}, {0, 10, 0}).Line({0, 10, 0}, {0, 0, 0});
        auto f = other->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10.0);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        ASSERT_EQ(other->Recompute(f.Get()).status, S_OK);
    }
    // Tag and volume of the foreign body are kept because a refusal has two sides to check:
    // neither this document's part nor the other document's body may change.
    const int otherBody = other->Part()->Body();
    const double otherVolume = BodyVolume(otherBody);
    ASSERT_GT(otherVolume, 0.0);
    // The work above ran in the other document. The features below belong to this one, so its
    // partition is made the kernel's current one first.
    ASSERT_EQ(GM_PARTITION_set_current(doc_->Partition()), GM_ERR_OK);

    // A cutout in this document aimed at the other document's body.
    for (const char* function : {"JMCutoutFunction", "JMProtrusionFunction"}) {
        ComPtr<HostFeature> f;
        auto args = Extruded(f, function, {Rectangle(2, 2, 4, 4, 10.0)}, false);
        auto foreign = other->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(foreign.Get()), IJBodyOwner::iid);
        // Side 1 sweeps against the normal, from z = 10 down to z = 5. The 4 x 4 profile at 2 to 6
        // would then lie within the foreign 10 x 10 x 10 block, so the geometry gives no reason to
        // fail and the refusal comes from the target's document.
        args->Value(4, 1);
        RecomputeResult r = Run(f, function, std::move(args));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << function;
        EXPECT_NEAR(BodyVolume(otherBody), otherVolume, 1e-9) << function;
        EXPECT_EQ(other->Part()->Body(), otherBody) << function;
        ExpectUnchanged(before, function);
    }
    // A boolean feature whose tool is the other document's body.
    auto owner = doc_->AddBodyOwner();
    // The owner object belongs to this document while the body in it does not. A check of the
    // owner alone would not notice; the body's own partition has to be looked at.
    owner->SetBodies(HostBodiesOwn, {otherBody});
    auto f = doc_->AddFeature("Boolean", 60, 1);
    auto args = std::make_unique<ArgTable>(8);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    auto target = doc_->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid, 0}});
    args->Value(4, 130.0);
    f->SetRecompute("JMBooleanFunction", std::move(args));
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NEAR(BodyVolume(otherBody), otherVolume, 1e-9);
    ExpectUnchanged(before, "boolean tool");
}

// A construction body that does not answer as a body owner.
class BareConstructionBody final : public ComObject<BareConstructionBody, IJConstructionBody> {};

TEST_F(BadInputs, AConstructionLimitThatIsNoBodyOwnerCannotBeQueried) {
    for (int input : {7, 8}) {
        SetUp();
        ComPtr<HostFeature> f;
        auto args = Extruded(f, "JMProtrusionFunction", {Rectangle(0, 0, 10, 10)}, false);
        // Extent 15 runs from one limit to another, so it reads the limit slots that extent 13 has
        // no use for. Slots 7 and 8 take construction bodies as the two limits, and each has its
        // own error code: 25 for slot 7, 27 for slot 8.
        args->Value(3, 15);
        auto limit = ComMake<BareConstructionBody>();
        args->Set(input, static_cast<IJConstructionBody*>(limit.Get()), IJConstructionBody::iid);
        RecomputeResult r = Run(f, "JMProtrusionFunction", std::move(args));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << input;
        EXPECT_EQ(r.featureError, input == 7 ? 25 : 27) << input;
    }
}

// ---- profiles ---------------------------------------------------------------------------------

TEST_F(BadInputs, AProfileListOfNullElementsFailsLikeTheRevolvedFeatures) {
    Block();
    const PartPrint before = Print();
    ComPtr<HostFeature> f;
    // The list has two elements and both are null, which is not the same input as an empty list.
    // The target is a good one, so code 16 can only be about the profiles.
    auto args = Extruded(f, "JMProtrusionFunction", {nullptr, nullptr}, true);
    RecomputeResult r = Run(f, "JMProtrusionFunction", std::move(args));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 16);
    ExpectUnchanged(before, "null profiles");
}

TEST_F(BadInputs, DegenerateAndNonPlanarProfilesAreRefused) {
    // The profile is held as a function, not as an object, because it must be created in the
    // document that SetUp makes for the round. Objects built here in the table would belong to the
    // document before it.
    struct Case {
        const char* name;
        bool onTarget;
        std::function<ComPtr<HostProfile>()> profile;
    } cases[] = {
        {"two coincident segments, base", false,
         [&] {
             auto p = doc_->AddProfile(Plane(10));
             p->Line({0, 0, 10}, {10, 0, 10}).Line({10, 0, 10}, {0, 0, 10});
             return p;
         }},
        {"two coincident segments, on the part", true,
         [&] {
             auto p = doc_->AddProfile(Plane(10));
             p->Line({2, 2, 10}, {8, 2, 10}).Line({8, 2, 10}, {2, 2, 10});
             return p;
         }},
        {"a corner off the plane, on the part", true,
         [&] {
             auto p = doc_->AddProfile(Plane(10));
             // The loop is closed, so only planarity is at fault: the corner (8, 8, 14) stands 4
             // above the profile plane at z = 10 while the other three corners lie in it.
             p->Line({2, 2, 10}, {8, 2, 10}).Line({8, 2, 10}, {8, 8, 14}).Line({8, 8, 14}, {2, 8, 10}).Line({2, 8, 10}, {2, 2, 10});
             return p;
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.onTarget) Block();
        const PartPrint before = Print();
        for (const char* function : {"JMProtrusionFunction", "JMCutoutFunction"}) {
            // A cutout needs a body to cut. Without a target it would fail for that reason and say
            // nothing about the profile, so the base case runs the protrusion only.
            if (!c.onTarget && std::string(function) == "JMCutoutFunction") continue;
            ComPtr<HostFeature> f;
            // Calling the function here gives each of the two features a profile of its own, so
            // the second one does not meet anything the first recompute did to its input.
            auto args = Extruded(f, function, {c.profile()}, c.onTarget);
            RecomputeResult r = Run(f, function, std::move(args));
            const std::string what = std::string(c.name) + " " + function;
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << what;
            EXPECT_EQ(r.featureError, 13) << what;
            ExpectUnchanged(before, what);
        }
    }
    // A zero-area revolved section.
    SetUp();
    // One segment from radius 5 to 10 and the same one back: closed, in the plane and clear of the
    // axis, but without area. The revolved table differs from the extruded one: 20 slots, with the
    // axis in slot 6 and the angle in slot 7.
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    p->Line({5, 0, 0}, {10, 0, 0}).Line({10, 0, 0}, {5, 0, 0});
    auto f = doc_->AddFeature("JMRevolvedProtrusionFunction", 2, 5);
    auto args = std::make_unique<ArgTable>(20);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(7, kPi);
    auto axis = doc_->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1});
    args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
    f->SetRecompute("JMRevolvedProtrusionFunction", std::move(args));
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 13);
    EXPECT_EQ(Body(), 0);
}

// ---- the directed distance --------------------------------------------------------------------

TEST_F(BadInputs, DirectedDistanceDirectionsAreComparedBySignAndBadOnesRefused) {
    // Only the sign of direction times normal decides the side; length and tilt do not scale the
    // distance. For (0.6, 0, -0.8) the product is -0.8, so the block goes the full 4 downwards,
    // from -4 to 0, and not 3.2. For (0, 0, 3) it is 4 high, not 12. A null, non-finite or
    // in-plane direction gives no usable sign and is refused with 18.
    struct Case {
        const char* name;
        tagGUnitVector direction;
        int featureError;   // 0: succeeds
        double zmin, zmax;  // of the base block
        // The side found in the table after the recompute: 2 along the normal, 1 against it.
        // Refused directions leave the 1 that was put in.
        int sideAfter;
    } cases[] = {
        {"nearly the normal", {1e-9, 0, 1.0}, 0, 0.0, 4.0, 2},
        {"not a unit vector along the normal", {0, 0, 3.0}, 0, 0.0, 4.0, 2},
        {"tilted against the normal", {0.6, 0, -0.8}, 0, -4.0, 0.0, 1},
        {"null", {0, 0, 0}, 18, 0, 0, 1},
        {"NaN", {kNaN, 0, 1}, 18, 0, 0, 1},
        {"infinite", {0, 0, kInf}, 18, 0, 0, 1},
        {"in the profile plane", {1, 0, 0}, 18, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        ComPtr<HostFeature> f;
        auto args = Extruded(f, "JMProtrusionFunction", {Rectangle(0, 0, 10, 10, 0.0)}, false);
        // Extent 72 takes its distance from a directed distance object in slot 6. The side starts
        // as 1 so that the cases along the normal show the recompute writing 2 back.
        args->Value(3, 72).Value(4, 1);
        auto d = doc_->AddDirectedDistance(4.0, c.direction);
        args->Set(6, static_cast<IJDirectedDistance*>(d.Get()), IJDirectedDistance::iid);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.featureError, c.featureError) << c.name;
        double side = 0;
        // The table was moved into the feature, so the side is read back through its inputs.
        ASSERT_EQ(f->Inputs()->ValueAt(4)->GetValue(&side), S_OK);
        EXPECT_EQ(int(side), c.sideAfter) << c.name;
        if (c.featureError) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << c.name;
            EXPECT_EQ(Body(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << c.name;
        // The box holds the three minima and then the three maxima, so entries 2 and 5 are the
        // lowest and highest z.
        const GM_box_t box = BodyBox(Body());
        EXPECT_NEAR(box.coord[2], c.zmin, 1e-6) << c.name;
        EXPECT_NEAR(box.coord[5], c.zmax, 1e-6) << c.name;
    }
}

TEST_F(BadInputs, AFailingDirectedDistanceQueryIsTheMissingDistance) {
    ComPtr<HostFeature> f;
    auto args = Extruded(f, "JMProtrusionFunction", {Rectangle(0, 0, 10, 10)}, false);
    args->Value(3, 72);
    // A plain value answers no directed distance: its query fails.
    args->Set(6, static_cast<IJValue*>(doc_->AddValue(4.0).Get()), IJValue::iid);
    RecomputeResult r = Run(f, "JMProtrusionFunction", std::move(args));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    // A distance that cannot be queried has code 17. Code 18 in the test above is for an object
    // that answers but holds a bad direction.
    EXPECT_EQ(r.featureError, 17);
}

// ---- every bad number through every numeric input ---------------------------------------------

struct Input {
    const char* function;
    // More than a label: Make compares this text and searches it for "second" and "axis" to decide
    // what to build. Renaming a row can change the feature it tests.
    const char* name;
    int index;
    bool onTarget;  // the feature works on the block (else it is a base feature)
};

// Slot numbers depend on the function: the second side sits in slots 12 to 14 of the extruded
// features and in 13 to 15 of the revolved ones. Several rows may share a slot where it holds an
// object or a list, such as the axis direction and the axis point in slot 6; there the name tells
// which number inside it is replaced.
const Input kNumericInputs[] = {
    {"JMProtrusionFunction", "extent", 3, true},
    {"JMProtrusionFunction", "side", 4, true},
    {"JMProtrusionFunction", "profile side", 5, true},
    {"JMProtrusionFunction", "distance", 6, true},
    {"JMProtrusionFunction", "base distance", 6, false},
    {"JMProtrusionFunction", "second extent", 12, true},
    {"JMProtrusionFunction", "second side", 13, true},
    {"JMProtrusionFunction", "second distance", 14, true},
    {"JMProtrusionFunction", "base second distance", 14, false},
    {"JMProtrusionFunction", "start treatment type", 17, true},
    {"JMProtrusionFunction", "draft angle", 17, true},
    {"JMProtrusionFunction", "from offset", 15, true},
    {"JMCutoutFunction", "extent", 3, true},
    {"JMCutoutFunction", "side", 4, true},
    {"JMCutoutFunction", "distance", 6, true},
    {"JMCutoutFunction", "second distance", 14, true},
    {"JMSheetMetalCutoutFunction", "distance", 6, true},
    {"JMSheetMetalCutoutFunction", "sheet-metal option", 12, true},
    {"JMRevolvedProtrusionFunction", "extent", 3, false},
    {"JMRevolvedProtrusionFunction", "side", 4, false},
    {"JMRevolvedProtrusionFunction", "profile side", 5, false},
    {"JMRevolvedProtrusionFunction", "axis direction", 6, false},
    {"JMRevolvedProtrusionFunction", "axis point", 6, false},
    {"JMRevolvedProtrusionFunction", "angle", 7, false},
    {"JMRevolvedProtrusionFunction", "second extent", 13, false},
    {"JMRevolvedProtrusionFunction", "second side", 14, false},
    {"JMRevolvedProtrusionFunction", "second angle", 15, false},
    {"JMRevolvedCutoutFunction", "angle", 7, true},
    {"JMRevolvedCutoutFunction", "axis direction", 6, true},
    {"JMBooleanFunction", "operation", 4, true},
    {"JMBooleanFunction", "side", 5, true},
};

// Non-finite, zero, negative, tiny and huge. Some can be acceptable for a given input, for example
// 0 as the x of the axis point, which is why the sweep also accepts a success. With 31 rows in the
// table this makes 217 recomputes.
const double kBadNumbers[] = {kNaN, kInf, -kInf, 0.0, -1.0, 1e-12, 1e9};

// NaN and the infinities are named by hand because printf spells them differently from one
// platform to another. The rest goes through %g, so 1e9 reads "1e+09"; the longest such text fits
// well within 32 characters.
std::string Label(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+inf" : "-inf";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

class EveryNumber : public BadInputs {
protected:
    // The feature of an input with its good values, then the bad value put
    // in place of the input's own.
    ComPtr<HostFeature> Make(const Input& in, double bad) {
        const std::string fn = in.function;
        std::string name = in.name;
        ComPtr<HostFeature> f;
        if (fn == "JMBooleanFunction") {
            // The tool shares the block's corner at the origin and is 20 high against the part's
            // 10, so the two overlap in a 10 x 10 x 10 cube and the tool stands out above the
            // part.
            int tool = 0;
            EXPECT_EQ(GM_TEST_make_block(10, 10, 20, &tool), GM_ERR_OK);
            auto owner = doc_->AddBodyOwner();
            owner->SetBodies(HostBodiesOwn, {tool});
            f = doc_->AddFeature("Boolean", 60, 1);
            auto args = std::make_unique<ArgTable>(8);
            args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
            auto target = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
            args->List(2, {{static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid, 0}});
            args->Value(4, 130.0);
            // Comes after the good operation so that the operation row replaces it, while the side
            // row in slot 5 keeps a good operation next to its bad side.
            args->Value(in.index, bad);
            f->SetRecompute(in.function, std::move(args));
            return f;
        }
        if (fn.find("Revolved") != std::string::npos) {
            f = doc_->AddFeature(in.function, 2, 5);
            auto args = std::make_unique<ArgTable>(20);
            args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
            if (in.onTarget) {
                auto target = doc_->AddPartTarget();
                args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
            }
            // Both sections stay clear of the z axis. The one for a cutout crosses the block at x
            // 30 to 35 and z 3 to 8, inside its height of 10; the base one spans radius 5 to 10.
            auto profile = in.onTarget ? Section(30, 35, 3, 8) : Section(5, 10, 0, 5);
            args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
            args->Value(3, 13).Value(4, 2).Value(7, kPi / 2);
            tagGPosition point{0, 0, 0};
            tagGUnitVector dir{0, 0, 1};
            // The bad number is one component of an otherwise good direction. With 0 the axis is
            // the plain z axis, with -1 it becomes (0, -1, 1) and leans out of the section plane,
            // and with NaN the whole direction is unusable.
            if (name == "axis direction") dir = tagGUnitVector{0, bad, 1};
            if (name == "axis point") point = tagGPosition{bad, 0, 0};
            auto axis = doc_->AddLine(point, dir);
            args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
            // Gives the second side a complete set of good values first. The bad value goes in on
            // the next line, so it replaces one of the three; in the reverse order it would be
            // lost.
            if (name.find("second") != std::string::npos) args->Value(13, 13).Value(14, 1).Value(15, kPi / 4);
            // The axis rows already carry their bad number inside the line object. Writing it into
            // slot 6 as well would replace the axis by a plain number and test something else.
            if (name.find("axis") == std::string::npos) args->Value(in.index, bad);
            f->SetRecompute(in.function, std::move(args));
            return f;
        }
        auto profile = in.onTarget ? Rectangle(5, 5, 10, 10, 10.0) : Rectangle(0, 0, 10, 10, 0.0);
        auto args = Extruded(f, in.function, {profile}, in.onTarget);
        // A bad value of the second side means something only when the other two values are there,
        // so all three are filled before the bad one is written. The sheet-metal rows must not
        // have "second" in their names: their table ends at slot 13.
        if (name.find("second") != std::string::npos) args->Value(12, 13).Value(13, 1).Value(14, 2.0);
        if (name == "draft angle") {
            auto type = doc_->AddValue(173.0);
            auto angle = doc_->AddValue(bad);
            auto code = doc_->AddValue(1.0);
            // Slot 17 is a list here: type, angle, code. Only the angle is bad, so a failure is
            // about the number and not about an incomplete list.
            args->List(17, {{static_cast<IJValue*>(type.Get()), IJValue::iid, 0},
                            {static_cast<IJValue*>(angle.Get()), IJValue::iid, 0},
                            {static_cast<IJValue*>(code.Get()), IJValue::iid, 0}});
        } else if (name == "start treatment type") {
            auto type = doc_->AddValue(bad);
            args->List(17, {{static_cast<IJValue*>(type.Get()), IJValue::iid, 0}});
        } else if (name == "from offset") {
            // A from-to extent from the block's top face plane to a plane above.
            args->Value(3, 15);
            // The planes lie 4 apart and in the right order, so the extent is good by itself and
            // only the offset in slot 15 can spoil it.
            auto from = doc_->AddRefPlane(Plane(10.0));
            auto to = doc_->AddRefPlane(Plane(14.0));
            args->Set(9, static_cast<IJRefPlane*>(from.Get()), IJRefPlane::iid);
            args->Set(10, static_cast<IJRefPlane*>(to.Get()), IJRefPlane::iid);
            auto offset = doc_->AddValue(bad);
            args->List(15, {{static_cast<IJValue*>(offset.Get()), IJValue::iid, 0}});
        } else {
            args->Value(in.index, bad);
        }
        if (fn == "JMCutoutFunction" || fn == "JMSheetMetalCutoutFunction") args->Value(4, 1);
        f->SetRecompute(in.function, std::move(args));
        return f;
    }
};

TEST_F(EveryNumber, FailsCleanlyOrMakesACorrectBody) {
    for (const Input& in : kNumericInputs) {
        for (double bad : kBadNumbers) {
            SetUp();
            if (in.onTarget) Block();
            const PartPrint before = Print();
            ComPtr<HostFeature> f = Make(in, bad);
            const std::string what = std::string(in.function) + " " + in.name + " = " + Label(bad);
            RecomputeResult r = doc_->Recompute(f.Get());
            // One recompute posts its outcome once, whether it succeeds or fails. A second posting
            // or none at all is an error even when the status is right.
            EXPECT_EQ(r.postings, 1) << what;
            // Success is allowed, but then the result has to stand on its own: a valid body with a
            // finite, positive volume. The block has 12000, so 1e6 leaves ample room for a sound
            // result, while a 10 x 10 profile pulled by 1e9 would give 1e11.
            if (r.status == S_OK) {
                EXPECT_TRUE(ValidBody(Body())) << what;
                const double v = BodyVolume(Body());
                EXPECT_TRUE(std::isfinite(v) && v > 0.0) << what;
                EXPECT_LT(v, 1e6) << what;  // nothing of the size of the bad number
            } else {
                EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << what;
                ExpectUnchanged(before, what);
            }
        }
    }
}

// The inputs whose bad values have a code of their own.
TEST_F(EveryNumber, BadLengthsAndAnglesPostTheirInputsCodes) {
    // Unlike the sweep, these rows must fail, and with a given code. The codes go by kind of input
    // and not by slot: 18 covers the first and the second distance, with or without a target, 36
    // both angles, and 34 the point and the direction of the axis.
    struct Case {
        const char* function;
        const char* name;
        int index;
        bool onTarget;
        double value;
        int featureError;
    } cases[] = {
        {"JMProtrusionFunction", "base distance", 6, false, kInf, 18},
        {"JMProtrusionFunction", "base distance", 6, false, kNaN, 18},
        {"JMProtrusionFunction", "distance", 6, true, kInf, 18},
        {"JMProtrusionFunction", "distance", 6, true, 1e9, 18},
        {"JMProtrusionFunction", "second distance", 14, true, kNaN, 18},
        {"JMProtrusionFunction", "second distance", 14, true, -kInf, 18},
        {"JMProtrusionFunction", "base second distance", 14, false, kInf, 18},
        {"JMProtrusionFunction", "extent", 3, true, kNaN, 20},
        {"JMProtrusionFunction", "side", 4, true, 1e30, 22},
        {"JMProtrusionFunction", "from offset", 15, true, kNaN, 3301},
        {"JMProtrusionFunction", "draft angle", 17, true, kInf, 3300},
        {"JMRevolvedProtrusionFunction", "angle", 7, false, kNaN, 36},
        {"JMRevolvedProtrusionFunction", "angle", 7, false, kInf, 36},
        {"JMRevolvedProtrusionFunction", "second angle", 15, false, kNaN, 36},
        {"JMRevolvedProtrusionFunction", "axis direction", 6, false, kNaN, 34},
        {"JMRevolvedProtrusionFunction", "axis point", 6, false, kInf, 34},
        {"JMRevolvedCutoutFunction", "axis direction", 6, true, kNaN, 34},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.onTarget) Block();
        const PartPrint before = Print();
        // Reuses the builder of the sweep, so the function and name in a row have to be spelled as
        // Make expects them.
        ComPtr<HostFeature> f = Make(Input{c.function, c.name, c.index, c.onTarget}, c.value);
        const std::string what = std::string(c.function) + " " + c.name + " = " + Label(c.value);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << what;
        EXPECT_EQ(r.featureError, c.featureError) << what;
        ExpectUnchanged(before, what);
    }
}

}  // namespace

namespace {

// ---- what earlier tests could not see ----------------------------------------------------------

// A boss whose profile draws one side in two collinear pieces: its tool has
// two coplanar side faces, which the clean-up before the boolean merges.
// Old features in a document that keeps planar faces unmerged build their
// tool and run their boolean under kernel option 4204: the coplanar faces
// stay apart. Either way the option has its old value afterwards.
TEST_F(BadInputs, KernelOption4204IsOnDuringTheBooleanOfGatedVersions) {
    // The first row has both conditions, an old version and the document variable. Each of the
    // others takes one away, which shows that both are needed for the faces to stay apart.
    struct Case {
        const char* name;
        int version;
        bool variable;
        // The block has 6 faces and the boss adds its top and its sides; its bottom vanishes in
        // the block's top face. With five side faces that makes 12, with the two coplanar ones
        // merged 11.
        int faces;
    } cases[] = {
        {"gated version, planar faces kept", 2, true, 12},
        {"gated version, merge allowed by the document", 2, false, 11},
        {"newer version", 13, true, 11},
    };
    for (const Case& c : cases) {
        SetUp();
        Block();
        if (c.variable) doc_->SetVariable("QXMergePlanarFacesOptionOff", 1.0);
        int before = -1;
        // The option belongs to the kernel session and not to the document, so a value left behind
        // would reach later features and even the following rounds. It is read just before the
        // feature is built, to be compared after the recompute.
        ASSERT_EQ(GM_SESSION_ask_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, &before), GM_ERR_OK);
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, c.version);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        auto boss = doc_->AddProfile(Plane(10));
        // The side at y = 10 is drawn from x 10 to 15 and again from 15 to 20, which gives five
        // segments for a four-sided boss.
        boss->Line({10, 10, 10}, {15, 10, 10}).Line({15, 10, 10}, {20, 10, 10}).Line({20, 10, 10}, {20, 20, 10});
        boss->Line({20, 20, 10}, {10, 20, 10}).Line({10, 20, 10}, {10, 10, 10});
        args->List(2, {{static_cast<IJProfile*>(boss.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 5.0);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << c.name << " " << r.featureError;
        // The boss adds 10 x 10 x 5 = 500 in all three cases. The volume cannot tell them apart;
        // only the face count can.
        EXPECT_NEAR(BodyVolume(Body()), 12000.0 + 500.0, 1e-6) << c.name;
        EXPECT_EQ(BodyFaceCount(Body()), c.faces) << c.name;
        EXPECT_TRUE(ValidBody(Body())) << c.name;
        int after = -1;
        ASSERT_EQ(GM_SESSION_ask_software_option(GM_SOFTWARE_OPTION_keep_planar_faces, &after), GM_ERR_OK);
        EXPECT_EQ(after, before) << c.name;
    }
}

// A profile whose operation 8 keeps it out of the nesting tests keeps its
// own region: inside the outer loop it adds material instead of making a hole.
TEST_F(BadInputs, AProfileKeptOutOfNestingIsNoHole) {
    for (bool keptOut : {false, true}) {
        SetUp();
        auto outer = Rectangle(0, 0, 40, 40);
        auto inner = doc_->AddProfile(Plane(0));
        // Two half circles of radius 5 about (20, 20), each given by start, end and centre, and
        // both running the same way round so that they close into one loop.
        inner->Arc({25, 20, 0}, {15, 20, 0}, {20, 20, 0}).Arc({15, 20, 0}, {25, 20, 0}, {20, 20, 0});
        if (keptOut) inner->SetNestingExclusion(1);
        ComPtr<HostFeature> f;
        auto args = Extruded(f, "JMProtrusionFunction", {outer, inner}, false);
        args->Value(6, 10.0);
        RecomputeResult r = Run(f, "JMProtrusionFunction", std::move(args));
        ASSERT_EQ(r.status, S_OK) << keptOut << " " << r.featureError;
        const double hole = kPi * 25.0 * 10.0;
        // The plate has 40 x 40 x 10 = 16000. As a hole the circle takes away about 785.4; kept
        // out of the nesting it is a region of its own that lies within the plate, so the union is
        // still 16000.
        EXPECT_NEAR(BodyVolume(Body()), 16000.0 - (keptOut ? 0.0 : hole), 1e-3) << keptOut;
        if (!keptOut) {
            // The plate's 6 faces and one for the wall of the hole, although its circle was drawn
            // in two arcs.
            EXPECT_EQ(BodyFaceCount(Body()), 7);
        }
        EXPECT_TRUE(ValidBody(Body()));
    }
}

}  // namespace

#include "extrude/ExtrudeRecords.h"

namespace {

// The closed-profile builder called directly, as other features call it.
class ClosedBuilder : public BadInputs {
protected:
    // A rectangle wire at height z.
    static int Wire(double x0, double y0, double x1, double y1, double z) {
        // The first point is repeated as the fifth, which closes the polyline.
        const GM_vector_t pts[5] = {{{x0, y0, z}}, {{x1, y0, z}}, {{x1, y1, z}}, {{x0, y1, z}}, {{x0, y0, z}}};
        int wire = 0;
        EXPECT_EQ(GM_TEST_make_polyline(5, pts, &wire), GM_ERR_OK);
        return wire;
    }
    static int Cube(double x, double y, double z, double size) {
        // The kernel makes the block with a corner at the origin and the translation then moves it
        // in place, so the tag returned is that of the moved body with its lowest corner at (x, y,
        // z).
        int body = 0, transf = 0;
        EXPECT_EQ(GM_TEST_make_block(size, size, size, &body), GM_ERR_OK);
        EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x, y, z}}, &transf), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_transform(body, transf, 1e-8, nullptr, nullptr), GM_ERR_OK);
        return body;
    }
    // The volume of the solid pieces of a body (measured piece by piece on a
    // copy: a general body holds a wire too).
    static double SolidVolume(int body) {
        // Splitting takes the body apart, so it is done on a copy and the caller's target stays
        // whole.
        GM_tag_t copy = 0;
        EXPECT_EQ(GM_ENTITY_copy(body, &copy), GM_ERR_OK);
        int n = 0;
        GM_tag_t* pieces = nullptr;
        EXPECT_EQ(GM_BODY_make_manifold_bodies(copy, &n, &pieces), GM_ERR_OK);
        double total = 0;
        for (int i = 0; i < n; ++i) {
            int type = 0;
            double v = 0;
            if (GM_BODY_ask_type(pieces[i], &type) == GM_ERR_OK && type == GM_BODY_type_solid &&
                GM_TEST_ask_mass(pieces[i], &v) == GM_ERR_OK)
                total += v;
        }
        // Two separate releases: the pieces are bodies in the partition, the array is kernel
        // memory. Were the pieces left, the check that only the target remains in the partition
        // would find them.
        GM_ENTITY_delete(n, pieces);
        GM_MEMORY_free(pieces);
        return total;
    }
    // A cut of the target by the wire swept up by height, on the own-boolean route.
    int Cut(int* target, int wire, double height, unsigned flags) {
        // The plane record only needs a normal and an x direction that match the wire; everything
        // else stays zero. Side 2 with the normal up sweeps the tool from the wire's height to
        // that height plus the given one. The result is the builder's own return value, 0 for
        // success; its feature error and mark are not passed on.
        ExtentProfilePlane plane{};
        plane.normal = {0, 0, 1};
        plane.xDirection = {1, 0, 0};
        ExtentProfileFrame frame{};
        tagGUnitVector up{0, 0, 1};
        int featureError = 0, mark = 0, side = 2;
        return QX_finite_linear_closed(target, &wire, height, &plane, &up, &frame, 4, 0, 0, nullptr, doc_->Domain(),
                                       0, &featureError, &mark, 13, flags, 0, &side, nullptr, nullptr);
    }
};

TEST_F(ClosedBuilder, OwnBooleanRouteCutsEveryPieceOfAGeneralBody) {
    // Two cubes apart and a loose edge: a general body of two solid pieces.
    int target = Cube(0, 0, 0, 10);
    const int second = Cube(20, 0, 0, 10);
    const GM_vector_t ends[2] = {{{0, 20, 0}}, {{10, 20, 0}}};
    int edge = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, ends, &edge), GM_ERR_OK);
    int n = 0;
    GM_tag_t* regions = nullptr;
    ASSERT_EQ(GM_BODY_ask_regions(target, &n, &regions), GM_ERR_OK);
    // The tag is copied out before the array that holds it is released.
    const int region = regions[n - 1];
    GM_MEMORY_free(regions);
    const GM_tag_t others[2] = {second, edge};
    // The second cube and the edge go into the target's body, which keeps its tag. From here on
    // the target is the only one of the three to follow.
    ASSERT_EQ(GM_REGION_combine_bodies(region, 2, others), GM_ERR_OK);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(target, &type), GM_ERR_OK);
    // Asserted because the test is about a body of several pieces; with any other type the cut
    // below would prove nothing about them.
    ASSERT_EQ(type, GM_BODY_type_general);

    // One tool across both cubes, 5 deep into each.
    const int wire = Wire(5, -1, 25, 11, 5);
    ASSERT_EQ(Cut(&target, wire, 6.0, 1u), 0);
    ASSERT_NE(target, 0);
    EXPECT_NEAR(SolidVolume(target), 2000.0 - 2 * 5.0 * 10.0 * 5.0, 1e-6);
    // Nothing is left behind: no tool, no copy, no piece.
    EXPECT_EQ(PartitionBodies(), std::vector<int>{target});
}

// The cube fills 0 to 10 in each direction. The first tool starts inside it at z = 5 and leaves
// through the top, the second stands 10 away in x and y, and the third spans -1 to 11 all round
// and so encloses it. Each situation has its own return value, and 0 means that the two interfere.
TEST_F(ClosedBuilder, ClashTestOnlyAnswersInterferenceMissAndContainment) {
    struct Case {
        const char* name;
        double x0, y0, x1, y1, z, height;
        int result;
    } cases[] = {
        {"the tool cuts into the target", 2, 2, 4, 4, 5, 10, 0},
        {"the tool misses the target", 20, 20, 22, 22, 0, 10, 206},
        {"the target lies inside the tool", -1, -1, 11, 11, -1, 12, 216},
    };
    for (const Case& c : cases) {
        SetUp();
        int target = Cube(0, 0, 0, 10);
        const int wire = Wire(c.x0, c.y0, c.x1, c.y1, c.z);
        // Bit 8 added to the 1 of the cutting test turns the same call into a mere question. The
        // target must come back with its full volume of 1000 even where the tool cuts into it.
        EXPECT_EQ(Cut(&target, wire, c.height, 1u | 8u), c.result) << c.name;
        double volume = 0;
        ASSERT_EQ(GM_TEST_ask_mass(target, &volume), GM_ERR_OK);
        EXPECT_NEAR(volume, 1000.0, 1e-9) << c.name;  // a clash test changes nothing
    }
}

}  // namespace
