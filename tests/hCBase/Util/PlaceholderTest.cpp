/*
 * Holds one test that passes whatever the tested library does.
 */
#include <gtest/gtest.h>
TEST(Placeholder, Runs) { EXPECT_TRUE(true); }
