#include "NativeFrameFixture.h"

#include "UI/Native/InlineEditor.h"
#include "UI/Native/KeyWait.h"

#include <atk/atk.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace hc::test::gui;

namespace {

// Assistive technology listens to keys where GTK's key-event listeners are told (a screen reader
// echoes each key there, and takes some as its own commands). Every press reaches them before one of
// the layer's loops acts on it, as before the window does; a key they take does nothing else.
class KeyListenerGuiTest : public NativeFrameFixture
{
protected:
  void SetUp() override
  {
    NativeFrameFixture::SetUp();
    m_pHost = MakeHost("Listened Host", UI::Rect(50, 449, 50, 349));
    ASSERT_NE(m_pHost, nullptr);
    FocusWindow(View(m_pHost));
    ASSERT_TRUE(PumpUntil([this]() { return gtk_window_is_active(GTK_WINDOW(gtk_widget_get_toplevel(View(m_pHost)))); }));
    // GTK lets listeners in without the bridge to the accessibility bus too, as the tests run.
    m_listener = atk_add_key_event_listener(&KeyListenerGuiTest::Listen, this);
    ASSERT_NE(m_listener, 0u);
  }

  void TearDown() override
  {
    if (m_listener != 0)
      atk_remove_key_event_listener(m_listener);
    NativeFrameFixture::TearDown();
  }

  static gint Listen(AtkKeyEventStruct* event, gpointer data)
  {
    auto* self = static_cast<KeyListenerGuiTest*>(data);
    if (event->type != ATK_KEY_EVENT_PRESS)
      return FALSE;
    self->m_heard.push_back(event->keyval);
    return self->m_bTake ? TRUE : FALSE;
  }

  bool Heard(KeySym key) const
  {
    for (unsigned int keyval : m_heard)
    {
      if (keyval == key)
        return true;
    }
    return false;
  }

  static GtkWidget* Entry() { return static_cast<GtkWidget*>(UI::Native::InlineEditor::GetActiveEntry()); }

  UI::Native::HostWindow* m_pHost = nullptr;
  guint m_listener = 0;
  std::vector<unsigned int> m_heard;
  bool m_bTake = true;
};

// A key taken while the editor is open neither ends nor changes the edit; once the listener lets keys
// go, Escape ends it as ever.
TEST_F(KeyListenerGuiTest, TheEditorActsOnNoKeyTheListenerTook)
{
  for (KeySym key : { XK_Return, XK_KP_Enter, XK_Escape, XK_Tab, XK_a })
  {
    m_heard.clear();
    m_bTake = true;
    String text("same");
    std::unique_ptr<WhenReady> check;
    bool open = false;
    std::string shown;
    WhenReady presser([]() { return Entry() && gtk_widget_has_focus(Entry()); }, [&]() {
      PressKey(key);
      check.reset(new WhenReady([this, key]() { return Heard(key); }, [&]() {
        Flush();
        open = Entry() != nullptr;
        shown = open ? gtk_entry_get_text(GTK_ENTRY(Entry())) : "";
        m_bTake = false;
        PressKey(XK_Escape);
      }));
    });
    const bool accepted = UI::Native::InlineEditor::Run(m_pHost->GetFrame(), UI::Point(200, 150), text,
                                                        checked_value<int>(), {}, false, 0);
    EXPECT_TRUE(check && check->Done()) << key;
    EXPECT_TRUE(open) << key;
    EXPECT_EQ(shown, "same") << key;
    EXPECT_FALSE(accepted) << key;
    EXPECT_STREQ(text.c_str(), "same") << key;
  }
}

// The key wait answers the first key the listener left, not one it took.
TEST_F(KeyListenerGuiTest, TheKeyWaitTakesNoKeyTheListenerTook)
{
  std::unique_ptr<WhenReady> next;
  int ticks = 0;
  WhenReady presser([&ticks]() { return ++ticks > 3; }, [&]() {
    PressKey(XK_a);
    next.reset(new WhenReady([this]() { return Heard(XK_a); }, [this]() {
      m_bTake = false;
      PressKey(XK_b);
    }));
  });
  bool control = false;
  bool shift = false;
  bool option = false;
  bool command = false;
  int key = 0;
  EXPECT_TRUE(UI::Native::KeyWait::Run(m_pHost->GetFrame(), nullptr, &control, &shift, &option, &command, &key,
                                       nullptr, false));
  EXPECT_EQ(key, 'B');
  EXPECT_TRUE(Heard(XK_a));
}

} // namespace
