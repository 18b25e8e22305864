#include "UI/Controls/ToolTip.h"

#include "UI/Canvas.h"
#include "UI/Text/Font.h"

namespace UI {

namespace {

// Passes of the wrap search: a text never needs more lines than this.
const int kMaxWrapPasses = 1001;

bool IsContinuationByte(unsigned char byte)
{
  return (byte & 0xC0) == 0x80;
}

// The start of the next character after the one at position (a broken sequence counts byte by byte).
size_t NextCharacter(const std::string& text, size_t position)
{
  size_t next = position + 1;
  while (next < text.size() && IsContinuationByte(static_cast<unsigned char>(text[next])))
    ++next;
  return next;
}

// The start of the character before position.
size_t PreviousCharacter(const std::string& text, size_t position)
{
  if (position == 0)
    return 0;
  size_t previous = position - 1;
  while (previous > 0 && IsContinuationByte(static_cast<unsigned char>(text[previous])))
    --previous;
  return previous;
}

} // namespace

ToolTip::ToolTip(Frame* frame, Window* parent)
  : Window(frame, parent, String("ToolTip"))
{
}

ToolTip::~ToolTip() = default;

Font* ToolTip::GetToolTipFont() const
{
  Canvas* canvas = GetCanvas();
  return canvas ? canvas->GetFont(checked_value<unsigned int>(0), false) : nullptr;
}

int ToolTip::LineHeight() const
{
  Font* font = GetToolTipFont();
  return font ? font->GetHeight() : 0;
}

int ToolTip::Measure(const std::string& bytes) const
{
  Font* font = GetToolTipFont();
  return font ? font->GetStringWidth(String(bytes.c_str())) : 0;
}

String ToolTip::GetLine(unsigned int index) const
{
  return index < m_lines.size() ? m_lines[index] : String("");
}

int ToolTip::GetWidestLineWidth() const
{
  int widest = 0;
  Font* font = GetToolTipFont();
  if (!font)
    return 0;
  for (const String& line : m_lines)
    widest = std::max(widest, font->GetStringWidth(line));
  return widest;
}

std::vector<size_t> ToolTip::FindBreaks(const std::string& text) const
{
  std::vector<size_t> breaks;
  size_t offset = 0;
  for (int pass = 0; pass < kMaxWrapPasses && offset < text.size(); ++pass)
  {
    const std::string rest = text.substr(offset);
    if (Measure(rest) <= m_nMaxWidth)
      break;
    bool seen = false;
    size_t candidate = 0;
    bool ended = false;
    // Prefixes end on character boundaries only, so that no line ends inside a UTF-8 sequence.
    for (size_t i = 0; i < rest.size(); i = NextCharacter(rest, i))
    {
      if (rest[i] == '\n')
      {
        offset += i + 1;
        ended = true;
        break;
      }
      const size_t end = NextCharacter(rest, i);
      if (Measure(rest.substr(0, end)) > m_nMaxWidth)
      {
        // The line keeps one character less than would fit, unless a blank or hyphen broke it; it
        // always takes at least one character, so that every pass advances.
        size_t cut = seen ? candidate : PreviousCharacter(rest, i);
        if (cut == 0)
          cut = NextCharacter(rest, 0);
        // A last character too wide for any line stays on its line rather than leave an empty one.
        if (cut >= rest.size())
          return breaks;
        offset += cut;
        breaks.push_back(offset);
        ended = true;
        break;
      }
      if (rest[i] == ' ' || rest[i] == '-')
      {
        seen = true;
        candidate = i + 1;
      }
    }
    if (!ended)
      break;
  }
  return breaks;
}

void ToolTip::SetText(const String& text)
{
  const std::string bytes = text.c_str() ? text.c_str() : "";
  const std::string current = m_text.c_str() ? m_text.c_str() : "";
  if (bytes == current)
    return;
  std::string wrapped = bytes;
  if (m_bWordWrap)
  {
    const std::vector<size_t> breaks = FindBreaks(bytes);
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it)
      wrapped.insert(*it, 1, '\n');
  }
  m_text = String(wrapped.c_str());
  m_lines.clear();
  size_t start = 0;
  for (;;)
  {
    const size_t end = wrapped.find('\n', start);
    m_lines.push_back(String(wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str()));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  FitToText();
  Invalidate();
}

} // namespace UI
