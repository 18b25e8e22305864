#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace UI {
class Window;
}

namespace UI::Native {

// The bookkeeping of a native view that a window shows over its frame: the frame view it belongs in,
// the idle in which it joins, moves or leaves (never while GTK is drawing), and the watch on the frame
// view it joined, which tells before that view goes and would take the child with it.
class FrameChild
{
public:
  FrameChild(std::function<void()> sync, std::function<void()> frameViewGone);
  ~FrameChild();
  FrameChild(const FrameChild&) = delete;
  FrameChild& operator=(const FrameChild&) = delete;

  // The frame's view (a GtkFixed), or null.
  static GtkWidget* GetFrameView(const Window& window);

  // Runs the sync from an idle, once however often asked.
  void ScheduleSync();
  // The child joined this frame view: watch it.
  void Watch(GtkWidget* frameView);
  void Forget();
  GtkWidget* GetWatchedView() const { return m_pWatchedView; }

private:
  static int SyncIdle(void* data);
  static void OnFrameViewDestroyed(GtkWidget* view, void* data);

  std::function<void()> m_sync;
  std::function<void()> m_frameViewGone;
  unsigned int m_uSyncIdle = 0;
  GtkWidget* m_pWatchedView = nullptr;
  unsigned long m_uDestroyHandler = 0;
};

} // namespace UI::Native
