/*
 * Opens the real inline editor of a GTK host window over an edit field and checks that the field
 * paints nothing beneath it. The fixture waits for an active window, since the editor needs
 * keyboard focus. While the edit call blocks, a driver prepared beforehand paints the frame,
 * counts the field's pixels and presses Escape.
 */
#include "NativeFrameFixture.h"

#include "UI/Controls/SimpleEdit.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Native/InlineEditor.h"

#include <gtest/gtest.h>

using namespace hc::test::gui;

namespace {

class SkinnedEditGuiTest : public NativeFrameFixture
{
protected:
  void SetUp() override
  {
    NativeFrameFixture::SetUp();
    // Rectangle edges are inclusive in the order left, right, top, bottom, so the host is 300 x
    // 200, the area FieldPixels invalidates.
    m_pHost = MakeHost("Skinned Host", UI::Rect(50, 349, 50, 249));
    ASSERT_NE(m_pHost, nullptr);
    FocusWindow(View(m_pHost));
    // Activation arrives through the event loop, so events are pumped until the window reports it.
    ASSERT_TRUE(PumpUntil([this]() { return gtk_window_is_active(GTK_WINDOW(gtk_widget_get_toplevel(View(m_pHost)))); }));
  }

  static GtkWidget* Entry() { return static_cast<GtkWidget*>(UI::Native::InlineEditor::GetActiveEntry()); }

  // Paints the whole frame over the background and counts the field's pixels that differ from it.
  int FieldPixels(UI::SimpleEdit& edit, uint32_t background)
  {
    UI::Frame* frame = m_pHost->GetFrame();
    frame->SetBackgroundColor(checked_value<unsigned int>(background));
    frame->Invalidate(UI::Rect(0, 299, 0, 199), false);
    frame->Paint(true);
    UI::MemoryDrawContext* dc = dynamic_cast<UI::MemoryDrawContext*>(frame->GetDrawContext());
    EXPECT_NE(dc, nullptr);
    // EXPECT does not leave the function, so this stops before the null pointer is used; -1
    // matches no expected count.
    if (dc == nullptr)
      return -1;
    boost::shared_ptr<UI::DIBits> image = dc->CopyToDIBits();
    // Moves canvas coordinates to positions in the copied image.
    const UI::Point offset = frame->GetDrawOffset();
    const UI::Rect field = edit.GetCanvasRect();
    int differing = 0;
    for (int y = field.top; y <= field.bottom; ++y)
      for (int x = field.left; x <= field.right; ++x)
        differing += image->GetPixels()[(y + offset.y) * image->m_nStride + x + offset.x] != background;
    return differing;
  }

  UI::Native::HostWindow* m_pHost = nullptr;
};

TEST_F(SkinnedEditGuiTest, FieldDrawsNothingUnderTheInlineEditor)
{
  UI::SimpleEdit* edit =
    new UI::SimpleEdit(m_pHost->GetFrame(), nullptr, String("Email Edit"), String("someone@example.org"));
  edit->SetRect(20, 20, 200, 22);
  edit->SetBorderType(3);
  edit->SetBorderColor(checked_value<uint32_t>(0xFF000000u));
  edit->SetBackgroundColor(0xFFE6E6E6u);
  edit->SetTextColor(0xFF000000u);
  const int area = 200 * 22;
  EXPECT_EQ(area, FieldPixels(*edit, 0xFF102030u));

  bool editing = false;
  int covered = -1;
  // Must exist before EditInPlace, which returns only after the edit has ended.
  WhenReady driver([]() { return Entry() && IsShownOnServer(Entry()) && gtk_widget_has_focus(Entry()); },
                   [&]() {
                     editing = edit->m_bEditing;
                     covered = FieldPixels(*edit, 0xFF102030u);
                     PressKey(XK_Escape);
                   });
  edit->EditInPlace();
  // Proves that the action ran, so the values below were really taken during the edit.
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(editing);
  EXPECT_EQ(0, covered);
  EXPECT_EQ(nullptr, Entry());
  EXPECT_FALSE(edit->m_bEditing);
  EXPECT_STREQ("someone@example.org", edit->GetText().c_str());
  EXPECT_EQ(area, FieldPixels(*edit, 0xFF102030u));
}

} // namespace
