#include "UI/PlatformSupport.h"

#include <atomic>
#include <mutex>

namespace UI {
namespace Native {

namespace {

// Answers for a process in which no native layer has been installed: no windows, no keys held.
class NoPlatformSupport : public PlatformSupportFactoryImpl
{
public:
  HostWindow* CreateHostWindow(Canvas*, const String&, Frame*, Util::ConfigFile*) override { return nullptr; }
  void MakePopupWindow(HostWindow*) override {}
  Rect GetFrameRectForContentRect(const Rect& client, bool, const HostWindowStyle&, const String&) override
  {
    // With no decorations to add, frame and content rectangles are equal, so converting there and
    // back gives the starting rectangle.
    return client;
  }
  Rect GetContentRectForFrameRect(const Rect& frameRect, bool, const HostWindowStyle&, const String&) override
  {
    return frameRect;
  }
  bool IsKeyWindow(void*) override { return false; }
  void MakeKeyWindow(void*) override {}
  Point GetMousePositionInFrame(Frame*) override { return Point(); }
  Point GetFrameScreenPosition(Frame*) override { return Point(); }
  Menu* CreateMenu() override { return nullptr; }
  PopupMenu* CreatePopupMenu() override { return nullptr; }
  void PresentBits(DIBSection&, void*, void*, const Point&, const Rect&, const Point&, const Rect&) override {}
  bool RunInlineEditor(Frame*, const Point&, String&, const checked_value<int>&, const std::vector<uint8_t>&, bool,
                       int) override
  {
    // Counts as an edit that was not accepted; the text is left as it was.
    return false;
  }
  // Returns at once without writing the output pointers, so a caller has to look at the result
  // before reading them.
  bool WaitForKeyPress(Frame*, void*, bool*, bool*, bool*, bool*, int*, void*, bool) override { return false; }
  void PostCustomEvent(void*, void*, void*, unsigned int, void*) override {}
  void* SendCustomEvent(void*, void*, unsigned int, void*) override { return nullptr; }
  Rect GetViewScreenRect(void*) override { return Rect(); }
  void* GetViewAtScreenPoint(const Point&) override { return nullptr; }
  void* GetMainWindowContentView() override { return nullptr; }
  bool IsControlKeyDown() override { return false; }
  bool IsShiftKeyDown() override { return false; }
  bool IsShiftKeyDownNow() override { return false; }
  bool IsOptionKeyDown() override { return false; }
  bool IsCommandKeyDown() override { return false; }
  bool IsCapsLockOn() override { return false; }
  bool IsExtraModifierDown() override { return false; }
};

// Owns the installed object and deletes it at process exit.
struct PlatformHolder
{
  std::atomic<PlatformSupportFactoryImpl*> m_pCurrent{ nullptr };
  // Deleting null is allowed, so this also works after the platform was removed.
  ~PlatformHolder() { delete m_pCurrent.exchange(nullptr); }
};

PlatformHolder& Holder()
{
  // A local static is built on first use, and by one thread only, so the holder is ready even when
  // a static initializer elsewhere calls the facade.
  static PlatformHolder holder;
  return holder;
}

// Shared by Current and SetPlatformSupport, so the automatic creation happens once, whichever of
// them runs first.
std::once_flag g_createOnce;

PlatformSupportFactoryImpl& Current()
{
  std::call_once(g_createOnce, CreatePlatformSupport);
  PlatformSupportFactoryImpl* platform = Holder().m_pCurrent.load();
  if (platform)
    return *platform;
  // Reached after null was installed: the once flag is already spent, so no new object is made.
  // The holder does not own this one, so a later SetPlatformSupport does not delete it.
  static NoPlatformSupport none;
  return none;
}

} // namespace

PlatformSupportFactoryImpl::~PlatformSupportFactoryImpl() = default;

// May also be called directly, outside the once flag and from several threads. Only a caller that
// finds the pointer null installs its object; the others delete theirs, so an existing platform is
// not replaced.
void CreatePlatformSupport()
{
  PlatformSupportFactoryImpl* expected = nullptr;
  PlatformSupportFactoryImpl* created = new NoPlatformSupport();
  if (!Holder().m_pCurrent.compare_exchange_strong(expected, created))
    delete created;
}

// Does not return null. The object stays owned here and the pointer goes stale when another
// platform is installed, so callers should neither keep nor delete it.
PlatformSupportFactoryImpl* GetPlatformSupport()
{
  return &Current();
}

// The platform must come from new, since it is ended with delete here or at process exit, and must
// not be the object already installed, since that one is deleted.
void SetPlatformSupport(PlatformSupportFactoryImpl* platform)
{
  // The first facade call must not replace what is installed here.
  std::call_once(g_createOnce, CreatePlatformSupport);
  // The exchange puts the new pointer in place before the old object dies, so calls that start
  // afterwards cannot pick up the deleted one.
  delete Holder().m_pCurrent.exchange(platform);
}

bool IsCocoaPlatform()
{
  return true;
}

int GetPlatformID()
{
  return Current().GetPlatformNumber();
}

// Built from a plain int, so the result holds a value even when the number is 0.
checked_value<int> GetPlatformIDChecked()
{
  return GetPlatformID();
}

HostWindow* CreateHostWindow(Canvas* canvas, const String& name, Frame* frame, Util::ConfigFile* preferenceDomain)
{
  return Current().CreateHostWindow(canvas, name, frame, preferenceDomain);
}

void MakePopupWindow(HostWindow* host)
{
  Current().MakePopupWindow(host);
}

Rect GetFrameRectForContentRect(const Rect& client, bool hasMenuBar, const HostWindowStyle& style,
                                const String& title)
{
  return Current().GetFrameRectForContentRect(client, hasMenuBar, style, title);
}

Rect GetContentRectForFrameRect(const Rect& frameRect, bool hasMenuBar, const HostWindowStyle& style,
                                const String& title)
{
  return Current().GetContentRectForFrameRect(frameRect, hasMenuBar, style, title);
}

bool IsKeyWindow(void* view)
{
  return Current().IsKeyWindow(view);
}

void MakeKeyWindow(void* view)
{
  Current().MakeKeyWindow(view);
}

Point GetMousePositionInFrame(Frame* frame)
{
  return Current().GetMousePositionInFrame(frame);
}

Point GetFrameScreenPosition(Frame* frame)
{
  return Current().GetFrameScreenPosition(frame);
}

Menu* CreateMenu()
{
  return Current().CreateMenu();
}

PopupMenu* CreatePopupMenu()
{
  return Current().CreatePopupMenu();
}

void PresentBits(DIBSection& surface, void* view, void* nativeValue, const Point& viewOffset, const Rect& destination,
                 const Point& source, const Rect& presentBounds)
{
  Current().PresentBits(surface, view, nativeValue, viewOffset, destination, source, presentBounds);
}

bool RunInlineEditor(Frame* frame, const Point& centre, String& text, const checked_value<int>& width,
                     const std::vector<uint8_t>& refusedCharacters, bool flag, int alignment)
{
  return Current().RunInlineEditor(frame, centre, text, width, refusedCharacters, flag, alignment);
}

bool WaitForKeyPress(Frame* frame, void* reserved, bool* control, bool* shift, bool* option, bool* command, int* key,
                     void* reserved2, bool reservedFlag)
{
  return Current().WaitForKeyPress(frame, reserved, control, shift, option, command, key, reserved2, reservedFlag);
}

void PostCustomEvent(void* view, void* reserved, void* reserved2, unsigned int id, void* value)
{
  Current().PostCustomEvent(view, reserved, reserved2, id, value);
}

// A null result can mean that no platform is installed, that the view has no handler, or that the
// handler itself returned null.
void* SendCustomEvent(void* view, void* reserved, unsigned int id, void* value)
{
  return Current().SendCustomEvent(view, reserved, id, value);
}

Rect GetViewScreenRect(void* view)
{
  return Current().GetViewScreenRect(view);
}

void* GetViewAtScreenPoint(const Point& point)
{
  return Current().GetViewAtScreenPoint(point);
}

void* GetMainWindowContentView()
{
  return Current().GetMainWindowContentView();
}

bool IsControlKeyDown()
{
  return Current().IsControlKeyDown();
}

bool IsShiftKeyDown()
{
  return Current().IsShiftKeyDown();
}

// Can differ from IsShiftKeyDown when Shift was pressed or released after the event being handled
// was generated.
bool IsShiftKeyDownNow()
{
  return Current().IsShiftKeyDownNow();
}

bool IsOptionKeyDown()
{
  return Current().IsOptionKeyDown();
}

// Under the GTK layer this is the test for Ctrl, while IsControlKeyDown asks for Super, so Ctrl
// shortcuts belong here.
bool IsCommandKeyDown()
{
  return Current().IsCommandKeyDown();
}

bool IsCapsLockOn()
{
  return Current().IsCapsLockOn();
}

bool IsExtraModifierDown()
{
  return Current().IsExtraModifierDown();
}

} // namespace Native
} // namespace UI
