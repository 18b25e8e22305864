/*
 * Checks that without GTK the multiline text box can still be built, given text, made editable,
 * placed and drawn with no native widget behind it, and that neither the text nor the editable
 * state sticks.
 */
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/Size.h"
#include "UI/Native/NativeMultilineTextBox.h"

#include <gtest/gtest.h>

namespace {

// Without the GTK platform the window exists and does nothing.
TEST(TextBoxInertTest, WithoutTheGtkPlatformTheWindowIsInert)
{
  UI::NativeMultilineTextBox box(nullptr, nullptr, "Comments Box");
  EXPECT_EQ(box.m_pScrollView, nullptr);
  box.SetText("ignored");
  const String text = box.GetText();
  EXPECT_FALSE(text.IsNull());
  EXPECT_STREQ(text.c_str(), "");
  box.SetEditable(true);
  EXPECT_FALSE(box.IsEditable());
  box.SetRect(10, 20, 200, 100);
  UI::MemoryDrawContext dc(String("Inert"));
  dc.SetSize(UI::Size(4, 4));
  box.Draw(dc);
}

} // namespace
