// The weld part through the relationship engine and the weldment stand-ins:
// member plates drawn by the library's extrusion in documents of their own,
// copied into a weldment and placed where they occur; a fillet weld between
// two of them whose bead names survive a regeneration with a changed plate.
#include <gtest/gtest.h>

#include <com/com.h>
#include <featutil/featutil.h>
#include <featutil/fu_weld.h>
#include <featsvc/fs_member.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_weldment.h>
#include <mathcore/mathcore.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/weld_interfaces.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"

using namespace tbhost;

namespace {

constexpr double kWpMm = 1e-3;
constexpr double kWpCube = kWpMm * kWpMm * kWpMm;
constexpr int kWpState = 137;
constexpr HRESULT kWpUnavailable = 0x007B0075;

// Rotation by 90 degrees about x: the web drawn flat stands up.
GTransform WpStandUp() { return McMakeRotation(std::numbers::pi / 2, {1, 0, 0}); }

// A member object as a weldment hands it to a fillet weld.
class WpWeldMember final : public ComObject<WpWeldMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    explicit WpWeldMember(int id) : id_(id) {}
    HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) override {
        identifier->values[1] = id_;
        return S_OK;
    }
    HRESULT GetData(WeldMemberPartData* data) override {
        data->ints[0] = id_;
        return S_OK;
    }

private:
    int id_;
};

// One member plate in a document of its own.
struct WpPlate {
    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> block;
    int Body() const { return doc->Part()->Body(); }
};

WpPlate MakePlate(double dx, double dy, double thick) {
    WpPlate p;
    p.doc = HostDocument::Create();
    p.block = AddBaseBlock(p.doc.Get(), dx, dy, thick);
    EXPECT_EQ(p.doc->Recompute(p.block.Get()).status, S_OK);
    return p;
}

class WpWeldment : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = MakePlate(200 * kWpMm, 160 * kWpMm, 10 * kWpMm);
        web_ = MakePlate(200 * kWpMm, 80 * kWpMm, 10 * kWpMm);
        doc_ = HostDocument::Create();
        baseMember_ = AddWeldMember(doc_.Get(), base_.doc.Get());
        webMember_ = AddWeldMember(doc_.Get(), web_.doc.Get());
        webMember_->SetMemberTransform(WpStandUp());
        webMember_->SetOccurrenceTranslation(0, 55 * kWpMm, 0);
        baseSource_ = AddWeldSource(doc_.Get(), baseMember_.Get());
        webSource_ = AddWeldSource(doc_.Get(), webMember_.Get());
        basePart_ = AddWeldPart(doc_.Get(), baseMember_.Get(), baseSource_.Get());
        webPart_ = AddWeldPart(doc_.Get(), webMember_.Get(), webSource_.Get());
    }

    int FaceAt(int body, double x, double y, double z) {
        std::vector<int> faces;
        int n = 0;
        GM_tag_t* a = nullptr;
        if (GM_BODY_ask_faces(body, &n, &a) == GM_ERR_OK && a) faces.assign(a, a + n);
        GM_MEMORY_free(a);
        for (int f : faces) {
            GM_vector_t c{};
            TopolAmount(f, &c);
            if (std::fabs(c.coord[0] - x) < 1e-9 && std::fabs(c.coord[1] - y) < 1e-9 && std::fabs(c.coord[2] - z) < 1e-9)
                return f;
        }
        return 0;
    }

    ArgTable::Ref Set(int face, HostFeature* owner) {
        auto s = doc_->AddSelection({face});
        s->SetOwningFeature(static_cast<IJFeature*>(owner));
        selections_.push_back(s);
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref Value(double v) {
        auto value = doc_->AddValue(v);
        values_.push_back(value);
        return {static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }
    // A fillet of kind 159 (legs 6 on the web's side, 4 on the base) in the
    // corner between the base top and the web's side at y.
    ComPtr<HostFeature> Fillet(double y) {
        auto f = doc_->AddFeature("JMFilletWeldMPartAssocFunction", 1, 4);
        auto args = std::make_unique<ArgTable>(10);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        const double side = y > 50 * kWpMm ? 1.0 : -1.0;
        const int top = FaceAt(basePart_->ResultBody(), 100 * kWpMm, 80 * kWpMm, 10 * kWpMm);
        const int wall = FaceAt(webPart_->ResultBody(), 100 * kWpMm, y, 50 * kWpMm);
        EXPECT_TRUE(top && wall) << side;
        args->List(2, {Set(top, basePart_.Get())});
        args->List(3, {Set(wall, webPart_.Get())});
        args->List(4, {Value(159), Value(6 * kWpMm), Value(4 * kWpMm)});
        for (int id : {1, 2}) members_.push_back(ComMake<WpWeldMember>(id));
        args->List(5, {{static_cast<IJWeldMemberObject*>(members_[members_.size() - 2].Get()), IJWeldMemberObject::iid, 0},
                       {static_cast<IJWeldMemberObject*>(members_.back().Get()), IJWeldMemberObject::iid, 0}});
        f->SetRecompute("JMFilletWeldMPartAssocFunction", std::move(args));
        return f;
    }

    WpPlate base_, web_;
    ComPtr<HostDocument> doc_;
    ComPtr<HostWeldMember> baseMember_, webMember_;
    ComPtr<HostWeldSource> baseSource_, webSource_;
    ComPtr<HostFeature> basePart_, webPart_;
    std::vector<ComPtr<HostSelection>> selections_;
    std::vector<ComPtr<HostValue>> values_;
    std::vector<ComPtr<WpWeldMember>> members_;
};

void ExpectBox(int body, double y0, double y1, double z0, double z1) {
    const GM_box_t b = BodyBox(body);
    EXPECT_NEAR(b.coord[0], 0, 1e-9);
    EXPECT_NEAR(b.coord[3], 200 * kWpMm, 1e-9);
    EXPECT_NEAR(b.coord[1], y0 * kWpMm, 1e-9);
    EXPECT_NEAR(b.coord[4], y1 * kWpMm, 1e-9);
    EXPECT_NEAR(b.coord[2], z0 * kWpMm, 1e-9);
    EXPECT_NEAR(b.coord[5], z1 * kWpMm, 1e-9);
}

// The base copied where it occurs, the web placed by its own transform (a
// quarter turn about x) and then by its occurrence (55 along y): y 45 .. 55,
// z 0 .. 80. The other order would put it at y -10 .. 0, z 55 .. 135.
TEST_F(WpWeldment, CopiesAndPlacesEachMember) {
    const int memberBodies = static_cast<int>(PartitionBodies(web_.doc->Partition()).size());
    struct Case {
        HostFeature* feature;
        double volume, y0, y1, z0, z1;
    };
    for (const Case& c : {Case{basePart_.Get(), 320000, 0, 160, 0, 10}, Case{webPart_.Get(), 160000, 45, 55, 0, 80}}) {
        const int notices = JNotifyIDSCount();
        RecomputeResult r = doc_->Recompute(c.feature);
        EXPECT_EQ(r.status, S_OK);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.featureError, kWpState);
        EXPECT_EQ(JNotifyIDSCount(), notices + 1);
        const int body = c.feature->ResultBody();
        ASSERT_NE(body, 0);
        EXPECT_EQ(r.resultEntity, body);
        EXPECT_NEAR(BodyVolume(body), c.volume * kWpCube, 1e-12);
        EXPECT_EQ(BodyFaceCount(body), 6);
        EXPECT_TRUE(KernelBodyValid(body));
        ExpectBox(body, c.y0, c.y1, c.z0, c.z1);
        TAG_LIST named;
        EXPECT_EQ(NmAskFacesOfFeature(body, c.feature->NamingId(), &named), S_OK);
        EXPECT_EQ(named.Count(), 6);
        EXPECT_TRUE(FuHasWeldPartData(body));
    }
    // Both bodies stay in the weldment; the members keep theirs.
    EXPECT_EQ(PartitionBodies(doc_->Partition()).size(), 2u);
    EXPECT_EQ(static_cast<int>(PartitionBodies(web_.doc->Partition()).size()), memberBodies);
    EXPECT_NEAR(BodyVolume(web_.Body()), 160000 * kWpCube, 1e-12);
    ExpectBox(web_.Body(), 0, 80, 0, 10);
}

// Every naming mode names all faces by the feature; a member face's
// weld-part attribute does not reach the copy, and the member keeps it.
TEST_F(WpWeldment, NamesTheCopyInEveryVersionAndDropsWeldPartData) {
    int attdef = 0;
    ASSERT_TRUE(FuAskWeldPartAttdef(&attdef));
    const int memberFace = FaceAt(base_.Body(), 100 * kWpMm, 80 * kWpMm, 10 * kWpMm);
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(memberFace, attdef, &attrib), GM_ERR_OK);
    for (int version : {0, 1, 2}) {
        auto part = AddWeldPart(doc_.Get(), baseMember_.Get(), baseSource_.Get(), nullptr, version);
        RecomputeResult r = doc_->Recompute(part.Get());
        ASSERT_EQ(r.status, S_OK) << version;
        const int body = part->ResultBody();
        TAG_LIST named;
        EXPECT_EQ(NmAskFacesOfFeature(body, part->NamingId(), &named), S_OK);
        EXPECT_EQ(named.Count(), 6) << version;
        int n = 0;
        GM_tag_t* a = nullptr;
        GM_PART_ask_all_attribs(body, attdef, &n, &a);
        GM_MEMORY_free(a);
        EXPECT_EQ(n, 0) << version;
    }
    int n = 0;
    GM_tag_t* a = nullptr;
    GM_PART_ask_all_attribs(base_.Body(), attdef, &n, &a);
    GM_MEMORY_free(a);
    EXPECT_EQ(n, 1);
}

// Refusals: each leaves the weldment's partition as it was; what is posted
// and returned follows the refusal.
TEST_F(WpWeldment, RefusalsLeaveTheWeldmentAsItWas) {
    ASSERT_EQ(doc_->Recompute(basePart_.Get()).status, S_OK);
    const std::vector<int> before = PartitionBodies(doc_->Partition());
    struct Case {
        const char* name;
        std::function<void()> arrange;
        HRESULT status;
        int postings;
        int featureError;   // posted (postings 1) or told to the error status
        std::function<void()> undo;
    };
    auto args = [&](int count) {
        auto t = std::make_unique<ArgTable>(count);
        t->Set(0, static_cast<IJFeature*>(webPart_.Get()), IJFeature::iid);
        t->Set(1, static_cast<IJWeldPartMember*>(webMember_.Get()), IJWeldPartMember::iid);
        t->Set(2, static_cast<IJWeldPartSource*>(webSource_.Get()), IJWeldPartSource::iid);
        return t;
    };
    const std::vector<Case> cases = {
        {"wrong count", [&] { webPart_->SetRecompute("JMWeldPartAssocFunction", args(7)); }, JM_E_RECOMPUTE_FAILED, 1,
         kWpState, nullptr},
        {"input 5 given",
         [&] {
             auto t = args(8);
             t->Value(5, 1.0);
             webPart_->SetRecompute("JMWeldPartAssocFunction", std::move(t));
         },
         JM_E_RECOMPUTE_FAILED, 1, kWpState, nullptr},
        {"member not a member",
         [&] {
             auto t = args(8);
             t->Set(1, static_cast<IJValue*>(values_.emplace_back(doc_->AddValue(1.0)).Get()), IJValue::iid);
             webPart_->SetRecompute("JMWeldPartAssocFunction", std::move(t));
         },
         JM_E_RECOMPUTE_FAILED, 1, 135, nullptr},
        {"feature not answering its reference",
         [&] {
             auto t = args(8);
             t->Set(0, static_cast<IJFeature*>(webPart_.Get()), IJWeldPartSource::iid);
             webPart_->SetRecompute("JMWeldPartAssocFunction", std::move(t));
         },
         JM_E_RECOMPUTE_FAILED, 1, 14, nullptr},
        {"source unavailable", [&] { webSource_->SetUnavailable(true); }, kWpUnavailable, 0, 136,
         [&] { webSource_->SetUnavailable(false); }},
        {"source not loaded", [&] { webSource_->SetUnavailable(true, true); }, kWpUnavailable, 0, 135,
         [&] { webSource_->SetUnavailable(false); }},
        {"neither occurrence nor link", [&] { webMember_->SetWithoutOccurrence(true); }, JM_E_RECOMPUTE_FAILED, 0, 0,
         [&] { webMember_->SetWithoutOccurrence(false); }},
        {"occurrence not finite", [&] { webMember_->SetOccurrenceTranslation(std::nan(""), 0, 0); },
         JM_E_RECOMPUTE_FAILED, 1, kWpState, [&] { webMember_->SetOccurrenceTranslation(0, 55 * kWpMm, 0); }},
        {"member transform flattening the member",
         [&] {
             GTransform flat = WpStandUp();
             for (double& v : flat.matrix.m) v = 0;
             webMember_->SetMemberTransform(flat);
         },
         JM_E_RECOMPUTE_FAILED, 1, kWpState, [&] { webMember_->SetMemberTransform(WpStandUp()); }},
        {"body already a weld part's", [&] { FuSetBodyFlags(web_.Body(), FU_WELD_PART_BODY_FLAG, 1); },
         JM_E_RECOMPUTE_FAILED, 1, kWpState, [&] { FuSetBodyFlags(web_.Body(), FU_WELD_PART_BODY_FLAG, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        webPart_ = AddWeldPart(doc_.Get(), webMember_.Get(), webSource_.Get());
        const bool unavailable = c.status == kWpUnavailable;
        if (unavailable) {
            // the source is known to have changed
            webPart_->Inputs()->AddFlags(2, AssocArgModified);
        }
        c.arrange();
        RecomputeResult r = doc_->Recompute(webPart_.Get());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.postings, c.postings);
        if (c.postings) {
            EXPECT_EQ(r.featureError, c.featureError);
            EXPECT_EQ(r.resultEntity, 0);
        }
        if (unavailable) EXPECT_EQ(webPart_->ErrorStatus(), c.featureError);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
        EXPECT_EQ(doc_->Part()->Body(), basePart_->ResultBody());
        if (c.undo) c.undo();
    }
    EXPECT_GE(webSource_->ValuesHandedOut(), 2);
}

// A member placed by a link instead of an occurrence, its body given as
// input 3: the copy is placed by the link and posted.
TEST_F(WpWeldment, LinkPlacesTheMember) {
    webMember_->SetWithoutOccurrence(true);
    const GTransform placement = McMakeTranslation({0, 55 * kWpMm, 0});
    webMember_->SetLink(&placement);
    auto part = AddWeldPart(doc_.Get(), webMember_.Get(), webSource_.Get(),
                            static_cast<IJMemberPartBodies*>(webMember_.Get()));
    RecomputeResult r = doc_->Recompute(part.Get());
    EXPECT_EQ(r.status, S_OK);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.featureError, kWpState);
    ASSERT_NE(part->ResultBody(), 0);
    ExpectBox(part->ResultBody(), 45, 55, 0, 80);
}

// With debug flag 22 a member without occurrence hands over the part's
// first body as it stands; without the flag nothing is posted.
TEST_F(WpWeldment, DebugRoutePostsThePartsFirstBody) {
    ASSERT_EQ(doc_->Recompute(webPart_.Get()).status, S_OK);
    const int body = webPart_->ResultBody();
    webMember_->SetWithoutOccurrence(true);
    FuSetDebugFlag(22, 1);
    RecomputeResult r = doc_->Recompute(webPart_.Get());
    FuResetDebugFlag(22);
    EXPECT_EQ(r.status, S_OK);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.featureError, 270);
    EXPECT_EQ(r.resultEntity, body);
}

// The member's further bodies arrive in the weldment as copies; the member
// keeps its own. Without part data the body comes from the occurrence.
TEST_F(WpWeldment, FurtherBodiesArriveAndStayInTheMember) {
    GM_tag_t extra = 0;
    ASSERT_EQ(GM_ENTITY_copy(web_.Body(), &extra), GM_ERR_OK);
    webMember_->AddFurtherBody(extra);
    webMember_->SetWithoutPartData(true);
    const std::vector<int> memberBodies = PartitionBodies(web_.doc->Partition());
    RecomputeResult r = doc_->Recompute(webPart_.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(webMember_->OccurrenceBodyQueries(), 1);
    EXPECT_EQ(PartitionBodies(web_.doc->Partition()), memberBodies);
    const std::vector<int> weldBodies = PartitionBodies(doc_->Partition());
    EXPECT_EQ(weldBodies.size(), 2u);
    for (int b : weldBodies) EXPECT_NEAR(BodyVolume(b), 160000 * kWpCube, 1e-12);
}

// A fillet weld between two weld parts: 2,400 mm3 (legs 6 and 4 along 200);
// stored paths to its five faces each find their own face again after the
// web plate is made 12 thick and everything is regenerated.
TEST_F(WpWeldment, BeadNamesSurviveAChangedPlate) {
    // the web stands on the base plate
    webMember_->SetOccurrenceTranslation(0, 55 * kWpMm, 10 * kWpMm);
    ASSERT_EQ(doc_->Recompute(basePart_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(webPart_.Get()).status, S_OK);
    auto fillet = Fillet(55 * kWpMm);
    RecomputeResult r = doc_->Recompute(fillet.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    const int bead = fillet->ResultBody();
    EXPECT_NEAR(BodyVolume(bead), 2400 * kWpCube, 1e-12);
    EXPECT_EQ(BodyFaceCount(bead), 5);
    const auto paths = StoredFacePaths(bead);
    ASSERT_EQ(paths.size(), 5u);

    // The web 12 thick: its far side moves to y 43; the bead's side stays.
    ASSERT_NE(web_.block->Inputs()->ValueAt(6), nullptr);
    web_.block->Inputs()->ValueAt(6)->SetValue(12 * kWpMm);
    ASSERT_EQ(web_.doc->Regenerate(web_.block.Get()).status, S_OK);
    ASSERT_EQ(doc_->Regenerate(basePart_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(webPart_.Get()).status, S_OK);
    ExpectBox(webPart_->ResultBody(), 43, 55, 10, 90);
    const int top = FaceAt(basePart_->ResultBody(), 100 * kWpMm, 80 * kWpMm, 10 * kWpMm);
    const int wall = FaceAt(webPart_->ResultBody(), 100 * kWpMm, 55 * kWpMm, 50 * kWpMm);
    ASSERT_TRUE(top && wall);
    selections_[0]->SetEntities({top});
    selections_[1]->SetEntities({wall});
    r = doc_->Recompute(fillet.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(fillet->ResultBody()), 2400 * kWpCube, 1e-12);
    ExpectEachPathFindsItsOwnFace(paths, fillet->ResultBody());
}


// A seeded table of occurrences, in range and far out: each weld part is
// either refused with the weldment unchanged or the web's 160,000 mm3 with
// the box its placed corners span.
TEST_F(WpWeldment, RandomPlacementsAreRightOrRefused) {
    std::mt19937 random(9293);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double far[] = {std::nan(""), HUGE_VAL, 1e9, -1e12};
    int placed = 0;
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        tagGVector at{unit(random), unit(random), unit(random)};
        if (i % 6 == 5) at.x = far[(i / 6) % 4];
        tagGVector axis{unit(random), unit(random), unit(random)};
        const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        const tagGUnitVector u{axis.x / length, axis.y / length, axis.z / length};
        const GTransform turn = McMakeRotation(std::numbers::pi * unit(random), u);
        tagG4x4 m = McMatrixFromTransform(turn);
        m.m[12] = at.x;
        m.m[13] = at.y;
        m.m[14] = at.z;
        GTransform occurrence{};
        McTransformFromMatrix(&occurrence, m);
        webMember_->SetOccurrenceTranslation(0, 0, 0);
        auto part = AddWeldPart(doc_.Get(), webMember_.Get(), webSource_.Get(),
                                static_cast<IJMemberPartBodies*>(webMember_.Get()));
        // the member transform stands the web up; the occurrence is set
        // through the link of a member without occurrence so that any matrix
        // reaches the weld part
        webMember_->SetWithoutOccurrence(true);
        webMember_->SetLink(&occurrence);
        const std::vector<int> before = PartitionBodies(doc_->Partition());
        RecomputeResult r = doc_->Recompute(part.Get());
        webMember_->SetWithoutOccurrence(false);
        webMember_->SetLink(nullptr);
        if (FAILED(r.status)) {
            EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
            EXPECT_EQ(r.resultEntity, 0);
            continue;
        }
        ++placed;
        const int body = part->ResultBody();
        EXPECT_NEAR(BodyVolume(body), 160000 * kWpCube, 1e-12);
        EXPECT_TRUE(KernelBodyValid(body));
        // the box of the eight corners of the web as placed
        const GTransform t = McComposeTransforms(WpStandUp(), occurrence);
        double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (int c = 0; c < 8; ++c) {
            const tagGPosition p = McTransformPosition(
                t, {c & 1 ? 200 * kWpMm : 0, c & 2 ? 80 * kWpMm : 0, c & 4 ? 10 * kWpMm : 0});
            const double v[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
        }
        const GM_box_t b = BodyBox(body);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b.coord[k], lo[k], 1e-7);
            EXPECT_NEAR(b.coord[k + 3], hi[k], 1e-7);
        }
    }
    EXPECT_GE(placed, 20);
}

}  // namespace
