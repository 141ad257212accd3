// Load-time state: the locale resources, the sweep setting, the document query.
#include "frame/ComServer.h"

#include <host/host.h>
#include <gtest/gtest.h>

#include <cstdlib>

TEST(LibraryLoad, ResourceInstanceFollowsInitAndFini) {
    EXPECT_EQ(JMGetResourceInstance(nullptr), 0);
    HINSTANCE h = nullptr;
    ASSERT_EQ(JMGetResourceInstance(&h), 1);  // attached when the library was loaded
    EXPECT_TRUE(JIsLocaleResourceHandle(h));
    tb::frame::LibraryFini();
    h = nullptr;
    EXPECT_EQ(JMGetResourceInstance(&h), 0);
    EXPECT_EQ(h, nullptr);
    tb::frame::LibraryInit();
    EXPECT_EQ(JMGetResourceInstance(&h), 1);
}

TEST(LibraryLoad, SweepScaleAndTwistIsOneSettingReadOnce) {
    if (std::getenv("TARNBROOK_SWEEP_WITH_SCALE_AND_TWIST")) GTEST_SKIP() << "set in the environment";
    EXPECT_FALSE(tb::frame::SweepWithScaleAndTwist());
    EXPECT_EQ(SWEEP_WITH_SCALE_AND_TWIST, 0);
    // Read once: a later change of the environment does not change it.
    setenv("TARNBROOK_SWEEP_WITH_SCALE_AND_TWIST", "1", 1);
    EXPECT_FALSE(tb::frame::SweepWithScaleAndTwist());
    unsetenv("TARNBROOK_SWEEP_WITH_SCALE_AND_TWIST");
}

TEST(LibraryLoad, DocumentQueryGoesToThePartServices) {
    auto doc = tbhost::HostDocument::Create();
    auto feature = doc->AddFeature("F", 1, 1);
    ComPtr<IJDocument> d;
    ASSERT_EQ(DynImport_JMGetDocument(static_cast<IJFeature*>(feature.Get()), IJDocument::iid, d.AsOut()), S_OK);
    EXPECT_TRUE(ComSameObject(d, static_cast<IJDocument*>(doc.Get())));
    void* none = nullptr;
    EXPECT_LT(DynImport_JMGetDocument(nullptr, IJDocument::iid, &none), 0);
}
