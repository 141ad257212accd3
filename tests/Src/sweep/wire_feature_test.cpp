// Wire features driven as a host drives them: one segment per centreline
// piece (a circle of the wire's diameter swept along it), spheres on the
// segment ends when the end kind asks for them, everything united.
#include <gtest/gtest.h>

#include "body_checks.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_group.h>
#include <gmkernel/testkit.h>
#include <featutil/fu_group.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "sweep/WireFeature.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kWire = 106;
constexpr int kWireVersion = 17;

// Holds the document and prepares wire features. A wire takes the same tube data as a tube does,
// with its centreline segments, and the test recomputes the feature itself.
class WireScene : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }

    // A test passes 5 inputs to provoke the count error, and another version to choose the tracked
    // sweep instead of the plain one.
    ComPtr<HostFeature> Wire(const ComPtr<HostTubeData>& data, int inputs = 6, int version = kWireVersion) {
        auto f = doc_->AddFeature("Wire", kWire, version);
        auto args = std::make_unique<ArgTable>(inputs);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        // Slot 2 exists only in a table of at least three inputs.
        if (inputs > 2) args->Set(2, static_cast<IJTubeData*>(data.Get()), IJTubeData::iid);
        f->SetRecompute("JMWireFunction", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc_;
};

// Volume and face count are those of the finished, united body, not of the separate segments.
struct WireCase {
    const char* name;
    int endKind;
    bool bent;  // a second segment: a quarter arc of R 10
    double volume;
    int faces;
};
void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

class WireTable : public WireScene, public ::testing::WithParamInterface<WireCase> {};

TEST_P(WireTable, SegmentsSweptCappedAndUnited) {
    const WireCase& c = GetParam();
    // Diameter 4 and solid: the section is 4 pi, which is the factor in the expected volumes.
    auto data = doc_->AddTubeData(4, 0, true);
    data->Line({0, 0, 0}, {30, 0, 0});
    // The arc starts at the end of the line and in its direction, so the two segments share a flat
    // section at (30, 0, 0).
    if (c.bent) data->Arc({30, 0, 0}, {40, 10, 0}, {30, 10, 0}, tagGUnitVector{0, 0, 1});
    data->SetWireEnds(c.endKind);
    auto f = Wire(data);
    HostOutput output;
    // The output is a local object, so the test holds a reference of its own while the recompute
    // uses it.
    output.AddRef();
    RecomputeResult r = doc_->Recompute(f.Get(), &output);
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    const int body = f->ResultBody();
    ASSERT_NE(body, 0);
    EXPECT_TRUE(KernelBodyValid(body));
    EXPECT_NEAR(BodyVolume(body), c.volume, 1e-5 * c.volume);
    EXPECT_EQ(BodyFaceCount(body), c.faces);
    // One body in the partition means the segments and spheres were united and no profile or path
    // was left behind.
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
    const FsPosting p = FsGetPostings().back();
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].kind, kResultKindSolid);
    EXPECT_EQ(p.flags, 3);
    ASSERT_EQ(output.Records().size(), 1u);
    EXPECT_EQ(output.Records()[0].iid, IJBodyFeature::iid);
    EXPECT_EQ(data->OutstandingLists(), 0u);  // the segment data went back
    int n = 0;
    int* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(NmIsNamed(faces[i])) << i;
    GM_MEMORY_free(faces);
}

// A sphere of r 2 has the volume 32 pi / 3, about 33.5; half of it lies inside the wire at each
// end, so two ends add one whole sphere. The face count stays the same, because a hemisphere takes
// the place of each flat end: 3 for one segment, and 4 for two segments with a side face each.
INSTANTIATE_TEST_SUITE_P(
    Wires, WireTable,
    ::testing::Values(
        // one segment r 2, length 30: the cylinder alone, or with a whole
        // sphere's worth of ends
        WireCase{"plain_ends", 0, false, 120 * kPi, 3},
        WireCase{"sphere_ends_3", 3, false, 120 * kPi + 32 * kPi / 3, 3},
        WireCase{"sphere_ends_1", 1, false, 120 * kPi + 32 * kPi / 3, 3},
        // a line and a quarter arc (length 5 pi): the spheres at the joint
        // overlap, so the ends add one sphere and the joint none
        WireCase{"bent_plain", 0, true, 4 * kPi * (30 + 5 * kPi), 4},
        WireCase{"bent_sphere_ends", 3, true, 4 * kPi * (30 + 5 * kPi) + 32 * kPi / 3, 4}),
    [](const ::testing::TestParamInfo<WireCase>& i) { return std::string(i.param.name); });

// A wire once round a ring of two half circles (R 30 about the origin): two
// half tori of r 2 united, 4 pi x 60 pi = 2368.7, one valid body whose
// faces all have their own names.
TEST_F(WireScene, RingOfTwoArcsIsBuilt) {
    auto data = doc_->AddTubeData(4, 0, true);
    // The second half starts where the first ends and closes at (30, 0, 0), so the united ring has
    // no free end.
    data->Arc({30, 0, 0}, {-30, 0, 0}, {0, 0, 0}, tagGUnitVector{0, 0, 1})
        .Arc({-30, 0, 0}, {30, 0, 0}, {0, 0, 0}, tagGUnitVector{0, 0, 1});
    auto f = Wire(data);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = f->ResultBody();
    EXPECT_TRUE(KernelBodyValid(body));
    EXPECT_NEAR(BodyVolume(body), 4 * kPi * 60 * kPi, 1e-2);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
    // Both halves are swept from the same kind of profile, so a name that ignored the segment
    // would find two faces.
    ExpectEachPathFindsItsOwnFace(StoredFacePaths(body), body);
}

TEST_F(WireScene, SphereFacesAreNamedFromTheCaps) {
    auto data = doc_->AddTubeData(4, 0, true);
    data->Line({0, 0, 0}, {30, 0, 0});
    data->SetWireEnds(3);
    auto f = Wire(data);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    // the two sphere faces carry distinct names, both different from the
    // cylinder's
    int n = 0;
    int* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(f->ResultBody(), &n, &faces), GM_ERR_OK);
    // A name is a list of integers; the lists are copied because each is given back before the
    // next face is asked.
    std::vector<std::vector<int>> names;
    for (int i = 0; i < n; ++i) {
        int count = 0;
        int* ints = nullptr;
        ASSERT_EQ(NmAskEntityNameInts(faces[i], &count, &ints), S_OK);
        names.emplace_back(ints, ints + count);
        NmFreeNameInts(ints);
    }
    GM_MEMORY_free(faces);
    // The comparisons below index three entries, so a different count has to stop the test here.
    ASSERT_EQ(names.size(), 3u);
    // Each of the three pairs is compared, since inequality does not carry over from two pairs to
    // the third, and so the order of the faces does not matter.
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    EXPECT_NE(names[0], names[2]);
}

// Calls the attribute step directly on a plain cylinder, without a wire feature, and reads the
// data back from the group it returns.
TEST(AttachAttributesToFaces, SegmentDataRidesOnTheGroupOfTheFaces) {
    auto doc = HostDocument::Create();
    int cylinder = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(2, 30, &cylinder), GM_ERR_OK);
    // End kind 3 and diameter 4 are the two values checked again at the end.
    const HostWireSegmentData data{3, 0, 4.0};
    int group = 0;
    ASSERT_EQ(sweep::AttachAttributesToFaces(cylinder, &data, doc->Partition(), &group), GM_ERR_OK);
    int n = 0;
    int* members = nullptr;
    ASSERT_EQ(GM_GROUP_ask_entities(group, &n, &members), GM_ERR_OK);
    // The side and the two flat ends of the cylinder.
    EXPECT_EQ(n, 3);
    GM_MEMORY_free(members);
    std::vector<std::uint8_t> bytes;
    int partition = 0;
    ASSERT_EQ(FuAskGroupAttribute(group, &bytes, &partition), GM_ERR_OK);
    EXPECT_EQ(partition, doc->Partition());
    // The size must match before the copy below, which reads sizeof back bytes from this buffer.
    ASSERT_EQ(bytes.size(), sizeof data);
    HostWireSegmentData back{};
    // The attribute holds the raw bytes of the struct, so its layout is part of what is stored.
    std::memcpy(&back, bytes.data(), sizeof back);
    EXPECT_EQ(back.endKind, 3);
    EXPECT_EQ(back.diameter, 4.0);
    // a face that is not on a body of the partition, or none at all, is refused
    EXPECT_NE(sweep::AttachAttributesToFaces(0, &data, doc->Partition()), GM_ERR_OK);
}

struct WireProblemCase {
    const char* name;
    int bits;
    int featureError;
};
void PrintTo(const WireProblemCase& c, std::ostream* os) { *os << c.name; }

// Each row sets problem bits on an otherwise buildable wire, so the error can come from the bits
// alone.
class WireProblems : public WireScene, public ::testing::WithParamInterface<WireProblemCase> {};

TEST_P(WireProblems, FailWithTheirError) {
    const WireProblemCase& c = GetParam();
    auto data = doc_->AddTubeData(4, 0, true);
    data->Line({0, 0, 0}, {30, 0, 0});
    // With true here a tube is still built in spite of its bits; a wire must fail even so.
    data->SetProblems(c.bits, true);
    auto f = Wire(data);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_TRUE(PartitionBodies(doc_->Partition()).empty());
    // The segment data has to go back although no wire is built.
    EXPECT_EQ(data->OutstandingLists(), 0u);
}

// The bits are those of the tube definition, but a wire reports them with its own errors: bit 1 is
// 3051 here and 2601 for a tube. The value 3 sets bits 1 and 2 together, matches no single problem
// and falls to the general error 51.
INSTANTIATE_TEST_SUITE_P(Bits, WireProblems,
                         ::testing::Values(WireProblemCase{"b1", 1, 3051}, WireProblemCase{"b4", 4, 3081},
                                           WireProblemCase{"b8", 8, 3052}, WireProblemCase{"b16", 16, 3053},
                                           WireProblemCase{"b64", 64, 3054}, WireProblemCase{"b256", 256, 3055},
                                           WireProblemCase{"b512", 512, 3056}, WireProblemCase{"b2048", 2048, 3082},
                                           WireProblemCase{"b4096", 4096, 3083}, WireProblemCase{"two_bits", 3, 51}),
                         [](const ::testing::TestParamInfo<WireProblemCase>& i) { return std::string(i.param.name); });

// On the plain (version 17) and the tracked (19, 20) sweep alike.
TEST_F(WireScene, SelfIntersectingSegmentPosts3052) {
    for (int version : {17, 19, 20}) {
        SCOPED_TRACE(version);
        // radius 5 along a bend of radius 2
        auto data = doc_->AddTubeData(10, 0, true);
        // The line can be swept by itself and only the arc folds over, so the empty partition
        // below also shows that no straight segment is left behind.
        data->Line({0, 0, 0}, {30, 0, 0}).Arc({30, 0, 0}, {32, 2, 0}, {30, 2, 0}, tagGUnitVector{0, 0, 1});
        auto f = Wire(data, 6, version);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 3052);
        EXPECT_TRUE(PartitionBodies(doc_->Partition()).empty());
    }
}

TEST_F(WireScene, WrongInputCountPostsNoBody) {
    auto data = doc_->AddTubeData(4, 0, true);
    data->Line({0, 0, 0}, {30, 0, 0});
    // One input short of the 6 that the entry takes.
    auto f = Wire(data, 5);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    // Unlike the tube end treatments, which return E_INVALIDARG and post nothing, the wire entry
    // posts its failure once, without a body.
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
}

TEST_F(WireScene, UnchangedWireRepostsItsBody) {
    auto data = doc_->AddTubeData(4, 0, true);
    data->Line({0, 0, 0}, {30, 0, 0});
    auto f = Wire(data);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const int body = f->ResultBody();
    // Tells the feature that nothing changed, so the second recompute must hand back the body of
    // the first.
    data->SetRebuild(false);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    // The same entity, not an equal copy: references to the body stay valid.
    EXPECT_EQ(r.resultEntity, body);
    // The first recompute built the body and does not count as kept.
    EXPECT_EQ(f->KeptCount(), 1);
}

}  // namespace
