// The cool vent's settings: the versions handed to its cut and its round.
#include <gtest/gtest.h>

#include <featsvc/fs_vent.h>

namespace {

TEST(VentSettings, DefaultsSetAndRefusals) {
    FsResetCoolVentSettings();
    int cut = -1, round = -1;
    ASSERT_EQ(FsQueryCoolVentSetting(FsVentSettingCut, &cut), S_OK);
    ASSERT_EQ(FsQueryCoolVentSetting(FsVentSettingRound, &round), S_OK);
    EXPECT_GT(cut, 0);
    EXPECT_GT(round, 0);
    ASSERT_EQ(FsSetCoolVentSetting(FsVentSettingCut, 2), S_OK);
    int v = 0;
    ASSERT_EQ(FsQueryCoolVentSetting(FsVentSettingCut, &v), S_OK);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(FsQueryCoolVentSetting(FsVentSettingRound, &v), S_OK);
    EXPECT_EQ(v, round);  // the other one untouched
    // Refused with nothing changed: another type code, a negative version, no value.
    EXPECT_EQ(FsSetCoolVentSetting(4, 1), E_INVALIDARG);
    EXPECT_EQ(FsSetCoolVentSetting(FsVentSettingCut, -1), E_INVALIDARG);
    EXPECT_EQ(FsQueryCoolVentSetting(7, &v), E_INVALIDARG);
    EXPECT_EQ(FsQueryCoolVentSetting(FsVentSettingCut, nullptr), E_POINTER);
    ASSERT_EQ(FsQueryCoolVentSetting(FsVentSettingCut, &v), S_OK);
    EXPECT_EQ(v, 2);
    FsResetCoolVentSettings();
    ASSERT_EQ(FsQueryCoolVentSetting(FsVentSettingCut, &v), S_OK);
    EXPECT_EQ(v, cut);
}

}  // namespace
