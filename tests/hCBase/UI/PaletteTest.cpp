#include "UI/Palette.h"

#include <gtest/gtest.h>

using UI::Palette;

TEST(PaletteTest, AnAbsentKeyGivesNoneNotZero)
{
  Palette palette;
  EXPECT_FALSE(palette.GetColor("Button Face").IsValid());
  EXPECT_FALSE(palette.HasColor("Button Face"));
  palette.SetColor("Button Face", 0);
  ASSERT_TRUE(palette.GetColor("Button Face").IsValid());
  EXPECT_EQ(palette.GetColor("Button Face").GetValue(), 0u);
}
