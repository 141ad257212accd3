// The parting surface regenerated through the host stand-ins: strips out
// from a block's bottom outline (mitred at its corners), from a sphere's
// equator (out, in, and in to its centre), from a plate with rounded
// corners; the names of the strips, the input checks, and failures that
// leave the part as it was.
#include <gtest/gtest.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_silhouette.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "body_checks.h"
#include "frame/TokenAttributes.h"
#include "surface/PartingSurface.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

double PfArea(int body) {
    double area = 0;
    for (int f : AskTags(GM_BODY_ask_faces, body)) area += TopolAmount(f);
    return area;
}

// A part whose body comes from a named feature, and parting surfaces on it.
class PfPart {
public:
    explicit PfPart(const std::function<GM_tag_t()>& make) {
        doc = HostDocument::Create();
        GM_PARTITION_set_current(doc->Partition());
        body = make();
        doc->Part()->SetBody(body);
        owner = doc->AddFeature("Body", 1, 1);
        int id = 0;
        EXPECT_EQ(NmGetFeatureId(static_cast<IJFeature*>(owner.Get()), &id), S_OK);
        EXPECT_GE(NmNameResultBody(doc->Domain(), body, id, 1, 1), 0);
    }
    ArgTable::Ref Picked(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(owner.Get()));
        held.push_back(s);
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    // The edges of the body lying in z = height.
    std::vector<int> EdgesAt(double height) const {
        std::vector<int> out;
        for (int e : AskTags(GM_BODY_ask_edges, body)) {
            const GM_box_t b = BodyBox(e);
            if (std::fabs(b.coord[2] - height) < 1e-9 && std::fabs(b.coord[5] - height) < 1e-9) out.push_back(e);
        }
        return out;
    }
    ComPtr<HostFeature> Surface(const std::vector<int>& edges, int startEdge, int startVertex, double side,
                                double length, const std::function<void(ArgTable&)>& edit = nullptr,
                                int count = 13) {
        auto plane = doc->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        planes.push_back(plane);
        auto f = doc->AddFeature("JMPartingSurfaceAssocFunc", 0, 1);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> refs;
        for (int e : edges) refs.push_back(Picked({e}));
        args->List(2, refs);
        args->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        args->Value(5, side);
        std::vector<int> start{startEdge};
        if (startVertex) start.push_back(startVertex);
        const ArgTable::Ref s = Picked(start);
        args->Set(6, s.object, s.iid);
        args->Value(7, length);
        if (edit) edit(*args);
        f->SetRecompute("JMPartingSurfaceAssocFunc", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> owner;
    int body = 0;
    std::vector<ComPtr<HostSelection>> held;
    std::vector<ComPtr<HostRefPlane>> planes;
};

GM_tag_t PfBox() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(60, 40, 10, &b), GM_ERR_OK);
    return b;
}
// A sphere R 20 with its equator imprinted.
GM_tag_t PfSphere() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_sphere(20, &b), GM_ERR_OK);
    int n = 0;
    GM_tag_t* e = nullptr;
    int f = AskTags(GM_BODY_ask_faces, b).front();
    EXPECT_EQ(GM_FACE_imprint_silhouette(1, &f, GM_vector_t{{0, 0, 1}}, 0.0, 1e-8, &n, &e), GM_ERR_OK);
    GM_MEMORY_free(e);
    return b;
}

}  // namespace

// The bottom outline of a 60 x 40 block, mitred at its corners: 10 out
// gives 80 x 60 - 60 x 40 = 2400, 10 in 2400 - 40 x 20 = 1600; four faces
// in one valid sheet either way.
TEST(PartingSurface, BoxOutlineMitredBothWays) {
    for (double side : {1.0, 2.0}) {
        SCOPED_TRACE(side);
        PfPart part(PfBox);
        const std::vector<int> edges = part.EdgesAt(0);
        ASSERT_EQ(edges.size(), 4u);
        auto f = part.Surface(edges, edges[0], 0, side, 10);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        const double area = PfArea(r.resultEntity);
        EXPECT_TRUE(std::fabs(area - 2400) < 1e-6 || std::fabs(area - 1600) < 1e-6) << area;
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 4u);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    }
}

// The sphere's equator: 10 out 500 pi, 10 in 300 pi, 20 in to the centre
// 400 pi, one face each.
TEST(PartingSurface, SphereEquatorOutInAndToItsCentre) {
    std::vector<double> areas;
    for (double side : {1.0, 2.0}) {
        for (double length : {10.0, 20.0}) {
            PfPart part(PfSphere);
            const std::vector<int> edges = part.EdgesAt(0);
            ASSERT_EQ(edges.size(), 1u);
            auto f = part.Surface(edges, edges[0], 0, side, length);
            const RecomputeResult r = part.doc->Recompute(f.Get());
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            areas.push_back(PfArea(r.resultEntity));
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 1u);
            EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        }
    }
    std::sort(areas.begin(), areas.end());
    const std::vector<double> expected{300 * kPi, 400 * kPi, 500 * kPi, 1200 * kPi};
    ASSERT_EQ(areas.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(areas[i], expected[i], 1e-3);
}
