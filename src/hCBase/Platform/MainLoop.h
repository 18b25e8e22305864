#pragma once

#include <cstddef>

namespace Platform {

// The main loops of the process, all iterating the default GLib context of the main thread, so timers,
// idle ticks and upload callbacks keep running inside every one of them. The application's loop and
// every nested loop of the GTK layer (dialog shell, message boxes, popup menus, the inline editor, key
// wait) run through Loop::Run, which keeps them on one stack: an event filter that belongs to one loop
// asks IsOnTop() and acts only while no deeper loop runs above it, and Quit always ends the innermost.
// Main thread only.
namespace MainLoop {

class Loop
{
public:
  Loop();
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // Iterates the default main context until Quit() is called; returns false when the loop was already
  // running (a re-entrant call on the same object) and true otherwise. A Quit() that came before Run()
  // (for example from a callback that fired while the loop was being set up) makes Run() return at once.
  bool Run();
  // Ends this loop. When an inner loop runs above it, this loop returns once the inner one has ended.
  void Quit();

  bool IsRunning() const { return m_bRunning; }
  bool IsQuitRequested() const { return m_bQuitRequested; }
  // True while this loop runs and is the innermost running loop.
  bool IsOnTop() const;

  // The innermost running loop, or null.
  static Loop* GetTop();
  // How many loops run now.
  static std::size_t GetDepth();

private:
  struct Impl;
  Impl* m_pImpl;
  bool m_bRunning = false;
  bool m_bQuitRequested = false;
};

// Runs the application's loop until Quit ends it. Returns at once, consuming the request, when a Quit
// arrived while no loop was running.
void Run();

// Ends the innermost running loop, whichever layer runs it, after the event being handled. With no loop
// running, the next Run returns at once.
void Quit();

// Ends every running loop, the application's own included, each after the event being handled: the
// application ends, whatever nested loop runs (a dialog's, an editor's). Before the application's loop
// runs (with no loop running, or only a dialog's), the next Run returns at once.
void QuitAll();

// How many loops are running (0 outside every Run).
unsigned int GetDepth();

} // namespace MainLoop
} // namespace Platform
