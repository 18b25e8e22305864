#pragma once

#include "UI/Canvas.h"
#include "UI/Clock.h"
#include "UI/Cursor.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Window.h"

#include "FakePlatform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hc::test {

// Replaces the framework's clock for the life of the object; time moves only when the test says so.
class FakeClock
{
public:
  explicit FakeClock(uint32_t start = 1000);
  ~FakeClock();

  uint32_t Now() const { return m_now; }
  void Set(uint32_t now) { m_now = now; }
  void Advance(uint32_t ms) { m_now += ms; }

  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

private:
  uint32_t m_now;
};

// The cursor side of the window system: remembers the cursors made current and answers the mouse
// position (screen coordinates) from a field.
class FakeCursorPlatform : public UI::CursorPlatform
{
public:
  FakeCursorPlatform() { UI::Cursor::SetPlatform(this); }
  ~FakeCursorPlatform() override { UI::Cursor::SetPlatform(nullptr); }

  void SetCurrentCursor(const UI::Cursor& cursor) override { m_shown.push_back(cursor); }
  UI::Point GetMousePosition() override { return m_mousePosition; }
  // Every custom image "exists", so custom kinds keep their kind and variant.
  std::shared_ptr<UI::CustomCursorResource> CreateCustomCursor(int, int) override
  {
    return std::make_shared<UI::CustomCursorResource>();
  }

  std::vector<UI::Cursor> m_shown;
  UI::Point m_mousePosition;
};

// A draw context that paints nothing and logs what the frame and the windows asked of it: one line per
// call, with the clip and origin in force.
class RecordingDrawContext : public UI::DrawContext
{
public:
  RecordingDrawContext();

  void SetSize(const UI::Size& size) override;
  void PresentRects(const std::vector<UI::Rect>& rects, void* nativeView, void* nativeValue) override;
  void PresentRect(const UI::Rect& rect, void* nativeView, void* nativeValue) override;
  void Clear() override {}
  UI::Point GetViewOffset() const override { return m_viewOffset; }
  void SetViewOffset(const UI::Point& offset) override { m_viewOffset = offset; }
  UI::Rect GetClipRect() const override { return m_clip; }
  void SetClipRect(const UI::Rect& clip) override;
  UI::Rect GetPresentBounds() const override { return m_presentBounds; }
  void SetPresentBounds(const UI::Rect& bounds) override { m_presentBounds = bounds; }
  UI::Point GetOrigin() const override { return m_origin; }
  void SetOrigin(const UI::Point& origin) override { m_origin = origin; }

  void DrawRect(const UI::Rect& rect, int style, uint32 rgb, uint8 alpha) override;
  void DrawRoundRect(const UI::Rect&, int, int, uint32, uint8) override {}
  void DrawRoundFrame(const UI::Rect&, int, int, uint32, uint8) override {}
  void DrawLine(const UI::Point&, const UI::Point&, uint32, bool, uint8) override {}
  void BlendPixel(const UI::Point&, uint32, uint8) override {}
  void DrawText(UI::Font&, const UI::Point&, const String&, uint32, uint8) override {}
  void DrawTextAligned(UI::Font&, const UI::Rect&, const UI::Point&, const String&, uint32, uint8, int, int) override {}
  void DrawDIBits(const UI::DIBits& image, const UI::Rect& sourceRect, const UI::Point& destTopLeft,
                  uint8 alpha) override;
  void DrawDIBSection(const boost::shared_ptr<UI::Native::DIBSection>&, const UI::Rect&, const UI::Point&, bool,
                      uint8) override {}
  void DrawMemoryContext(const UI::MemoryDrawContext&, const UI::Rect&, const UI::Point&, bool, uint8) override {}
  void MergeMemoryContext(const UI::MemoryDrawContext&, const UI::Rect&, const UI::Point&, bool, uint8) override {}
  void DrawDIBitsDithered(const UI::DIBits&, const UI::Rect&, const UI::Point&, uint8) override {}

  // Lets a test window log its own drawing with the state in force.
  void Note(const std::string& text);

  std::vector<std::string> m_log;
  std::vector<std::vector<UI::Rect>> m_presented;
  UI::Size m_size;

private:
  std::string State() const;

  UI::Rect m_clip;
  UI::Rect m_presentBounds;
  UI::Point m_origin;
  UI::Point m_viewOffset;
};

// A host window without a window system: it records what the framework asks of it.
class FakeHostWindow : public UI::Native::HostWindow
{
public:
  FakeHostWindow(UI::Canvas* canvas, const String& name, UI::Frame* frame = nullptr,
                 Util::ConfigFile* configFile = nullptr);
  ~FakeHostWindow() override;

  void Close() override { Note("Close"); }
  bool IsMouseInside() override { return m_bMouseInside; }
  void CloseLater() override { Note("CloseLater"); }
  void RepaintPending() override { ++m_repaintRequests; }
  void InvalidateRect(const UI::Rect& rect) override { m_invalidated.push_back(rect); }
  String GetTitle() override { return m_title; }
  void SetTitle(const String& title, bool) override { m_title = title; }
  void SetResizable(bool, bool) override {}
  void OrderFront() override { Note("OrderFront"); }
  void SetWindowRect(int left, int top, int width, int height) override;
  UI::Rect GetNativeWindowRect() override { return m_windowRect; }
  UI::Rect GetWindowRect() override { return m_windowRect; }
  UI::Point GetNativeWindowPosition() override { return UI::Point(m_windowRect.left, m_windowRect.top); }
  UI::Point GetWindowPosition() override { return UI::Point(m_windowRect.left, m_windowRect.top); }
  void SetMaximized(bool maximized) override { m_bMaximized = maximized; }
  void Minimize() override {}
  void Show(bool activate) override;
  void Hide() override;
  void BringToFront(bool show, bool activate) override;
  void SendToBack(bool, bool) override {}
  bool IsMainWindow() override { return false; }
  void SetCustomEventHandler(CustomEventHandler, void*, const std::vector<unsigned int>&) override {}
  void AcceptFileDrops() override {}
  void StartFileDrag(const String&, const UI::Point&, const UI::Native::DIBSection&, const UI::Point&) override {}
  void CreateNativeWindow(void* parentView, void* embedView, const String& title) override;
  void Destroy(bool) override;
  void SyncRectsFromNative() override {}
  void ApplyClientRect() override;
  void OnDestroying() override {}

  void Note(const std::string& call) { m_calls.push_back(call); }

  // The draw context the view paints into; a RecordingDrawContext unless the test gives another.
  void UseDrawContext(UI::DrawContext* drawContext) { m_pDrawContext.reset(drawContext); }

  std::vector<std::string> m_calls;
  std::vector<UI::Rect> m_invalidated;
  int m_repaintRequests = 0;
  bool m_bMouseInside = false;
  char m_viewToken = 0;
};

// The usual scene of a framework test: a fake platform, a fake clock, a canvas and one host window whose
// frame has a native view, a recording draw context and a client area of the given size.
class FrameworkScene
{
public:
  explicit FrameworkScene(int width = 200, int height = 100, bool withFocusIndicator = false,
                          UI::DrawContext* drawContext = nullptr);
  ~FrameworkScene();

  UI::Frame* GetFrame() const { return m_pHost->GetFrame(); }
  RecordingDrawContext* GetRecorder() const { return dynamic_cast<RecordingDrawContext*>(m_pHost->GetDrawContext()); }

  ScopedFakePlatform m_platform;
  FakeCursorPlatform m_cursors;
  FakeClock m_clock;
  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<FakeHostWindow> m_pHost;
};

} // namespace hc::test
