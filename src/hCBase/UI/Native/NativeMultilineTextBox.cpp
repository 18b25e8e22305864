#include "UI/Native/NativeMultilineTextBox.h"

#include "Platform/Display.h"
#include "UI/Designer/Design.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/Accessibility/LabelledNativeWidget.h"
#include "UI/Native/FrameInput.h"
#include "UI/Native/SoftLineBreaks.h"
#include "UI/Native/TextInputRecorder.h"
#include "UI/PlatformSupport.h"
#include "Util/ShownName.h"
#include "Util/Utf.h"

#include <gtk/gtk.h>

#include <cstring>

namespace UI {

namespace {

const int kGtkPlatformID = 2;
const unsigned int kTabKey = 9;

gboolean OnTextViewKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
  if (event->keyval != GDK_KEY_Tab && event->keyval != GDK_KEY_ISO_Left_Tab && event->keyval != GDK_KEY_KP_Tab)
    return FALSE;
  unsigned int flags = Native::FrameInput::ModifierFlags(event->state);
  if (event->keyval == GDK_KEY_ISO_Left_Tab)
    flags |= Native::FrameInput::kFlagShift;
  static_cast<NativeMultilineTextBox*>(data)->LeaveByKeyboard(flags);
  return TRUE;
}

gboolean OnTextViewFocusIn(GtkWidget*, GdkEvent*, gpointer data)
{
  static_cast<NativeMultilineTextBox*>(data)->OnEditorFocusIn();
  return FALSE;
}

// The editor's own input, seen before the editor handles it (it handles nearly every key and click).
gboolean OnEditorKeyPress(GtkWidget*, GdkEventKey* event, gpointer)
{
  Native::TextInputRecorder::RecordKeyPress(*event);
  return FALSE;
}

gboolean OnEditorButton(GtkWidget*, GdkEventButton* event, gpointer data)
{
  Native::TextInputRecorder::RecordButton(*event, static_cast<NativeMultilineTextBox*>(data)->GetFrame());
  return FALSE;
}

void OnUserActionBegun(GtkTextBuffer*, gpointer data)
{
  ++*static_cast<int*>(data);
}

void OnUserActionEnded(GtkTextBuffer*, gpointer data)
{
  --*static_cast<int*>(data);
}

void OnInsertText(GtkTextBuffer* buffer, GtkTextIter* location, gchar* text, gint length, gpointer data)
{
  static_cast<NativeMultilineTextBox*>(data)->BoundEnteredText(buffer, location, text, length);
}

} // namespace

NativeMultilineTextBox::NativeMultilineTextBox(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
  , m_pScrollView(nullptr)
  , m_bWantAttached(false)
  // A view that goes away (its window closed) would take the editor, and the text, with it.
  , m_child([this] { Sync(); }, [this] { Detach(); })
{
  if (Native::GetPlatformID() != kGtkPlatformID || !Platform::HasDisplay())
    return;
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  // Detaching must never destroy it: the window holds its own reference.
  g_object_ref_sink(scrolled);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
  gtk_widget_set_size_request(scrolled, 100, 100);
  GtkWidget* textView = Native::LabelledNativeWidget::NewTextView();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(textView), GTK_WRAP_WORD_CHAR);
  // The view dies with the window (its destructor destroys the scrolled window), so `this` outlives it.
  g_signal_connect(textView, "key-press-event", G_CALLBACK(OnEditorKeyPress), nullptr);
  g_signal_connect(textView, "button-press-event", G_CALLBACK(OnEditorButton), this);
  g_signal_connect(textView, "button-release-event", G_CALLBACK(OnEditorButton), this);
  gtk_container_add(GTK_CONTAINER(scrolled), textView);
  // A comment has no use for tab characters: Tab moves on, so the window can be used without a mouse.
  g_signal_connect(textView, "key-press-event", G_CALLBACK(OnTextViewKeyPress), this);
  g_signal_connect(textView, "focus-in-event", G_CALLBACK(OnTextViewFocusIn), this);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView));
  g_signal_connect(buffer, "begin-user-action", G_CALLBACK(OnUserActionBegun), &m_iUserActions);
  g_signal_connect(buffer, "end-user-action", G_CALLBACK(OnUserActionEnded), &m_iUserActions);
  g_signal_connect(buffer, "insert-text", G_CALLBACK(OnInsertText), this);
  // After the handlers above: its breaks go in once a user action has ended here, so they are never
  // taken for typed text.
  m_pSoftBreaks = std::make_unique<Native::SoftLineBreaks>(buffer);
  gtk_widget_show_all(scrolled);
  m_pScrollView = scrolled;
}

NativeMultilineTextBox::~NativeMultilineTextBox()
{
  if (m_pScrollView)
  {
    Detach();
    m_pSoftBreaks.reset();
    gtk_widget_destroy(m_pScrollView);
    g_object_unref(m_pScrollView);
    m_pScrollView = nullptr;
  }
}

GtkWidget* NativeMultilineTextBox::GetTextView() const
{
  return m_pScrollView ? gtk_bin_get_child(GTK_BIN(m_pScrollView)) : nullptr;
}

String NativeMultilineTextBox::GetText() const
{
  GtkWidget* textView = GetTextView();
  if (!textView)
    return String("");
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView));
  if (gtk_text_buffer_get_char_count(buffer) == 0)
    return String();
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // Without the hidden characters: the breaks that show a long line in pieces are no part of the text.
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  // The whole text, however long: a comment is never dropped for its size.
  String result(text, 0xFFFFFFFFu);
  g_free(text);
  return result;
}

void NativeMultilineTextBox::SetText(const String& text)
{
  GtkWidget* textView = GetTextView();
  if (!textView)
    return;
  // The visible text ends at the first zero byte, as everywhere else.
  const char* bytes = text.c_str();
  const void* zero = std::memchr(bytes, 0, text.Length());
  size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : text.Length();
  if (!Util::Utf::IsValidUtf8(bytes, length))
    length = 0;
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView)), bytes, static_cast<gint>(length));
  m_pSoftBreaks->BreakAll();
}

bool NativeMultilineTextBox::IsEditable() const
{
  GtkWidget* textView = GetTextView();
  return textView && gtk_text_view_get_editable(GTK_TEXT_VIEW(textView));
}

void NativeMultilineTextBox::SetEditable(bool editable)
{
  if (GtkWidget* textView = GetTextView())
    gtk_text_view_set_editable(GTK_TEXT_VIEW(textView), editable);
}

void NativeMultilineTextBox::Draw(DrawContext& dc)
{
  if (!m_pScrollView)
    return;
  Frame* frame = GetFrame();
  Design* design = frame ? frame->GetDesign() : nullptr;
  if (design && design->IsActive())
  {
    m_bWantAttached = false;
    const Rect& rect = GetRect();
    dc.DrawRect(Rect(0, rect.right - rect.left, 0, rect.bottom - rect.top), 1, 0xFFFFFFFF, 255);
  }
  else
  {
    m_bWantAttached = true;
  }
  // GTK is drawing: the editor joins or leaves the view from an idle.
  m_child.ScheduleSync();
}

void NativeMultilineTextBox::OnRectChanged()
{
  if (m_pScrollView)
    m_child.ScheduleSync();
}

void NativeMultilineTextBox::OnFocusGained()
{
  GtkWidget* textView = GetTextView();
  if (!textView)
    return;
  // A window may open with its focus here, and the focus then lands before the first paint has placed
  // the editor: it is placed at once, so that the first key typed reaches it instead of the frame.
  Frame* frame = GetFrame();
  Design* design = frame ? frame->GetDesign() : nullptr;
  if (!gtk_widget_get_parent(m_pScrollView) && !(design && design->IsActive()) && IsVisibleUpTo(nullptr))
  {
    m_bWantAttached = true;
    Sync();
  }
  if (!gtk_widget_has_focus(textView) && GTK_IS_WINDOW(gtk_widget_get_toplevel(textView)))
    gtk_widget_grab_focus(textView);
}

void NativeMultilineTextBox::OnFocusLost()
{
  // The keys go back to the frame's view, which hands them to the frame's new focused window.
  GtkWidget* textView = GetTextView();
  GtkWidget* view = Native::FrameChild::GetFrameView(*this);
  if (textView && view && gtk_widget_has_focus(textView))
    gtk_widget_grab_focus(view);
}

void NativeMultilineTextBox::LeaveByKeyboard(unsigned int flags)
{
  Frame* frame = GetFrame();
  if (!frame)
    return;
  if (frame->GetFocusedWindow() != this)
    frame->SetFocusedWindow(this);
  // The editor's caret showed where the keys went, so this Tab moves on at once; the Tab itself is the
  // frame's, as if it had been typed there (its root window may act on it). The frame's handlers may
  // end this window: nothing of it is touched afterwards.
  frame->ShowFocusIndicator();
  frame->OnKeyEvent(kKeyEventPress, kTabKey, static_cast<char>(Native::FrameInput::KeyCharacter(kTabKey)),
                    flags & ~Native::FrameInput::kFlagCommand, false);
}

void NativeMultilineTextBox::OnEditorFocusIn()
{
  Frame* frame = GetFrame();
  if (frame && frame->GetFocusedWindow() != this)
    frame->SetFocusedWindow(this);
}

void NativeMultilineTextBox::Sync()
{
  GtkWidget* view = Native::FrameChild::GetFrameView(*this);
  GtkWidget* parent = gtk_widget_get_parent(m_pScrollView);
  const Rect& rect = GetRect();
  const int width = rect.right - rect.left + 1;
  const int height = rect.bottom - rect.top + 1;
  const Point& position = GetCanvasPosition();
  if (width > 0 && height > 0)
    gtk_widget_set_size_request(m_pScrollView, width, height);
  if (parent && (parent != view || !m_bWantAttached))
  {
    Detach();
    parent = nullptr;
  }
  if (!view)
    return;
  if (!parent && m_bWantAttached)
  {
    gtk_fixed_put(GTK_FIXED(view), m_pScrollView, position.x, position.y);
    m_child.Watch(view);
  }
  else if (parent)
  {
    gtk_fixed_move(GTK_FIXED(view), m_pScrollView, position.x, position.y);
  }
}

void NativeMultilineTextBox::Detach()
{
  m_child.Forget();
  if (GtkWidget* parent = gtk_widget_get_parent(m_pScrollView))
    gtk_container_remove(GTK_CONTAINER(parent), m_pScrollView);
}

void NativeMultilineTextBox::BoundEnteredText(GtkTextBuffer* buffer, GtkTextIter* location, const char* text,
                                              int length)
{
  if (m_iUserActions == 0 || length <= 0)
    return;
  // The hidden breaks that show a long line in pieces are no part of the text.
  const glong room = kMaxEnteredCharacters - (gtk_text_buffer_get_char_count(buffer) - m_pSoftBreaks->Count());
  if (g_utf8_strlen(text, length) <= room)
    return;
  // The insertion is made again with what fits; the location then points past it, as GTK expects.
  g_signal_stop_emission_by_name(buffer, "insert-text");
  if (room > 0)
  {
    const gchar* end = g_utf8_offset_to_pointer(text, room);
    g_signal_handlers_block_by_func(buffer, reinterpret_cast<gpointer>(&OnInsertText), this);
    gtk_text_buffer_insert(buffer, location, text, static_cast<gint>(end - text));
    g_signal_handlers_unblock_by_func(buffer, reinterpret_cast<gpointer>(&OnInsertText), this);
  }
  if (GtkWidget* textView = GetTextView())
    gtk_widget_error_bell(textView);
  Util::SayLine("%s: holds at most %d characters typed or pasted; the rest was left out",
                GetName().IsNull() ? "" : Util::ShownText(GetName()).c_str(), kMaxEnteredCharacters);
}

} // namespace UI
