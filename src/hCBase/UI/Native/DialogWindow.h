#pragma once

namespace UI {

namespace Native {
namespace Dialog {
class Shell;
}
} // namespace Native

// What a dialog's root window may implement to take part in its shell's modal run. The shell finds it
// by a cast of the frame's root window; nothing is ever deleted through this interface.
class DialogWindow
{
public:
  // Before the window is shown.
  virtual void OnBeginModal() = 0;
  // Right after OnBeginModal, with the shell that runs the dialog.
  virtual void SetShell(Native::Dialog::Shell* shell) = 0;
  // When the shell's host window closes.
  virtual void OnShellClosing() = 0;
  // Asked by Shell::Close: true lets the dialog end.
  virtual bool QueryClose() = 0;

protected:
  ~DialogWindow() = default;
};

} // namespace UI
