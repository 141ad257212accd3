// The fillet weld: the member records, and the feature through the
// relationship engine and the host stand-ins on a T-joint (a base plate with
// a web standing on it), its beads checked against their closed forms.
#include <gtest/gtest.h>

#include <com/com.h>
#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <featutil/fu_weld.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/weld_interfaces.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <functional>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "weld/FilletWeldBead.h"
#include "weld/FilletWeldSection.h"
#include "weld/FilletWeldTestCase.h"
#include "weld/WeldMembers.h"

using namespace tbhost;
using namespace weld;

namespace {

// Builds a T-joint in metres, runs the fillet weld feature on its corner faces and checks the
// separate bead body that comes back. The fixture makes the plate and then the web, finds the
// faces by centroid, and turns an Inputs record into the feature's argument table; a test alters
// that record to get another bead or a refusal. Other tests look at the member records, the end
// cap keys, the journal files and the face set records on their own. Sizes are written in
// millimetres and scaled on the way in, while the kind number is passed as it is.
constexpr double kFwMm = 1e-3;
// Base plate 200 x 160 x 10 mm with a corner at the origin; the web 200
// long, 10 thick and 80 tall stands on it at y 75 .. 85.
constexpr double kFwLength = 200 * kFwMm, kFwWidth = 160 * kFwMm, kFwPlate = 10 * kFwMm;
// The web runs the full length of the plate, so it splits the plate's top into two separate faces,
// y 0 to 75 and y 85 to 160.
constexpr double kFwWebY0 = 75 * kFwMm, kFwWebY1 = 85 * kFwMm, kFwWebTall = 80 * kFwMm;
constexpr double kFwCube = kFwMm * kFwMm * kFwMm;

// A member object as a weldment hands it to a weld feature.
class FwMember final : public ComObject<FwMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    // The id is spread over several fields in different forms, so a label record can be traced to
    // its member and field: member 3 has first int 3, value 7.5 and last trailing int -3. Flavour
    // 1 makes a member whose identifier cannot be read.
    FwMember(int id, int flavour) : id_(id) {
        data_.ints[0] = id;
        data_.value = 2.5 * id;
        data_.trailing[1] = -id;
        const char16_t name[] = u"member";
        // The size of the array includes its terminator, so seven units are copied and the text
        // ends properly.
        std::memcpy(data_.texts[0], name, sizeof name);
        if (flavour == 1) unreadable_ = true;
    }
    HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) override {
        // GetIdentifier is the one call that fails for an unreadable member; GetData still
        // succeeds.
        if (unreadable_) return E_FAIL;
        identifier->values[0] = 77;
        identifier->values[1] = id_;
        identifier->values[2] = 10 * id_;
        identifier->values[3] = 100 * id_;
        return S_OK;
    }
    HRESULT GetData(WeldMemberPartData* data) override {
        *data = data_;
        return S_OK;
    }

private:
    int id_;
    bool unreadable_ = false;
    WeldMemberPartData data_;
};

// The faces of a body.
std::vector<int> FwFaces(int body) {
    // A failed ask gives an empty list, so a search over the result finds nothing instead of
    // reading a bad array.
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// The keys of the faces bound as the bead's end caps, sorted.
std::vector<std::vector<unsigned char>> FwCapKeys(int body) {
    std::vector<std::vector<unsigned char>> keys;
    for (int f : FwFaces(body)) {
        int length = 0;
        unsigned char* bytes = nullptr;
        // A face without a bound name is passed over, so the list holds the bound caps alone and
        // is empty for a bead that has none.
        if (NmAskBoundNameKey(f, kFilletBindFunction, 0, &length, &bytes) == S_OK && bytes)
            keys.emplace_back(bytes, bytes + length);
        NmFreeBoundNameKey(bytes);
    }
    // The second byte tells the two ends apart, so after sorting the key with 0 there comes first
    // and the key with 1 second.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Goes from vertex to point to coordinates; a vertex that fails at either step is left out.
std::vector<tagGPosition> FwVertexPoints(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<tagGPosition> out;
    if (GM_BODY_ask_vertices(body, &n, &a) == GM_ERR_OK && a)
        for (int i = 0; i < n; ++i) {
            GM_tag_t point = 0;
            GM_POINT_sf_t v{};
            if (GM_VERTEX_ask_point(a[i], &point) == GM_ERR_OK && GM_POINT_ask(point, &v) == GM_ERR_OK)
                out.push_back({v.position.coord[0], v.position.coord[1], v.position.coord[2]});
        }
    GM_MEMORY_free(a);
    return out;
}

// Compares each coordinate on its own within 1e-9 m, a millionth of a millimetre.
bool FwHasVertexAt(int body, double x, double y, double z) {
    for (const tagGPosition& p : FwVertexPoints(body))
        if (std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9 && std::fabs(p.z - z) < 1e-9) return true;
    return false;
}

// The imprint marks the faces of a body carry, sorted.
std::vector<int> FwFaceMarks(int body) {
    // Takes the first int of every imprint attribute on every face. A face without a mark adds
    // nothing, so a result of 1, 2, 3 on a bead of five faces means exactly three marks, with no
    // value twice.
    int attdef = 0;
    FuGetImprintAttdef(&attdef);
    std::vector<int> marks;
    for (int f : FwFaces(body)) {
        int n = 0;
        GM_tag_t* a = nullptr;
        GM_ENTITY_ask_attribs(f, attdef, &n, &a);
        for (int i = 0; i < n; ++i) {
            int k = 0;
            int* v = nullptr;
            GM_ATTRIB_ask_ints(a[i], 0, &k, &v);
            if (k > 0) marks.push_back(v[0]);
            GM_MEMORY_free(v);
        }
        GM_MEMORY_free(a);
    }
    std::sort(marks.begin(), marks.end());
    return marks;
}

// The T-joint shared by the weld tests, with its five useful faces already looked up. The tests
// pass those tags to the feature as selections, and the part body must come out of every weld
// unchanged.
class FwTJoint : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), kFwLength, kFwWidth, kFwPlate);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
        web_ = AddWeb();
        ASSERT_EQ(doc_->Recompute(web_.feature.Get()).status, S_OK);
        part_ = doc_->Part()->Body();
        ASSERT_NE(part_, 0);
        volume_ = BodyVolume(part_);
        // Looked up only after the web is in place, because the web divides the plate's top. The
        // near half is centred at y 37.5 mm and the far half at 122.5 mm.
        baseTop_ = FaceAt(kFwLength / 2, kFwWebY0 / 2, kFwPlate);
        baseTopFar_ = FaceAt(kFwLength / 2, (kFwWebY1 + kFwWidth) / 2, kFwPlate);
        webSide_ = FaceAt(kFwLength / 2, kFwWebY0, kFwPlate + kFwWebTall / 2);
        webSideFar_ = FaceAt(kFwLength / 2, kFwWebY1, kFwPlate + kFwWebTall / 2);
        webTop_ = FaceAt(kFwLength / 2, (kFwWebY0 + kFwWebY1) / 2, kFwPlate + kFwWebTall);
        // FaceAt answers 0 when nothing matches, so this stops the test before a missing face can
        // be used as an input.
        ASSERT_TRUE(baseTop_ && baseTopFar_ && webSide_ && webSideFar_ && webTop_);
    }

    // Draws the web's footprint as a closed rectangle on the plate's top plane and protrudes it by
    // the web's height. The returned record carries the feature, profile and owner together, so
    // they live as long as the fixture keeps it.
    SquareFeature AddWeb() {
        SquareFeature s;
        s.feature = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        const double z = kFwPlate;
        s.profile = doc_->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        s.profile->Line({0, kFwWebY0, z}, {kFwLength, kFwWebY0, z}).Line({kFwLength, kFwWebY0, z}, {kFwLength, kFwWebY1, z});
        s.profile->Line({kFwLength, kFwWebY1, z}, {0, kFwWebY1, z}).Line({0, kFwWebY1, z}, {0, kFwWebY0, z});
        auto args = std::make_unique<ArgTable>(21);
        // The feature is its own input 0, which has to be set before the table is moved into
        // SetRecompute.
        args->Set(0, s.feature->GetUnknown(), IJFeature::iid);
        s.owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(s.owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(s.profile.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, kFwWebTall);
        s.feature->SetRecompute("JMProtrusionFunction", std::move(args));
        return s;
    }

    // Needs the centroid to match within 1e-9 m on each axis and returns the first such face, or
    // 0. It asks the document for the body anew, so it also sees faces added by later features.
    int FaceAt(double x, double y, double z) {
        for (int f : FwFaces(doc_->Part()->Body())) {
            GM_vector_t c{};
            TopolAmount(f, &c);
            if (std::fabs(c.coord[0] - x) < 1e-9 && std::fabs(c.coord[1] - y) < 1e-9 &&
                std::fabs(c.coord[2] - z) < 1e-9)
                return f;
        }
        return 0;
    }

    // The selection is given the web feature as its owner and kept in keep_, because the table
    // entry carries only a raw pointer. An empty list gives a set that finds nothing, which the
    // refusal tests use.
    ArgTable::Ref Set(const std::vector<int>& faces) {
        auto s = doc_->AddSelection(faces);
        s->SetOwningFeature(static_cast<IJFeature*>(web_.feature.Get()));
        keep_.push_back(s);
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    // Values are stored in the order they are made, which lets a test reach one by its place from
    // the end and change it.
    ArgTable::Ref Value(double v) {
        auto value = doc_->AddValue(v);
        values_.push_back(value);
        return {static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }
    ArgTable::Ref Member(int id, int flavour = 0) {
        auto m = ComMake<FwMember>(id, flavour);
        members_.push_back(m);
        return {static_cast<IJWeldMemberObject*>(m.Get()), IJWeldMemberObject::iid, 0};
    }

    // The feature's inputs before they become a table: first, second, size and members go to
    // inputs 2 to 5. A test changes the count or input1 to build a table that must be refused.
    struct Inputs {
        std::vector<ArgTable::Ref> first, second, size, members;
        int count = 10;
        bool input1 = false;
    };
    // The ordinary weld between the near half of the plate and the near side of the web. {159, 6,
    // 4} becomes kind 159 with legs of 0.006 and 0.004 m.
    Inputs Corner(std::vector<double> size) {
        Inputs in;
        in.first = {Set({baseTop_})};
        in.second = {Set({webSide_})};
        // the kind, then sizes given in mm
        for (std::size_t i = 0; i < size.size(); ++i) in.size.push_back(Value(i == 0 ? size[i] : size[i] * kFwMm));
        in.members = {Member(1), Member(2)};
        return in;
    }
    // An empty list leaves its input unset rather than passing an empty list, so clearing a field
    // in Inputs means that the input is missing. The checks on count keep writes inside a
    // shortened table.
    ComPtr<HostFeature> Fillet(const Inputs& in, int version = 4) {
        auto f = doc_->AddFeature("JMFilletWeldMPartAssocFunction", 1, version);
        auto args = std::make_unique<ArgTable>(in.count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        // Input 1 is normally left unset; putting any object there is enough for the feature to
        // refuse.
        if (in.input1) args->Set(1, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        if (in.count > 2 && !in.first.empty()) args->List(2, in.first);
        if (in.count > 3 && !in.second.empty()) args->List(3, in.second);
        if (in.count > 4 && !in.size.empty()) args->List(4, in.size);
        if (in.count > 5 && !in.members.empty()) args->List(5, in.members);
        f->SetRecompute("JMFilletWeldMPartAssocFunction", std::move(args));
        return f;
    }
    // Looks for leftovers as well as damage: no extra or lost body in the partition, the same
    // volume within a millionth of a cubic millimetre, and no working mark or tag attribute left
    // on the part.
    void ExpectPartUnchanged(const std::vector<int>& bodiesBefore) {
        EXPECT_EQ(PartitionBodies(doc_->Partition()), bodiesBefore);
        EXPECT_NEAR(BodyVolume(part_), volume_, 1e-15);
        EXPECT_TRUE(KernelBodyValid(part_));
        int mark = 0, tag = 0;
        FuGetMarkAttdef(&mark);
        FuAskTagAttdef(&tag);
        for (int attdef : {mark, tag}) {
            int n = 0;
            GM_tag_t* a = nullptr;
            GM_PART_ask_all_attribs(part_, attdef, &n, &a);
            GM_MEMORY_free(a);
            EXPECT_EQ(n, 0) << attdef;
        }
    }

    // other_ is a member so that the second document outlives the lambda that fills it and is
    // still there when the weld recomputes.
    ComPtr<HostDocument> doc_, other_;
    ComPtr<HostFeature> block_;
    SquareFeature web_;
    std::vector<ComPtr<HostSelection>> keep_;
    std::vector<ComPtr<HostValue>> values_;
    std::vector<ComPtr<FwMember>> members_;
    int part_ = 0;
    double volume_ = 0;
    int baseTop_ = 0, baseTopFar_ = 0, webSide_ = 0, webSideFar_ = 0, webTop_ = 0;
};

}  // namespace

TEST(FwRecords, MemberTextsCopyUpToTheirTerminatorOrFieldEnd) {
    auto source = std::make_unique<WeldMemberPartData>();
    auto target = std::make_unique<WeldMemberPartData>();
    // text 1 fills its whole field with no terminator; the long text has one
    for (int i = 0; i < kWeldMemberTextUnits; ++i) source->texts[1][i] = u'a';
    source->longText[0] = u'x';
    source->longText[1] = u'\0';
    source->longText[2] = u'z';  // beyond the terminator: not copied
    source->ints[13] = 13;
    source->value = 1.5;
    source->trailing[1] = 7;
    // Filler in the destination shows how far a copy writes: an empty source must clear the first
    // unit and leave the second as it was.
    for (int i = 0; i < kWeldMemberTextUnits; ++i) target->texts[0][i] = u'q';
    *target = *source;
    EXPECT_EQ(target->texts[1][kWeldMemberTextUnits - 2], u'a');
    EXPECT_EQ(target->texts[1][kWeldMemberTextUnits - 1], u'\0');  // terminated inside the field
    EXPECT_EQ(target->texts[2][0], u'\0');
    EXPECT_EQ(target->longText[0], u'x');
    EXPECT_EQ(target->longText[2], u'\0');
    // an empty source text clears only the first unit of the destination
    EXPECT_EQ(target->texts[0][0], u'\0');
    EXPECT_EQ(target->texts[0][1], u'q');
    EXPECT_EQ(target->ints[13], 13);
    EXPECT_EQ(target->value, 1.5);
    EXPECT_EQ(target->trailing[1], 7);
    // The copy constructor has to end an unterminated text in the same way as the assignment does.
    const WeldMemberPartData copy(*source);
    EXPECT_EQ(copy.texts[1][kWeldMemberTextUnits - 1], u'\0');
    EXPECT_EQ(std::u16string(copy.longText), u"x");
}

TEST_F(FwTJoint, CornerBeadsMatchTheirClosedForms) {
    // In a right triangle with equal legs a, the throat is a / sqrt 2, so a throat of 4 needs legs
    // of about 5.66 and gives an area of 16 mm2.
    const double a = std::sqrt(2.0) * 4;  // the legs of a 4 mm throat
    // 159 takes two legs, 158 one leg for both sides and 160 a throat. The second size of kind 158
    // is ignored: {158, 5, 9} gives 5 and 5. A fraction in the kind is cut off, so 158.9 is still
    // 158 and not 159.
    struct Case {
        std::vector<double> size;
        double alongBase, alongWeb;  // legs in mm
    } cases[] = {
        {{159, 6, 4}, 6, 4},
        {{158, 5, 9}, 5, 5},
        {{158.9, 6, 1}, 6, 6},
        {{160, 4}, a, a},
        {{158.4, 6, 4, 99, 99}, 6, 6},  // only the first three values are read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size[0]);
        auto f = Fillet(Corner(c.size));
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        const int bead = r.resultEntity;
        ASSERT_NE(bead, 0);
        EXPECT_TRUE(KernelBodyValid(bead));
        // Three long faces and two end caps.
        EXPECT_EQ(BodyFaceCount(bead), 5);
        // The triangle times the 200 mm length; legs 6 and 4 give 12 x 200 = 2400 mm3.
        EXPECT_NEAR(BodyVolume(bead), 0.5 * c.alongBase * c.alongWeb * 200 * kFwCube, 1e-12);
        // the toes: on the base alongBase from the root, on the web alongWeb
        EXPECT_TRUE(FwHasVertexAt(bead, 0, kFwWebY0 - c.alongBase * kFwMm, kFwPlate) ||
                    FwHasVertexAt(bead, kFwLength, kFwWebY0 - c.alongBase * kFwMm, kFwPlate));
        EXPECT_TRUE(FwHasVertexAt(bead, 0, kFwWebY0, kFwPlate + c.alongWeb * kFwMm));
        EXPECT_TRUE(FwHasVertexAt(bead, kFwLength, kFwWebY0, kFwPlate));
        EXPECT_EQ(FwFaceMarks(bead), (std::vector<int>{1, 2, 3}));
        // the member parts are untouched
        EXPECT_NEAR(BodyVolume(part_), volume_, 1e-15);
    }
}

TEST_F(FwTJoint, BothCornersInOneFeatureGiveOneBodyOfTwoBeads) {
    Inputs in = Corner({158, 6});
    in.first = {Set({baseTop_}), Set({baseTopFar_})};
    // Two sets on the first side face a single set of two faces on the second, so the sides need
    // not have the same number of sets.
    in.second = {Set({webSide_, webSideFar_})};
    auto f = Fillet(in);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    // Two separate beads of five faces in one body; each has 18 x 200 = 3600 mm3, 7200 together.
    EXPECT_EQ(BodyFaceCount(r.resultEntity), 10);
    EXPECT_NEAR(BodyVolume(r.resultEntity), 2 * 0.5 * 36 * 200 * kFwCube, 1e-12);
}

TEST_F(FwTJoint, RefusedInputsPostTheirCodeAndLeaveThePart) {
    struct Case {
        const char* what;
        int featureError;
        std::function<void(Inputs&)> change;
    };
    // Each entry damages an otherwise good corner weld in one way. A set that is missing and a set
    // that finds nothing have different codes: 2800 and 2801 for the first side, 2802 and 2803 for
    // the second. The web's top is parallel to the plate, so their offsets never meet, which gives
    // 2813.
    const std::vector<Case> cases = {
        {"leg too small", 2810, [](Inputs& in) { in.size.resize(2); }},
        {"kind alone", 2810, [](Inputs& in) { in.size.resize(1); }},
        {"unequal leg zero", 2810, [this](Inputs& in) { in.size = {Value(159), Value(6 * kFwMm), Value(0)}; }},
        {"negative leg", 2810, [this](Inputs& in) { in.size = {Value(158), Value(-6 * kFwMm)}; }},
        {"NaN leg", 2810, [this](Inputs& in) { in.size = {Value(158), Value(std::nan(""))}; }},
        {"throat zero", 2811, [this](Inputs& in) { in.size = {Value(160), Value(0)}; }},
        {"unknown kind", 2812, [this](Inputs& in) { in.size = {Value(161), Value(6 * kFwMm)}; }},
        {"no size", 2809, [](Inputs& in) { in.size.clear(); }},
        {"no first set", 2800, [](Inputs& in) { in.first.clear(); }},
        {"no second set", 2802, [](Inputs& in) { in.second.clear(); }},
        {"no members", 2700, [](Inputs& in) { in.members.clear(); }},
        {"unreadable member", 2701, [this](Inputs& in) { in.members.push_back(Member(3, 1)); }},
        {"input 1 given", kFeatureErrorGeneric, [](Inputs& in) { in.input1 = true; }},
        {"offsets do not meet", 2813, [this](Inputs& in) { in.second = {Set({webTop_})}; }},
        {"infinite kind", 2812, [this](Inputs& in) { in.size = {Value(HUGE_VAL), Value(6 * kFwMm)}; }},
        {"first set of nothing", 2801, [this](Inputs& in) { in.first = {Set({})}; }},
        {"second set of nothing", 2803, [this](Inputs& in) { in.second = {Set({webSide_}), Set({})}; }},
        {"first set of another document", 2801,
         [this](Inputs& in) {
             // Builds a second document and passes its faces as the first set. They are real faces
             // with a real owner, but of another part, and are refused with the code of a set that
             // finds nothing.
             other_ = HostDocument::Create();
             auto block = AddBaseBlock(other_.Get(), kFwLength, kFwWidth, kFwPlate);
             other_->Recompute(block.Get());
             auto s = other_->AddSelection(FwFaces(other_->Part()->Body()));
             s->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
             keep_.push_back(s);
             in.first = {{static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tiny leg of 1e-6 mm serves the first entry alone; the rest get a sound leg of 6 mm.
        // The change has to run after that, or the entries with their own size would be
        // overwritten.
        Inputs in = Corner({158, 1e-6, 0});  // 1e-9 m
        if (std::string(c.what) != "leg too small") in.size = {Value(158), Value(6 * kFwMm)};
        c.change(in);
        // Taken before the weld is built, so a body left behind by a refused weld shows up in the
        // comparison.
        const auto before = PartitionBodies(doc_->Partition());
        auto f = Fillet(in);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        ExpectPartUnchanged(before);
    }
    // A wrong count posts one empty record with the generic feature error:
    // a failure is never posted without a reason.
    Inputs in = Corner({158, 6});
    // One slot short of the usual 10. Inputs 2 to 5 still fit and are sound, so the count is the
    // sole reason to refuse.
    in.count = 9;
    auto f = Fillet(in);
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
}

TEST_F(FwTJoint, EveryMemberGetsALabelRecordOnTheBead) {
    Inputs in = Corner({158, 6});
    in.members = {Member(1), Member(2), Member(3)};
    auto f = Fillet(in);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(FuIsWeldLabelledBody(r.resultEntity), 1);
    int attdef = 0;
    ASSERT_EQ(FuAskWeldLabelAttdefC(&attdef), 1);
    int n = 0;
    GM_tag_t* a = nullptr;
    // Asks the whole bead body for label attributes, wherever on it they sit; three members must
    // give three and not one shared record.
    ASSERT_EQ(GM_PART_ask_all_attribs(r.resultEntity, attdef, &n, &a), GM_ERR_OK);
    ASSERT_EQ(n, 3);
    std::vector<std::vector<int>> records;
    for (int i = 0; i < n; ++i) {
        int k = 0;
        int* v = nullptr;
        GM_ATTRIB_ask_ints(a[i], 0, &k, &v);
        // Copied before the kernel's array is freed. Field 0 of the attribute holds the ints and
        // field 2 the member's text.
        records.emplace_back(v, v + k);
        GM_MEMORY_free(v);
        char* text = nullptr;
        GM_ATTRIB_ask_string(a[i], 2, &text);
        EXPECT_STREQ(text, "member");
        GM_MEMORY_free(text);
    }
    GM_MEMORY_free(a);
    // Makes the checks independent of the order in which the kernel lists attributes; the records
    // sort by their first int, the member's index.
    std::sort(records.begin(), records.end());
    for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(records[j].size(), 22u);
        EXPECT_EQ(records[j][0], j);        // the member's index
        EXPECT_EQ(records[j][1], 1);        // the weld code
        EXPECT_EQ(records[j][2], j + 1);    // the host's identifier ints
        EXPECT_EQ(records[j][5], 1);        // the entry's int
        EXPECT_EQ(records[j][6], j + 1);    // the member's first int
        EXPECT_EQ(records[j][21], -(j + 1));  // its last trailing int
    }
}

TEST(FwKeys, EndCapKeysListDistinctTokensAscending) {
    std::vector<int> tokens;
    // Added from the largest down, so a key in input order would fail. The largest, ten times the
    // base number, still fits an int.
    for (int t = 10; t >= 1; --t) tokens.push_back(t * 0x01020304);
    tokens.push_back(0x01020304);  // a duplicate
    const auto key = FilletEndFaceKey(true, tokens);
    // A header of 3 bytes and 4 bytes for each of the 10 distinct tokens; the repeated token adds
    // nothing.
    ASSERT_EQ(key.size(), 43u);
    EXPECT_EQ(key[0], 0);
    EXPECT_EQ(key[1], 1);
    EXPECT_EQ(key[2], 1);
    // The smallest token comes first, written with its low byte first: 0x01020304 becomes 04 03 02
    // 01.
    EXPECT_EQ((std::vector<std::uint8_t>(key.begin() + 3, key.begin() + 7)),
              (std::vector<std::uint8_t>{0x04, 0x03, 0x02, 0x01}));
    // With no tokens just the header is left, and its second byte is 0 when the flag is false.
    EXPECT_EQ(FilletEndFaceKey(false, {}).size(), 3u);
    EXPECT_EQ(FilletEndFaceKey(false, {})[1], 0);
}

namespace {

// The journal files ("fweldNNN.in") in the private diagnostics directory.
std::set<std::string> FwJournals() {
    std::set<std::string> out;
    // With no diagnostics directory the set is empty, so the iterator is never opened on an empty
    // path.
    const std::string& dir = JDiagnosticsDirectory();
    if (dir.empty()) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The length check comes before the suffix is cut, since a name shorter than three
        // characters would make the start position wrap round. The body files beside the journals
        // end in .kxt and are not counted.
        if (name.rfind(kFilletTestCasePrefix, 0) == 0 && name.size() > 3 && name.substr(name.size() - 3) == ".in")
            out.insert(name);
    }
    return out;
}

// A file that cannot be opened reads as an empty string, and the text checks then fail.
std::string FwRead(const std::string& name) {
    std::ifstream in(std::filesystem::path(JDiagnosticsDirectory()) / name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(FwTJoint, JournalListsBodiesFacesKindAndLegs) {
    // The writer is called directly here, with one face on each side and no feature involved.
    WeldFaceSetInput first[1], second[1];
    first[0].faces.Add(baseTop_);
    second[0].faces.Add(webSide_);
    // Journals of earlier tests may still be in the directory, so the new file is found by
    // comparing the names before and after.
    const auto before = FwJournals();
    WeldLegRecord legs;
    legs.kind = kFilletUnequalLegs;
    legs.first = 9;
    legs.second = 5;
    ASSERT_EQ(JMWriteFilletWeldTestCase(1, first, 1, second, legs), 1);
    std::vector<std::string> added;
    for (const std::string& n : FwJournals())
        if (!before.count(n)) added.push_back(n);
    ASSERT_EQ(added.size(), 1u);
    const std::string text = FwRead(added[0]);
    // The body file and the closing record use the same stem, so the expected text is built from
    // the name that was found.
    const std::string base = added[0].substr(0, added[0].size() - 3);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins this way.
    EXPECT_EQ(text.rfind("NumBodies  1\nBodiesFile BODIES\\" + base + ".kxt\nNumBaseFaces  1\n", 0), 0u) << text;
    EXPECT_NE(text.find("(0) \nNumTargetFaces  1\n"), std::string::npos);
    EXPECT_NE(text.find("SetBackType vrUnequalOffset \nOffsetValues 9.000000 5.000000"), std::string::npos);
    EXPECT_NE(text.find("0,GMK-Based,FILLETWELD," + base + ".in,"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(JDiagnosticsDirectory()) / (base + ".kxt")));

    // Through the feature: written only under debug flag 5.
    auto f = Fillet(Corner({158, 6}));
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    // The one extra file is from the direct call above; the feature has added none with the flag
    // off.
    EXPECT_EQ(FwJournals().size(), before.size() + 1);
    FuSetDebugFlag(5, 1);
    auto g = Fillet(Corner({158, 6}));
    // The status is stored first so that the flag is reset before anything is checked, and later
    // tests do not run with it on.
    const HRESULT hr = doc_->Recompute(g.Get()).status;
    FuResetDebugFlag(5);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(FwJournals().size(), before.size() + 2);
}

TEST_F(FwTJoint, KernelRefusalsPostTheirCodeAndLeaveThePart) {
    // Each row makes one kernel call fail inside the weld. The boolean row uses both corners,
    // where two beads have to become one body.
    struct Case {
        const char* function;
        int featureError;  // 0: any mapped code but the sweep's
        bool bothCorners;
    } cases[] = {
        {"GM_FACE_offset_2", 2815, false},
        {"GM_BODY_make_swept_body_2", 2814, false},
        {"GM_BODY_create_sheet_planar", kFeatureErrorGeneric, false},
        {"GM_BODY_boolean", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Inputs in = Corner({158, 6});
        if (c.bothCorners) {
            in.first = {Set({baseTop_}), Set({baseTopFar_})};
            in.second = {Set({webSide_, webSideFar_})};
        }
        const auto before = PartitionBodies(doc_->Partition());
        auto f = Fillet(in);
        // Armed just before the recompute, after the selections and the feature are in place, so
        // the failure falls inside the weld and not in its preparation.
        ASSERT_EQ(GM_TEST_fail_next(c.function, 1, GM_ERR_general), GM_ERR_OK);
        const RecomputeResult r = doc_->Recompute(f.Get());
        // Disarms the failure in case the weld never reached the call; otherwise it could strike
        // in the next row.
        GM_TEST_fail_next(c.function, 0, 0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        // The boolean row names no fixed code: some error has to be posted, but not 2814, which
        // belongs to the sweep.
        if (c.featureError) EXPECT_EQ(r.featureError, c.featureError);
        else EXPECT_TRUE(r.featureError != 0 && r.featureError != 2814) << r.featureError;
        EXPECT_EQ(r.resultEntity, 0);
        ExpectPartUnchanged(before);
    }
}

TEST_F(FwTJoint, EveryVersionBuildsTheBeadAndANewLegRebuildsIt) {
    // Each version adds another weld feature on the same joint. The beads are bodies of their own,
    // so the joint is the same for every round.
    for (int version : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(version);
        Inputs in = Corner({159, 6, 4});
        auto f = Fillet(in, version);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(BodyVolume(r.resultEntity), 0.5 * 6 * 4 * 200 * kFwCube, 1e-12);
        EXPECT_EQ(FwFaceMarks(r.resultEntity), (std::vector<int>{1, 2, 3}));
        // From version 1 the caps are bound by the member edges at each end:
        // 0, 0 at the end (1 at the start), 1, then the edges' tokens.
        const auto keys = FwCapKeys(r.resultEntity);
        if (version == 0) {
            EXPECT_TRUE(keys.empty());
        } else {
            ASSERT_EQ(keys.size(), 2u);
            for (int k = 0; k < 2; ++k) {
                // Three header bytes and at least one token of four, which means that every cap is
                // bound by at least one edge.
                ASSERT_GE(keys[k].size(), 7u);
                EXPECT_EQ((keys[k].size() - 3) % 4, 0u);
                EXPECT_EQ(keys[k][0], 0);
                EXPECT_EQ(keys[k][1], k);
                EXPECT_EQ(keys[k][2], 1);
            }
        }
        // the member edges keep no tags of the copies
        int tag = 0;
        // The attributes are searched for on the part and not on the bead, in every version.
        FuAskTagAttdef(&tag);
        int n = 0;
        GM_tag_t* a = nullptr;
        GM_PART_ask_all_attribs(part_, tag, &n, &a);
        GM_MEMORY_free(a);
        EXPECT_EQ(n, 0);
        // the first size value 6 -> 8: the same feature rebuilt
        values_[values_.size() - 2]->SetValue(8 * kFwMm);
        // Corner made the values 159, 6 and 4 last, so the second from the end is the first leg.
        // Raising it to 8 takes the volume from 2400 to 3200 mm3.
        r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(BodyVolume(r.resultEntity), 0.5 * 8 * 4 * 200 * kFwCube, 1e-12);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    }
}

TEST_F(FwTJoint, PipeOnThePlateGetsAClosedRingBead) {
    // A pipe r 20 mm, 60 mm tall, standing on the plate at (40, 130) mm.
    const double cx = 40 * kFwMm, cy = 130 * kFwMm, r = 20 * kFwMm, z = kFwPlate;
    SquareFeature pipe;
    pipe.feature = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    pipe.profile = doc_->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    // Two half circles with swapped end points close the profile.
    pipe.profile->Arc({cx + r, cy, z}, {cx - r, cy, z}, {cx, cy, z}).Arc({cx - r, cy, z}, {cx + r, cy, z}, {cx, cy, z});
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, pipe.feature->GetUnknown(), IJFeature::iid);
    pipe.owner = doc_->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(pipe.owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(pipe.profile.Get()), IJProfileObject::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 60 * kFwMm);
    pipe.feature->SetRecompute("JMProtrusionFunction", std::move(args));
    ASSERT_EQ(doc_->Recompute(pipe.feature.Get()).status, S_OK);
    int plate = 0, wall = 0;
    // The faces are looked up again because the pipe has changed the plate's top. The pipe's
    // footprint shifts the centroid of that face, so it is found by height and side of the web
    // rather than by an exact point. The centroid of the round wall lies on the pipe's axis at
    // half its height, 30 mm up.
    for (int f : FwFaces(doc_->Part()->Body())) {
        GM_vector_t c{};
        TopolAmount(f, &c);
        if (std::fabs(c.coord[2] - z) < 1e-9 && c.coord[1] > kFwWebY1) plate = f;
        if (std::fabs(c.coord[0] - cx) < 1e-9 && std::fabs(c.coord[1] - cy) < 1e-9 &&
            std::fabs(c.coord[2] - (z + 30 * kFwMm)) < 1e-9)
            wall = f;
    }
    ASSERT_TRUE(plate && wall);
    Inputs in = Corner({158, 6});
    in.first = {Set({plate})};
    in.second = {Set({wall})};
    auto f = Fillet(in);
    const RecomputeResult res = doc_->Recompute(f.Get());
    ASSERT_EQ(res.status, S_OK) << res.featureError;
    EXPECT_TRUE(KernelBodyValid(res.resultEntity));
    // One face on the plate, one on the pipe and the sloping one between them, each closed on
    // itself.
    EXPECT_EQ(BodyFaceCount(res.resultEntity), 3);
    EXPECT_TRUE(FwCapKeys(res.resultEntity).empty());  // a ring has no caps to bind
    // Pappus: the triangle of legs 6 about the axis at 20 + 6 / 3
    EXPECT_NEAR(BodyVolume(res.resultEntity), 2 * M_PI * 22 * 18 * kFwCube, 1e-11);
}

TEST_F(FwTJoint, OutsideOfAnLWebGetsOneMitredBead) {
    // An L web 40 mm tall: arms 100 along x and 50 along y from its outer
    // corner at (50, 15) mm, 10 thick.
    const double z = kFwPlate, m = kFwMm;
    SquareFeature web;
    web.feature = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    web.profile = doc_->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    const tagGPosition pts[] = {{50 * m, 15 * m, z}, {150 * m, 15 * m, z}, {150 * m, 25 * m, z},
                                {60 * m, 25 * m, z}, {60 * m, 65 * m, z}, {50 * m, 65 * m, z}};
    // The remainder leads the sixth line back to the first point and closes the outline.
    for (int i = 0; i < 6; ++i) web.profile->Line(pts[i], pts[(i + 1) % 6]);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, web.feature->GetUnknown(), IJFeature::iid);
    web.owner = doc_->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(web.owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(web.profile.Get()), IJProfileObject::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 40 * m);
    web.feature->SetRecompute("JMProtrusionFunction", std::move(args));
    ASSERT_EQ(doc_->Recompute(web.feature.Get()).status, S_OK);
    // The L stands on the near side of the web, so the plate face needed is the one with its
    // centroid below y 75 mm. The outer faces of the arms are found by x and y alone: 50 to 150
    // has its middle at 100, and 15 to 65 at 40.
    int plate = 0, alongX = 0, alongY = 0;
    for (int f : FwFaces(doc_->Part()->Body())) {
        GM_vector_t c{};
        TopolAmount(f, &c);
        if (std::fabs(c.coord[2] - z) < 1e-9 && c.coord[1] < kFwWebY0) plate = f;
        if (std::fabs(c.coord[0] - 100 * m) < 1e-9 && std::fabs(c.coord[1] - 15 * m) < 1e-9) alongX = f;
        if (std::fabs(c.coord[0] - 50 * m) < 1e-9 && std::fabs(c.coord[1] - 40 * m) < 1e-9) alongY = f;
    }
    ASSERT_TRUE(plate && alongX && alongY);
    Inputs in = Corner({158, 6});
    in.first = {Set({plate})};
    // Both arms go in as one set, and the result has to be a single bead that turns the corner.
    in.second = {Set({alongX, alongY})};
    auto f = Fillet(in);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    // two faces on the web, two outside, two caps and one on the plate: the
    // sweep keeps the arms' faces on the plate's plane as one face
    EXPECT_EQ(BodyFaceCount(r.resultEntity), 7);
    // each arm a prism to the mitre: 18 mm2 x (100 + 50 + 2 x 6 / 3)
    EXPECT_NEAR(BodyVolume(r.resultEntity), 18 * (150 + 4) * kFwCube, 1e-12);
}

TEST_F(FwTJoint, FaceSetRecordsFillFromProxiesAndDeleteTheirSheets) {
    {
        WeldFaceSetInput record;
        // A selection that finds nothing fails and leaves the feature and domain of the record
        // unset.
        EXPECT_EQ(JMFillWeldFaceSetInput(record, Set({}).object), E_FAIL);
        EXPECT_FALSE(record.feature);
        EXPECT_FALSE(record.domain);
    }
    // Declared outside the inner block so that the sheet's tag is still known after the record
    // that owns the sheet is gone.
    std::vector<int> sheets;
    {
        WeldFaceSetInput record;
        ASSERT_EQ(JMFillWeldFaceSetInput(record, Set({baseTop_, webSide_}).object), S_OK);
        EXPECT_EQ(record.faces.Count(), 2);
        EXPECT_TRUE(record.feature);
        EXPECT_TRUE(record.domain);
        ASSERT_EQ(JMMakeWeldSheets(1, &record, 4), S_OK);
        ASSERT_EQ(record.sheets.Count(), 1);  // the two faces are neighbours: one sheet
        EXPECT_EQ(BodyFaceCount(record.sheets[0]), 2);
        // Copies the tag only; the sheet itself still belongs to the record and goes with it at
        // the end of the block.
        sheets.push_back(record.sheets[0]);
    }
    // Starts as true, so a query that failed to write its answer would not be mistaken for a
    // deleted sheet.
    GM_logical_t alive = 1;
    GM_ENTITY_is(sheets[0], &alive);
    EXPECT_FALSE(alive);
}
