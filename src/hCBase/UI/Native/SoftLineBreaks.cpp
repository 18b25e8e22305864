#include "UI/Native/SoftLineBreaks.h"

#include <gtk/gtk.h>
#include <pango/pango.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace UI::Native {

namespace {

GtkTextIter LineEnd(const GtkTextIter& inLine)
{
  GtkTextIter end = inLine;
  // Moving to the end from a line's end would go on to the next line's.
  if (!gtk_text_iter_ends_line(&end))
    gtk_text_iter_forward_to_line_end(&end);
  return end;
}

int Distance(const GtkTextIter& from, const GtkTextIter& to)
{
  return gtk_text_iter_get_offset(&to) - gtk_text_iter_get_offset(&from);
}

// Whether a person sees the characters on either side of `at`, a place in text, as two. The buffer's own
// answer works the whole line out on every call once the buffer has changed, far too slow on a line of
// 100,000 characters; a few characters around tell it as well.
bool StartsCharacter(const char* text, const char* textEnd, const char* at)
{
  const int kAround = 16;
  const char* from = at;
  int before = 0;
  for (; before < kAround && from > text; ++before)
    from = g_utf8_prev_char(from);
  const char* to = at;
  int after = 0;
  for (; after < kAround && to < textEnd; ++after)
    to = g_utf8_next_char(to);
  std::vector<PangoLogAttr> attrs(static_cast<size_t>(before + after) + 1);
  pango_get_log_attrs(from, static_cast<int>(to - from), -1, pango_language_get_default(), attrs.data(),
                      static_cast<int>(attrs.size()));
  return attrs[static_cast<size_t>(before)].is_cursor_position;
}

} // namespace

SoftLineBreaks::SoftLineBreaks(GtkTextBuffer* buffer)
  : m_pBuffer(buffer)
{
  // The view may go before this object does; the buffer stays until the handlers are gone.
  g_object_ref(m_pBuffer);
  // Hidden: the view draws nothing for the break, and the buffer's text without hidden characters
  // leaves it out. The view's cursor keys step over it as over any line's end.
  m_pTag = gtk_text_buffer_create_tag(m_pBuffer, nullptr, "invisible", TRUE, nullptr);
  m_pCharWrapTag = gtk_text_buffer_create_tag(m_pBuffer, nullptr, "wrap-mode", GTK_WRAP_CHAR, nullptr);
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(m_pBuffer, &start);
  m_pChangedStart = gtk_text_buffer_create_mark(m_pBuffer, nullptr, &start, TRUE);
  m_pChangedEnd = gtk_text_buffer_create_mark(m_pBuffer, nullptr, &start, FALSE);
  g_signal_connect_after(m_pBuffer, "insert-text", G_CALLBACK(OnInserted), this);
  g_signal_connect(m_pBuffer, "delete-range", G_CALLBACK(OnDeleting), this);
  g_signal_connect_after(m_pBuffer, "delete-range", G_CALLBACK(OnDeleted), this);
  g_signal_connect(m_pBuffer, "begin-user-action", G_CALLBACK(OnUserActionBegun), this);
  g_signal_connect(m_pBuffer, "end-user-action", G_CALLBACK(OnUserActionEnded), this);
}

SoftLineBreaks::~SoftLineBreaks()
{
  g_signal_handlers_disconnect_by_data(m_pBuffer, this);
  g_object_unref(m_pBuffer);
}

void SoftLineBreaks::BreakAll()
{
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(m_pBuffer, &start, &end);
  Touch(start, end);
  Mend();
}

int SoftLineBreaks::Count() const
{
  GtkTextIter at;
  gtk_text_buffer_get_start_iter(m_pBuffer, &at);
  int count = 0;
  int runStart = gtk_text_iter_starts_tag(&at, m_pTag) ? 0 : -1;
  while (gtk_text_iter_forward_to_tag_toggle(&at, m_pTag))
  {
    const int offset = gtk_text_iter_get_offset(&at);
    if (gtk_text_iter_starts_tag(&at, m_pTag))
    {
      runStart = offset;
    }
    else if (runStart >= 0)
    {
      count += offset - runStart;
      runStart = -1;
    }
  }
  if (runStart >= 0)
    count += gtk_text_iter_get_offset(&at) - runStart;
  return count;
}

void SoftLineBreaks::OnInserted(GtkTextBuffer*, GtkTextIter* location, char* text, int length, void* data)
{
  auto* self = static_cast<SoftLineBreaks*>(data);
  if (self->m_bMending)
    return;
  // The location points past what was inserted.
  GtkTextIter start = *location;
  gtk_text_iter_backward_chars(&start, static_cast<int>(g_utf8_strlen(text, length)));
  self->Touch(start, *location);
}

void SoftLineBreaks::OnDeleting(GtkTextBuffer*, GtkTextIter* start, GtkTextIter* end, void* data)
{
  auto* self = static_cast<SoftLineBreaks*>(data);
  if (!self->m_bMending && self->m_iUserActions > 0)
    self->WidenDeletion(start, end);
}

void SoftLineBreaks::OnDeleted(GtkTextBuffer*, GtkTextIter* start, GtkTextIter* end, void* data)
{
  auto* self = static_cast<SoftLineBreaks*>(data);
  if (!self->m_bMending)
    self->Touch(*start, *end);
}

void SoftLineBreaks::OnUserActionBegun(GtkTextBuffer*, void* data)
{
  ++static_cast<SoftLineBreaks*>(data)->m_iUserActions;
}

void SoftLineBreaks::OnUserActionEnded(GtkTextBuffer*, void* data)
{
  auto* self = static_cast<SoftLineBreaks*>(data);
  --self->m_iUserActions;
  // Mended once the edit is whole, before the view lays anything out: a paste is cut into pieces
  // before its first layout.
  if (self->m_iUserActions == 0 && self->m_bChanged)
    self->Mend();
}

bool SoftLineBreaks::IsSoftBreak(const GtkTextIter& at) const
{
  return gtk_text_iter_get_char(&at) == '\n' && gtk_text_iter_has_tag(&at, m_pTag);
}

void SoftLineBreaks::WidenDeletion(GtkTextIter* start, GtkTextIter* end) const
{
  // Backspace just after a hidden break, or Delete just before one, would take the break alone, and
  // the mending would put it back: the key would seem to do nothing. It takes the character beside
  // the caret that the person sees instead. A selection is deleted as it was chosen.
  GtkTextIter next = *start;
  if (!IsSoftBreak(*start) || !gtk_text_iter_forward_char(&next) || !gtk_text_iter_equal(&next, end))
    return;
  GtkTextIter caret;
  GtkTextIter bound;
  gtk_text_buffer_get_iter_at_mark(m_pBuffer, &caret, gtk_text_buffer_get_insert(m_pBuffer));
  gtk_text_buffer_get_iter_at_mark(m_pBuffer, &bound, gtk_text_buffer_get_selection_bound(m_pBuffer));
  if (!gtk_text_iter_equal(&caret, &bound))
    return;
  if (gtk_text_iter_equal(&caret, end))
    gtk_text_iter_backward_cursor_position(start);
  else if (gtk_text_iter_equal(&caret, start))
    gtk_text_iter_forward_cursor_position(end);
}

void SoftLineBreaks::Touch(const GtkTextIter& start, const GtkTextIter& end)
{
  GtkTextIter from = start;
  GtkTextIter to = end;
  if (m_bChanged)
  {
    GtkTextIter changedFrom;
    GtkTextIter changedTo;
    gtk_text_buffer_get_iter_at_mark(m_pBuffer, &changedFrom, m_pChangedStart);
    gtk_text_buffer_get_iter_at_mark(m_pBuffer, &changedTo, m_pChangedEnd);
    if (gtk_text_iter_compare(&changedFrom, &from) < 0)
      from = changedFrom;
    if (gtk_text_iter_compare(&changedTo, &to) > 0)
      to = changedTo;
  }
  gtk_text_buffer_move_mark(m_pBuffer, m_pChangedStart, &from);
  gtk_text_buffer_move_mark(m_pBuffer, m_pChangedEnd, &to);
  m_bChanged = true;
}

void SoftLineBreaks::Mend()
{
  GtkTextIter from;
  GtkTextIter to;
  gtk_text_buffer_get_iter_at_mark(m_pBuffer, &from, m_pChangedStart);
  gtk_text_buffer_get_iter_at_mark(m_pBuffer, &to, m_pChangedEnd);
  // The lines on either side of the change too: a piece beside it may now fit together with it.
  gtk_text_iter_set_line_offset(&from, 0);
  gtk_text_iter_backward_line(&from);
  to = LineEnd(to);
  if (gtk_text_iter_forward_line(&to))
    to = LineEnd(to);
  gtk_text_buffer_move_mark(m_pBuffer, m_pChangedStart, &from);
  gtk_text_buffer_move_mark(m_pBuffer, m_pChangedEnd, &to);
  m_bMending = true;
  JoinPieces();
  CutLongLines();
  m_bMending = false;
  m_bChanged = false;
}

void SoftLineBreaks::JoinPieces()
{
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_mark(m_pBuffer, &at, m_pChangedStart);
  int line = gtk_text_iter_get_line(&at);
  for (;;)
  {
    GtkTextIter lineStart;
    gtk_text_buffer_get_iter_at_line(m_pBuffer, &lineStart, line);
    GtkTextIter lineEnd = LineEnd(lineStart);
    GtkTextIter stop;
    gtk_text_buffer_get_iter_at_mark(m_pBuffer, &stop, m_pChangedEnd);
    if (gtk_text_iter_is_end(&lineEnd) || gtk_text_iter_compare(&lineEnd, &stop) >= 0)
      return;
    if (IsSoftBreak(lineEnd))
    {
      GtkTextIter next = lineEnd;
      gtk_text_iter_forward_char(&next);
      const int left = Distance(lineStart, lineEnd);
      const int right = Distance(next, LineEnd(next));
      // An empty piece (its text was deleted) has no use for its break.
      if (left == 0 || right == 0 || left + right <= kPiece)
      {
        gtk_text_buffer_delete(m_pBuffer, &lineEnd, &next);
        continue;
      }
    }
    ++line;
  }
}

void SoftLineBreaks::CutLongLines()
{
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_mark(m_pBuffer, &at, m_pChangedStart);
  int line = gtk_text_iter_get_line(&at);
  for (;;)
  {
    GtkTextIter lineStart;
    gtk_text_buffer_get_iter_at_line(m_pBuffer, &lineStart, line);
    GtkTextIter stop;
    gtk_text_buffer_get_iter_at_mark(m_pBuffer, &stop, m_pChangedEnd);
    if (gtk_text_iter_compare(&lineStart, &stop) > 0)
      return;
    const GtkTextIter lineEnd = LineEnd(lineStart);
    const bool last = gtk_text_iter_is_end(&lineEnd);
    const int length = Distance(lineStart, lineEnd);
    line += length > kLongestPiece ? CutLine(lineStart, length) : 1;
    if (last)
      return;
  }
}

int SoftLineBreaks::CutLine(const GtkTextIter& lineStart, int length)
{
  // The buffer keeps a line's text in stretches, and finding a place in a stretch, or splitting it,
  // takes time with its length. So the places are found in a copy of the line, and the breaks go in
  // halving order: each splits a stretch that the breaks before it already halved. Cut from end to end,
  // a line of a million characters took seconds.
  GtkTextIter lineEnd = lineStart;
  gtk_text_iter_forward_chars(&lineEnd, length);
  gchar* text = gtk_text_iter_get_slice(&lineStart, &lineEnd);
  const char* textEnd = text + std::strlen(text);
  const int first = gtk_text_iter_get_offset(&lineStart);
  const int count = (length + kPiece - 1) / kPiece;
  std::vector<int> cuts;
  const char* walk = text;
  int walked = 0;
  for (int k = 1; k < count; ++k)
  {
    const int even = static_cast<int>(static_cast<int64_t>(length) * k / count);
    walk = g_utf8_offset_to_pointer(walk, even - walked);
    walked = even;
    // After a blank near the even cut, so that prose is cut between words; else between two
    // characters that a person sees as two.
    const char* at = walk;
    int offset = even;
    bool blank = false;
    for (; offset > even - kPiece / 4 && at > text && !blank; --offset)
    {
      const char* previous = g_utf8_prev_char(at);
      blank = *previous == ' ' || *previous == '\t';
      if (!blank)
        at = previous;
    }
    if (blank)
    {
      ++offset;
    }
    else
    {
      offset = even;
      for (at = walk; offset > even - 8 && at > text && !StartsCharacter(text, textEnd, at); --offset)
        at = g_utf8_prev_char(at);
    }
    if (offset > (cuts.empty() ? 0 : cuts.back() - first) && offset < length)
      cuts.push_back(first + offset);
  }
  std::vector<bool> made(cuts.size(), false);
  std::vector<std::pair<size_t, size_t>> halves{ { 0, cuts.size() } };
  while (!halves.empty())
  {
    const auto [low, high] = halves.back();
    halves.pop_back();
    if (low >= high)
      continue;
    const size_t middle = low + (high - low) / 2;
    // Each break made before this one moved it on by one.
    const int shift = static_cast<int>(std::count(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(middle), true));
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(m_pBuffer, &at, cuts[middle] + shift);
    gtk_text_buffer_insert_with_tags(m_pBuffer, &at, "\n", 1, m_pTag, nullptr);
    made[middle] = true;
    halves.emplace_back(middle + 1, high);
    halves.emplace_back(low, middle);
  }
  SetPieceWraps(text, first, length, cuts);
  g_free(text);
  return static_cast<int>(cuts.size()) + 1;
}

void SoftLineBreaks::SetPieceWraps(const char* text, int first, int length, const std::vector<int>& cuts)
{
  // A piece without a blank wraps between any two characters: wrapping at words would search it for
  // a break it cannot find, at a cost that grows with the square of its length. A paragraph wraps as
  // its first character says.
  const char* pieceText = text;
  int pieceStart = 0;
  for (size_t i = 0; i <= cuts.size(); ++i)
  {
    const int pieceEnd = i < cuts.size() ? cuts[i] - first : length;
    const char* pieceTextEnd = g_utf8_offset_to_pointer(pieceText, pieceEnd - pieceStart);
    const bool blank = std::find_if(pieceText, pieceTextEnd, [](char c) { return c == ' ' || c == '\t'; }) != pieceTextEnd;
    // Piece i comes after i breaks.
    GtkTextIter start;
    gtk_text_buffer_get_iter_at_offset(m_pBuffer, &start, first + pieceStart + static_cast<int>(i));
    GtkTextIter next = start;
    gtk_text_iter_forward_char(&next);
    if (blank)
      gtk_text_buffer_remove_tag(m_pBuffer, m_pCharWrapTag, &start, &next);
    else
      gtk_text_buffer_apply_tag(m_pBuffer, m_pCharWrapTag, &start, &next);
    pieceText = pieceTextEnd;
    pieceStart = pieceEnd;
  }
}

} // namespace UI::Native
