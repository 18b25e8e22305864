#pragma once

#include "UI/Native/NestedLoop.h"

#include "UI/HostWindow.h"
#include "Util/CheckedValue.h"
#include "Util/Object.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/String.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class DialogWindow;
class Frame;
struct Size;

namespace Native {

namespace Dialog {

// Runs a frame as a modal dialog: a host window made for the frame, placed (optionally centred over a
// parent view and kept on its display), shown modal and transient, while input to every other frame of
// the canvas is blocked. The run ends when the dialog calls EndModal (RunModal answers true) or when its
// window closes (false).
class Shell : public Object
{
public:
  Shell(Frame* frame, void* parentView, const String& name, const String& title, const HostWindowStyle& style,
        const Rect& contentRect, bool centerOnParent);
  ~Shell() override;

  // Shows the window and runs it in its own nested loop; false at once while a run is going on.
  bool RunModal(void* parentView);
  // Ends this shell's run (an inner run on top of it ends first; no other run is ended) and closes the
  // host window. Before the loop has started, the loop is skipped.
  void EndModal();
  // The host window's closing: the run ends with false.
  void OnHostWindowClosing(HostWindow* host);
  // Ends the run unless the dialog window refuses (QueryClose).
  void Close();

  HostWindowStyle GetStyle() const;
  Rect GetWindowRect() const;
  void SetWindowRect(int left, int top, int width, int height);
  checked_value<int> GetMinWidth() const;
  checked_value<int> GetMaxWidth() const;
  checked_value<int> GetMinHeight() const;
  checked_value<int> GetMaxHeight() const;
  void SetMinWidth(checked_value<int> width);
  void SetMaxWidth(checked_value<int> width);
  void SetMinHeight(checked_value<int> height);
  void SetMaxHeight(checked_value<int> height);
  void SetMinSize(const Size& size);
  void SetMaxSize(const Size& size);

  static bool RunInlineEditor(Frame* frame, const Point& centre, String& text, const checked_value<int>& width,
                              const std::vector<uint8_t>& refusedCharacters, bool flag, int alignment);
  static bool WaitForKeyPress(Frame* frame, void* reserved, bool* control, bool* shift, bool* option, bool* command,
                              int* key, void* reserved2, bool reservedFlag);

  // The host window made for the frame (for tests and automation).
  HostWindow* GetHostWindow() const { return m_pHostWindow.get(); }
  bool IsRunning() const { return m_pLoop != nullptr; }

  Frame* m_pFrame;
  DialogWindow* m_pDialogWindow;
  std::unique_ptr<HostWindowStyle> m_pStyle;
  boost::shared_ptr<HostWindow> m_pHostWindow;
  void* m_pParentView;
  void* m_pModalView;
  String m_title;
  Rect m_contentRect;
  bool m_bCenterOnParent;
  bool m_bResult;

private:
  void MakeModal(void* parentView);

  // The loop of the run going on, or null.
  NestedLoop* m_pLoop;
  // Set while EndModal closes the window, so that the close is not taken for the user's.
  bool m_bEnding;
};

} // namespace Dialog
} // namespace Native
} // namespace UI
