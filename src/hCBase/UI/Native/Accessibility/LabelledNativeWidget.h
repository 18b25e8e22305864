#pragma once

typedef struct _GtkWidget GtkWidget;

namespace UI::Native {

// GTK's text view and entry for the native controls a prompt of their frame may label. Their
// accessible is GTK's own, except that, while nothing gave it a name, it answers its prompt's words
// as its name, and it adds the prompt to its relations: a screen reader says what the field is for,
// where it would only say "text".
class LabelledNativeWidget
{
public:
  static GtkWidget* NewTextView();
  static GtkWidget* NewEntry();
};

} // namespace UI::Native
