// The features of a document's part whose stored inputs hold an object,
// found through the part's feature context.
#include <host/host.h>
#include <featsvc/featsvc.h>
#include <featutil/fu_related.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// The features the enumerator hands out, with their types.
std::vector<std::pair<IUnknown*, int>> drain(IEnumUnknown* e) {
    std::vector<std::pair<IUnknown*, int>> out;
    for (;;) {
        IUnknown* f = nullptr;
        ULONG fetched = 0;
        if (e->Next(1, &f, &fetched) != S_OK || fetched != 1 || !f) break;
        int type = 0;
        FuAskFeatureType(f, &type);
        out.emplace_back(ComIdentity(f), type);
        f->Release();
    }
    return out;
}

}  // namespace

// Two welds (type 270) and an extrusion take inputs: asking for a member
// object gives exactly the features holding it, in the order they were
// made; an object nothing holds gives an empty enumerator; a feature is not
// its own holder. Bad arguments are refused with nothing handed out.
TEST(RelatedFeatures, FeaturesWhoseInputsHoldTheObject) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ASSERT_TRUE(doc);
    ComPtr<HostValue> first = doc->AddValue(1), second = doc->AddValue(2), loose = doc->AddValue(3);
    auto feature = [&](const char* name, int type, const std::vector<IUnknown*>& inputs) {
        ComPtr<HostFeature> f = doc->AddFeature(name, type, 1);
        auto args = std::make_unique<ArgTable>(static_cast<int>(inputs.size()) + 1);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        for (std::size_t i = 0; i < inputs.size(); ++i) args->Set(static_cast<int>(i) + 1, inputs[i], IJValue::iid);
        f->SetRecompute("NoFunction", std::move(args));
        return f;
    };
    ComPtr<HostFeature> weldA = feature("WeldA", 270, {first->GetUnknown()});
    ComPtr<HostFeature> extrude = feature("Extrude", 3, {first->GetUnknown()});
    ComPtr<HostFeature> weldB =
        feature("WeldB", 270, {second->GetUnknown(), first->GetUnknown()});
    IUnknown* domain = doc->Domain();

    struct Case {
        IUnknown* object;
        std::vector<std::pair<IUnknown*, int>> expected;
    };
    const Case cases[] = {
        {first->GetUnknown(), {{ComIdentity(weldA->GetUnknown()), 270}, {ComIdentity(extrude->GetUnknown()), 3},
                       {ComIdentity(weldB->GetUnknown()), 270}}},
        {second->GetUnknown(), {{ComIdentity(weldB->GetUnknown()), 270}}},
        {loose->GetUnknown(), {}},
        {weldA->GetUnknown(), {}},
    };
    for (const Case& c : cases) {
        IEnumUnknown* e = nullptr;
        ASSERT_EQ(FsEnumRelatedObjects(c.object, domain, &IEnumUnknown::iid, &e, 0, 0),
                  S_OK);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(drain(e), c.expected);
        e->Reset();
        EXPECT_EQ(drain(e), c.expected);
        e->Release();
    }

    IEnumUnknown* e = reinterpret_cast<IEnumUnknown*>(domain);
    EXPECT_EQ(FsEnumRelatedObjects(first->GetUnknown(), domain, &IEnumUnknown::iid, nullptr, 0, 0), E_POINTER);
    EXPECT_EQ(FsEnumRelatedObjects(nullptr, domain, &IEnumUnknown::iid, &e, 0, 0), E_POINTER);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(FsEnumRelatedObjects(first->GetUnknown(), domain, &IJFeature::iid, &e, 0, 0), E_NOINTERFACE);
    EXPECT_EQ(FsEnumRelatedObjects(first->GetUnknown(), loose->GetUnknown(), &IEnumUnknown::iid, &e, 0, 0),
              E_NOINTERFACE);
    EXPECT_EQ(e, nullptr);
}
