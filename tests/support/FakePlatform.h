#pragma once

#include "UI/PlatformSupport.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hc::test {

// Platform services for tests of the framework and the controls: no windows; records every call by name
// (in order) and answers the modifier keys, the mouse position and the other questions from its public
// fields, which a test sets. Extend it (fields, answers) as tests need more.
class FakePlatform : public UI::Native::PlatformSupportFactoryImpl
{
public:
  FakePlatform();
  ~FakePlatform() override;

  UI::Native::HostWindow* CreateHostWindow(UI::Canvas* canvas, const String& name, UI::Frame* frame,
                                           Util::ConfigFile* preferenceDomain) override;
  void MakePopupWindow(UI::Native::HostWindow* host) override;
  UI::Rect GetFrameRectForContentRect(const UI::Rect& client, bool hasMenuBar,
                                      const UI::Native::HostWindowStyle& style, const String& title) override;
  UI::Rect GetContentRectForFrameRect(const UI::Rect& frameRect, bool hasMenuBar,
                                      const UI::Native::HostWindowStyle& style, const String& title) override;
  bool IsKeyWindow(void* view) override;
  void MakeKeyWindow(void* view) override;
  UI::Point GetMousePositionInFrame(UI::Frame* frame) override;
  UI::Point GetFrameScreenPosition(UI::Frame* frame) override;
  UI::Native::Menu* CreateMenu() override;
  UI::Native::PopupMenu* CreatePopupMenu() override;
  void PresentBits(UI::Native::DIBSection& surface, void* view, void* nativeValue, const UI::Point& viewOffset,
                   const UI::Rect& destination, const UI::Point& source, const UI::Rect& presentBounds) override;
  bool RunInlineEditor(UI::Frame* frame, const UI::Point& centre, String& text, const checked_value<int>& width,
                       const std::vector<uint8_t>& refusedCharacters, bool flag, int alignment) override;
  bool WaitForKeyPress(UI::Frame* frame, void* reserved, bool* control, bool* shift, bool* option, bool* command,
                       int* key, void* reserved2, bool reservedFlag) override;
  void PostCustomEvent(void* view, void* reserved, void* reserved2, unsigned int id, void* value) override;
  void* SendCustomEvent(void* view, void* reserved, unsigned int id, void* value) override;
  UI::Rect GetViewScreenRect(void* view) override;
  void* GetViewAtScreenPoint(const UI::Point& point) override;
  void* GetMainWindowContentView() override;
  bool IsControlKeyDown() override;
  bool IsShiftKeyDown() override;
  bool IsShiftKeyDownNow() override;
  bool IsOptionKeyDown() override;
  bool IsCommandKeyDown() override;
  bool IsCapsLockOn() override;
  bool IsExtraModifierDown() override;

  // Every call, by slot name, in order.
  std::vector<std::string> m_calls;
  // How many times the slot of that name was called.
  size_t CallCount(const std::string& slot) const;

  // Answers of the modifier queries.
  bool m_bControlDown = false;
  bool m_bShiftDown = false;
  bool m_bShiftDownNow = false;
  bool m_bOptionDown = false;
  bool m_bCommandDown = false;
  bool m_bCapsLockOn = false;
  bool m_bExtraModifierDown = false;

  // Answers of the mouse and geometry queries.
  UI::Point m_mousePosition;
  UI::Point m_frameScreenPosition;
  // Frames placed elsewhere on the screen (a popup's own window); the others are at m_frameScreenPosition.
  std::map<const UI::Frame*, UI::Point> m_frameScreenPositions;
  // Added to a client rectangle by GetFrameRectForContentRect (a title bar, say) and taken off again.
  int m_nFrameInsetTop = 0;
  void* m_pKeyWindowView = nullptr;
  void* m_pViewAtScreenPoint = nullptr;
  void* m_pMainWindowContentView = nullptr;

  // Makes the host windows that CreateHostWindow hands out; without it there are none.
  std::function<UI::Native::HostWindow*(UI::Canvas*, const String&, UI::Frame*, Util::ConfigFile*)>
    m_hostWindowFactory;
  // Makes the popup menus that CreatePopupMenu hands out; without it there are none.
  std::function<UI::Native::PopupMenu*()> m_popupMenuFactory;

  // Answers of the inline editor: accept, with this text.
  bool m_bInlineEditorAccepts = false;
  String m_sInlineEditorText;
  // Runs while the inline editor is up, as the timers and idle ticks of its loop would.
  std::function<void()> m_whileInlineEditorRuns;
  // What the last inline editor was given.
  UI::Point m_lastInlineEditorCentre;
  String m_sLastInlineEditorText;
  checked_value<int> m_lastInlineEditorWidth;
  std::vector<uint8_t> m_lastInlineEditorRefused;
  int m_nLastInlineEditorAlignment = 0;
  // Answers of the key wait: the key code (0: a mouse press came first) and its modifiers.
  int m_nWaitKey = 0;
  bool m_bWaitControl = false;
  bool m_bWaitShift = false;
  bool m_bWaitOption = false;
  bool m_bWaitCommand = false;
};

// Installs a new FakePlatform as the process-wide platform for the scope of a test and removes it
// afterwards (the facade then answers with nothing again).
class ScopedFakePlatform
{
public:
  ScopedFakePlatform();
  ~ScopedFakePlatform();

  FakePlatform& operator*() const { return *m_pPlatform; }
  FakePlatform* operator->() const { return m_pPlatform; }
  FakePlatform* Get() const { return m_pPlatform; }

  ScopedFakePlatform(const ScopedFakePlatform&) = delete;
  ScopedFakePlatform& operator=(const ScopedFakePlatform&) = delete;

private:
  FakePlatform* m_pPlatform;
};

} // namespace hc::test
