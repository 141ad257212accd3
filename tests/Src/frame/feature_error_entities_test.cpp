// The record of the entities behind a failure: its growth rule and its way
// to the feature's error status.
#include "frame/PlatformHost.h"

#include <host/host.h>
#include <tarnbrook/feature_errors.h>
#include <gtest/gtest.h>

using tbhost::HostDocument;
using tbhost::HostFeature;

// Fills growing lists and hands records of failing entities to a feature, then reads back what
// arrived. The first append reserves four places, later growth stays within an eighth, so 200
// entries need at most 225 places, and growBy replaces that rule with a fixed step. A record marks
// itself as filled when an entity is added, and the feature receives its entities on the tell
// call.
TEST(FeatureErrorEntities, GrowsByAnEighthWithinItsBounds) {
    GrowList<std::int32_t> list;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(list.Append(i));
    EXPECT_EQ(list.capacity, 4);  // at least four at a time
    for (int i = 4; i < 200; ++i) ASSERT_TRUE(list.Append(i));
    EXPECT_EQ(list.count, 200);
    EXPECT_GE(list.capacity, 200);
    EXPECT_LE(list.capacity, 200 + 200 / 8);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(list.data[i], i);

    GrowList<std::int32_t> stepped;
    stepped.growBy = 50;
    ASSERT_TRUE(stepped.Append(7));
    // One append reserves the whole step of 50.
    EXPECT_EQ(stepped.capacity, 50);
}

TEST(FeatureErrorEntities, ReachTheFeatureAndClearWithNull) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> feature = doc->AddFeature("ErrorEntities", 1, 1);
    IUnknown* unknown = static_cast<IJFeature*>(feature.Get());

    FeatureErrorEntities none;
    EXPECT_EQ(none.hasEntities, 0);
    ASSERT_EQ(pf::TellFeatureErrorEntities(unknown, &none), S_OK);
    EXPECT_TRUE(feature->ErrorEntities().empty());

    FeatureErrorEntities failing;
    ASSERT_TRUE(failing.AddEntity(41));
    ASSERT_TRUE(failing.AddEntity(57));
    EXPECT_EQ(failing.hasEntities, 1);
    ASSERT_EQ(pf::TellFeatureErrorEntities(unknown, &failing), S_OK);
    // The entities arrive in the order they were added.
    EXPECT_EQ(feature->ErrorEntities(), (std::vector<int>{41, 57}));

    // A null record clears the list left by the call before, while a null feature is an error.
    ASSERT_EQ(pf::TellFeatureErrorEntities(unknown, nullptr), S_OK);
    EXPECT_TRUE(feature->ErrorEntities().empty());
    EXPECT_EQ(pf::TellFeatureErrorEntities(nullptr, &failing), E_POINTER);
}
