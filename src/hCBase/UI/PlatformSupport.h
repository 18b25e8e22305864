#pragma once

#include "Util/CheckedValue.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Util {
class ConfigFile;
}

namespace UI {

class Canvas;
class Frame;

namespace Native {

class DIBSection;
class HostWindow;
class Menu;
class PopupMenu;
struct HostWindowStyle;

// The platform services the framework needs of every window system: host windows, frame and content
// rectangles, the key window, the mouse, menus, presenting pixels, inline editing, key waiting,
// cross-thread calls, the view under a point and the modifier keys. One process-wide object answers
// them; callers use the facade functions below and never hold it. The GTK layer supplies the real
// object; tests install a fake. Native views are the GTK layer's widgets, passed as void*.
class PlatformSupportFactoryImpl
{
public:
  virtual ~PlatformSupportFactoryImpl();

  // A new host window, not yet created natively, owned by the caller.
  virtual HostWindow* CreateHostWindow(Canvas* canvas, const String& name, Frame* frame,
                                       Util::ConfigFile* preferenceDomain) = 0;
  virtual void MakePopupWindow(HostWindow* host) = 0;
  virtual Rect GetFrameRectForContentRect(const Rect& client, bool hasMenuBar, const HostWindowStyle& style,
                                          const String& title) = 0;
  virtual Rect GetContentRectForFrameRect(const Rect& frameRect, bool hasMenuBar, const HostWindowStyle& style,
                                          const String& title) = 0;
  virtual bool IsKeyWindow(void* view) = 0;
  virtual void MakeKeyWindow(void* view) = 0;
  // The mouse in the frame's coordinates.
  virtual Point GetMousePositionInFrame(Frame* frame) = 0;
  // The top-left corner of the frame's view in screen coordinates.
  virtual Point GetFrameScreenPosition(Frame* frame) = 0;
  virtual Menu* CreateMenu() = 0;
  virtual PopupMenu* CreatePopupMenu() = 0;
  // Copies a rectangle of a memory draw context's surface to the view. The frame view draws the whole
  // surface when GTK asks it to, so the GTK layer needs nothing here.
  virtual void PresentBits(DIBSection& surface, void* view, void* nativeValue, const Point& viewOffset,
                           const Rect& destination, const Point& source, const Rect& presentBounds) = 0;
  // Edits text in place over the frame, centred on a point; true (text changed) when accepted.
  virtual bool RunInlineEditor(Frame* frame, const Point& centre, String& text, const checked_value<int>& width,
                               const std::vector<uint8_t>& refusedCharacters, bool flag, int alignment) = 0;
  // Waits for the next key press on the frame's window; false when a mouse press came first.
  virtual bool WaitForKeyPress(Frame* frame, void* reserved, bool* control, bool* shift, bool* option,
                               bool* command, int* key, void* reserved2, bool reservedFlag) = 0;
  // Delivers (id, value) to the view's custom-event handler on the main thread, later.
  virtual void PostCustomEvent(void* view, void* reserved, void* reserved2, unsigned int id, void* value) = 0;
  // Delivers (id, value) on the main thread and waits for the handler's result (null without handler).
  virtual void* SendCustomEvent(void* view, void* reserved, unsigned int id, void* value) = 0;
  virtual Rect GetViewScreenRect(void* view) = 0;
  virtual void* GetViewAtScreenPoint(const Point& point) = 0;
  virtual void* GetMainWindowContentView() = 0;
  // Modifier keys of the event being handled. Command is Ctrl, Option is Alt, Control is Super.
  virtual bool IsControlKeyDown() = 0;
  virtual bool IsShiftKeyDown() = 0;
  // Shift in the global keyboard state, whatever event is being handled.
  virtual bool IsShiftKeyDownNow() = 0;
  virtual bool IsOptionKeyDown() = 0;
  virtual bool IsCommandKeyDown() = 0;
  virtual bool IsCapsLockOn() = 0;
  virtual bool IsExtraModifierDown() = 0;

  // The number GetPlatformID answers while this object is installed: 2 for the GTK layer, whose
  // toolkit-specific paths then run; 0 for stand-ins and test fakes, under which native views stay inert.
  virtual int GetPlatformNumber() const { return 0; }
};

// Makes the process-wide object when none exists: until the GTK layer (or a test) installs one, a
// stand-in that has no windows, answers every question with nothing (false, null, empty rectangles,
// the origin) and creates nothing.
void CreatePlatformSupport();
// The process-wide object, made on first use.
PlatformSupportFactoryImpl* GetPlatformSupport();
// Installs another object (taking ownership) and deletes the previous one. Null removes it; the
// facade then answers through the stand-in.
void SetPlatformSupport(PlatformSupportFactoryImpl* platform);

// True where the native layer stands in for the desktop toolkit the framework was designed on; the
// toolkit-specific code paths of the framework run only then.
bool IsCocoaPlatform();
int GetPlatformID();
checked_value<int> GetPlatformIDChecked();

// The facade: one function per service of the process-wide object.
HostWindow* CreateHostWindow(Canvas* canvas, const String& name, Frame* frame = nullptr,
                             Util::ConfigFile* preferenceDomain = nullptr);
void MakePopupWindow(HostWindow* host);
Rect GetFrameRectForContentRect(const Rect& client, bool hasMenuBar, const HostWindowStyle& style,
                                const String& title);
Rect GetContentRectForFrameRect(const Rect& frameRect, bool hasMenuBar, const HostWindowStyle& style,
                                const String& title);
bool IsKeyWindow(void* view);
void MakeKeyWindow(void* view);
Point GetMousePositionInFrame(Frame* frame);
Point GetFrameScreenPosition(Frame* frame);
Menu* CreateMenu();
PopupMenu* CreatePopupMenu();
void PresentBits(DIBSection& surface, void* view, void* nativeValue, const Point& viewOffset, const Rect& destination,
                 const Point& source, const Rect& presentBounds);
bool RunInlineEditor(Frame* frame, const Point& centre, String& text, const checked_value<int>& width,
                     const std::vector<uint8_t>& refusedCharacters, bool flag, int alignment);
bool WaitForKeyPress(Frame* frame, void* reserved, bool* control, bool* shift, bool* option, bool* command,
                     int* key, void* reserved2, bool reservedFlag);
void PostCustomEvent(void* view, void* reserved, void* reserved2, unsigned int id, void* value);
void* SendCustomEvent(void* view, void* reserved, unsigned int id, void* value);
Rect GetViewScreenRect(void* view);
void* GetViewAtScreenPoint(const Point& point);
void* GetMainWindowContentView();
bool IsControlKeyDown();
bool IsShiftKeyDown();
bool IsShiftKeyDownNow();
bool IsOptionKeyDown();
bool IsCommandKeyDown();
bool IsCapsLockOn();
bool IsExtraModifierDown();

} // namespace Native
} // namespace UI
