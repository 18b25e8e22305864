#pragma once

#include <cstddef>

namespace UI::Native {

// The one way the GTK layer runs a nested event loop (modal dialog shell, message boxes, file dialogs,
// popup menus, the inline editor, key wait). Every loop iterates the default main context, so timers,
// idle ticks and upload callbacks keep running inside it. The running loops form a stack: an event
// filter that belongs to one loop asks IsOnTop() and acts only while no deeper loop runs above it.
//
// Main thread only. A loop object is run at most once at a time; Quit() may come before Run() (for
// example from a callback that fired while the loop was being set up), and then Run() returns at once.
class NestedLoop
{
public:
  NestedLoop();
  ~NestedLoop();
  NestedLoop(const NestedLoop&) = delete;
  NestedLoop& operator=(const NestedLoop&) = delete;

  // Iterates the default main context until Quit() is called; returns false when the loop was already
  // running (a re-entrant call on the same object) and true otherwise.
  bool Run();
  // Ends this loop. When an inner loop runs above it, this loop returns once the inner one has ended.
  void Quit();

  bool IsRunning() const { return m_bRunning; }
  bool IsQuitRequested() const { return m_bQuitRequested; }
  // True while this loop runs and is the innermost running loop.
  bool IsOnTop() const;

  // The innermost running loop, or null.
  static NestedLoop* GetTop();
  // How many loops run now.
  static std::size_t GetDepth();

private:
  struct Impl;
  Impl* m_pImpl;
  bool m_bRunning = false;
  bool m_bQuitRequested = false;
};

} // namespace UI::Native
