// Sheet-metal cutouts driven as the host drives them: a plate of a
// sheet-metal part (its faces marked as walls of sides 1 and 2), cut by
// JMSheetMetalCutoutFunction; results checked on the part body.
#include <gtest/gtest.h>
#include <host/body_facts.h>

#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "extrude/ExPlatform.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {


// Copies the kernel's face array into a vector and frees the array. A failed query gives an empty
// list rather than an error. The order is the kernel's own, so two lists compare equal only when
// both tags and order are unchanged, which the failing cuts rely on.
std::vector<int> SheetMetalCutFaces(int body) {
    int n = 0;
    int* f = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &f) == 0) out.assign(f, f + n);
    GM_MEMORY_free(f);
    return out;
}

// Answers -1 when the query fails. Tests take the count after the plate is built and again after
// the cut, so a tool or sheet body left behind shows up as a higher number.
int BodiesInPartition(int partition) {
    int n = 0;
    int* bodies = nullptr;
    if (GM_PARTITION_ask_bodies(partition, &n, &bodies) != 0) return -1;
    GM_MEMORY_free(bodies);
    return n;
}

// Shared set-up of the cut tests. A test builds the part with Plate, makes a feature with Cut,
// which only fills in its inputs, and then recomputes that feature through the document. The
// checks read the part body, asked anew through Body().
class SheetMetalCut : public ::testing::Test {
protected:
    // Replaces the document with an empty one, so it can also be called in the middle of a test to
    // start again from nothing.
    void SetUp() override { doc_ = HostDocument::Create(); }

    // Draws the closed loop o, o+u, o+u+v, o+v and back to o; the modulo joins the last line to
    // the first corner. The corners are taken as given, so o, u and v must lie in the given plane.
    ComPtr<HostProfile> Rectangle(const HostPlaneRecord& plane, const tagGPosition& o, const tagGVector& u,
                                  const tagGVector& v) {
        auto p = doc_->AddProfile(plane);
        const tagGPosition c[4] = {o,
                                   {o.x + u.x, o.y + u.y, o.z + u.z},
                                   {o.x + u.x + v.x, o.y + u.y + v.y, o.z + u.z + v.z},
                                   {o.x + v.x, o.y + v.y, o.z + v.z}};
        for (int i = 0; i < 4; ++i) p->Line(c[i], c[(i + 1) % 4]);
        return p;
    }
    ComPtr<HostProfile> Flat(double x0, double y0, double w, double h, double z) {
        return Rectangle(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}), {x0, y0, z}, {w, 0, 0}, {0, h, 0});
    }

    // The 100 x 50 x 2 plate of a sheet-metal part.
    void Plate(bool sheetMetal = true) {
        // Extrudes the 100 x 50 outline from z = 0 up by the depth in slot 6, which puts the
        // bottom at z = 0 and the top at z = 2, for a volume of 10000. A failed ASSERT leaves only
        // this helper, not the test that called it.
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto p = Flat(0, 0, 100, 50, 0.0);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13);
        args->Value(4, 2);
        args->Value(6, 2.0);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        // Without the sheet-metal data and the wall marks the part is a plain solid. The failing
        // cases need that, and the U channel starts from it because it marks its faces only once
        // its walls are up.
        if (!sheetMetal) return;
        FuSheetMetalBodyData data{1, 2.0, 1.0, 0.44};
        ASSERT_EQ(FuSetSheetMetalBodyData(Body(), &data), GM_ERR_OK);
        for (int face : SheetMetalCutFaces(Body())) {
            GM_box_t b{};
            ASSERT_EQ(GM_TOPOL_find_box(face, &b), 0);
            // A box holds the three minima and then the three maxima. A lowest z of 2 is met by
            // the top face alone, and a highest z of 0 by the bottom alone; the four edge faces
            // span 0 to 2 and get neither mark.
            if (b.coord[2] > 2.0 - 1e-9) FuSetSheetMetalFace(face, FuSheetFaceWall, 1);
            if (b.coord[5] < 1e-9) FuSetSheetMetalFace(face, FuSheetFaceWall, 2);
        }
    }

    // Builds the cutout feature without running it, so a caller can still add inputs before the
    // recompute. Extent 15 depends on this, since its limits go into slots 7 to 10 afterwards.
    // Side 1 sends the tool against the normal of the profile's plane and side 2 along it.
    ComPtr<HostFeature> Cut(ComPtr<HostProfile> profile, int extent, int side, int option, int version = 13,
                            int profileSide = 0) {
        auto f = doc_->AddFeature("JMSheetMetalCutoutFunction", 3, version);
        auto args = std::make_unique<ArgTable>(14);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, extent);
        args->Value(4, side);
        // Zero means the slot stays unset, as for the closed profiles; the open notches pass a
        // side.
        if (profileSide) args->Value(5, profileSide);
        // Extent 13 is the one that takes a depth here. From a profile at z = 2 a depth of 10
        // reaches z = -8, well past the plate's bottom.
        if (extent == 13) args->Value(6, 10.0);
        args->Value(12, option);
        f->SetRecompute("JMSheetMetalCutoutFunction", std::move(args));
        return f;
    }

    int Body() const { return doc_->Part()->Body(); }
    int Partition() const { return doc_->Partition(); }

    // No integer tag attribute is left on the part.
    void ExpectNoEdgeTags() {
        // Unlike the kernel calls around it, this one is expected to answer nonzero. The count
        // starts at -1, so it can pass as zero only if the query wrote it.
        int def = 0;
        ASSERT_NE(FuAskTagAttdef(&def), 0);
        int n = -1;
        int* attribs = nullptr;
        ASSERT_EQ(GM_PART_ask_all_attribs(Body(), def, &n, &attribs), 0);
        GM_MEMORY_free(attribs);
        EXPECT_EQ(n, 0);
    }

    ComPtr<HostDocument> doc_;
};

struct RectCase {
    const char* name;
    int extent, side, option;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in place of its
// raw bytes.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class RectangularCut : public SheetMetalCut, public ::testing::WithParamInterface<RectCase> {};

// A 20 x 10 rectangle on the top of the plate, cut through.
TEST_P(RectangularCut, LeavesAHoleSquareToThePlate) {
    const RectCase& c = GetParam();
    Plate();
    // Counted with the plate in place and before the cut exists, so the count must come out the
    // same afterwards.
    const int bodies = BodiesInPartition(Partition());
    RecomputeResult r = doc_->Recompute(Cut(Flat(40, 20, 20, 10, 2.0), c.extent, c.side, c.option).Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    // The hole takes 20 x 10 x 2 = 400 from 10000. The plate's 6 faces stay and the hole adds 4
    // walls, giving 10.
    EXPECT_NEAR(BodyVolume(Body()), 9600.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 10);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    EXPECT_EQ(BodiesInPartition(Partition()), bodies);
    ExpectNoEdgeTags();
}

// The four rows share one expected result, since each extent passes right through the plate and
// the profile is parallel to it. The names become part of the test names, where GoogleTest takes
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RectangularCut,
                         ::testing::Values(RectCase{"throughAllBothFaces", 16, 1, 1},
                                           RectCase{"throughAllMidSurface", 16, 1, 182},
                                           RectCase{"finiteBothFaces", 13, 1, 1},
                                           RectCase{"finiteMidSurface", 13, 1, 182}),
                         [](const auto& info) { return std::string(info.param.name); });

// The from-to and both-sides routes of a sheet-metal cutout cut the 20 x 10
// rectangle square to the plate as the through-all cut does: 9600 and 10
// faces, whichever pair of limits bounds the tool.
TEST_F(SheetMetalCut, FromToAndBothSidesRoutesCutSquareToThePlate) {
    enum Kind { kPlanes, kFaces, kPlaneToFace, kConstructionFaces, kBothSides };
    const struct {
        const char* name;
        Kind kind;
    } rows[] = {
        {"plane to plane, z = 5 to z = -5", kPlanes},
        {"top face to bottom face", kFaces},
        {"plane z = 5 to the bottom face", kPlaneToFace},
        {"construction faces at z = 5 and z = -5", kConstructionFaces},
        {"through all on both sides", kBothSides},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs an uncut plate, so the document is made anew here; otherwise the second
        // row would meet the hole of the first.
        SetUp();
        Plate();
        // Both sides is extent 16 with side 6 and needs no limits. The other rows use extent 15,
        // and their two limits are filled in below before the recompute.
        auto f = Cut(Flat(40, 20, 20, 10, 2.0), row.kind == kBothSides ? 16 : 15, row.kind == kBothSides ? 6 : 1, 1);
        ArgTable* in = f->Inputs();
        // Holds the planes and selections until the row's recompute is over, as the pointers
        // inside the lambdas end with each call.
        std::vector<ComPtr<IUnknown>> keep;
        // Slots 9 and 10 take the first and second limit as planes, while 7 and 8 take them as
        // faces. The cast must give the same interface as the id passed beside it.
        auto plane = [&](int index, double z) {
            auto p = doc_->AddRefPlane(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
            keep.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(p.Get())));
            in->Set(index, static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid);
        };
        auto face = [&](int index, int entity) {
            auto sel = doc_->AddSelection({entity});
            keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
            in->Set(index, static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid);
        };
        // Lowest and highest z must both equal the height asked for, so a face matches only if it
        // is flat and lies there. The edge faces, from 0 to 2, match neither height. Zero means no
        // face was found.
        auto partFace = [&](double z) {
            for (int candidate : SheetMetalCutFaces(Body())) {
                GM_box_t b{};
                GM_TOPOL_find_box(candidate, &b);
                if (std::fabs(b.coord[2] - z) < 1e-9 && std::fabs(b.coord[5] - z) < 1e-9) return candidate;
            }
            return 0;
        };
        // The sheet is a body apart from the part and 20 larger than the plate in each direction.
        // It is made at height 0 and then moved to z, and its face serves as the limit.
        auto sheetFace = [&](double z) {
            int sheet = 0;
            EXPECT_EQ(GM_TEST_make_sheet(120, 70, 0.0, &sheet), 0);
            EXPECT_EQ(pf::BodyTranslate(sheet, {-10, -10, z}), 0);
            return SheetMetalCutFaces(sheet).front();
        };
        switch (row.kind) {
        case kPlanes:
            plane(9, 5.0);
            plane(10, -5.0);
            break;
        case kFaces:
            face(7, partFace(2.0));
            face(8, partFace(0.0));
            break;
        // Mixes the two kinds of limit: the first is a plane in slot 9, the second a face in slot
        // 8.
        case kPlaneToFace:
            plane(9, 5.0);
            face(8, partFace(0.0));
            break;
        case kConstructionFaces:
            face(7, sheetFace(5.0));
            face(8, sheetFace(-5.0));
            break;
        case kBothSides: break;
        }
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), 9600.0, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 10);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    }
}

// A profile on a plane tilted 30 degrees to the plate: the hole's walls
// stand square to the plate over the union of the tool's footprints on
// its two faces, each named after its profile element.
TEST_F(SheetMetalCut, TiltedProfileCutsSquareToThePlate) {
    Plate();
    const double a = 30.0 * kPi / 180.0;
    // The plane's normal and its y direction are perpendicular unit vectors. Stepping 10 along y
    // from z = 6 ends at z = 11, so the whole profile stays above the plate's top at z = 2.
    const tagGVector n{0, -std::sin(a), std::cos(a)}, y{0, std::cos(a), std::sin(a)};
    auto p = Rectangle(MakePlaneRecord({40, 20, 6}, n, {1, 0, 0}), {40, 20, 6}, {20, 0, 0},
                       {10 * y.x, 10 * y.y, 10 * y.z});
    RecomputeResult r = doc_->Recompute(Cut(p, 16, 1, 1).Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // A level section of the tilted tool is 10 / cos 30 = 11.547 long in y, and it shifts by 2 tan
    // 30 = 1.155 between the plate's two faces. Their union is 12.702, so the cut removes 2 x 20 x
    // 12.702 = 508.07.
    const double footprint = 10.0 / std::cos(a) + 2.0 * std::tan(a);
    EXPECT_NEAR(BodyVolume(Body()), 10000.0 - 2.0 * 20.0 * footprint, 1e-4);
    EXPECT_EQ(BodyFaceCount(Body()), 10);
    int walls = 0;
    for (int f : SheetMetalCutFaces(Body())) {
        GM_box_t b{};
        ASSERT_EQ(GM_TOPOL_find_box(f, &b), 0);
        // Keeps only faces within x 40 to 60 that are at least 1 high. The top and bottom have no
        // height, and the plate's outer faces reach x = 0 or x = 100, so the hole's walls are what
        // remains.
        if (b.coord[0] < 40.0 - 1e-6 || b.coord[3] > 60.0 + 1e-6 || b.coord[5] - b.coord[2] < 1.0) continue;
        ++walls;
        tagGUnitVector normal{};
        // A wall square to the plate and parallel to an axis has a box with no thickness, so the
        // box's centre lies on the wall. Height 1 is the middle of the plate.
        const tagGPosition mid{(b.coord[0] + b.coord[3]) / 2, (b.coord[1] + b.coord[4]) / 2, 1.0};
        ASSERT_EQ(pf::EvaluateFaceAtPosition(f, &mid, nullptr, nullptr, &normal), 0);
        EXPECT_NEAR(normal.z, 0.0, 1e-9);
        int id = 0;
        // The rectangle has four lines, hence ids 1 to 4. Starting from 0 keeps an id that was
        // never written from passing.
        ASSERT_EQ(pf::AskFirstNameId(f, &id), 0);
        EXPECT_GE(id, 1) << "a wall named after its profile element";
        EXPECT_LE(id, 4);
    }
    // Without this count the checks in the loop would also pass if no face got through the filter.
    EXPECT_EQ(walls, 4);
    ExpectNoEdgeTags();
}

struct FailCase {
    const char* name;
    double x0, y0, w, h;
    bool sheetMetal;
    int featureError;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class FailingCut : public SheetMetalCut, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailingCut, LeavesThePartAsItWas) {
    const FailCase& c = GetParam();
    Plate(c.sheetMetal);
    // The body tag, the face tags in order and the number of bodies are all noted before the cut.
    // Comparing them afterwards shows that the same body is still there, not merely one of the
    // same shape.
    const int body = Body();
    const std::vector<int> faces = SheetMetalCutFaces(body);
    const int bodies = BodiesInPartition(Partition());
    RecomputeResult r = doc_->Recompute(Cut(Flat(c.x0, c.y0, c.w, c.h, 2.0), 16, 1, 1).Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(Body(), body);
    EXPECT_NEAR(BodyVolume(Body()), 10000.0, 1e-6);
    EXPECT_EQ(SheetMetalCutFaces(Body()), faces);
    EXPECT_EQ(BodiesInPartition(Partition()), bodies);
    ExpectNoEdgeTags();
}

// The first tool starts at x = 200, beyond the plate's end at 100. The second covers the full 100
// x 50 outline and would leave no material. The third would cut well on a marked plate and fails
// only because the sheet-metal data is absent; its kernel error 3 is turned into a feature error.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingCut,
    ::testing::Values(FailCase{"toolMissesThePlate204", 200, 20, 20, 10, true, 204},
                      FailCase{"toolTakesTheWholePlate216", 0, 0, 100, 50, true, 216},
                      FailCase{"noSheetMetalData", 40, 20, 20, 10, false, FsFeatureErrorFromKernelError(3)}),
    [](const auto& info) { return std::string(info.param.name); });

// A wall of the hole selected by its path is found again after the cut's
// profile moves 5 along x.
TEST_F(SheetMetalCut, HoleWallSelectedByPathFollowsTheProfile) {
    Plate();
    auto profile = Flat(40, 20, 20, 10, 2.0);
    auto cut = Cut(profile, 16, 1, 1);
    ASSERT_EQ(doc_->Recompute(cut.Get()).status, S_OK);
    // Finds a face lying flat at the given x, or 0 if there is none. For 40 and 45 that can only
    // be a wall of the hole, as the plate's own end faces are at 0 and 100.
    auto wallAtX = [&](double x) {
        for (int f : SheetMetalCutFaces(Body())) {
            GM_box_t b{};
            if (GM_TOPOL_find_box(f, &b) == 0 && std::fabs(b.coord[0] - x) < 1e-6 && std::fabs(b.coord[3] - x) < 1e-6)
                return f;
        }
        return 0;
    };
    const int wall = wallAtX(40.0);
    ASSERT_NE(wall, 0);
    NmPath* path = nullptr;
    ASSERT_TRUE(SUCCEEDED(NmCreateEntityPath(wall, Body(), doc_->Domain(), &path, nullptr, 1)) && path);
    int length = 0;
    unsigned char* data = nullptr;
    ASSERT_TRUE(SUCCEEDED(NmGetPathBytes(path, &length, &data)) && data);
    // The bytes are copied before their buffer and the path are freed, so only this copy is
    // carried over the regeneration.
    const std::vector<std::uint8_t> bytes(data, data + length);
    NmFreePathBytes(data);
    NmFreePath(path);
    // Created with no entities, so whatever it finds later comes from the path alone.
    auto selection = doc_->AddSelection({});
    selection->SetPath(bytes);

    profile->Translate({5, 0, 0});
    RecomputeResult r = doc_->Regenerate(cut.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // Still 9600 because the hole moved. Had the old one stayed as well, x 40 to 65 would be gone
    // and the volume would be 9500.
    EXPECT_NEAR(BodyVolume(Body()), 9600.0, 1e-6);
    TAG_LIST found;
    ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
    ASSERT_EQ(found.ValidCount(), 1);
    EXPECT_EQ(found[0], wallAtX(45.0));
}

// An open profile: three sides of a 20 x 10 rectangle on the top of the
// plate, running out over its far edge (y = 50), cut through as a notch.
// Profile side 1 or 2 takes the material inside the three sides; the back
// face of the plate splits in two beside the notch's three walls.
struct NotchCase {
    const char* name;
    int extent, profileSide, option;
};
void PrintTo(const NotchCase& c, std::ostream* os) { *os << c.name; }

class OpenNotch : public SheetMetalCut, public ::testing::WithParamInterface<NotchCase> {
protected:
    // The two side lines start at y = 55, which is 5 beyond the plate's edge at 50, and no line
    // joins their outer ends. The notch therefore opens through the edge, and y0 sets its depth:
    // 40 leaves it 10 deep.
    ComPtr<HostFeature> NotchCut(double y0, const NotchCase& c) {
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 2}, {0, 0, 1}, {1, 0, 0}));
        p->Line({40, 55, 2}, {40, y0, 2});
        p->Line({40, y0, 2}, {60, y0, 2});
        p->Line({60, y0, 2}, {60, 55, 2});
        return Cut(p, c.extent, 1, c.option, 13, c.profileSide);
    }
};

TEST_P(OpenNotch, CutsANotchSquareToThePlate) {
    const NotchCase& c = GetParam();
    Plate();
    const int bodies = BodiesInPartition(Partition());
    RecomputeResult r = doc_->Recompute(NotchCut(40, c).Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), 10000.0 - 20.0 * 10.0 * 2.0, 1e-6);
    // The face at y = 50 becomes two, which makes 7 with the other five, and the notch adds 3
    // walls.
    EXPECT_EQ(BodyFaceCount(Body()), 10);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    EXPECT_EQ(BodiesInPartition(Partition()), bodies);
    ExpectNoEdgeTags();
}

// The open route on a part without sheet-metal data fails cleanly.
TEST_F(OpenNotch, WithoutSheetMetalDataLeavesThePartAsItWas) {
    Plate(false);
    const int body = Body();
    const std::vector<int> faces = SheetMetalCutFaces(body);
    const int bodies = BodiesInPartition(Partition());
    // This is a plain TEST_F on a parameterised fixture, where GetParam() has no value to give, so
    // the case is written out by hand.
    RecomputeResult r = doc_->Recompute(NotchCut(40, NotchCase{"", 16, 1, 1}).Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, FsFeatureErrorFromKernelError(3));
    EXPECT_EQ(Body(), body);
    EXPECT_NEAR(BodyVolume(Body()), 10000.0, 1e-6);
    EXPECT_EQ(SheetMetalCutFaces(Body()), faces);
    EXPECT_EQ(BodiesInPartition(Partition()), bodies);
    ExpectNoEdgeTags();
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenNotch,
                         ::testing::Values(NotchCase{"throughAllBothFaces", 16, 1, 1},
                                           NotchCase{"finiteBothFaces", 13, 1, 1},
                                           NotchCase{"throughAllMidSurface", 16, 1, 182}),
                         [](const auto& info) { return std::string(info.param.name); });

// A U channel of a sheet-metal part: a 100 x 50 x 2 base and two walls 28
// high at its ends, 96 apart; sides 1 inside, 2 outside.
class UChannel : public SheetMetalCut, public ::testing::WithParamInterface<std::pair<int, double>> {
protected:
    // Adds the walls first and marks the faces last, so the marks go on the faces of the finished
    // channel.
    void Channel() {
        Plate(false);
        for (double x : {0.0, 98.0}) {
            auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
            auto args = std::make_unique<ArgTable>(21);
            args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
            auto target = doc_->AddPartTarget();
            // Slot 1 names the part as the target, so the wall joins the existing body. The base
            // plate had no body to join and leaves this slot unset.
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
            auto p = Flat(x, 0, 2, 50, 2.0);
            args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
            args->Value(3, 13);
            args->Value(4, 2);
            args->Value(6, 28.0);
            f->SetRecompute("JMProtrusionFunction", std::move(args));
            ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        }
        // The base gives 10000 and each wall 2 x 50 x 28 = 2800, so 15600 also confirms that the
        // walls do not overlap the base.
        ASSERT_NEAR(BodyVolume(Body()), 15600.0, 1e-6);
        FuSheetMetalBodyData data{1, 2.0, 1.0, 0.44};
        ASSERT_EQ(FuSetSheetMetalBodyData(Body(), &data), GM_ERR_OK);
        for (int face : SheetMetalCutFaces(Body())) {
            GM_box_t b{};
            ASSERT_EQ(GM_TOPOL_find_box(face, &b), 0);
            // A face with no extent in x or z is flat in that direction. The z test also needs the
            // height: the base's inner face is at 2, while the walls' upper ends, also flat in z,
            // are at 30 and stay unmarked.
            const bool flatX = b.coord[3] - b.coord[0] < 1e-9, flatZ = b.coord[5] - b.coord[2] < 1e-9;
            if (flatZ && b.coord[2] > 2.0 - 1e-9 && b.coord[2] < 2.0 + 1e-9) FuSetSheetMetalFace(face, FuSheetFaceWall, 1);
            if (flatZ && b.coord[5] < 1e-9) FuSetSheetMetalFace(face, FuSheetFaceWall, 2);
            // The inner wall faces are at x = 2 and x = 98, the outer ones at 0 and 100. The same
            // side number on both walls keeps side 1 facing into the channel.
            if (flatX && (std::fabs(b.coord[0] - 2.0) < 1e-9 || std::fabs(b.coord[0] - 98.0) < 1e-9))
                FuSetSheetMetalFace(face, FuSheetFaceWall, 1);
            if (flatX && (std::fabs(b.coord[0]) < 1e-9 || std::fabs(b.coord[0] - 100.0) < 1e-9))
                FuSetSheetMetalFace(face, FuSheetFaceWall, 2);
        }
    }
};

// A to-next cut from outside the left wall across the channel: from
// version 3 (and -1, the newest) only the nearest wall is cut, earlier
// versions cut every piece the tool crosses.
TEST_P(UChannel, ToNextCutsTheNearestWall) {
    Channel();
    // The rectangle covers y 20 to 30 and z 10 to 20 at x = -10. That is above the base and below
    // the walls' upper ends, so a tool running along +x meets the two walls and nothing else.
    auto p = Rectangle(MakePlaneRecord({-10, 0, 0}, {1, 0, 0}, {0, 1, 0}), {-10, 20, 10}, {0, 10, 0}, {0, 0, 10});
    RecomputeResult r = doc_->Recompute(Cut(p, 14, 2, 1, GetParam().first).Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), GetParam().second, 1e-6);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    ExpectNoEdgeTags();
}

// Each pair is a feature version and the volume left. One opening takes 10 x 10 x 2 = 200, so
// cutting the near wall leaves 15400 and cutting both leaves 15200.
INSTANTIATE_TEST_SUITE_P(Versions, UChannel,
                         ::testing::Values(std::make_pair(3, 15400.0), std::make_pair(-1, 15400.0),
                                           std::make_pair(2, 15200.0)),
                         [](const auto& info) {
                             // The names are spelled out because a minus sign, as in -1, is not
                             // allowed in a test name.
                             return info.param.first == 3 ? std::string("version3")
                                    : info.param.first == -1 ? std::string("newest")
                                                             : std::string("version2");
                         });

}  // namespace
