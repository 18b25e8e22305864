#pragma once

#include "UI/Window.h"
#include "Util/Signal.h"

namespace UI {

class MultiText;
class SimpleBannerBG;
class SimplePushButton;

// The content of the "Crash Submission Results" dialog: the crash ID the server returned (or the error
// that stopped the upload), "Copy Crash ID" and "Quit".
class ResultsWindow : public Window
{
public:
  // An empty or null message means the upload succeeded, and so does posted, whose message says why no
  // crash ID came. After a failure, dumpKept says whether a crash dump is left for the user to send by
  // other means.
  ResultsWindow(Frame* frame, Window* parent, const String& name, const String& crashID, const String& message,
                bool dumpKept = true, bool posted = false);
  ~ResultsWindow() override;

  void OnCopyCrashID();
  void OnRectChanged() override;
  // Tab moves between Copy Crash ID and Quit, Space and Return press the focused one, Return with
  // nothing focused presses Quit, Escape quits.
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;

  Signal<> m_done;
  String m_crashID;
  SimpleBannerBG* m_pBackground = nullptr;
  MultiText* m_pExplanation = nullptr;
  SimplePushButton* m_pQuitButton = nullptr;
  SimplePushButton* m_pCopyButton = nullptr;
};

} // namespace UI
