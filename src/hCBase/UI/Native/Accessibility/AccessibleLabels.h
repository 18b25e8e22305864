#pragma once

#include <atk/atk.h>

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace UI {

class Frame;
class Window;

namespace Native {

// The prompts that label controls (the pairs the frame keeps) as assistive technology reads them: the
// control is labelled by its prompt's element, the prompt is the label for the control's, and a native
// control (a text box's text view, the inline editor's entry) is named by its prompt's words. All of it
// is read from the frame on each request, so it follows the accessible tree as that is built again.
class AccessibleLabels
{
public:
  // A new set of the window's relations (the caller's reference): LABELLED_BY its prompt, LABEL_FOR
  // what it labels. Empty for a window without either.
  static AtkRelationSet* NewRelationSet(Window* window);
  // The words of the prompt that labels the window, or empty.
  static std::string GetLabelText(Window* window);
  // The frame's window that a native widget in its view stands for: the text box of a text view, the
  // edit field of the open inline editor's entry; null for any other widget.
  static Window* FindWindowOfWidget(Frame* frame, GtkWidget* widget);
};

} // namespace Native
} // namespace UI
