#pragma once

#include "Util/String.h"

typedef struct _GtkWidget GtkWidget;

namespace UI {
class NativeOpenGLWindow;
}

namespace UI::Native {

// The native GL view of a NativeOpenGLWindow: a GtkGLArea (GTK's default context: core profile, a
// 24-bit depth buffer, GTK's double buffering) whose realize, render, resize and unrealize reach the
// window's GL operations while the back pointer is set. With multisampling the window draws into our
// own 4-sample framebuffer, resolved into GTK's after each frame. The area takes no input: clicks fall
// through to the frame view under it.
class HCOpenGLView
{
public:
  HCOpenGLView(NativeOpenGLWindow* window, bool multisample);
  HCOpenGLView(const HCOpenGLView&) = delete;
  HCOpenGLView& operator=(const HCOpenGLView&) = delete;

  GtkWidget* GetWidget() const { return m_pArea; }
  // The area's context, null before it is realized or when GL is not available.
  void* GetContext() const;
  // Why no context could be made; null when there is one or none was asked for yet.
  String GetError() const;

  void clearWindowBackpointer() { m_pWindow = nullptr; }

  // Takes the area out of its parent (its context is cleared, which reaches the window while the back
  // pointer is set), then drops the view. Inside a callback of the area the removal waits for an idle,
  // with the back pointer already cleared.
  void Release();

private:
  ~HCOpenGLView();

  static void OnRealize(GtkWidget* area, HCOpenGLView* self);
  static int OnRender(GtkWidget* area, void* context, HCOpenGLView* self);
  static void OnResize(GtkWidget* area, int width, int height, HCOpenGLView* self);
  static void OnUnrealize(GtkWidget* area, HCOpenGLView* self);
  static int ReleaseIdle(void* data);

  void Render();
  bool PrepareSampleBuffer(int width, int height);
  void DeleteSampleBuffer();
  void Finish();

  NativeOpenGLWindow* m_pWindow;
  GtkWidget* m_pArea;
  bool m_bMultisample;
  int m_iCallDepth;
  bool m_bReleased;
  unsigned int m_uSampleFramebuffer;
  unsigned int m_uSampleColor;
  unsigned int m_uSampleDepth;
  int m_iSampleWidth;
  int m_iSampleHeight;
};

} // namespace UI::Native
