#pragma once

#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/String.h"

#include <functional>

namespace UI {

class Frame;
class Window;

namespace Native {

// The accessibility root of a frame: it exposes the frame's windows to assistive technology. The base is
// a null object that only accepts the frame's notifications; the native layer can install a factory that
// makes a real one.
class AccessibilityServerRoot
{
public:
  typedef std::function<AccessibilityServerRoot*(Frame*)> Factory;

  explicit AccessibilityServerRoot(Frame* frame);
  virtual ~AccessibilityServerRoot();

  // The frame's root, made by the installed factory or, without one, the null object. The caller owns it.
  static AccessibilityServerRoot* Create(Frame* frame);
  static void SetFactory(Factory factory);

  virtual void OnWindowAdded(Window* window);
  virtual void OnWindowRemoved(Window* window, bool leavingFrame);
  virtual void OnFocusChanged(Window* window);
  virtual void Invalidate();
  virtual void Release();

  // What the accessible nodes share about windows. Every one but GetWindowScreenRect takes null.
  static bool IsLeafWindow(Window* window);
  static String GetWindowTypeName(Window* window);
  static String GetBoundParameterName(Window* window);
  static String GetAccessibleName(Window* window);
  // Sets the window's value as a user would; the text of a check box is lower-cased in place.
  static bool SetValueFromText(Window* window, String& text);
  static Window* GetFocusedWindow(Frame* frame);
  static Window* MapSliderToGroup(Window* window);
  // The window's own rectangle (a button's hit rectangle when it has one) in top-down screen coordinates.
  static Rect GetWindowScreenRect(Window* window);
  // The window's own rectangle in top-down screen coordinates, whatever its hit rectangle.
  static Rect GetWindowOwnScreenRect(Window* window);
  // The same two, with the screen position of the window's frame known already.
  static Rect GetWindowScreenRect(Window* window, const Point& frameOrigin);
  static Rect GetWindowOwnScreenRect(Window* window, const Point& frameOrigin);
  static Rect GetCanvasScreenRect(Frame* frame);

protected:
  Frame* m_pFrame;

private:
  static Point FrameOrigin(Window* window);
};

} // namespace Native
} // namespace UI
