// Names across regeneration through the section workers alone: a test
// feature sets two profile sections on a JMLoftCrossSections set, lofts them
// with the kernel loft (QXCreateLoftedBody), maps the faces to their section
// edges, names them from that map (JMMonikerTableAttributeSecondarySolid)
// and unites the loft with the part body. After the upper profile changes
// size and the part regenerates, the lateral face made from a given lower
// profile edge keeps its name and a stored path to it resolves to it; a
// failing regeneration of the feature leaves the part body exactly as the
// regeneration found it.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftKernelCall.h"
#include "loft/LoftWires.h"
#include "loft/LoftedFeature.h"
#include "body_checks.h"
#include "tag_lists.h"

using namespace tbhost;

namespace {

constexpr char kFunction[] = "TestLoftTwoSections";
constexpr int kInputs = 5;
constexpr int kType = loft::kTypeLoftedProtrusion;
// Feature errors of the test feature.
enum { kErrorSections = 1, kErrorLoft = 2, kErrorNaming = 3, kErrorAsked = 4, kErrorUnite = 5 };
// Input 4: 0 loft and unite; 1 fail once the loft is united.
enum SectionNamingMode { kUnite = 0, kFailAfterUnite = 1 };

// Inputs: 0 the feature, 1 the part target (IJBodyOwner), 2 and 3 the lower
// and upper profiles, 4 the mode.
class TwoSectionLoft final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kFunction;
            o.inputCount = kInputs;
            o.requireInput1 = true;
            return o;
        }();
        return options;
    }
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT PrepareWork() override {
        std::vector<int> bodies;
        IUnknown* owner = Input(1) ? Input(1)->object : nullptr;
        if (!owner || FAILED(pf::AskOwnerBodies(owner, 4, bodies)) || bodies.empty()) return E_FAIL;
        target_ = bodies.front();
        return S_OK;
    }
    int PartitionEntity() const override { return target_; }

    HRESULT Work() override {
        double mode = 0;
        if (!Input(4) || FAILED(pf::ReadValue(Input(4)->object, &mode))) return Fail(kErrorSections);
        if (!sections_.Init(2)) return Fail(kErrorSections);
        for (int i = 0; i < 2; ++i) {
            JIDREF* profile = Input(2 + i);
            int wire = 0;
            if (!profile ||
                FAILED(loft::JMCreateAttributedWireCSFromProfile(profile->object, feature_.Get(), &wire, false, true)))
                return Fail(kErrorSections);
            // the closed end sections cap the solid
            const int filled = pf::BodyFillPlanarWire(wire);
            const HRESULT set = filled ? E_FAIL : sections_[i]->SetCrossSection(wire, 1, static_cast<unsigned long>(version_),
                                                                     static_cast<unsigned long>(kType));
            pf::DeleteIfAlive(wire);
            if (FAILED(set)) return Fail(kErrorSections);
        }

        GM_BODY_make_lofted_body_o_t options{};
        options.o_t_version = 15;
        options.periodic = GM_LOFT_periodic_no;
        options.start.clamp = options.end.clamp = GM_LOFT_clamp_default;
        options.start.derivative = options.end.derivative = GM_LOFT_derivative_none;
        options.guide_method = GM_LOFT_guide_method;
        options.surface_kind = GM_LOFT_surface_default;
        options.tolerance = 1e-6;
        const GUserText name("TwoSections");
        GM_BODY_make_lofted_body_r_t result{};
        int error = 0;
        if (QXCreateLoftedBody(&name, static_cast<unsigned>(version_), &error, 2, sections_.GetReadOnlyCrossSections(),
                               sections_.GetReadOnlyOrigins(), &options, &result, nullptr, kType, nullptr, nullptr,
                               nullptr, nullptr) != 0) {
            GM_BODY_make_lofted_body_r_f(&result);
            return Fail(kErrorLoft);
        }
        tagJMFaceToEdgeMap* map = nullptr;
        int body = 0;
        const HRESULT mapped = sections_.MapLoftFacesAndCheckBody(&result, &map, &body);
        GM_BODY_make_lofted_body_r_f(&result);
        if (FAILED(mapped) || !body) {
            JMDeleteFaceToEdgeMap(&map);
            pf::DeleteIfAlive(body);
            return Fail(kErrorLoft);
        }
        // the faces are named after the section edges they were lofted from
        pf::RemoveNamesOfClass(body, GM_CLASS_edge, 1);
        const HRESULT named = JMMonikerTableAttributeSecondarySolid(feature_.Get(), body, map, 1, 0, nullptr, 0,
                                                                    nullptr, body);
        JMDeleteFaceToEdgeMap(&map);
        if (FAILED(named)) {
            pf::DeleteIfAlive(body);
            return Fail(kErrorNaming);
        }
        std::vector<int> out;
        int tool = body;
        if (const int err = pf::BodyBoolean(target_, 1, &tool, loft::LoftBooleanOptions(GM_boolean_unite, nullptr), out);
            err && err != GM_ERR_bool_accepted) {
            kernelStatus_ = err;
            return Fail(kErrorUnite);
        }
        resultBody_ = target_;
        if (static_cast<int>(mode) == kFailAfterUnite) return Fail(kErrorAsked);
        return S_OK;
    }

    void Cleanup(HRESULT) override { sections_.Reset(); }

private:
    HRESULT Fail(int featureError) {
        featureError_ = featureError;
        return E_FAIL;
    }

    JMLoftCrossSections sections_;
    int target_ = 0;
};

HRESULT TestLoftTwoSections(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                            IUnknown** propertyCopy, void* passThrough) {
    TwoSectionLoft feature(TwoSectionLoft::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}

int FirstNameId(int entity) {
    int id = NmNoNameId, n = 0;
    EXPECT_GE(NmAskNameIds(entity, &id, 1, 1, nullptr, &n), 0);
    return n > 0 ? id : NmNoNameId;
}

tagGPosition Middle(int face) {
    double p[3] = {0, 0, 0};
    EXPECT_EQ(pf::FaceMidPoint(face, p), GM_ERR_OK);
    return tagGPosition{p[0], p[1], p[2]};
}

// Everything of the part body a rolled-back recompute must restore: its
// tags, the name ints of every face and edge, and its volume.
struct SectionPartState {
    std::vector<int> faces, edges, vertices;
    std::vector<std::vector<int>> names;
    double volume = 0;
    bool operator==(const SectionPartState&) const = default;
};

SectionPartState StateOf(int body) {
    SectionPartState s;
    s.faces = AskTags(GM_BODY_ask_faces, body);
    s.edges = AskTags(GM_BODY_ask_edges, body);
    s.vertices = AskTags(GM_BODY_ask_vertices, body);
    for (const std::vector<int>* list : {&s.faces, &s.edges})
        for (int e : *list) {
            int count = 0;
            int* ints = nullptr;
            EXPECT_EQ(NmAskEntityNameInts(e, &count, &ints), S_OK);
            s.names.emplace_back(ints, ints + count);
            NmFreeNameInts(ints);
        }
    s.volume = BodyVolume(body);
    return s;
}

double LoftSectionNamingFrustum(double a, double b, double h) { return h / 3 * (a * a + b * b + a * b); }

class LoftSectionNaming : public ::testing::Test {
protected:
    void SetUp() override {
        ReRegisterComputeFunction(kFunction, &TestLoftTwoSections);
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        // a 40 x 40 x 10 block with a corner at the origin
        auto base = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        base->Rectangle(40, 40);
        block_ = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10.0);
        block_->SetRecompute("JMProtrusionFunction", std::move(args));
        const RecomputeResult r = doc_->Recompute(block_.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        lower_ = Square(0, 40, 10);
        upper_ = Square(10, 30, 40);
        loft_ = doc_->AddFeature("Loft", kType, 30);
        auto la = std::make_unique<ArgTable>(kInputs);
        la->Set(0, static_cast<IJFeature*>(loft_.Get()), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        la->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        la->Set(2, static_cast<IJProfile*>(lower_.Get()), IJProfile::iid);
        la->Set(3, static_cast<IJProfile*>(upper_.Get()), IJProfile::iid);
        la->Value(4, kUnite);
        mode_ = la->ValueAt(4);
        loft_->SetRecompute(kFunction, std::move(la));
    }
    void TearDown() override { ReRegisterComputeFunction(kFunction, nullptr); }

    // A square profile from (lo, lo) to (hi, hi) at height z, one keyed line
    // per side: 1 along -y, 2 along +x, 3 along +y, 4 along -x.
    ComPtr<HostProfile> Square(double lo, double hi, double z) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        const tagGPosition c[4] = {{lo, lo, z}, {hi, lo, z}, {hi, hi, z}, {lo, hi, z}};
        for (int k = 0; k < 4; ++k) p->Line(c[k], c[(k + 1) % 4], k + 1);
        return p;
    }
    // The upper square resized about the axis (20, 20).
    void ResizeUpper(double side) {
        const double lo = 20 - side / 2, hi = 20 + side / 2;
        const tagGPosition c[4] = {{lo, lo, 40}, {hi, lo, 40}, {hi, hi, 40}, {lo, hi, 40}};
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(upper_->Reshape(k + 1, c[k], c[(k + 1) % 4]));
    }

    int Body() const { return doc_->Part()->Body(); }

    // The lateral faces between z = 10 and 40 by the side of the axis they
    // face: 0 -y, 1 +x, 2 +y, 3 -x.
    std::map<int, int> LateralFaces() const {
        std::map<int, int> bySide;
        for (int face : AskTags(GM_BODY_ask_faces, Body())) {
            const tagGPosition m = Middle(face);
            if (m.z < 10 + 1e-6 || m.z > 40 - 1e-6) continue;
            const double dx = m.x - 20, dy = m.y - 20;
            bySide[std::fabs(dy) >= std::fabs(dx) ? (dy < 0 ? 0 : 2) : (dx > 0 ? 1 : 3)] = face;
        }
        return bySide;
    }

    ComPtr<HostSelection> PathTo(int entity) {
        NmPath* path = nullptr;
        EXPECT_EQ(NmCreateEntityPath(entity, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
        auto selection = doc_->AddSelection({});
        selection->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
        NmFreePathBytes(bytes);
        NmFreePath(path);
        return selection;
    }
    static std::vector<int> Resolve(const ComPtr<HostSelection>& s) {
        std::vector<int> found;
        EXPECT_EQ(pf::AskSelectionEntities(static_cast<IJTopoProxy*>(s.Get()), found), S_OK);
        return found;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_, loft_;
    ComPtr<HostProfile> lower_, upper_;
    IJValue* mode_ = nullptr;
};

}  // namespace

TEST_F(LoftSectionNaming, LateralFaceKeepsItsNameAndPathWhenTheUpperProfileResizes) {
    RecomputeResult r = doc_->Recompute(loft_.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 16000 + LoftSectionNamingFrustum(40, 20, 30), 1e-6 * 44000);
    std::map<int, int> faces = LateralFaces();
    ASSERT_EQ(faces.size(), 4u);
    std::map<int, int> names;
    for (const auto& [side, face] : faces) names[side] = FirstNameId(face);
    EXPECT_EQ(std::set<int>({names[0], names[1], names[2], names[3]}).size(), 4u);
    for (const auto& [side, id] : names) EXPECT_NE(id, NmNoNameId) << "side " << side;
    // the top cap, the upper square's face at z = 40, carries a name too
    int top = 0;
    for (int face : AskTags(GM_BODY_ask_faces, Body()))
        if (std::fabs(Middle(face).z - 40) < 1e-6) top = face;
    ASSERT_NE(top, 0);
    EXPECT_NE(FirstNameId(top), NmNoNameId);
    // the face lofted from the lower square's first side (key 1, along -y)
    auto path = PathTo(faces.at(0));
    ASSERT_EQ(Resolve(path), std::vector<int>{faces.at(0)});

    for (double side : {30.0, 10.0}) {
        SCOPED_TRACE(side);
        ResizeUpper(side);
        r = doc_->Regenerate(loft_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), 16000 + LoftSectionNamingFrustum(40, side, 30), 1e-6 * 60000);
        faces = LateralFaces();
        ASSERT_EQ(faces.size(), 4u);
        for (const auto& [s, face] : faces) EXPECT_EQ(FirstNameId(face), names[s]) << "side " << s;
        EXPECT_EQ(Resolve(path), std::vector<int>{faces.at(0)});
        // the face found is the one over the lower square's -y side
        EXPECT_NEAR(Middle(faces.at(0)).y, (0 + 20 - side / 2) / 2, 1e-6);
    }
}

// A regeneration starts from the part as the feature found it (the block);
// failing after the loft was united, it leaves that body exactly so.
TEST_F(LoftSectionNaming, FailingRegenerationLeavesThePartBodyAsItWas) {
    const int body = Body();
    const SectionPartState before = StateOf(body);
    const std::vector<int> bodies = PartitionBodies(doc_->Partition());
    ASSERT_EQ(doc_->Recompute(loft_.Get()).status, S_OK);
    ASSERT_EQ(Body(), body);
    ASSERT_GT(BodyVolume(body), before.volume + 1);

    ResizeUpper(30);
    mode_->SetValue(kFailAfterUnite);
    const RecomputeResult r = doc_->Regenerate(loft_.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kErrorAsked);
    EXPECT_EQ(Body(), body);
    EXPECT_TRUE(StateOf(body) == before);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
    GM_logical_t valid = 0;
    EXPECT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);

    // the same regeneration without the failure succeeds from there
    mode_->SetValue(kUnite);
    ASSERT_EQ(doc_->Regenerate(loft_.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 16000 + LoftSectionNamingFrustum(40, 30, 30), 1e-6 * 60000);
}
