#pragma once

#include "UI/Native/FrameChild.h"
#include "UI/Window.h"

#include <memory>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkTextBuffer GtkTextBuffer;
typedef struct _GtkTextIter GtkTextIter;

namespace UI::Native {
class SoftLineBreaks;
}

namespace UI {

// A window that shows a native multi-line text editor over its rectangle: a scrolled text view placed
// in the frame's view. Typing, selection, the clipboard and scrolling are the toolkit's. Without the
// GTK platform (GetPlatformID() other than 2) the window is inert: no editor, an empty text.
class NativeMultilineTextBox : public Window
{
public:
  NativeMultilineTextBox(Frame* frame, Window* parent, const String& name);
  ~NativeMultilineTextBox() override;

  // The whole text as UTF-8; the null String when the editor holds nothing, "" without an editor.
  String GetText() const;
  // Replaces the whole text; null and text that is not UTF-8 stand for the empty text.
  void SetText(const String& text);
  bool IsEditable() const;
  void SetEditable(bool editable);

  // Attaches the editor (or, while the designer runs, detaches it and paints a white placeholder).
  void Draw(DrawContext& dc) override;
  // Places the editor over the window's new rectangle.
  void OnRectChanged() override;
  // The frame's keyboard focus and the editor's follow each other: Tab gives the editor the keys, and
  // a click into the editor makes the window the frame's focused window.
  void OnFocusGained() override;
  void OnFocusLost() override;
  // Tab and Shift+Tab, with or without Ctrl, leave the editor: the frame gets the Tab (with Shift when
  // flags hold it) and moves its focus on.
  void LeaveByKeyboard(unsigned int flags);
  void OnEditorFocusIn();
  // Cuts what a user action inserts at location to the room left under kMaxEnteredCharacters.
  void BoundEnteredText(GtkTextBuffer* buffer, GtkTextIter* location, const char* text, int length);

  // The most characters typing, pasting and dropping may bring the text to. A program on the desktop
  // may serve megabytes on the clipboard; laid out in the view they would hold the window's thread for
  // seconds to minutes. What the program itself sets (SetText) is kept whole.
  static const int kMaxEnteredCharacters = 100000;

  // The scrolled window (one reference held), or null.
  GtkWidget* m_pScrollView;

  // The text view inside the scrolled window, or null.
  GtkWidget* GetTextView() const;

private:
  void Sync();
  void Detach();

  bool m_bWantAttached;
  // The editor's user actions under way (typing, a paste, a drop): only their text is bounded.
  int m_iUserActions = 0;
  Native::FrameChild m_child;
  // Shows a paragraph too long to lay out at once as pieces, without changing the text.
  std::unique_ptr<Native::SoftLineBreaks> m_pSoftBreaks;
};

} // namespace UI
