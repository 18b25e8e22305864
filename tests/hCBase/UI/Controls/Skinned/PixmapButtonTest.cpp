/*
 * Checks a picture button by painting it into an offscreen image and comparing single pixels, and
 * by reading back its size, icon position and alpha. The fixture loads the test pictures first,
 * then builds a button whose top left corner stays at (30, 40) in the tests that place it. Mouse
 * helpers switch it between up and down, and each test reads the state the button derives from
 * that. Pixel coordinates are therefore 30 and 40 plus a position inside the button.
 */
#include "SkinnedTestSupport.h"

#include "UI/Controls/PixmapButton.h"
#include "UI/Drawing/DIBits.h"

namespace {

using hc::test::ButtonPixel;

class PixmapButtonTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    ASSERT_TRUE(hc::test::LoadTestPictures());
    m_pButton = new UI::PixmapButton(m_pFrame.get(), nullptr, String("Pixmap"));
    m_pButton->SetRect(30, 40, 60, 30);
  }

  // The point is (5, 5) inside the button, so it hits at each size used here. A test that presses
  // also releases before it ends.
  void Press() { Mouse(UI::kMouseLeftDown, 35, 45); }
  void Release() { Mouse(UI::kMouseLeftUp, 35, 45); }

  UI::PixmapButton* m_pButton = nullptr;
};

TEST_F(PixmapButtonTest, ImagesByPrefixFixTheSize)
{
  m_pButton->SetImagesFromPrefix(String("Test/Skinned/Button"));
  ASSERT_TRUE(m_pButton->m_pNormalImage);
  ASSERT_TRUE(m_pButton->m_pPressedImage);
  EXPECT_EQ(41, m_pButton->GetWidth());
  EXPECT_EQ(21, m_pButton->GetHeight());
  // With images loaded and auto-size on, the requested 100 x 50 is ignored and the 41 x 21 of the
  // picture stays.
  m_pButton->SetRect(30, 40, 100, 50);
  EXPECT_EQ(41, m_pButton->GetWidth());
  EXPECT_EQ(21, m_pButton->GetHeight());

  boost::shared_ptr<UI::DIBits> up = Paint();
  // Two opposite corners and one inner point: (40, 20) is the last pixel of a 41 x 21 picture, so
  // a scaled or shifted image would show.
  for (const UI::Point& p : { UI::Point(0, 0), UI::Point(40, 20), UI::Point(17, 9) })
    EXPECT_EQ(ButtonPixel(p.x, p.y, false), PixelAt(*up, 30 + p.x, 40 + p.y)) << p.x << "," << p.y;
  // Column 71 is the first one right of the picture and must still be the black backdrop.
  EXPECT_EQ(0xFF000000u, PixelAt(*up, 30 + 41, 40));

  Press();
  ASSERT_TRUE(m_pButton->IsDown());
  boost::shared_ptr<UI::DIBits> down = Paint();
  for (const UI::Point& p : { UI::Point(0, 0), UI::Point(40, 20), UI::Point(17, 9) })
    EXPECT_EQ(ButtonPixel(p.x, p.y, true), PixelAt(*down, 30 + p.x, 40 + p.y)) << p.x << "," << p.y;
  Release();
}

TEST_F(PixmapButtonTest, NoSeparatorIsInsertedAfterThePrefix)
{
  // "Test/Skinned/" + "Normal.png" and "Test/Skinned/Button/" + "Normal.png" name nothing.
  for (const char* prefix : { "Test/Skinned/", "Test/Skinned/Button/", "Test/Skinned/button" })
  {
    // The third prefix differs from the working one only in the case of one letter, so the lookup
    // has to respect case.
    m_pButton->SetImagesFromPrefix(String(prefix));
    EXPECT_FALSE(m_pButton->m_pNormalImage) << prefix;
    EXPECT_FALSE(m_pButton->m_pPressedImage) << prefix;
  }
  // A missing normal image leaves the size; the window stays free to resize.
  EXPECT_EQ(60, m_pButton->GetWidth());
  m_pButton->SetRect(30, 40, 70, 30);
  EXPECT_EQ(70, m_pButton->GetWidth());

  // Auto-size off keeps the size it has.
  m_pButton->m_bAutoSize = false;
  // The picture is 41 wide, yet the width stays at the 70 set just before.
  m_pButton->SetImagesFromPrefix(String("Test/Skinned/Button"));
  EXPECT_TRUE(m_pButton->m_pNormalImage);
  EXPECT_EQ(70, m_pButton->GetWidth());
}

TEST_F(PixmapButtonTest, IconPositionFollowsTheState)
{
  // No images are set in this test, so the size given here holds and the icons alone are drawn.
  m_pButton->SetRect(30, 40, 41, 21);
  boost::shared_ptr<UI::DIBits> normal = UI::DIBits::Create(UI::Size(20, 20), checked_value<uint32>(0xFF00FF00u));
  boost::shared_ptr<UI::DIBits> pressed = UI::DIBits::Create(UI::Size(20, 20), checked_value<uint32>(0xFFFF0000u));
  m_pButton->SetIcons(normal, pressed, UI::Point(0, 0), UI::Point(0, 0));

  UI::Point position;
  EXPECT_EQ(normal, m_pButton->GetStateIcon(position));
  // Centring uses whole pixels: (41 - 20) / 2 gives 10 and (21 - 20) / 2 gives 0. On the frame the
  // icon covers 40 to 59 both ways.
  EXPECT_EQ(10, position.x);
  EXPECT_EQ(0, position.y);
  boost::shared_ptr<UI::DIBits> image = Paint();
  EXPECT_EQ(0xFF00FF00u, PixelAt(*image, 40, 40));
  EXPECT_EQ(0xFF00FF00u, PixelAt(*image, 59, 59));
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 39, 40));
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 60, 40));

  Press();
  EXPECT_EQ(pressed, m_pButton->GetStateIcon(position));
  EXPECT_EQ(10, position.x);
  // The pressed icon sits one pixel lower, so row 40 turns black and the icon now ends at row 60.
  EXPECT_EQ(1, position.y);
  image = Paint();
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 40, 40));
  EXPECT_EQ(0xFFFF0000u, PixelAt(*image, 40, 41));
  EXPECT_EQ(0xFFFF0000u, PixelAt(*image, 59, 60));

  // Switched off while the button is still down, so the change in y comes from this flag and not
  // from a release.
  m_pButton->m_bShiftPressedIcon = false;
  m_pButton->GetStateIcon(position);
  EXPECT_EQ(0, position.y);
  Release();

  // Offsets move the icons from the centred place; a missing pressed icon leaves nothing while down.
  m_pButton->SetIcons(normal, boost::shared_ptr<UI::DIBits>(), UI::Point(-3, 2), UI::Point(0, 0));
  // The offset is added to the centred place: 10 - 3 is 7 and 0 + 2 is 2.
  EXPECT_EQ(normal, m_pButton->GetStateIcon(position));
  EXPECT_EQ(7, position.x);
  EXPECT_EQ(2, position.y);
  Press();
  // The normal icon is not used as a fallback for the missing pressed one.
  EXPECT_FALSE(m_pButton->GetStateIcon(position));
  EXPECT_FALSE(m_pButton->GetStateImage());
  Release();
}

TEST_F(PixmapButtonTest, DisabledOpacity)
{
  UI::Window* child = new UI::Window(m_pFrame.get(), m_pButton, String("Child"));
  m_pButton->SetEnabled(false);
  EXPECT_EQ(135, m_pButton->GetOpacity());
  EXPECT_EQ(135, m_pButton->GetEffectiveAlpha());
  // The child is never disabled itself; it takes the 135 from its parent.
  EXPECT_EQ(135, child->GetEffectiveOpacity());
  EXPECT_EQ(135, m_pButton->GetImageAlpha());
  EXPECT_EQ(135, m_pButton->GetIconAlpha());
  m_pButton->SetEnabled(true);
  EXPECT_EQ(255, m_pButton->GetOpacity());
  // Changed while the button is enabled, so the value is picked up at the next disabling.
  m_pButton->m_disabledOpacity = static_cast<uint8_t>(60);
  m_pButton->SetEnabled(false);
  EXPECT_EQ(60, m_pButton->GetOpacity());
  EXPECT_EQ("Button", std::string(m_pButton->GetWindowType().c_str()));
}

} // namespace
