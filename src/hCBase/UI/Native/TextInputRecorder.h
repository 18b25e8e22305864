#pragma once

typedef struct _GdkEventKey GdkEventKey;
typedef struct _GdkEventButton GdkEventButton;

namespace UI {
class Frame;
}

namespace UI::Native {

// Records for the automation bridge what the user does in a native text field (the comment box, the
// inline editor): the toolkit's editor takes that input before any frame sees it, so without these
// records a replayed session would type nothing there.
class TextInputRecorder
{
public:
  // A key press that reaches a native text field: the text it types, or the key when it types
  // nothing. Shortcuts (Ctrl, Alt or Super held) are left out: replayed without their modifiers they
  // would type their letter. So is Tab, which the field hands to the frame.
  static void RecordKeyPress(const GdkEventKey& key);
  // A left-button press or release on a native text field over the frame, as the frame records its own.
  static void RecordButton(const GdkEventButton& button, Frame* frame);
};

} // namespace UI::Native
