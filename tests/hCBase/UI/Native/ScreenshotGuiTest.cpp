/*
 * Paints one host window in a single colour and checks that the screen pixel query, the frame
 * capture and the clipboard picture agree with it in colour or size.
 */
#include "NativeGuiFixture.h"

#include "TestAutomation/Screenshot.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Native/ScreenshotCommands.h"

#include <gtk/gtk.h>

namespace {

using hc::test::NativeGuiTest;
using hc::test::XHarness;

TEST_F(NativeGuiTest, ScreenPixelAndClipboardPictureMatchTheFrame)
{
  // Rect takes left, right, top, bottom with inclusive edges: 159 - 100 + 1 = 60 wide and 159 -
  // 120 + 1 = 40 high.
  UI::Native::HostWindowCocoa* host = MakeHost("Shot", UI::Rect(100, 159, 120, 159));
  UI::Frame* frame = host->GetFrame();
  frame->SetBackgroundColor(0xFF336699u);
  frame->SetDrawingEnabled(true);
  frame->Invalidate(frame->GetClientRect(), false);
  frame->Paint(true);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return m_x.GetScreenPixel(110, 130) == 0x336699u; }));

  EXPECT_EQ(UI::GetScreenPixelColour(UI::Point(110, 130)), 0xFF336699u);
  // Points off the screen read as opaque black.
  EXPECT_EQ(UI::GetScreenPixelColour(UI::Point(-1, 5)), 0xFF000000u);
  EXPECT_EQ(UI::GetScreenPixelColour(UI::Point(5, 100000)), 0xFF000000u);

  boost::shared_ptr<UI::DIBits> captured = UI::CaptureFrame(frame);
  ASSERT_TRUE(captured);
  EXPECT_EQ(captured->GetSize(), UI::Size(60, 40));
  UI::CopyScreenshotToClipboard(frame);
  GdkPixbuf* image = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(image), 60);
  EXPECT_EQ(gdk_pixbuf_get_height(image), 40);
  // Rows may be padded, so the step to pixel (10, 10) uses the rowstride and not width times
  // channels.
  const guchar* pixel = gdk_pixbuf_get_pixels(image) + 10 * gdk_pixbuf_get_rowstride(image) +
                        10 * gdk_pixbuf_get_n_channels(image);
  EXPECT_EQ((pixel[0] << 16) | (pixel[1] << 8) | pixel[2], 0x336699);
  g_object_unref(image);
}

} // namespace
