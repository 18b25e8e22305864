/*
 * Shows a text as a stack of child line windows and rebuilds them when something that affects the
 * breaking or placing changes. Layout is the centre: it drops the old lines, has the breaker split
 * the text in the current font, then fills, places and colours one window per line. Resizing leads
 * back to it through OnRectChanged, so the fitting methods may replace the lines as well. While
 * the window is hidden, pre-rendered and deferred texts hold no lines, and Draw builds them when
 * needed.
 */
#include "UI/Controls/MultiText.h"

#include "UI/Canvas.h"
#include "UI/Controls/Text.h"
#include "UI/Text/Font.h"

#include <algorithm>

namespace UI {

MultiText::MultiText(Frame* frame, Window* parent, const String& name, const String& text,
                     checked_value<unsigned int> fontIndex, bool fitToText, int alignment, int layoutMode,
                     checked_value<unsigned int> color, bool buildLinesWhenVisible)
  : Window(frame, parent, name)
  , m_text(text)
  , m_fontIndex(fontIndex)
  , m_bFitToText(fitToText)
  , m_bBuildLinesWhenVisible(buildLinesWhenVisible)
  , m_nAlignment(alignment)
{
  m_layoutMode = layoutMode;
  if (color.IsValid())
    SetColor(color.GetValue());
  SetEnabled(false);
  // Nothing is laid out yet, so OnRectChanged runs Layout for this provisional size, and the
  // fitting below has lines to measure.
  SetRect(m_rect.left, m_rect.top, 100, 30);
  if (m_bFitToText) {
    FitWidthToLines();
    const int count = static_cast<int>(m_lines.size());
    SetRect(m_rect.left, m_rect.top, GetWidth(), count * GetLineHeight() + (count - 1) * m_nLineSpacing);
  }
}

MultiText::~MultiText()
{
  DropLines();
}

// Zero without a canvas or font, which leaves only the spacing in the height sums.
int MultiText::GetLineHeight() const
{
  Canvas* canvas = GetCanvas();
  Font* font = canvas != nullptr ? canvas->GetFont(m_fontIndex, false) : nullptr;
  return font != nullptr ? font->m_nLineHeight : 0;
}

void MultiText::DropLines()
{
  // Dropping the last holder deletes the line window, which leaves this window's children. The last
  // line goes first: each then leaves from the end of the child list, and a text of many thousand lines
  // is dropped in time linear in its lines, not quadratic.
  std::vector<std::shared_ptr<Text>> lines;
  // m_lines is empty before the first line window is destroyed.
  lines.swap(m_lines);
  while (!lines.empty())
    lines.pop_back();
}

Text* MultiText::AddLineWindow()
{
  const String name = String("Text %1").Arg(static_cast<unsigned int>(m_lines.size()));
  Text* line = new Text(m_pFrame, this, name, String(""), checked_value<unsigned int>(), 4, checked_value<Point>(),
                        checked_value<unsigned int>(), checked_value<String>(), true);
  // The multi-line text owns its lines itself, not through the window tree.
  line->ClearDeleteWithParent();
  m_lines.emplace_back(line);
  line->SetFont(m_fontIndex);
  line->SetPreRendered(m_bPreRendered);
  return line;
}

void MultiText::UseBreakerFont(Font* font)
{
  const uint32_t fontKey = font != nullptr ? font->GetDescription().GetHash() : 0;
  // The same font keeps the widths the breaker has remembered.
  if (font == m_pBreakerFont && fontKey == m_uBreakerFontKey)
    return;
  Canvas* canvas = GetCanvas();
  // Widths grow one character at a time only where the font measures additively.
  const bool additive = font != nullptr && font->UsesFreeType() && (canvas == nullptr || !canvas->HasTextFilter());
  // The functions hold the bare font pointer, so this method has to run before each Break, as it
  // does in BreakLines and FitsText. Without a font each string measures 0.
  m_breaker.SetWidthFunction([font](const String& s) { return font != nullptr ? font->GetStringWidth(s) : 0; },
                             additive, [font](const String& s) { return font != nullptr && font->HasNoGlyphs(s); });
  m_pBreakerFont = font;
  m_uBreakerFontKey = fontKey;
}

std::vector<String> MultiText::BreakLines(const String& text, int width, const Text& measure,
                                          std::vector<int>& offsets)
{
  UseBreakerFont(measure.GetFont());
  // Wrapping is off when the window fits to its text; then the width does not break lines.
  return m_breaker.Break(text, width, !m_bFitToText, offsets);
}

// A trial run that leaves the line windows alone: three lines of height 14 with spacing 2 need 3 *
// 14 + 2 * 2 = 46.
bool MultiText::FitsText(const String& text)
{
  Canvas* canvas = GetCanvas();
  UseBreakerFont(canvas != nullptr ? canvas->GetFont(m_fontIndex, false) : nullptr);
  std::vector<int> offsets;
  const int count = static_cast<int>(m_breaker.Break(text, GetWidth(), !m_bFitToText, offsets).size());
  return count * GetLineHeight() + (count - 1) * m_nLineSpacing <= GetHeight();
}

void MultiText::Layout()
{
  // A hidden text gives up its line windows here; Draw calls Layout again once it finds none.
  if ((m_bPreRendered || m_bBuildLinesWhenVisible) && !IsVisibleUpTo(nullptr)) {
    DropLines();
    return;
  }
  const int width = GetWidth();
  // Recorded so that OnRectChanged can tell a resize from a move.
  m_laidOutWidth = width;
  m_laidOutHeight = GetHeight();
  m_bLaidOut = true;
  DropLines();

  // Made before the breaking because its font does the measuring. It stays as an empty line if the
  // breaker returns none.
  Text* first = AddLineWindow();
  std::vector<int> offsets;
  const std::vector<String> lines = BreakLines(m_text, width, *first, offsets);
  for (size_t i = 0; i < lines.size(); ++i) {
    Text* line = i == 0 ? first : AddLineWindow();
    // An additive breaker can supply the width itself, so the line takes it along with the text.
    if (m_breaker.IsAdditive())
      line->SetMeasuredText(lines[i], m_breaker.MeasureLine(lines[i]));
    else
      line->SetText(lines[i]);
    const int lineWidth = line->GetWidth();
    // Left and right alignment keep the breaker's offset, centring drops it: width 200 and a line
    // of 51 give 100 - 25 = 75.
    int x = offsets[i];
    if (m_nAlignment == 1)
      x = width / 2 - lineWidth / 2;
    else if (m_nAlignment == 2)
      x = width - lineWidth + offsets[i];
    // Line height 14 and spacing 2 put the third line at y = 32.
    const int y = static_cast<int>(i) * (m_nLineSpacing + line->GetHeight());
    line->SetRect(x, y, lineWidth, line->GetHeight());
    line->SetColor(m_uColor);
    line->SetAlpha(m_uAlpha);
  }
}

void MultiText::SetText(const String& text)
{
  if (text == m_text)
    return;
  m_text = text;
  Layout();
}

void MultiText::SetFont(checked_value<unsigned int> fontIndex)
{
  if (fontIndex == m_fontIndex)
    return;
  m_fontIndex = fontIndex;
  // Forces UseBreakerFont to set the breaker up anew, even if the canvas returns the same font.
  m_pBreakerFont = nullptr;
  Layout();
}

void MultiText::SetLineSpacing(int spacing)
{
  if (spacing == m_nLineSpacing)
    return;
  m_nLineSpacing = spacing;
  Layout();
}

void MultiText::SetAlignment(int alignment)
{
  if (alignment == m_nAlignment)
    return;
  m_nAlignment = alignment;
  Layout();
}

// Passes the flag to the existing lines without a new layout; lines made later get it in
// AddLineWindow.
void MultiText::SetPreRendered(bool preRendered)
{
  if (preRendered == m_bPreRendered)
    return;
  m_bPreRendered = preRendered;
  for (const std::shared_ptr<Text>& line : m_lines)
    line->SetPreRendered(preRendered);
}

void MultiText::FitWidthToLines(checked_value<unsigned int> lineIndex)
{
  if (m_lines.empty())
    return;
  int width = 0;
  if (lineIndex.IsValid()) {
    // An index past the lines leaves the width alone.
    if (lineIndex.GetValue() >= m_lines.size())
      return;
    width = m_lines[lineIndex.GetValue()]->GetWidth();
  } else {
    for (const std::shared_ptr<Text>& line : m_lines)
      width = std::max(width, line->GetWidth());
  }
  // A changed width runs Layout and replaces the lines, so the measuring has to be finished by
  // now.
  SetRect(m_rect.left, m_rect.top, width, GetHeight());
}

// The count may differ from the lines present, since the height comes from the font and not from
// the line windows.
void MultiText::FitHeightToLines(checked_value<unsigned int> lineCount)
{
  const int count = lineCount.IsValid() ? static_cast<int>(lineCount.GetValue()) : static_cast<int>(m_lines.size());
  SetRect(m_rect.left, m_rect.top, GetWidth(), count * GetLineHeight() + (count - 1) * m_nLineSpacing);
}

void MultiText::Draw(DrawContext& dc)
{
  // Has to precede the base call, so that the lines exist for this same drawing pass.
  if ((m_bPreRendered || m_bBuildLinesWhenVisible) && m_lines.empty())
    Layout();
  Window::Draw(dc);
}

bool MultiText::HasAccessibleChildren()
{
  return false;
}

void MultiText::OnRectChanged()
{
  // A move alone keeps the lines.
  if (!m_bLaidOut || GetWidth() != m_laidOutWidth || GetHeight() != m_laidOutHeight)
    Layout();
}

void MultiText::OnColorChanged()
{
  // Reaches existing lines only; Layout gives new ones the current colour and alpha.
  for (const std::shared_ptr<Text>& line : m_lines)
    line->SetColor(m_uColor);
}

void MultiText::OnAlphaChanged()
{
  for (const std::shared_ptr<Text>& line : m_lines)
    line->SetAlpha(m_uAlpha);
}

bool MultiText::OnLeftDown(const Point&, unsigned int)
{
  m_clicked.Emit();
  return true;
}

bool MultiText::OnLeftDblClk(const Point&, unsigned int)
{
  m_doubleClicked.Emit();
  return true;
}

} // namespace UI
