#pragma once

#include <vector>

typedef struct _GtkTextBuffer GtkTextBuffer;
typedef struct _GtkTextIter GtkTextIter;
typedef struct _GtkTextMark GtkTextMark;
typedef struct _GtkTextTag GtkTextTag;

namespace UI::Native {

// Keeps every paragraph of a text view's buffer short enough to lay out in one step of the window's
// thread. The view lays out a paragraph whole, at once, and wrapping a long line without a break
// opportunity grows with the square of its length: a pasted blob of 100,000 characters held the window
// for over a minute. So a longer paragraph is shown as pieces, each a paragraph of its own, joined by
// hidden line breaks. The view then lays the pieces out in its idle steps, and a key typed lays out one
// piece again. A piece without a blank wraps between any two characters, which costs half as much. The hidden breaks are no part of the text: the buffer's text without hidden characters
// (what copying takes too) is the text, as it was typed, pasted or set.
class SoftLineBreaks
{
public:
  explicit SoftLineBreaks(GtkTextBuffer* buffer);
  ~SoftLineBreaks();
  SoftLineBreaks(const SoftLineBreaks&) = delete;
  SoftLineBreaks& operator=(const SoftLineBreaks&) = delete;

  // Cuts every long paragraph of the buffer, as after its whole text was replaced.
  void BreakAll();
  // How many hidden breaks the buffer holds.
  int Count() const;

  // A piece is cut once it grows past kLongestPiece characters, into pieces of about kPiece, at a blank
  // where one is near; two neighbouring pieces that fit in kPiece together are joined again. The gap
  // between the two keeps a piece that is typed into from being cut and joined at every key.
  static constexpr int kPiece = 1000;
  static constexpr int kLongestPiece = 2000;

private:
  static void OnInserted(GtkTextBuffer* buffer, GtkTextIter* location, char* text, int length, void* data);
  static void OnDeleting(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, void* data);
  static void OnDeleted(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, void* data);
  static void OnUserActionBegun(GtkTextBuffer* buffer, void* data);
  static void OnUserActionEnded(GtkTextBuffer* buffer, void* data);

  bool IsSoftBreak(const GtkTextIter& at) const;
  void WidenDeletion(GtkTextIter* start, GtkTextIter* end) const;
  void Touch(const GtkTextIter& start, const GtkTextIter& end);
  void Mend();
  void JoinPieces();
  void CutLongLines();
  // Cuts a line into pieces with hidden breaks; answers how many pieces it became.
  int CutLine(const GtkTextIter& lineStart, int length);
  // Wraps each piece of a line just cut (its text, first offset, length and cuts as before the cutting)
  // at words, or between any characters when it holds no blank.
  void SetPieceWraps(const char* text, int first, int length, const std::vector<int>& cuts);

  GtkTextBuffer* m_pBuffer;
  // The hidden breaks, and the wrap between any characters of a piece without blanks.
  GtkTextTag* m_pTag;
  GtkTextTag* m_pCharWrapTag;
  // The stretch that changed since the last mending (left and right gravity, so it only grows).
  GtkTextMark* m_pChangedStart;
  GtkTextMark* m_pChangedEnd;
  bool m_bChanged = false;
  bool m_bMending = false;
  int m_iUserActions = 0;
};

} // namespace UI::Native
