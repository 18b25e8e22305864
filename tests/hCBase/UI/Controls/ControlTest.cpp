/*
 * Builds a frame that paints into memory, so that control tests need no display, and feeds it
 * mouse events and a settable clock. SetUp installs the fake platform and clock before it makes
 * the canvas, draw context and frame; the frame gets plain pointers to the other two, so TearDown
 * destroys it first. Paint and PixelAt turn a drawing into values a test can compare.
 * LoadPackedResources works without the fixture.
 */
#include "ControlTest.h"

#include "FixtureFonts.h"
#include "UI/Clock.h"
#include "UI/PlatformSupport.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"
#include "Util/FolderPath.h"
#include "Util/ResourceManager.h"

#include <unistd.h>

namespace hc::test {

void ControlTest::SetUp()
{
  UseFixtureFonts();
  m_pPlatform = new FakePlatform();
  UI::Native::SetPlatformSupport(m_pPlatform);
  // The source captures this fixture, so TearDown has to replace it before the object goes away.
  UI::Clock::SetSource([this]() { return m_now; });
  m_pCanvas = std::make_unique<UI::Canvas>(String("Test"), 0, 0, String(""), String(""));
  UI::FontDescription description;
  description.m_sFontName = String("Arial");
  description.m_fPointSize = 12.0f;
  description.m_nAntialias = 1;
  m_pCanvas->SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(m_pCanvas.get(), description)));
  m_pDrawContext = std::make_unique<UI::MemoryDrawContext>(String("Test Draw Context"));
  // The frame takes input only with a view; this one is a stand-in that the fake platform calls key.
  m_pPlatform->m_pKeyWindowView = &m_nativeView;
  m_pFrame = std::make_unique<UI::Frame>(m_pCanvas.get(), &m_nativeView, m_pDrawContext.get(), UI::Point(0, 0),
                                         String("Frame"), UI::Rect(0, kClientWidth - 1, 0, kClientHeight - 1));
  m_pFrame->SetDrawingEnabled(true);
}

void ControlTest::TearDown()
{
  m_pFrame.reset();
  m_pDrawContext.reset();
  m_pCanvas.reset();
  UI::Clock::SetSource(UI::Clock::Source());
  UI::Native::SetPlatformSupport(nullptr);
  m_pPlatform = nullptr;
}

boost::shared_ptr<UI::DIBits> ControlTest::Paint(uint32_t background)
{
  m_pFrame->SetBackgroundColor(checked_value<unsigned int>(background));
  m_pFrame->Invalidate(UI::Rect(0, kClientWidth - 1, 0, kClientHeight - 1), false);
  m_pFrame->Paint(true);
  return m_pDrawContext->CopyToDIBits();
}

uint32_t ControlTest::PixelAt(const UI::DIBits& image, int x, int y)
{
  // The stride counts pixels, not bytes: with a stride of 200, point (10, 2) is element 410. The
  // point must lie inside the image.
  return image.GetPixels()[static_cast<size_t>(y) * image.m_nStride + x];
}

bool ControlTest::Mouse(UI::MouseEventType type, int x, int y, unsigned int flags)
{
  return m_pFrame->OnMouseEvent(type, UI::Point(x, y), flags, 0);
}

UI::Font& ControlTest::Font0() const
{
  return *m_pCanvas->GetFont(checked_value<unsigned int>(0), false);
}

bool LoadPackedResources()
{
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return false;
  // readlink writes no terminating zero, so the string is built from the returned length. Cutting
  // after the last slash turns "/a/b/tests" into "/a/b/".
  std::string folder(path, static_cast<size_t>(length));
  folder = folder.substr(0, folder.rfind('/') + 1);
  return Util::ResourceManager::Instance().Load(Util::FolderPath(folder.c_str()));
}

} // namespace hc::test
