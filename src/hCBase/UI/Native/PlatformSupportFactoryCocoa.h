#pragma once

#include "UI/PlatformSupport.h"

namespace UI::Native {

struct HostWindowStyle;

// The platform services on GTK and X11. Views are the frame views' GtkWidgets; screen coordinates are
// X root coordinates, top-down, without any flipping.
class PlatformSupportFactoryCocoa : public PlatformSupportFactoryImpl
{
public:
  PlatformSupportFactoryCocoa();
  ~PlatformSupportFactoryCocoa() override;

  int GetPlatformNumber() const override { return 2; }

  HostWindow* CreateHostWindow(Canvas* canvas, const String& name, Frame* frame,
                               Util::ConfigFile* preferenceDomain) override;
  void MakePopupWindow(HostWindow* host) override;
  Rect GetFrameRectForContentRect(const Rect& client, bool hasMenuBar, const HostWindowStyle& style,
                                  const String& title) override;
  Rect GetContentRectForFrameRect(const Rect& frameRect, bool hasMenuBar, const HostWindowStyle& style,
                                  const String& title) override;
  bool IsKeyWindow(void* view) override;
  void MakeKeyWindow(void* view) override;
  Point GetMousePositionInFrame(Frame* frame) override;
  Point GetFrameScreenPosition(Frame* frame) override;
  Menu* CreateMenu() override;
  PopupMenu* CreatePopupMenu() override;
  void PresentBits(DIBSection& surface, void* view, void* nativeValue, const Point& viewOffset, const Rect& destination,
                   const Point& source, const Rect& presentBounds) override;
  bool RunInlineEditor(Frame* frame, const Point& centre, String& text, const checked_value<int>& width,
                       const std::vector<uint8_t>& refusedCharacters, bool flag, int alignment) override;
  bool WaitForKeyPress(Frame* frame, void* reserved, bool* control, bool* shift, bool* option, bool* command,
                       int* key, void* reserved2, bool reservedFlag) override;
  void PostCustomEvent(void* view, void* reserved, void* reserved2, unsigned int id, void* value) override;
  void* SendCustomEvent(void* view, void* reserved, unsigned int id, void* value) override;
  Rect GetViewScreenRect(void* view) override;
  void* GetViewAtScreenPoint(const Point& point) override;
  void* GetMainWindowContentView() override;
  bool IsControlKeyDown() override;
  bool IsShiftKeyDown() override;
  bool IsShiftKeyDownNow() override;
  bool IsOptionKeyDown() override;
  bool IsCommandKeyDown() override;
  bool IsCapsLockOn() override;
  bool IsExtraModifierDown() override;
};

// The Mac window style mask of a host window style: 0 when borderless; otherwise titled (1), the
// utility bit (0x10), resizable (8) for the resizable or zoom flag, miniaturizable (4) for the
// minimize or close flag, closable (2) for the close flag.
unsigned GetStyleMask(const HostWindowStyle& style);

} // namespace UI::Native
