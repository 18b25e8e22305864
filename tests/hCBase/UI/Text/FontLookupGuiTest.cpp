// With a display, the system font is the desktop's interface font (GTK's "gtk-font-name").
#include "FixtureFonts.h"

#include "Platform/FontLookup.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {

TEST(FontLookupGuiTest, SystemFontFollowsTheDesktopSetting)
{
  hc::test::UseFixtureFonts();
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GtkSettings* settings = gtk_settings_get_default();
  ASSERT_NE(nullptr, settings);
  g_object_set(settings, "gtk-font-name", "Liberation Serif 11", nullptr);
  EXPECT_STREQ("Liberation Serif", Platform::FontLookup::GetSystemFontFamily().c_str());
  NSFont* font = Platform::FontLookup::SystemFontOfSize(13.0f);
  ASSERT_NE(nullptr, font);
  EXPECT_STREQ("LiberationSerif", font->GetPostScriptName().c_str());
  EXPECT_EQ(13.0f, font->GetPointSize());
  font->Release();

  g_object_set(settings, "gtk-font-name", "Sans 10", nullptr);
  font = Platform::FontLookup::SystemFontOfSize(10.0f);
  ASSERT_NE(nullptr, font);
  EXPECT_STREQ("DejaVuSans", font->GetPostScriptName().c_str());
  font->Release();
}

} // namespace
