// A test that runs in its own empty kernel partition, made current for the
// test and deleted after it.
#pragma once

#include <gmkernel/gm.h>

#include <gtest/gtest.h>

class PartitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GM_PARTITION_create_empty(&partition_), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
    }
    void TearDown() override { GM_PARTITION_delete(partition_); }
    GM_tag_t partition_ = 0;
};
