// The edit field over the real inline editor: a host window under the virtual display, keys typed
// with XTest into the editor's entry, the typed number validated into the field.
#include "../Native/Dialogs/GuiDriver.h"
#include "FixtureFonts.h"
#include "Platform/Toolkit.h"
#include "UI/Canvas.h"
#include "UI/Controls/Edit.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/InlineEditor.h"
#include "UI/Native/NativeLayer.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace gui = hc::test::gui;

// Types into the editor's entry once it shows; gives up with Escape after about ten seconds.
struct Typist
{
  std::string keys;
  gint64 deadline = 0;
  bool typed = false;
  bool gaveUp = false;
  bool removed = false;

  static gboolean Tick(gpointer data)
  {
    Typist& self = *static_cast<Typist*>(data);
    GtkWidget* entry = static_cast<GtkWidget*>(UI::Native::InlineEditor::GetActiveEntry());
    if (entry == nullptr || !gtk_widget_get_mapped(entry)) {
      if (!self.typed && g_get_monotonic_time() < self.deadline)
        return G_SOURCE_CONTINUE;
      self.gaveUp = !self.typed;
      self.removed = true;
      return G_SOURCE_REMOVE;
    }
    if (!self.typed) {
      gui::TypeText(self.keys);
      gui::PressKey(XK_Return);
      self.typed = true;
      return G_SOURCE_CONTINUE;
    }
    // Still open long after the keys went out: end it so that the test fails instead of hanging.
    if (g_get_monotonic_time() > self.deadline) {
      self.gaveUp = true;
      self.removed = true;
      gtk_test_widget_send_key(entry, GDK_KEY_Escape, static_cast<GdkModifierType>(0));
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }
};

TEST(EditInlineGuiTest, TypedNumberIsValidatedAndEntered)
{
  hc::test::UseFixtureFonts();
  if (!Platform::StartToolkit())
    GTEST_SKIP() << "no display";
  ASSERT_TRUE(UI::Native::NativeLayer::Install());
  {
    UI::Canvas canvas(String("EditTest"), 1000, 5, String("Test/resources"), String("UI/Layout"));
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    canvas.SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(&canvas, description)));
    auto host = std::make_unique<UI::Native::HostWindowCocoa>(&canvas, String("Edit Host"), nullptr);
    host->Create(nullptr, nullptr, String("Edit Host"), UI::Rect(100, 399, 100, 199), false, true,
                 UI::Native::HostWindowStyle(), false);
    UI::Frame* frame = host->GetFrame();
    ASSERT_NE(frame, nullptr);
    GtkWidget* view = static_cast<GtkWidget*>(host->GetNativeView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(gui::PumpUntil([view]() { return gui::IsShownOnServer(view); }));
    ASSERT_EQ(frame->GetHostWindow(), host.get());
    ASSERT_TRUE(GTK_IS_FIXED(view));
    ASSERT_TRUE(gtk_widget_get_realized(view));
    // The window has the keyboard before the editor opens (no window manager gives it).
    gui::FocusWindow(view);
    GtkWidget* toplevel = gtk_widget_get_toplevel(view);
    ASSERT_TRUE(gui::PumpUntil([toplevel]() { return gtk_window_is_active(GTK_WINDOW(toplevel)); }));

    UI::Edit* edit = new UI::Edit(frame, nullptr, String("Edit"), String("5"), false);
    edit->m_fMin = 0.0f;
    edit->m_fMax = 100.0f;
    edit->SetRect(20, 30, 200, 24);
    int entered = 0;
    edit->m_textEntered.Connect([&entered]() { ++entered; });

    Typist typist;
    typist.keys = "250";
    typist.deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    const guint source = g_timeout_add(20, &Typist::Tick, &typist);
    edit->RunInlineEditor();
    if (!typist.removed)
      g_source_remove(source);
    EXPECT_FALSE(typist.gaveUp);
    EXPECT_TRUE(typist.typed);
    EXPECT_FALSE(edit->m_bEditing);
    // "250" is past the range: the field holds its top.
    EXPECT_STREQ(edit->m_text.c_str(), "100.0");
    ASSERT_TRUE(edit->m_value.IsValid());
    EXPECT_FLOAT_EQ(edit->m_value.GetValue(), 100.0f);
    EXPECT_EQ(entered, 1);
    host.reset();
  }
  gui::Flush();
  UI::Native::NativeLayer::Uninstall();
}

} // namespace
