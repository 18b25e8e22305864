/*
 * Shows modal GTK message boxes and turns the button pressed into the caller's answer. The
 * question functions differ in the flags they pass to RunAlert, which they call after a check for
 * a graphics context and inside an automation scope. RunAlert takes labels, close code and answer
 * from AlertButtons and runs a nested loop until a signal handler has stored a code. That code
 * lives in an AlertRun on the stack, so the handlers have to be gone before RunAlert returns.
 */
#include "UI/Native/MessageBox.h"

#include "TestAutomation/DialogScope.h"
#include "UI/Native/AlertButtons.h"
#include "UI/Native/DialogOwner.h"
#include "UI/Native/NestedLoop.h"
#include "Util/SystemInfo.h"
#include "Util/Time.h"
#include "Util/Utf.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string>

namespace UI {
namespace Native {

namespace {

GtkMessageType GetMessageType(unsigned int iconKind)
{
  switch (iconKind)
  {
  case 1:
    return GTK_MESSAGE_ERROR;
  case 2:
    return GTK_MESSAGE_WARNING;
  case 0:
  case 3:
  case 4:
    return GTK_MESSAGE_INFO;
  default:
    return GTK_MESSAGE_OTHER;
  }
}

// What one box shares with its signal handlers: the loop to end and the first answer given.
// closeCode stands in for the answer when the box goes away without a button.
struct AlertRun
{
  NestedLoop loop;
  int code = 0;
  bool bAnswered = false;
  int closeCode = AlertButtons::kFirstButton;
};

// Only the first response counts, so a "destroy" that follows a button press cannot change the
// answer. A response outside the button codes, such as GTK_RESPONSE_DELETE_EVENT, is turned into
// the close code.
void OnAlertResponse(GtkDialog*, gint response, gpointer data)
{
  AlertRun* run = static_cast<AlertRun*>(data);
  if (run->bAnswered)
    return;
  run->bAnswered = true;
  run->code = response >= AlertButtons::kFirstButton && response <= AlertButtons::kThirdButton ? response
                                                                                               : run->closeCode;
  run->loop.Quit();
}

// Ends the wait when the box is destroyed from elsewhere; the nested loop would otherwise go on
// with no box left to answer it.
void OnAlertDestroyed(GtkWidget* dialog, gpointer data)
{
  OnAlertResponse(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT, data);
}

// A text whose first unit is NUL counts as empty, although its length is not zero.
bool HasText(const std::u16string& text)
{
  return !text.empty() && text[0] != 0;
}

} // namespace

bool RunAlert(const String& message, unsigned int iconKind, bool twoButtons, bool yesNo, bool affirmativeFirst,
              bool* cancelled, bool retry)
{
  const AlertButtons buttons(twoButtons, yesNo, affirmativeFirst, cancelled != nullptr, retry);
  // A question about a file whose name is in another encoding must still say what it asks: bytes that
  // are not UTF-8 show as U+FFFD rather than leaving the box blank.
  const std::string text = Util::Utf::ReplaceInvalidUtf8(message.c_str(), std::strlen(message.c_str()));

  // The message goes through "%s", so a percent sign in it is shown and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(FindDialogOwner(nullptr), GTK_DIALOG_MODAL, GetMessageType(iconKind),
                                             GTK_BUTTONS_NONE, "%s", text.c_str());
  // This reference keeps the dialog object valid after the loop even if it was destroyed
  // meanwhile; the calls below still use it.
  g_object_ref_sink(dialog);
  const std::vector<const char*>& labels = buttons.GetLabels();
  // Response codes follow the order of the labels: the third one (i = 2) answers kFirstButton + 2.
  for (size_t i = 0; i < labels.size(); ++i)
    gtk_dialog_add_button(GTK_DIALOG(dialog), labels[i], AlertButtons::kFirstButton + static_cast<int>(i));
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), AlertButtons::kFirstButton);

  AlertRun run;
  run.closeCode = buttons.GetCloseCode();
  const gulong responseHandler = g_signal_connect(dialog, "response", G_CALLBACK(OnAlertResponse), &run);
  const gulong destroyHandler = g_signal_connect(dialog, "destroy", G_CALLBACK(OnAlertDestroyed), &run);
  // Closing answers through "response"; the box is destroyed here, after the loop.
  g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
  gtk_widget_show(dialog);
  if (GtkWidget* first = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), AlertButtons::kFirstButton))
    gtk_widget_grab_focus(first);
  run.loop.Run();
  // Both handlers point at run, and gtk_widget_destroy below would still call the "destroy" one. A
  // box destroyed during the loop has already lost its handlers, hence the check.
  for (gulong handler : { responseHandler, destroyHandler })
  {
    if (g_signal_handler_is_connected(dialog, handler))
      g_signal_handler_disconnect(dialog, handler);
  }
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);

  return buttons.GetAnswer(run.code, cancelled);
}

void ShowMessage(void*, const String& title, const String& message, int, unsigned int iconKind)
{
  if (!Util::System::HasGraphicsContext())
    return;
  // A local, so the scope spans the whole run of the box and ends when it is answered.
  TestAutomation::DialogScope scope(title, message);
  RunAlert(message, iconKind, false, false, true, nullptr, false);
}

bool AskOkCancel(void*, const String& title, const String& message, bool negativeDefault, int, unsigned int iconKind)
{
  if (!Util::System::HasGraphicsContext())
    return false;
  TestAutomation::DialogScope scope(title, message);
  // The flag is turned round, since RunAlert wants to know whether the affirmative button comes
  // first.
  return RunAlert(message, iconKind, true, false, !negativeDefault, nullptr, false);
}

bool AskYesNo(void*, const String& title, const String& message, bool negativeDefault, int, unsigned int iconKind)
{
  if (!Util::System::HasGraphicsContext())
    return false;
  TestAutomation::DialogScope scope(title, message);
  return RunAlert(message, iconKind, true, true, !negativeDefault, nullptr, false);
}

bool AskYesNoCancel(bool* cancelled, void*, const String& title, const String& message, bool negativeDefault, int,
                    unsigned int iconKind)
{
  if (!Util::System::HasGraphicsContext())
    return false;
  TestAutomation::DialogScope scope(title, message);
  // The non-null cancelled pointer is all that sets this call apart from AskYesNo; RunAlert reads
  // it as the wish for a Cancel button.
  return RunAlert(message, iconKind, true, true, !negativeDefault, cancelled, false);
}

bool AskRetryCancel(void*, const String& title, const String& message, bool negativeDefault, int,
                    unsigned int iconKind)
{
  if (!Util::System::HasGraphicsContext())
    return false;
  TestAutomation::DialogScope scope(title, message);
  // The same flags as AskOkCancel apart from the last, which selects the retry form.
  return RunAlert(message, iconKind, true, false, !negativeDefault, nullptr, true);
}

void ShowAlert(void*, void*, const std::u16string& message, const std::u16string& caption)
{
  if (!Util::System::HasGraphicsContext() || !HasText(message) || !HasText(caption))
    return;
  // GetMessageType has no case for 5, so the box gets GTK_MESSAGE_OTHER.
  const unsigned int kDefaultStyle = 5;
  RunAlert(String(message.c_str(), String::kEncodingUTF8), kDefaultStyle, false, false, true, nullptr, false);
}

void InstallTimingAlertHandler()
{
  // The graphics context is checked when an alert comes, not when the handler is installed. Kind 0
  // gives the informational box.
  Util::Time::SetAlertHandler([](const String& message) {
    if (Util::System::HasGraphicsContext())
      RunAlert(message, 0, false, false, true, nullptr, false);
  });
}

} // namespace Native
} // namespace UI
