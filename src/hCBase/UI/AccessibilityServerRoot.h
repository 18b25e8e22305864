#pragma once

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

protected:
  Frame* m_pFrame;
};

} // namespace Native
} // namespace UI
