#pragma once

#include "UI/Native/FrameChild.h"
#include "UI/Window.h"
#include "Util/Signal.h"

typedef struct _GtkWidget GtkWidget;

namespace UI {

namespace Native {
class HCOpenGLView;
}

// An abstract window that shows a native GL view over its rectangle, inside the frame's view, and hands
// the view's callbacks to a subclass that draws everything with OpenGL. The framework paints nothing
// for it. Without the GTK platform (GetPlatformID() other than 2) or a display the window is inert.
class NativeOpenGLWindow : public Window
{
public:
  NativeOpenGLWindow(Frame* frame, Window* parent, const String& name);
  ~NativeOpenGLWindow() override;

  // Draws a frame; GTK has made the context current and bound the target framebuffer.
  virtual void OnDrawGL() = 0;
  // The view's size changed or it was placed again; the viewport covers the view.
  virtual void OnReshapeGL() = 0;
  // The context was made; it is current.
  virtual void OnPrepareGL() = 0;
  // The context is about to go; it is current.
  virtual void OnClearGLContext() = 0;
  virtual void OnMakeCurrent() {}
  virtual void OnClearCurrent() {}

  // A view of the other kind replaces an existing one; the window is painted again.
  void SetMultisample(bool on);
  // True when the view's context exists and was not current yet; it is current afterwards.
  bool MakeCurrent();
  void ClearCurrent();
  // Asks for a new frame: drawing belongs in OnDrawGL.
  void SwapBuffers();
  // Places the view over the window's rectangle now.
  void UpdateViewFrame();
  void CreateGLView();
  void DestroyGLView();
  // Why the view has no context (GTK's message); null when it has one or was never realized.
  String GetGLError() const;

  void Draw(DrawContext& dc) override;
  void OnRectChanged() override;

  bool m_bMultisample;
  Native::HCOpenGLView* m_pView;

  // The GL widget, or null.
  GtkWidget* GetViewWidget() const;

private:
  void Sync();

  Native::FrameChild m_child;
  SignalConnection m_hostDestroyed;
};

} // namespace UI
