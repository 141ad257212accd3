// The hole and thread face attribute: written from and read back into the
// host's hole data, in every stored layout, with the gathering, clean-up and
// refurbishing operations, on faces of real kernel bodies.
#include "thread_table_kit.h"

#include "hole/HoleAttribute.h"
#include "hole/ProxyQueries.h"

#include <entlist/taglist.h>
#include <featutil/fu_hole.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/hole_data.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tbhost::HostHoleData;

// The kernel allocates the array. It is copied into a vector and freed here, so callers own
// nothing that needs releasing.
std::vector<int> Faces(int body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    GM_BODY_ask_faces(body, &n, &f);
    std::vector<int> out(f, f + n);
    GM_MEMORY_free(f);
    return out;
}

// Returns the first face whose surface class is a cylinder, or 0 if the body has none. Callers
// check for 0 before they use the result.
int CylindricalFace(int body) {
    for (int f : Faces(body)) {
        GM_tag_t surface = 0;
        GM_logical_t sense = 0;
        int cls = 0;
        if (GM_FACE_ask_oriented_surf(f, &surface, &sense) == GM_ERR_OK && GM_ENTITY_ask_class(surface, &cls) == 0 &&
            cls == GM_CLASS_cyl)
            return f;
    }
    return 0;
}

// Copies one integer field of an attribute. In the hole attribute, field 0 holds the layout
// version, and field 1 holds a fixed header followed by the four face lists.
std::vector<int> Ints(int attribute, int field) {
    int n = 0;
    int* v = nullptr;
    GM_ATTRIB_ask_ints(attribute, field, &n, &v);
    std::vector<int> out(v, v + n);
    GM_MEMORY_free(v);
    return out;
}

// Works like Ints, for real numbers. In the hole attribute this is field 2, where index 0 is the
// hole diameter, 7 the hole depth and 8 the thread length.
std::vector<double> Doubles(int attribute, int field) {
    int n = 0;
    double* v = nullptr;
    GM_ATTRIB_ask_doubles(attribute, field, &n, &v);
    std::vector<double> out(v, v + n);
    GM_MEMORY_free(v);
    return out;
}

// The expectation sits inside the helper, so a gathering that fails is reported even when the
// caller looks only at the list.
std::vector<int> Attributes(int face) {
    std::vector<int> out;
    EXPECT_EQ(GatherHoleAttributes(face, &out), 0);
    return out;
}

// The stored face lists hold these identifiers, not the tags the tests pass in, so expected list
// contents must be converted through this first.
int Identifier(int face) {
    int id = 0;
    GM_ENTITY_ask_identifier(face, &id);
    return id;
}

// Gives each test a fresh shaft and block and a hole data object describing an external metric M10
// thread. Tests alter data_->values, call Write, and then read the attribute back from wall_ or
// inspect its raw fields.
class HoleAttributeTest : public ThreadTableTest {
protected:
    void SetUp() override {
        ThreadTableTest::SetUp();
        // The reader creates hole data objects of its own, and the first test casts one to
        // HostHoleData, so the class is registered before any test body runs.
        tbhost::RegisterHoleDataClass();
        ASSERT_EQ(GM_TEST_make_cylinder(0.005, 0.015, &shaft_), GM_ERR_OK);   // Ø10 x 15 mm
        ASSERT_EQ(GM_TEST_make_block(0.02, 0.02, 0.02, &block_), GM_ERR_OK);
        wall_ = CylindricalFace(shaft_);
        ASSERT_NE(wall_, 0);
        ends_.clear();
        // The order of the two end faces is whatever the kernel lists, so no test may assume which
        // of them is the top.
        for (int f : Faces(shaft_))
            if (f != wall_) ends_.push_back(f);
        ASSERT_EQ(ends_.size(), 2u);
        data_ = ComMake<HostHoleData>();
        // holeDiameter is not set here, because the writer derives it from the thread and stores
        // it back into this same object.
        HostHoleData::Values& v = data_->values;
        v.holeType = 2;
        v.depthDimensionKind = 5;
        v.treatment = 1;
        v.holeOption = 7;
        v.counterboreDiameter = 0.012;
        v.holeDepth = 0.015;
        v.unitSystem = kThreadUnitMetric;
        v.bottomDepthReference = 1;
        v.taperDimensionA = 0.25;
        v.thread.length = 12;
        v.thread.startOffset = 1;
        v.thread.fullLength = 0;
        v.thread.thread.kind = kThreadKindStandard;
        v.thread.thread.valueSelector = kThreadExternal;
        v.thread.thread.designation = GUserText("M10");
    }
    // The bodies go first, while what the base fixture set up is still in place.
    void TearDown() override {
        GM_ENTITY_delete(1, &shaft_);
        GM_ENTITY_delete(1, &block_);
        ThreadTableTest::TearDown();
    }
    // Passes the four face lists as count and pointer pairs. Only faces in lists[0] receive the
    // attribute; the other lists are just recorded in it. data_ is output as well as input, since
    // the writer may change its hole diameter.
    int Write(std::vector<int> lists[4], int endFlag = 1, double taperLength = 0.0) {
        const tagGPosition origin{0, 0, 0.015};
        const tagGVector direction{0, 0, -1};
        return QXSetHoleInfoIntoAttribute(data_->GetUnknown(), 0.0, static_cast<int>(lists[0].size()), lists[0].data(),
                                          static_cast<int>(lists[1].size()), lists[1].data(),
                                          static_cast<int>(lists[2].size()), lists[2].data(),
                                          static_cast<int>(lists[3].size()), lists[3].data(), endFlag, &origin,
                                          &direction, 0, taperLength, 2);
    }

    // Tags of the two bodies, owned by the fixture: created in SetUp and deleted in TearDown.
    GM_tag_t shaft_ = 0, block_ = 0;
    int wall_ = 0;
    // The shaft's two faces other than wall_, both bounded by a circular rim.
    std::vector<int> ends_;
    ComPtr<HostHoleData> data_;
};

// Follows one thread through its life: written, checked in the raw fields, read back into a new
// hole data object, overwritten, doubled by the other end flag, and finally cleaned off. Later
// steps build on the attribute left by earlier ones, so their order matters.
TEST_F(HoleAttributeTest, AThreadIsWrittenInLayoutFiveAndReadBackWhole) {
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::nullopt);
    std::vector<int> lists[4] = {{wall_}, {ends_[0]}, {}, {ends_[1]}};
    ASSERT_EQ(Write(lists), 0);
    // The designation gave the diameter (metric M10, external: value2 8.5 mm).
    EXPECT_DOUBLE_EQ(data_->values.holeDiameter, 0.0085);
    std::vector<int> attributes = Attributes(wall_);
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_TRUE(Attributes(ends_[0]).empty());   // only faces of list 1 carry it
    int a = attributes[0];
    EXPECT_EQ(Ints(a, 0), std::vector<int>{5});
    std::vector<int> ints = Ints(a, 1);
    // A header of 14 ints, one count for each of the four lists, and three face identifiers: 21 in
    // all.
    ASSERT_EQ(ints.size(), 14u + 4u + 3u);
    EXPECT_EQ(ints[9], 1);   // end flag
    // Each list is stored as its count followed by its identifiers, so the empty third list leaves
    // only a 0 between the others.
    EXPECT_EQ(std::vector<int>(ints.begin() + 14, ints.end()),
              (std::vector<int>{1, Identifier(wall_), 1, Identifier(ends_[0]), 0, 1, Identifier(ends_[1])}));
    EXPECT_EQ(Doubles(a, 2).size(), 20u);

    HoleDataValues values;
    // Two entries, because a face may carry up to two hole attributes and the reader fills one
    // entry for each.
    HoleAttributeInfo infos[2];
    // The values pointer is supplied by the caller. With it set, the reader also delivers the
    // stored values in a plain struct beside the hole data object.
    infos[0].values = &values;
    int count = 0;
    ASSERT_EQ(QXGetHoleInfoEx(wall_, &count, infos), 0);
    ASSERT_EQ(count, 1);
    const HoleAttributeInfo& info = infos[0];
    EXPECT_EQ(info.version, 5);
    EXPECT_EQ(info.endFlag, 1);
    ASSERT_EQ(info.count1, 1);
    EXPECT_EQ(info.faces1[0], wall_);
    ASSERT_EQ(info.count2, 1);
    EXPECT_EQ(info.faces2[0], ends_[0]);
    EXPECT_EQ(info.count3, 0);
    // An empty list is returned as a null pointer, so callers must go by the count before
    // indexing.
    EXPECT_EQ(info.faces3, nullptr);
    ASSERT_EQ(info.count4, 1);
    EXPECT_EQ(info.faces4[0], ends_[1]);
    EXPECT_EQ(info.origin.z, 0.015);
    EXPECT_EQ(info.direction.z, -1.0);
    ASSERT_NE(info.holeData, nullptr);
    void* raw = nullptr;
    ASSERT_EQ(info.holeData->QueryInterface(IJHoleData::iid, &raw), S_OK);
    ComPtr<IJHoleData> read;
    // QueryInterface returns a reference that is already counted. Attach takes it over without
    // adding another, so the object is released once.
    read.Attach(static_cast<IJHoleData*>(raw));
    auto* back = static_cast<HostHoleData*>(read.Get());
    EXPECT_EQ(back->values.holeType, 2);
    EXPECT_EQ(back->values.depthDimensionKind, 3);   // a stored 5 is restored as 3
    // The plain struct keeps the stored number, while the hole data object above received the
    // mapped 3. The two outputs are not interchangeable for this value.
    EXPECT_EQ(values.depthDimensionKind, 5);
    EXPECT_EQ(back->values.holeOption, 7);
    EXPECT_DOUBLE_EQ(back->values.holeDiameter, 0.0085);
    EXPECT_EQ(back->values.counterboreDiameter, 0.012);
    EXPECT_EQ(back->values.bottomDepthReference, 1);
    EXPECT_EQ(back->values.taperDimensionA, 0.25);
    // SetUp gives no second taper dimension, and it comes back as DBL_MAX rather than as 0.
    EXPECT_EQ(back->values.taperDimensionB, DBL_MAX);
    EXPECT_EQ(back->values.thread.thread.designation.str(), "M10");
    EXPECT_EQ(back->values.thread.length, 12.0);
    EXPECT_EQ(back->values.thread.thread.nominalDiameter, 10.0);
    // Thread table values are in millimetres, whereas holeDiameter is in metres: 8.5 here is the
    // same size as 0.0085 above.
    EXPECT_EQ(back->values.thread.thread.value1, 8.5);
    EXPECT_EQ(back->values.thread.thread.kind, kThreadKindStandard);
    // The setters were called in the interface's order.
    ASSERT_GE(back->calls.size(), 21u);
    EXPECT_EQ(back->calls.front(), "SetHoleType");
    EXPECT_EQ(back->calls[20], "SetTaperDimensionB");

    // Writing again reuses the attribute of the same definition.
    data_->values.holeDepth = 0.02;
    ASSERT_EQ(Write(lists), 0);
    std::vector<int> again = Attributes(wall_);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], a);
    // Index 7 is the hole depth. The new 0.02 shows that the existing attribute was rewritten and
    // not merely found.
    EXPECT_EQ(Doubles(a, 2)[7], 0.02);
    // The other end flag makes a second attribute; both are read.
    ASSERT_EQ(Write(lists, 0), 0);
    HoleAttributeInfo two[2];
    ASSERT_EQ(QXGetHoleInfoEx(wall_, &count, two), 0);
    EXPECT_EQ(count, 2);
    // The sum is 1 only for one attribute of each end flag, and it does not depend on which is
    // read first.
    EXPECT_EQ(two[0].endFlag + two[1].endFlag, 1);
    char threaded = 0;
    EXPECT_EQ(QXDoesFaceHaveThreadTreatment(wall_, &threaded), 0);
    EXPECT_EQ(threaded, 1);
    EXPECT_TRUE(QXDoesFaceHaveHoleAttribute(wall_));
    // A third attribute makes every gathering fail with 3.
    int third = 0;
    // This attribute is empty and of an older definition, yet it still counts towards the limit of
    // two.
    ASSERT_EQ(GM_ATTRIB_create_empty(wall_, FuAskHoleAttdefOld1(), &third), GM_ERR_OK);
    TAG_LIST list;
    EXPECT_EQ(QXGetFaceThreadAttributes(wall_, &list), 3);
    // On failure the list stays empty instead of holding the first two attributes.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(QXGetHoleInfoEx(wall_, &count, two), 3);
    // The clean-up takes them all off.
    EXPECT_EQ(QXCleanOffJunkHoleAttributes(wall_), 0);
    EXPECT_FALSE(QXDoesFaceHaveHoleAttribute(wall_));
}

// A part file keeps what the attribute's face lists point at: read back,
// the lists give the read body's own faces, each where its original was.
TEST_F(HoleAttributeTest, TheFaceListsFindTheSameFacesAfterSaveAndLoad) {
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::nullopt);
    std::vector<int> lists[4] = {{wall_}, {ends_[0]}, {}, {ends_[1]}};
    ASSERT_EQ(Write(lists), 0);
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/hole-attribute-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/shaft";
    GM_PART_transmit_o_t options{2, GM_transmit_format_text, 0, 0, 0};
    ASSERT_EQ(GM_PART_transmit(1, &shaft_, path.c_str(), &options), GM_ERR_OK);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_PART_receive(path.c_str(), &n, &bodies), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    GM_tag_t back = bodies[0];
    GM_MEMORY_free(bodies);
    // The kernel adds this extension to the path it was given. The file must be gone before rmdir,
    // which fails on a directory that is not empty.
    std::remove((path + ".kxt_txt").c_str());
    rmdir(dir);

    // The face of the read body lying where the original lay.
    auto counterpart = [&](int face) {
        // Two faces match when all six box coordinates agree within 1e-9. The shaft's ends share
        // their x and y extents but differ in z, so the box tells them apart. With no match the
        // result is 0.
        GM_box_t want{}, box{};
        GM_TOPOL_find_box(face, &want);
        for (int f : Faces(back)) {
            GM_TOPOL_find_box(f, &box);
            bool same = true;
            for (int i = 0; i < 6; ++i) same = same && std::fabs(box.coord[i] - want.coord[i]) < 1e-9;
            if (same) return f;
        }
        return 0;
    };
    const int wall = CylindricalFace(back);
    ASSERT_NE(wall, 0);
    HoleAttributeInfo infos[2];
    int count = 0;
    ASSERT_EQ(QXGetHoleInfoEx(wall, &count, infos), 0);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(infos[0].count1, 1);
    // The original shaft still exists in the session, so this also shows that the identifier was
    // resolved within the received body.
    EXPECT_EQ(infos[0].faces1[0], wall);
    ASSERT_EQ(infos[0].count2, 1);
    EXPECT_EQ(infos[0].faces2[0], counterpart(ends_[0]));
    ASSERT_EQ(infos[0].count4, 1);
    EXPECT_EQ(infos[0].faces4[0], counterpart(ends_[1]));
    // Guards the comparisons above: if the lists held 0 and counterpart found nothing, both would
    // agree on 0 and pass.
    EXPECT_NE(infos[0].faces2[0], infos[0].faces4[0]);
    // The received body is unknown to the fixture, so TearDown would not delete it.
    GM_ENTITY_delete(1, &back);
}

// The limit applies to the whole integer field, header and counts included, and stands at 255
// ints. A list may name the same face repeatedly, which lets one wall fill lists of any length.
TEST_F(HoleAttributeTest, ListLengthsAreBoundedBeforeAnythingIsWritten) {
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::nullopt);
    std::vector<int> lists[4] = {{wall_, wall_, wall_}, {ends_[0], ends_[1]}, {}, {ends_[0]}};
    ASSERT_EQ(Write(lists), 0);
    EXPECT_EQ(Ints(Attributes(wall_)[0], 1).size(), 14u + 4u + 6u);   // 24 ints
    // Starts from a clean face, so that finding no attribute below shows the refused write left
    // nothing behind.
    QXCleanOffJunkHoleAttributes(wall_);
    std::vector<int> many[4] = {std::vector<int>(250, wall_), {}, {}, {}};
    // 14 + 4 + 250 = 268 ints, which is over the limit.
    EXPECT_EQ(Write(many), 901);
    EXPECT_FALSE(QXDoesFaceHaveHoleAttribute(wall_));
    // 237 faces: 14 + 4 + 237 = 255 ints still fit.
    std::vector<int> most[4] = {std::vector<int>(237, wall_), {}, {}, {}};
    EXPECT_EQ(Write(most), 0);
    std::vector<int> over[4] = {std::vector<int>(238, wall_), {}, {}, {}};
    // One face more gives 14 + 4 + 238 = 256 ints, the first size that is refused.
    EXPECT_EQ(Write(over), 901);
}

// "M10 x 9" does not resolve by its designation, so the writer falls back on the diameter of the
// face. The result then depends on whether the face has one.
TEST_F(HoleAttributeTest, AnUnresolvedThreadIsWrittenAndReportedWith3) {
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::nullopt);
    data_->values.thread.thread.designation = GUserText("M10 x 9");
    // On the Ø10 wall the thread is resolved by the face's diameter.
    std::vector<int> onWall[4] = {{wall_}, {}, {}, {}};
    EXPECT_EQ(Write(onWall), 0);
    EXPECT_DOUBLE_EQ(data_->values.holeDiameter, 0.0085);
    // A plane face gives no diameter: the thread stays unresolved.
    data_->values.holeDiameter = 0.0;
    int plane = Faces(block_)[0];
    std::vector<int> lists[4] = {{plane}, {}, {}, {}};
    // The code 3 here reports an unresolved thread, not a failed write: the attribute is present
    // afterwards, so callers must not take 3 to mean that nothing was stored.
    EXPECT_EQ(Write(lists), 3);
    EXPECT_EQ(Attributes(plane).size(), 1u);
    // The first write had stored 0.0085 in the same object. The reset to 0 before this write makes
    // it visible that the diameter was left alone.
    EXPECT_EQ(data_->values.holeDiameter, 0.0);
    // No hole data: 39.
    EXPECT_EQ(QXSetHoleInfoIntoAttribute(nullptr, 0, 1, lists[0].data(), 0, nullptr, 0, nullptr, 0, nullptr, 1,
                                         nullptr, nullptr, 0, 0, 2),
              39);
}

// ---- older layouts ------------------------------------------------------------------------

struct LayoutCase {
    int version;
    // Number of ints in field 1 before the first list count: 10 up to version 3, 11 in version 4
    // and 14 in version 5.
    int headerLength;
    // Number of reals in field 2. Version 2 has 20 because its last six are the axis; version 5
    // also has 20, but with taper values in those places.
    int doubleCount;
    // True where the axis is stored as two vectors in field 4. Version 1 stores no axis, and
    // version 2 keeps it among the doubles.
    bool axisField;
};

class StoredLayout : public HoleAttributeTest, public ::testing::WithParamInterface<LayoutCase> {};

// Builds the attribute field by field instead of through the writer, which produces layout 5. The
// same definition serves for each version, so the reader has to choose the layout from the number
// in field 0.
TEST_P(StoredLayout, ReadsBackIntoTheHoleData) {
    const LayoutCase c = GetParam();
    int attribute = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(wall_, FuAskHoleAttdefOld2(), &attribute), GM_ERR_OK);
    std::vector<int> ints(static_cast<std::size_t>(c.headerLength), 0);
    ints[0] = 4;        // hole type
    ints[2] = 1;        // threaded
    ints[3] = 6;        // thread code
    ints[5] = 0;        // internal
    ints[8] = 1;        // metric
    ints[9] = 1;        // end flag
    // Headers of 10 ints have no place for the thread kind, and the reader then reports the
    // standard kind.
    if (c.headerLength > 10) ints[10] = kThreadKindTaperPipe;
    if (c.headerLength > 11) ints[11] = 2, ints[12] = 3, ints[13] = 4;
    // The first list gets two entries, the wall and a missing face; the other three are just a
    // count of 0.
    for (int k = 0; k < 4; ++k) {
        ints.push_back(k == 0 ? 2 : 0);
        if (k == 0) ints.push_back(Identifier(wall_)), ints.push_back(-1);
    }
    GM_ATTRIB_set_ints(attribute, 0, 1, &c.version);
    GM_ATTRIB_set_ints(attribute, 1, static_cast<int>(ints.size()), ints.data());
    std::vector<double> doubles(static_cast<std::size_t>(c.doubleCount));
    // Each value reveals its own index: 8.5 can only have come from index 8, and 14.5 only from
    // index 14.
    for (std::size_t i = 0; i < doubles.size(); ++i) doubles[i] = 0.5 + static_cast<double>(i);
    if (c.doubleCount) GM_ATTRIB_set_doubles(attribute, 2, c.doubleCount, doubles.data());
    GM_ATTRIB_set_string(attribute, 3, "M8 x 1");
    if (c.axisField) {
        GM_vector_t axis[2] = {{{1, 2, 3}}, {{0, 1, 0}}};
        GM_ATTRIB_set_vectors(attribute, 4, 2, axis);
    }

    HoleAttributeInfo infos[2];
    HoleDataValues values;
    infos[0].values = &values;
    int count = 0;
    ASSERT_EQ(QXGetHoleInfoEx(wall_, &count, infos), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(infos[0].version, c.version);
    ASSERT_EQ(infos[0].count1, 2);
    EXPECT_EQ(infos[0].faces1[0], wall_);
    EXPECT_EQ(infos[0].faces1[1], 0);   // -1: a null entry
    EXPECT_EQ(values.holeType, 4);
    EXPECT_EQ(values.thread.code, 6);
    EXPECT_EQ(values.thread.thread.designation.str(), "M8 x 1");
    EXPECT_EQ(values.thread.thread.kind, c.headerLength > 10 ? kThreadKindTaperPipe : kThreadKindStandard);
    // Doubles: none in version 1 (they read as 0).
    EXPECT_EQ(values.holeDiameter, c.doubleCount ? 0.5 : 0.0);
    EXPECT_EQ(values.thread.length, c.doubleCount ? 8.5 : 0.0);
    // Index 14 is a taper value only from version 4 on. Version 2 also has a double there, but it
    // is the x of the origin, so the count of doubles cannot decide the meaning.
    EXPECT_EQ(values.thread.thread.taperValueA, c.version >= 4 ? 14.5 : 0.0);
    EXPECT_EQ(values.bottomDepthReference, c.version == 5 ? 2 : 0);
    // A dimension the layout does not store reads as DBL_MAX, unlike the missing doubles of
    // version 1, which read as 0.
    EXPECT_EQ(values.taperDimensionA, c.version == 5 ? 18.5 : DBL_MAX);
    if (c.version == 2) {
        // In version 2 the doubles 14 to 16 are the origin and 17 to 19 the direction, so the last
        // component is 19.5.
        EXPECT_EQ(infos[0].origin.x, 14.5);
        EXPECT_EQ(infos[0].direction.z, 19.5);
    } else if (c.axisField) {
        EXPECT_EQ(infos[0].origin.y, 2.0);
        EXPECT_EQ(infos[0].direction.y, 1.0);
    } else {
        // Version 1 is the case left here: it has no axis in either place, and the origin is
        // marked as unset.
        EXPECT_EQ(infos[0].origin.x, DBL_MAX);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, StoredLayout,
                         ::testing::Values(LayoutCase{1, 10, 0, false}, LayoutCase{2, 10, 20, false},
                                           LayoutCase{3, 10, 14, true}, LayoutCase{4, 11, 18, true},
                                           LayoutCase{5, 14, 20, true}),
                         [](const auto& info) { return "Version" + std::to_string(info.param.version); });

TEST_F(HoleAttributeTest, LayoutsThatDoNotFitAreRefusedWith3) {
    struct Case {
        const char* name;
        int version;
        int ints;
        int doubles;
        // Counts vectors, not axes: an axis takes two, an origin and a direction, so 4 stands for
        // two axes.
        int axes;
    };
    const Case cases[] = {
        {"version 0", 0, 14 + 4, 20, 2}, {"version 6", 6, 14 + 4, 20, 2}, {"short header", 5, 13, 20, 2},
        {"19 doubles", 5, 14 + 4, 19, 2}, {"two axes", 5, 14 + 4, 20, 4}, {"no axis", 3, 10 + 4, 14, 0},
        {"a count beyond the ints", 5, 14 + 3, 20, 2},
    };
    for (const Case& c : cases) {
        // Without this the attributes would pile up, and from the third case on the reader would
        // return 3 for having too many, whatever the layout.
        QXCleanOffJunkHoleAttributes(wall_);
        int attribute = 0;
        ASSERT_EQ(GM_ATTRIB_create_empty(wall_, FuAskHoleAttdef(), &attribute), GM_ERR_OK);
        std::vector<int> ints(static_cast<std::size_t>(c.ints), 0);
        // Only three ints follow the header, and the last claims five identifiers. A reader that
        // relied on the count would run past the end of the field.
        if (c.ints == 14 + 3) ints.back() = 5;   // list 3 claims five identifiers
        std::vector<double> doubles(static_cast<std::size_t>(c.doubles), 0.0);
        std::vector<GM_vector_t> axes(static_cast<std::size_t>(c.axes), GM_vector_t{{0, 0, 1}});
        GM_ATTRIB_set_ints(attribute, 0, 1, &c.version);
        GM_ATTRIB_set_ints(attribute, 1, c.ints, ints.data());
        GM_ATTRIB_set_doubles(attribute, 2, c.doubles, doubles.data());
        if (c.axes) GM_ATTRIB_set_vectors(attribute, 4, c.axes, axes.data());
        HoleAttributeInfo infos[2];
        int count = 0;
        EXPECT_EQ(QXGetHoleInfoEx(wall_, &count, infos), 3) << c.name;
        // A refused attribute leaves no half-filled entry: the count is 0 and no hole data object
        // is handed out.
        EXPECT_EQ(count, 0) << c.name;
        EXPECT_EQ(infos[0].holeData, nullptr) << c.name;
    }
}

// This attribute has its own definition and field order: doubles first, then the designation, then
// ints. It carries no version number, so the reader must recognise it by its definition.
TEST_F(HoleAttributeTest, TheOldestThreadAttributeReadsAsAThreadInDatabaseUnits) {
    int legacyDef = 0;
    ASSERT_EQ(FuGetThreadAttdef(&legacyDef, 0), 0);
    int attribute = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(wall_, legacyDef, &attribute), GM_ERR_OK);
    // The first number returns as the thread length and the third as the hole diameter, both
    // unconverted.
    const double d[3] = {0.012, 0.001, 0.01};
    const int i[2] = {1, 0};
    GM_ATTRIB_set_doubles(attribute, 0, 3, d);
    GM_ATTRIB_set_string(attribute, 1, "M10");
    GM_ATTRIB_set_ints(attribute, 2, 2, i);
    HoleAttributeInfo infos[2];
    HoleDataValues values;
    infos[0].values = &values;
    int count = 0;
    ASSERT_EQ(QXGetHoleInfoEx(wall_, &count, infos), 0);
    ASSERT_EQ(count, 1);
    // Version 0 is reported for this definition only; a 0 stored in the newer layout is refused,
    // as the test before this one shows.
    EXPECT_EQ(infos[0].version, 0);
    EXPECT_EQ(infos[0].endFlag, 1);
    EXPECT_EQ(infos[0].count1, 0);
    EXPECT_EQ(values.unitSystem, 2);
    EXPECT_EQ(values.treatment, 1);
    EXPECT_EQ(values.holeDiameter, 0.01);
    EXPECT_EQ(values.thread.code, 5);
    EXPECT_EQ(values.thread.length, 0.012);
    EXPECT_EQ(values.thread.thread.valueSelector, kThreadExternal);   // the shaft's face runs with its surface
    char threaded = 0;
    EXPECT_EQ(QXDoesFaceHaveThreadTreatment(wall_, &threaded), 0);
    EXPECT_EQ(threaded, 1);
}

// ---- refurbishing ---------------------------------------------------------------------------

TEST_F(HoleAttributeTest, RefurbishingRewritesListsAndOnlyAVersionTwoAxis) {
    // Replaces whatever is on the wall with one attribute whose lists have lengths 2, 1, 0 and 0,
    // and returns its tag. The clean-up removes the attribute of the step before, so an older tag
    // must not be used after this call.
    auto stored = [&](int version, int doubles) {
        QXCleanOffJunkHoleAttributes(wall_);
        int attribute = 0;
        EXPECT_EQ(GM_ATTRIB_create_empty(wall_, FuAskHoleAttdef(), &attribute), GM_ERR_OK);
        std::vector<int> ints(static_cast<std::size_t>(version == 5 ? 14 : 10), 0);
        for (int k : {2, 1, 0, 0}) {
            ints.push_back(k);
            for (int n = 0; n < k; ++n) ints.push_back(Identifier(n == 0 ? wall_ : ends_[0]));
        }
        GM_ATTRIB_set_ints(attribute, 0, 1, &version);
        GM_ATTRIB_set_ints(attribute, 1, static_cast<int>(ints.size()), ints.data());
        std::vector<double> d(static_cast<std::size_t>(doubles), 0.0);
        GM_ATTRIB_set_doubles(attribute, 2, doubles, d.data());
        if (version >= 3) {
            GM_vector_t axis[2] = {{{0, 0, 0}}, {{0, 0, 1}}};
            GM_ATTRIB_set_vectors(attribute, 4, 2, axis);
        }
        return attribute;
    };
    // The replacement lists have the same lengths as the stored ones, 2 and 1, which the operation
    // requires.
    const int moved[2] = {Identifier(ends_[1]), Identifier(wall_)};
    const int one[1] = {Identifier(ends_[1])};
    // Version 2 with argument 2: the axis follows.
    int a = stored(2, 20);
    EXPECT_EQ(QXRefurbishHoleAttributeOnFace(wall_, a, 1, 2, 3, 0, 1, 0, 2, moved, 1, one, 0, nullptr, 0, nullptr, 2, 0), 0);
    std::vector<double> d = Doubles(a, 2);
    // The new origin (1, 2, 3) and direction (0, 1, 0) land in doubles 14 to 19, where version 2
    // keeps its axis.
    EXPECT_EQ(std::vector<double>(d.begin() + 14, d.end()), (std::vector<double>{1, 2, 3, 0, 1, 0}));
    std::vector<int> ints = Ints(a, 1);
    // After the 10 header ints, index 10 is the count of the first list and 11 its first
    // identifier.
    EXPECT_EQ(ints[11], moved[0]);
    // Version 2 with argument 5: only the lists change.
    a = stored(2, 20);
    EXPECT_EQ(QXRefurbishHoleAttributeOnFace(wall_, a, 1, 2, 3, 0, 1, 0, 2, moved, 1, one, 0, nullptr, 0, nullptr, 5, 0), 0);
    EXPECT_EQ(Doubles(a, 2)[14], 0.0);
    // Version 5 with argument 2: its doubles and axis stay.
    a = stored(5, 20);
    EXPECT_EQ(QXRefurbishHoleAttributeOnFace(wall_, a, 1, 2, 3, 0, 1, 0, 2, moved, 1, one, 0, nullptr, 0, nullptr, 2, 0), 0);
    // In version 5 this double is a taper value, so writing the axis here as in version 2 would
    // corrupt the thread data.
    EXPECT_EQ(Doubles(a, 2)[14], 0.0);
    // The version 5 header has 14 ints, so the first identifier is at index 15 and not 11.
    EXPECT_EQ(Ints(a, 1)[15], moved[0]);
    // A shorter list: 948, nothing written.
    a = stored(5, 20);
    std::vector<int> before = Ints(a, 1);
    EXPECT_EQ(QXRefurbishHoleAttributeOnFace(wall_, a, 0, 0, 0, 0, 0, 1, 1, one, 1, one, 0, nullptr, 0, nullptr, 5, 0), 948);
    EXPECT_EQ(Ints(a, 1), before);
    // Null arrays with markMissing: every identifier becomes -1 and reads as a null entry.
    a = stored(5, 20);
    // The counts must still match the stored 2 and 1, although no arrays are passed.
    EXPECT_EQ(QXRefurbishHoleAttributeOnFace(wall_, a, 0, 0, 0, 0, 0, 1, 2, nullptr, 1, nullptr, 0, nullptr, 0, nullptr, 5, 1), 0);
    TAG_LIST l1, l2, l3, l4;
    ASSERT_EQ(QXGetHoleFacesFromAttribute(wall_, a, &l1, &l2, &l3, &l4), 0);
    EXPECT_EQ(l1.Count(), 2);
    EXPECT_EQ(l1[0], 0);
    EXPECT_EQ(l1[1], 0);
    EXPECT_EQ(l2.Count(), 1);
    EXPECT_EQ(l2[0], 0);
    // A version-1 attribute is left as it is.
    a = stored(1, 0);
    // The counts of 0 do not match the stored lists, yet the result is 0 and not 948: version 1 is
    // passed over before lengths matter.
    EXPECT_EQ(QXRefurbishHoleAttributeOnFace(wall_, a, 0, 0, 0, 0, 0, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 5, 0), 0);
    EXPECT_EQ(Ints(a, 1).size(), 10u + 4u + 3u);
}

TEST_F(HoleAttributeTest, FacesWithHoleAttributesAreListedOnce) {
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::nullopt);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int count = -1;
    int* faces = nullptr;
    EXPECT_EQ(QXGetFacesWithHoleAttributes(shaft_, &count, &faces), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(faces, nullptr);
    std::vector<int> lists[4] = {{wall_, ends_[0]}, {}, {}, {}};
    ASSERT_EQ(Write(lists, 1), 0);
    // Both faces now carry two attributes, one for each end flag. Listing by attribute would give
    // four entries, but the result must be two faces.
    ASSERT_EQ(Write(lists, 0), 0);
    ASSERT_EQ(QXGetFacesWithHoleAttributes(shaft_, &count, &faces), 0);
    ASSERT_EQ(count, 2);
    std::vector<int> got(faces, faces + count);
    // The array is kernel memory that the caller has to free. It is copied first because the
    // comparison still needs it.
    GM_MEMORY_free(faces);
    // The order of the returned faces is not part of what is tested, so both sides are sorted.
    std::sort(got.begin(), got.end());
    std::vector<int> want = {wall_, ends_[0]};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(QXGetFacesWithHoleAttributes(block_, &count, &faces), 0);
    EXPECT_EQ(count, 0);
    // The consistency check is off unless switched on.
    EXPECT_EQ(QXTestThreadInfoRetrieval(shaft_), 0);
    QXSetThreadInfoRetrievalCheck(true);
    EXPECT_EQ(QXTestThreadInfoRetrieval(shaft_), 0);
    // The switch is not part of the fixture and would stay on for later tests in the same process.
    QXSetThreadInfoRetrievalCheck(false);
}

// ---- face proxies ---------------------------------------------------------------------------

TEST_F(HoleAttributeTest, AProxyGivesTheCircularEdgesOfItsFacesAndTheThreadSide) {
    ComPtr<tbhost::HostSelection> proxy = ComMake<tbhost::HostSelection>();
    // The faces come from two bodies on purpose of the check below: body reports the shaft even
    // though the third face belongs to the block.
    proxy->SetEntities({wall_, ends_[0], Faces(block_)[0]});
    TopoProxyEdges edges{};
    ASSERT_EQ(JMGetEdgesOfTopoProxy(proxy->GetUnknown(), &edges), S_OK);
    EXPECT_EQ(edges.body, static_cast<int>(shaft_));
    ASSERT_EQ(edges.faceCount, 3);
    EXPECT_EQ(edges.faces[0].face, wall_);
    ASSERT_EQ(edges.faces[0].edgeCount, 2);   // the two rims, not the seam
    int n = 0;
    GM_tag_t* all = nullptr;
    GM_FACE_ask_edges(wall_, &n, &all);
    std::vector<int> circles;
    // Works out the expected edges independently, keeping those whose curve is a circle. The seam
    // is an edge of the wall as well, but not a circular one.
    for (int i = 0; i < n; ++i) {
        GM_tag_t curve = 0;
        int cls = 0;
        if (GM_EDGE_ask_curve(all[i], &curve) == 0 && GM_ENTITY_ask_class(curve, &cls) == 0 && cls == GM_CLASS_circle)
            circles.push_back(all[i]);
    }
    GM_MEMORY_free(all);
    EXPECT_EQ(std::vector<int>(edges.faces[0].edges, edges.faces[0].edges + 2), circles);   // the face's order
    // An end face is bounded by a single rim.
    EXPECT_EQ(edges.faces[1].edgeCount, 1);
    EXPECT_EQ(edges.faces[2].edgeCount, 0);   // a block face has lines only
    EXPECT_EQ(edges.faces[2].edges, nullptr);
    EXPECT_EQ(JMClearTopoProxyEdges(&edges), 0);
    EXPECT_EQ(edges.faces, nullptr);
    EXPECT_EQ(JMClearTopoProxyEdges(nullptr), E_INVALIDARG);
    EXPECT_EQ(JMGetEdgesOfTopoProxy(nullptr, &edges), E_INVALIDARG);

    // Starts at a value that is not expected, so an output left untouched cannot pass for the
    // external side.
    int orientation = -1;
    proxy->SetEntities({wall_});
    EXPECT_EQ(JMGetThreadLocationFromProxy(proxy->GetUnknown(), &orientation), S_OK);
    EXPECT_EQ(orientation, 1);   // a shaft: the thread is external
}

}  // namespace
