#pragma once

#include "Util/CheckedValue.h"
#include "Util/String.h"

#include <functional>
#include <map>
#include <vector>

namespace UI {

// The items of a combo box: one text and an optional number each, and the widths of the texts in the
// font the list is drawn with. The widths are measured once, when the list first asks for the widest,
// and then kept as items come and go, so that opening a long list again measures nothing.
class ComboBoxItems
{
public:
  // The font the list draws with now (null: none), told apart by address only.
  typedef std::function<const void*()> FontSource;
  // The width of a text in that font; asked only while the font is the one the widths were counted in.
  typedef std::function<int(const String& text)> TextMeasure;

  ComboBoxItems() = default;
  ComboBoxItems(FontSource font, TextMeasure measure);
  ComboBoxItems(const ComboBoxItems&) = delete;
  ComboBoxItems& operator=(const ComboBoxItems&) = delete;

  void SetMeasure(FontSource font, TextMeasure measure);

  size_t GetCount() const { return m_texts.size(); }
  bool IsEmpty() const { return m_texts.empty(); }
  const std::vector<String>& GetTexts() const { return m_texts; }
  const String& GetText(size_t index) const { return m_texts[index]; }
  const checked_value<float>& GetValue(size_t index) const { return m_values[index]; }

  // Each change answers whether it took place: an index past the items changes nothing.
  bool Add(const String& text, const checked_value<float>& value);
  bool Insert(unsigned int index, const String& text, const checked_value<float>& value);
  bool Replace(unsigned int index, const String& text, const checked_value<float>& value);
  bool Remove(unsigned int index);
  // All items anew, without values; their widths are measured again when next asked for.
  bool Assign(const std::vector<String>& texts);
  bool Clear();

  // The widest text in the current font, 0 without items or without a font.
  int GetWidestWidth();

  // The first item whose value, or whose text read as a number, equals the number.
  checked_value<unsigned int> FindNumber(float value) const;
  // The first item whose text equals the text byte for byte.
  checked_value<unsigned int> FindText(const String& text) const;
  // The first item with a text that contains the part, ASCII case ignored.
  checked_value<unsigned int> FindContaining(const String& part) const;

  // The index one step from the current one, wrapping at both ends; the first item when there is no
  // current one. The count must not be 0.
  static unsigned int Step(const checked_value<unsigned int>& current, size_t count, bool forward);

private:
  // The texts and the values change together; an operation that finds them apart does nothing.
  bool IsConsistent() const { return m_texts.size() == m_values.size(); }
  void ForgetWidths();
  void CountWidth(const String& text, bool add);

  std::vector<String> m_texts;
  std::vector<checked_value<float>> m_values;
  FontSource m_font;
  TextMeasure m_measure;
  // Items per text width, and the font they were measured in (null: not counted).
  std::map<int, size_t> m_widths;
  const void* m_pWidthFont = nullptr;
};

} // namespace UI
