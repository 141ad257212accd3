#include <host/host.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <relengine/relengine.h>

#include "tag_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// What the part answered as its current object while a recompute ran.
IUnknown* g_current = nullptr;
HRESULT g_currentStatus = E_UNEXPECTED;

HRESULT AskDomainForCurrentObject(int count, AssocArg* inputs, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    g_current = nullptr;
    if (count < 1 || !inputs[0].ref.object) return E_INVALIDARG;
    IUnknown* domain = nullptr;
    HRESULT hr = FsGetFeatureDomain(inputs[0].ref.object, &domain, 1);
    if (FAILED(hr)) return hr;
    ComPtr<IJTopoProxyResolver> resolver = ComQuery<IJTopoProxyResolver>(domain);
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
    EXPECT_EQ(r->GetCurrentObject(0, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
}

// The points of a selection: its vertices and point entities in order,
// each a point object; other entities give none.
TEST_F(Proxies, SelectionEnumeratesItsPoints) {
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
    ComPtr<HostSelection> s = doc_->AddSelection({vertices[0], edges[0], point, vertices[1]});
    ComPtr<IJPointProxy> pp = ComQuery<IJPointProxy>(static_cast<IJTopoProxy*>(s.Get()));
    ASSERT_TRUE(pp);

    std::vector<std::array<double, 3>> expected;
    for (int v : {vertices[0], point, vertices[1]}) {
        int pt = v;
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
    EXPECT_EQ(seen, expected);

    // Several at once, skipping, and running short.
    ASSERT_EQ(pp->Reset(), S_OK);
    ASSERT_EQ(pp->Skip(1), S_OK);
    IUnknown* objects[4] = {};
    ULONG got = 0;
    EXPECT_EQ(pp->Next(4, objects, &got), S_FALSE);
    EXPECT_EQ(got, 2u);
    for (ULONG i = 0; i < got; ++i) objects[i]->Release();
    EXPECT_EQ(pp->Skip(1), S_FALSE);
    EXPECT_EQ(pp->Next(1, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(pp->Next(2, objects, nullptr), E_INVALIDARG);
}

}  // namespace
