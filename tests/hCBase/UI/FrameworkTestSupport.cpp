#include "FrameworkTestSupport.h"

#include "UI/Controls/FocusIndicator.h"
#include "UI/WidgetCreatorTable.h"

#include <sstream>

namespace hc::test {

namespace {

// Prints left, right, top, bottom, the order of the Rect constructor: Rect(5, 54, 5, 24) becomes
// {5,54,5,24}.
std::string Text(const UI::Rect& rect)
{
  std::ostringstream out;
  out << "{" << rect.left << "," << rect.right << "," << rect.top << "," << rect.bottom << "}";
  return out.str();
}

} // namespace

FakeClock::FakeClock(uint32_t start)
  : m_now(start)
{
  // The source holds a pointer to this object, so the clock must stay in place while it is
  // installed.
  UI::Clock::SetSource([this]() { return m_now; });
}

FakeClock::~FakeClock()
{
  // Puts an empty source in place of the lambda, which would otherwise read a destroyed m_now.
  UI::Clock::SetSource(UI::Clock::Source());
}

RecordingDrawContext::RecordingDrawContext()
  : UI::DrawContext("Recording")
  , m_size(-1, -1)
{
}

std::string RecordingDrawContext::State() const
{
  std::ostringstream out;
  out << " clip" << Text(m_clip) << " origin(" << m_origin.x << "," << m_origin.y << ")";
  return out.str();
}

void RecordingDrawContext::SetSize(const UI::Size& size)
{
  m_size = size;
  // A new size also resets the clip to the whole surface. Edges are inclusive, so 200x100 gives 0
  // to 199 and 0 to 99.
  m_clip = UI::Rect(0, size.width - 1, 0, size.height - 1);
  std::ostringstream out;
  out << "SetSize " << size.width << "x" << size.height;
  m_log.push_back(out.str());
}

void RecordingDrawContext::PresentRects(const std::vector<UI::Rect>& rects, void*, void*)
{
  m_presented.push_back(rects);
  std::string line = "Present";
  for (const UI::Rect& rect : rects)
    line += " " + Text(rect);
  m_log.push_back(line);
}

void RecordingDrawContext::PresentRect(const UI::Rect& rect, void* nativeView, void* nativeValue)
{
  // Goes through the list version, so single rectangles appear in both m_presented and the log.
  PresentRects(std::vector<UI::Rect>(1, rect), nativeView, nativeValue);
}

void RecordingDrawContext::SetClipRect(const UI::Rect& clip)
{
  m_clip = UI::Rect::Intersect(clip, UI::Rect(0, m_size.width - 1, 0, m_size.height - 1));
}

void RecordingDrawContext::DrawRect(const UI::Rect& rect, int style, uint32 rgb, uint8 alpha)
{
  std::ostringstream out;
  // The stream must return to decimal before alpha, or 255 would print as ff. The cast keeps a
  // uint8 from printing as a character.
  out << "DrawRect " << Text(rect) << " style " << style << " color " << std::hex << rgb << std::dec << " alpha "
      << static_cast<int>(alpha) << State();
  m_log.push_back(out.str());
}

void RecordingDrawContext::DrawDIBits(const UI::DIBits&, const UI::Rect& sourceRect, const UI::Point& destTopLeft,
                                      uint8 alpha)
{
  std::ostringstream out;
  out << "DrawDIBits " << Text(sourceRect) << " to (" << destTopLeft.x << "," << destTopLeft.y << ") alpha "
      << static_cast<int>(alpha) << State();
  m_log.push_back(out.str());
}

void RecordingDrawContext::Note(const std::string& text)
{
  m_log.push_back(text + State());
}

FakeHostWindow::FakeHostWindow(UI::Canvas* canvas, const String& name, UI::Frame* frame, Util::ConfigFile* configFile)
  : UI::Native::HostWindow(canvas, name, frame, configFile)
{
}

FakeHostWindow::~FakeHostWindow()
{
  // A view exists only between creation and Destroy. In a destructor the call reaches this class's
  // Destroy, not an override in a derived class.
  if (m_pView)
    Destroy(false);
}

void FakeHostWindow::SetWindowRect(int left, int top, int width, int height)
{
  std::ostringstream out;
  out << "SetWindowRect " << left << "," << top << "," << width << "," << height;
  Note(out.str());
  m_windowRect = UI::Rect(left, left + width - 1, top, top + height - 1);
  ApplyClientRect();
}

void FakeHostWindow::Show(bool activate)
{
  Note(activate ? "Show activate" : "Show");
  m_bVisible = true;
}

void FakeHostWindow::Hide()
{
  Note("Hide");
  m_bVisible = false;
}

void FakeHostWindow::BringToFront(bool show, bool activate)
{
  Note(std::string("BringToFront") + (show ? " show" : "") + (activate ? " activate" : ""));
  if (show)
    m_bVisible = true;
}

void FakeHostWindow::CreateNativeWindow(void*, void*, const String& title)
{
  Note("CreateNativeWindow");
  m_title = title;
  m_bOwnsWindow = true;
  // The address of a member serves as the native view: never null and different for each host.
  m_pView = &m_viewToken;
  // A context set earlier through UseDrawContext is kept; the host owns either one.
  if (!m_pDrawContext)
    m_pDrawContext.reset(new RecordingDrawContext());
}

void FakeHostWindow::Destroy(bool)
{
  Note("Destroy");
  // Runs while m_pView is still set. Clearing it afterwards stops the destructor from destroying a
  // second time.
  OnDestroy();
  m_pView = nullptr;
}

void FakeHostWindow::ApplyClientRect()
{
  m_clientRect = m_windowRect;
  if (UI::Frame* frame = GetFrame())
  {
    // The host has no borders, so the client is as large as the window but starts at 0,0 for the
    // frame: Rect(100, 299, 50, 149) becomes Rect(0, 199, 0, 99).
    frame->SetClientRect(UI::Rect(0, m_clientRect.right - m_clientRect.left, 0, m_clientRect.bottom - m_clientRect.top));
  }
}

FrameworkScene::FrameworkScene(int width, int height, bool withFocusIndicator, UI::DrawContext* drawContext)
  : m_pCanvas(new UI::Canvas("Test", 1000, 5, "Test/resources", "UI/Layout"))
{
  m_platform->m_hostWindowFactory = [](UI::Canvas* canvas, const String& name, UI::Frame* frame,
                                       Util::ConfigFile* configFile) -> UI::Native::HostWindow* {
    return new FakeHostWindow(canvas, name, frame, configFile);
  };
  // Has to come before the host, because the host's frame is made along with it.
  if (withFocusIndicator)
  {
    m_pCanvas->GetWidgetCreators()->SetFocusIndicatorCreator(
      [](UI::Frame* frame, UI::Window* parent) { return new UI::FocusIndicator(frame, parent); });
  }
  m_pHost.reset(new FakeHostWindow(m_pCanvas.get(), "Test Host Window"));
  // Must precede Create, which otherwise makes a recording context.
  if (drawContext)
    m_pHost->UseDrawContext(drawContext);
  const UI::Native::HostWindowStyle style;
  m_pHost->Create(nullptr, nullptr, "Test", UI::Rect(0, width - 1, 0, height - 1), false, false, style, false);
  m_platform->m_pKeyWindowView = m_pHost->GetNativeView();
  GetFrame()->SetDrawingEnabled(true);
}

FrameworkScene::~FrameworkScene()
{
  // The host's frame is listed in the canvas, so the host goes first. The clock, cursors and
  // platform are members and go after both.
  m_pHost.reset();
  m_pCanvas.reset();
}

} // namespace hc::test
