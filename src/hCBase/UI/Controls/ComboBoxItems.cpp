/*
 * Keeps item texts and their optional numbers in two parallel vectors, plus a count of items per
 * text width, so that the widest is the last key. Counting starts lazily: while m_pWidthFont is
 * null, edits measure nothing, and GetWidestWidth measures all texts when asked. From then on
 * edits adjust the counts, until a changed font drops them.
 */
#include "UI/Controls/ComboBoxItems.h"

#include <utility>

namespace UI {

ComboBoxItems::ComboBoxItems(FontSource font, TextMeasure measure)
  : m_font(std::move(font))
  , m_measure(std::move(measure))
{
}

void ComboBoxItems::SetMeasure(FontSource font, TextMeasure measure)
{
  m_font = std::move(font);
  m_measure = std::move(measure);
  // The new source may return the same font pointer as before, so GetWidestWidth could not tell
  // that the old widths are stale.
  ForgetWidths();
}

bool ComboBoxItems::Add(const String& text, const checked_value<float>& value)
{
  if (!IsConsistent())
    return false;
  m_texts.push_back(text);
  m_values.push_back(value);
  CountWidth(text, true);
  return true;
}

bool ComboBoxItems::Insert(unsigned int index, const String& text, const checked_value<float>& value)
{
  // An index equal to the size is allowed here and appends; Replace and Remove need an existing
  // item.
  if (!IsConsistent() || index > m_texts.size())
    return false;
  m_texts.insert(m_texts.begin() + index, text);
  m_values.insert(m_values.begin() + index, value);
  CountWidth(text, true);
  return true;
}

bool ComboBoxItems::Replace(unsigned int index, const String& text, const checked_value<float>& value)
{
  if (!IsConsistent() || index >= m_texts.size())
    return false;
  // The old text has to leave the count before it is overwritten, since its width is found by
  // measuring it again.
  CountWidth(m_texts[index], false);
  m_texts[index] = text;
  m_values[index] = value;
  CountWidth(text, true);
  return true;
}

bool ComboBoxItems::Remove(unsigned int index)
{
  if (!IsConsistent() || index >= m_texts.size())
    return false;
  CountWidth(m_texts[index], false);
  m_texts.erase(m_texts.begin() + index);
  m_values.erase(m_values.begin() + index);
  return true;
}

bool ComboBoxItems::Assign(const std::vector<String>& texts)
{
  if (!IsConsistent())
    return false;
  m_texts = texts;
  m_values.assign(texts.size(), checked_value<float>());
  ForgetWidths();
  return true;
}

bool ComboBoxItems::Clear()
{
  if (!IsConsistent())
    return false;
  m_texts.clear();
  m_values.clear();
  // The font stays counted: the items added next are measured as they come.
  m_widths.clear();
  return true;
}

void ComboBoxItems::ForgetWidths()
{
  m_widths.clear();
  m_pWidthFont = nullptr;
}

// With widths 40, 40 and 55 counted, taking out one 40 leaves a count of 1, while taking out the
// 55 erases its key, so the widest falls to 40.
void ComboBoxItems::CountWidth(const String& text, bool add)
{
  if (!m_pWidthFont)
    return;
  if (!m_font || m_font() != m_pWidthFont)
  {
    // Another font: the next question counts anew.
    ForgetWidths();
    return;
  }
  const int width = m_measure(text);
  if (add)
  {
    ++m_widths[width];
    return;
  }
  const auto found = m_widths.find(width);
  // A text that no longer measures as it did (the font changed its mind): count everything again.
  if (found == m_widths.end())
    ForgetWidths();
  else if (--found->second == 0)
    m_widths.erase(found);
}

int ComboBoxItems::GetWidestWidth()
{
  const void* font = m_font ? m_font() : nullptr;
  if (!font || !m_measure)
    return 0;
  if (font != m_pWidthFont)
  {
    ForgetWidths();
    // Set before the loop, because CountWidth returns at once while this is null.
    m_pWidthFont = font;
    for (const String& text : m_texts)
      CountWidth(text, true);
  }
  return m_widths.empty() ? 0 : m_widths.rbegin()->first;
}

// The first item that matches by its value or by its text read as a number wins, compared exactly.
// An item "2" with value 5 is found by both 2 and 5.
checked_value<unsigned int> ComboBoxItems::FindNumber(float value) const
{
  for (size_t i = 0; i < m_texts.size(); ++i)
  {
    const checked_value<float> number = m_texts[i].ToFloat();
    if ((m_values[i].IsValid() && m_values[i].GetValue() == value) || (number.IsValid() && number.GetValue() == value))
      return checked_value<unsigned int>(static_cast<unsigned int>(i));
  }
  return checked_value<unsigned int>();
}

checked_value<unsigned int> ComboBoxItems::FindText(const String& text) const
{
  for (size_t i = 0; i < m_texts.size(); ++i)
  {
    if (m_texts[i] == text)
      return checked_value<unsigned int>(static_cast<unsigned int>(i));
  }
  return checked_value<unsigned int>();
}

checked_value<unsigned int> ComboBoxItems::FindContaining(const String& part) const
{
  for (size_t i = 0; i < m_texts.size(); ++i)
  {
    // An empty text contains nothing, not even an empty part.
    if (!m_texts[i].IsEmpty() && m_texts[i].Find(part, 0, false).IsValid())
      return checked_value<unsigned int>(static_cast<unsigned int>(i));
  }
  return checked_value<unsigned int>();
}

// Wraps at both ends: of 3 items, forward from 2 gives 0 and back from 0 gives (0 + 3 - 1) % 3 =
// 2. Without a current item the result is 0 in either direction. With one, count must not be zero,
// as it is the divisor.
unsigned int ComboBoxItems::Step(const checked_value<unsigned int>& current, size_t count, bool forward)
{
  if (!current.IsValid())
    return 0;
  const size_t index = current.GetValue() % count;
  return static_cast<unsigned int>(forward ? (index + 1) % count : (index + count - 1) % count);
}

} // namespace UI
