// Names across regeneration: a feature makes a wire of named edges (selected
// through a stored path) with name copying and fits a sheet to it; after the
// part regenerates with the edges moved, the new wire's and sheet's edges
// carry the names of the corresponding edges, and a failing recompute of
// the feature on a block's top edges leaves the part as it was.
#include <gtest/gtest.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "loft/LoftWires.h"
#include "loft_test_kit.h"

using namespace lofttest;
using namespace tbhost;

namespace {

// The modes of the test feature (input 3).
enum Mode { kWireOnly = 0, kFittedSheet = 1, kFailAfterSheet = 2 };

// Makes a wire of the selected edges with their names (input 2) and, unless
// only the wire is asked for, fits a sheet to it; the result is the wire or
// the sheet. kFailAfterSheet fails once the sheet is made.
class WireSheetFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = "TestLoftWireSheet";
            o.inputCount = 4;
            o.resultKind = kResultKindConstruction;
            o.nameResult = false;
            return o;
        }();
        return options;
    }
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT Work() override {
        std::vector<int> found;
        JIDREF* selection = Input(2);
        if (!selection || FAILED(pf::AskSelectionEntities(selection->object, found)) || found.empty()) {
            featureError_ = 1;
            return E_FAIL;
        }
        double value = 0;
        if (FAILED(pf::ReadValue(Input(3)->object, &value))) {
            featureError_ = 2;
            return E_FAIL;
        }
        const int mode = static_cast<int>(value);
        TAG_LIST edges(static_cast<int>(found.size()), found.data());
        int body = 0;
        const bool sheet = mode != kWireOnly;
        const HRESULT hr = QXMakeWireFromEdges(&edges, domain_.Get(), featureId_, &body, sheet, sheet, true, nullptr,
                                               nullptr, false, true);
        if (FAILED(hr)) {
            featureError_ = 3;
            return hr;
        }
        if (mode == kFailAfterSheet) {
            featureError_ = 4;
            return E_FAIL;
        }
        resultBody_ = body;
        return S_OK;
    }
};

// A sketch's named wire as the part body (edges named by their element
// ids), the source of named edges.
class SketchWireFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = "TestLoftSketchWire";
            o.inputCount = 3;
            o.resultKind = kResultKindConstruction;
            o.nameResult = false;
            return o;
        }();
        return options;
    }
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT Work() override {
        JIDREF* profile = Input(2);
        if (!profile || FAILED(pf::CreateNamedProfileWire(domain_.Get(), profile->object, feature_.Get(), &resultBody_))) {
            featureError_ = 1;
            return E_FAIL;
        }
        return S_OK;
    }
};

HRESULT TestLoftSketchWire(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                           IUnknown** propertyCopy, void* passThrough) {
    SketchWireFeature feature(SketchWireFeature::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}

HRESULT TestLoftWireSheet(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                          IUnknown** propertyCopy, void* passThrough) {
    WireSheetFeature feature(WireSheetFeature::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}

GM_vector_t middle(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t t{};
    GM_EDGE_ask_curve(edge, &curve);
    GM_EDGE_find_interval(edge, &t);
    GM_vector_t p{};
    GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p);
    return p;
}

int firstNameId(int entity) {
    int id = NmNoNameId, n = 0;
    EXPECT_GE(NmAskNameIds(entity, &id, 1, 1, nullptr, &n), 0);
    return n > 0 ? id : NmNoNameId;
}

// The first name id of each edge of the body at height z, by the edge's
// middle (x, y) rounded to a millimetre.
std::map<std::pair<long, long>, int> namesAtHeight(int body, double z) {
    std::map<std::pair<long, long>, int> names;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        const GM_vector_t m = middle(e);
        if (std::fabs(m.coord[2] - z) > 1e-9) continue;
        names[{std::lround(m.coord[0]), std::lround(m.coord[1])}] = firstNameId(e);
    }
    return names;
}

std::vector<int> partitionBodies(int partition) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_PARTITION_ask_bodies(partition, &n, &a), GM_ERR_OK);
    std::vector<int> out(a, a + (a ? n : 0));
    GM_MEMORY_free(a);
    std::sort(out.begin(), out.end());
    return out;
}

class LoftNaming : public ::testing::Test {
protected:
    void SetUp() override {
        ReRegisterComputeFunction("TestLoftWireSheet", &TestLoftWireSheet);
        ReRegisterComputeFunction("TestLoftSketchWire", &TestLoftSketchWire);
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        profile_ = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        profile_->Rectangle(40, 30);
        block_ = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile_.Get()), IJProfile::iid, 0}});
        args->Value(3, 13);
        args->Value(4, 2);
        args->Value(6, 10.0);
        height_ = args->ValueAt(6);
        block_->SetRecompute("JMProtrusionFunction", std::move(args));
        const RecomputeResult r = doc_->Recompute(block_.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
    }
    void TearDown() override {
        ReRegisterComputeFunction("TestLoftWireSheet", nullptr);
        ReRegisterComputeFunction("TestLoftSketchWire", nullptr);
    }

    int Body() const { return doc_->Part()->Body(); }

    // The feature on the part body's edges at the height, through one stored
    // compound path; its input 1 is the feature before it.
    ComPtr<HostFeature> Feature(Mode mode, HostFeature* before, double z) {
        NmPath* compound = nullptr;
        EXPECT_EQ(NmCreateCompoundPath(&compound), S_OK);
        for (int e : AskTags(GM_BODY_ask_edges, Body())) {
            if (std::fabs(middle(e).coord[2] - z) > 1e-9) continue;
            NmPath* path = nullptr;
            EXPECT_EQ(NmCreateEntityPath(e, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
            NmAddToCompoundPath(compound, path);
            NmFreePath(path);
        }
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(compound, &length, &bytes), S_OK);
        auto selection = doc_->AddSelection({});
        selection->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
        NmFreePathBytes(bytes);
        NmFreePath(compound);
        selections_.push_back(selection);
        auto f = doc_->AddFeature("TestLoftWireSheet", 40, 1);
        auto args = std::make_unique<ArgTable>(4);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(before), IJFeature::iid);
        args->Set(2, static_cast<IJTopoProxy*>(selection.Get()), IJTopoProxy::iid);
        args->Value(3, mode);
        modes_.push_back(args->ValueAt(3));
        f->SetRecompute("TestLoftWireSheet", std::move(args));
        return f;
    }

    // The block regenerated with another height.
    void RegenerateBlock(double height) {
        height_->SetValue(height);
        const RecomputeResult r = doc_->Regenerate(block_.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostProfile> profile_;
    ComPtr<HostFeature> block_;
    IJValue* height_ = nullptr;
    std::vector<IJValue*> modes_;
    std::vector<ComPtr<HostSelection>> selections_;
};

}  // namespace

// The block's own edges are found through the faces around them and carry
// no names of their own; a sketch's wire carries its element ids. The
// sketch lies on the block's top (z = 10) and moves with it to z = 25.
TEST_F(LoftNaming, WireAndSheetEdgesCarryTheSketchEdgesNamesAcrossRegeneration) {
    ComPtr<HostProfile> sketch =
        doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 10}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    sketch->Rectangle(40, 30);
    auto wire = doc_->AddFeature("TestLoftSketchWire", 40, 1);
    auto args = std::make_unique<ArgTable>(3);
    args->Set(0, static_cast<IJFeature*>(wire.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
    args->Set(2, static_cast<IJProfile*>(sketch.Get()), IJProfile::iid);
    wire->SetRecompute("TestLoftSketchWire", std::move(args));
    ASSERT_EQ(doc_->Recompute(wire.Get()).status, S_OK);
    // The wire is a construction body, kept beside the block: the host makes
    // it the part body by hand so that later features pick its edges.
    doc_->Part()->SetBody(wire->ResultBody());
    const std::map<std::pair<long, long>, int> named = namesAtHeight(Body(), 10);
    ASSERT_EQ(named.size(), 4u);
    for (const auto& [at, id] : named) ASSERT_NE(id, NmNoNameId);

    struct Row {
        const char* name;
        Mode mode;
        int type;
    };
    for (const Row& row : {Row{"wire", kWireOnly, GM_BODY_type_wire}, Row{"fitted sheet", kFittedSheet, GM_BODY_type_sheet}}) {
        SCOPED_TRACE(row.name);
        sketch->Translate(tagGVector{0, 0, 10 - sketch->Elements()[0].start[2]});
        ASSERT_EQ(doc_->Regenerate(wire.Get()).status, S_OK);
        doc_->Part()->SetBody(wire->ResultBody());
        auto feature = Feature(row.mode, wire.Get(), 10);
        RecomputeResult r = doc_->Recompute(feature.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        int type = 0;
        GM_BODY_ask_type(r.resultEntity, &type);
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(namesAtHeight(r.resultEntity, 10), named);

        // The sketch moved up 15 and the part regenerated: the stored path
        // finds the new edges, and the new wire or sheet takes their names.
        sketch->Translate(tagGVector{0, 0, 15});
        ASSERT_EQ(doc_->Regenerate(wire.Get()).status, S_OK);
        doc_->Part()->SetBody(wire->ResultBody());
        EXPECT_EQ(namesAtHeight(Body(), 25), named);
        r = doc_->Recompute(feature.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(namesAtHeight(r.resultEntity, 25), named);
        if (row.type == GM_BODY_type_sheet) {
            GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
            double area = 0;
            EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &r.resultEntity, 0.0, &o, &area, nullptr, nullptr, nullptr, nullptr),
                      GM_ERR_OK);
            EXPECT_NEAR(area, 1200.0, 1e-6);
        }
    }
}

TEST_F(LoftNaming, FailingRecomputeLeavesThePartAsItWas) {
    auto feature = Feature(kFittedSheet, block_.Get(), 10);
    ASSERT_EQ(doc_->Recompute(feature.Get()).status, S_OK);
    RegenerateBlock(25);
    const int body = Body();
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, body);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, body);
    const double volume = BodyVolume(body);
    const std::vector<int> bodies = partitionBodies(doc_->Partition());

    modes_.back()->SetValue(kFailAfterSheet);
    const RecomputeResult r = doc_->Recompute(feature.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 4);
    EXPECT_EQ(Body(), body);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, body), faces);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, body), edges);
    EXPECT_NEAR(BodyVolume(body), volume, 1e-9);
    EXPECT_EQ(partitionBodies(doc_->Partition()), bodies);
    for (int e : edges) EXPECT_EQ(AskTags(GM_EDGE_ask_faces, e).size(), 2u);
}
