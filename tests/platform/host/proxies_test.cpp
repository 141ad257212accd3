/*
 * Checks how proxies lead back to features and to geometry. A selection answers with its owning
 * feature, and the part answers with whichever feature is being recomputed, which a registered
 * compute function asks from inside the recompute and leaves in two globals for the test to read.
 * The remaining tests step through a selection as an enumerator: Reset comes first, then Next
 * hands out counted objects whose geometry is fetched into a buffer the caller frees.
 */
#include <host/host.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <relengine/relengine.h>

#include "tag_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// What the part answered as its current object while a recompute ran.
IUnknown* g_current = nullptr;
// Starts as an error, so a recompute that never gets as far as asking cannot pass for a success.
HRESULT g_currentStatus = E_UNEXPECTED;

// Goes from input 0 to its domain and from there to the resolver. Failures on the way are returned
// and so fail the recompute, but the resolver's own answer goes only into g_currentStatus, where
// the test checks it.
HRESULT AskDomainForCurrentObject(int count, AssocArg* inputs, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    g_current = nullptr;
    if (count < 1 || !inputs[0].ref.object) return E_INVALIDARG;
    IUnknown* domain = nullptr;
    HRESULT hr = FsGetFeatureDomain(inputs[0].ref.object, &domain, 1);
    if (FAILED(hr)) return hr;
    ComPtr<IJTopoProxyResolver> resolver = ComQuery<IJTopoProxyResolver>(domain);
    // The resolver holds its own reference by now, so the one from FsGetFeatureDomain can go.
    domain->Release();
    if (!resolver) return E_NOINTERFACE;
    IUnknown* object = nullptr;
    g_currentStatus = resolver->GetCurrentObject(0, &object);
    if (object) {
        g_current = object;
        object->Release();  // the feature outlives the call
    }
    return S_OK;
}

// COM promises equal pointers for one object only when IUnknown itself is queried, so other
// interface pointers must pass through here before comparing. The result carries no reference and
// is meant for comparison while the caller keeps the object alive.
IUnknown* Identity(IUnknown* o) {
    ComPtr<IUnknown> id = ComQuery<IUnknown>(o);
    return id.Get();
}

class Proxies : public ::testing::Test {
protected:
    void SetUp() override {
        ReRegisterComputeFunction("AskDomainForCurrentObject", AskDomainForCurrentObject);
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    ComPtr<HostDocument> doc_;
};

// A selection resolves to the feature that owns it; without one the answer
// is E_FAIL and null.
TEST_F(Proxies, SelectionResolvesToItsOwningFeature) {
    ComPtr<HostFeature> f = doc_->AddFeature("Loft", 21, 3);
    ComPtr<HostSelection> s = doc_->AddSelection({});
    ComPtr<IJTopoProxyResolver> r = ComQuery<IJTopoProxyResolver>(static_cast<IJTopoProxy*>(s.Get()));
    ASSERT_TRUE(r);
    // A non-null start value shows that a failing call really sets the pointer to null.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(r->GetCurrentObject(0, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
    s->SetOwningFeature(f->GetUnknown());
    ASSERT_EQ(r->GetCurrentObject(0, &object), S_OK);
    EXPECT_EQ(Identity(object), f->GetUnknown());
    object->Release();
    EXPECT_EQ(r->GetCurrentObject(0, nullptr), E_POINTER);
}

// The part (every feature's domain) answers the feature being recomputed,
// also when reached through its persistent id, and nothing outside a
// recompute.
TEST_F(Proxies, DomainResolvesToTheFeatureBeingRecomputed) {
    ComPtr<HostFeature> f = doc_->AddFeature("Protrusion", 1, 9);
    auto args = std::make_unique<ArgTable>(1);
    // The feature is its own only input, which is how the compute function finds the domain.
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    f->SetRecompute("AskDomainForCurrentObject", std::move(args));
    RecomputeResult result = doc_->Recompute(f.Get());
    ASSERT_EQ(result.status, S_OK);
    EXPECT_EQ(g_currentStatus, S_OK);
    EXPECT_EQ(Identity(g_current), f->GetUnknown());

    int id = 0;
    ASSERT_EQ(doc_->GetPersistentId(doc_->Domain(), &id, 0), S_OK);
    IUnknown* domain = nullptr;
    ASSERT_EQ(doc_->ObjectFromId(id, &IID_IUnknown, reinterpret_cast<void**>(&domain)), S_OK);
    ComPtr<IJTopoProxyResolver> r = ComQuery<IJTopoProxyResolver>(domain);
    domain->Release();
    ASSERT_TRUE(r);
    IUnknown* object = nullptr;
    // The recompute is over by now, so the part must have dropped its current feature.
    EXPECT_EQ(r->GetCurrentObject(0, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
}

// The points of a selection: its vertices and point entities in order,
// each a point object; other entities give none.
TEST_F(Proxies, SelectionEnumeratesItsPoints) {
    // Makes the document's partition current before the block and the point are created directly
    // in the kernel.
    GM_PARTITION_set_current(doc_->Partition());
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    std::vector<int> vertices = AskTags(GM_BODY_ask_vertices, block);
    std::vector<int> edges = AskTags(GM_BODY_ask_edges, block);
    ASSERT_GE(vertices.size(), 2u);
    GM_POINT_sf_t psf{};
    psf.position = GM_vector_t{{7, 8, 9}};
    int point = 0;
    ASSERT_EQ(GM_POINT_create(&psf, &point), GM_ERR_OK);
    // An edge sits between the first vertex and the free point. It adds nothing, so four entities
    // give three points, in the order listed.
    ComPtr<HostSelection> s = doc_->AddSelection({vertices[0], edges[0], point, vertices[1]});
    ComPtr<IJPointProxy> pp = ComQuery<IJPointProxy>(static_cast<IJTopoProxy*>(s.Get()));
    ASSERT_TRUE(pp);

    std::vector<std::array<double, 3>> expected;
    for (int v : {vertices[0], point, vertices[1]}) {
        int pt = v;
        // A vertex has to be asked for its point, while the free point already is one.
        if (v != point) {
            ASSERT_EQ(GM_VERTEX_ask_point(v, &pt), GM_ERR_OK);
        }
        GM_POINT_sf_t sf{};
        ASSERT_EQ(GM_POINT_ask(pt, &sf), GM_ERR_OK);
        expected.push_back({sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]});
    }

    // One at a time until a fetch gives nothing.
    ASSERT_EQ(pp->Reset(), S_OK);
    std::vector<std::array<double, 3>> seen;
    for (;;) {
        IUnknown* object = nullptr;
        ULONG got = 0;
        HRESULT hr = pp->Next(1, &object, &got);
        if (hr != S_OK) {
            EXPECT_EQ(hr, S_FALSE);
            EXPECT_EQ(got, 0u);
            EXPECT_EQ(object, nullptr);
            break;
        }
        ComPtr<IJProxyGeometry> g = ComQuery<IJProxyGeometry>(object);
        object->Release();
        ASSERT_TRUE(g);
        int n = 0;
        HostGeometryObject* objects = nullptr;
        ASSERT_EQ(g->GetGeometry(&n, &objects, 1, 0), S_OK);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(objects[0].type, HostGeometryPoint);
        seen.push_back({objects[0].position[0], objects[0].position[1], objects[0].position[2]});
        std::free(objects);
    }
    // Compares exactly, without a tolerance: the coordinates must arrive unchanged and in the same
    // order.
    EXPECT_EQ(seen, expected);

    // Several at once, skipping, and running short.
    ASSERT_EQ(pp->Reset(), S_OK);
    ASSERT_EQ(pp->Skip(1), S_OK);
    IUnknown* objects[4] = {};
    ULONG got = 0;
    // One of three points is skipped, so a request for four yields two and S_FALSE. The enumerator
    // is then at its end, and the next Skip has nothing left to pass.
    EXPECT_EQ(pp->Next(4, objects, &got), S_FALSE);
    EXPECT_EQ(got, 2u);
    for (ULONG i = 0; i < got; ++i) objects[i]->Release();
    EXPECT_EQ(pp->Skip(1), S_FALSE);
    EXPECT_EQ(pp->Next(1, nullptr, nullptr), E_POINTER);
    // The fetched count may not be left out when more than one object is asked for, since the
    // caller could not tell how many arrived.
    EXPECT_EQ(pp->Next(2, objects, nullptr), E_INVALIDARG);
}

// A closed edge selected gives one curve object: its kernel curve, starting
// where the edge's curve interval starts; an open edge gives nothing.
TEST_F(Proxies, ClosedEdgeGivesACurveObjectFromItsIntervalStart) {
    GM_PARTITION_set_current(doc_->Partition());
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 5}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = 10;
    int circle = 0, wire = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    // The interval runs one full turn from 1 to 1 + 2π, so the edge is closed but does not start
    // at the circle's own zero parameter.
    ASSERT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{1, 1 + 2 * std::acos(-1.0)}}, &wire), GM_ERR_OK);
    std::vector<int> edges = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 1u);
    int curve = 0;
    ASSERT_EQ(GM_EDGE_ask_curve(edges[0], &curve), GM_ERR_OK);

    ComPtr<HostSelection> s = doc_->AddSelection({edges[0]});
    ComPtr<IJPointProxy> pp = ComQuery<IJPointProxy>(static_cast<IJTopoProxy*>(s.Get()));
    ASSERT_TRUE(pp);
    ASSERT_EQ(pp->Reset(), S_OK);
    IUnknown* object = nullptr;
    ULONG got = 0;
    ASSERT_EQ(pp->Next(1, &object, &got), S_OK);
    ASSERT_EQ(got, 1u);
    ComPtr<IJProxyGeometry> g = ComQuery<IJProxyGeometry>(object);
    object->Release();
    ASSERT_TRUE(g);
    int n = 0;
    HostGeometryObject* objects = nullptr;
    ASSERT_EQ(g->GetGeometry(&n, &objects, 1, 0), S_OK);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(objects[0].type, HostGeometryCurve);
    HostGeometryCurveObject c{};
    // The buffer is typed as the general geometry object but holds the larger curve layout. The
    // type is asserted first, because only then may that many bytes be read as a curve.
    std::memcpy(&c, objects, sizeof c);
    EXPECT_EQ(c.curve, curve);

    GM_vector_t at{};
    ASSERT_EQ(GM_CURVE_eval(curve, 1, 0, &at), GM_ERR_OK);
    EXPECT_NEAR(c.start[0], at.coord[0], 1e-12);
    EXPECT_NEAR(c.start[1], at.coord[1], 1e-12);
    EXPECT_NEAR(c.start[2], 5, 1e-12);
    // At parameter 1 the start x is 10 cos 1, about 5.403. A start taken at parameter 0 would give
    // 10 instead.
    EXPECT_NEAR(c.start[0], 10 * std::cos(1.0), 1e-9);
    std::free(objects);

    // An open edge gives nothing.
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    // A block's edges are straight with two separate ends, so the enumerator is empty from the
    // start and returns S_FALSE with a count of 0.
    ComPtr<HostSelection> open = doc_->AddSelection({AskTags(GM_BODY_ask_edges, block)[0]});
    ComPtr<IJPointProxy> op = ComQuery<IJPointProxy>(static_cast<IJTopoProxy*>(open.Get()));
    ASSERT_EQ(op->Reset(), S_OK);
    EXPECT_EQ(op->Next(1, &object, &got), S_FALSE);
    EXPECT_EQ(got, 0u);
}

}  // namespace
