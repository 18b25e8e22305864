/*
 * Keeps four independent maps, so one key can hold a colour, a byte, an optional byte and an
 * integer at the same time. The colour and plain byte setters store whatever they get, while the
 * optional byte and integer setters can also remove an entry. The getters share one lookup that
 * does not insert, so asking for a missing key leaves the palette unchanged.
 */
#include "UI/Palette.h"

namespace UI {

namespace {

// Uses find because operator[] would insert a missing key and does not work on a const map. A
// stored 0 comes back as a valid value, distinct from the empty result.
template <class Value>
checked_value<Value> Lookup(const std::map<String, Value>& map, const String& key)
{
  auto found = map.find(key);
  if (found == map.end())
    return checked_value<Value>();
  return found->second;
}

// Filling one vector from two maps lists a key held by both twice.
template <class Value>
void AppendKeys(const std::map<String, Value>& map, std::vector<String>& out)
{
  for (const auto& entry : map)
    out.push_back(entry.first);
}

// A valid value is stored under the key; an invalid one removes the key.
template <class Value>
void StoreOrErase(std::map<String, Value>& map, const String& key, const checked_value<Value>& value)
{
  // Erasing an absent key has no effect, so clearing twice is the same as clearing once.
  if (value.IsValid())
    map[key] = value.GetValue();
  else
    map.erase(key);
}

} // namespace

Palette::Palette() = default;

Palette::~Palette() = default;

void Palette::Reset() {}

void Palette::SetColor(const String& key, uint32_t argb)
{
  m_colors[key] = argb;
}

bool Palette::HasColor(const String& key) const
{
  return m_colors.count(key) != 0;
}

checked_value<unsigned int> Palette::GetColor(const String& key) const
{
  return Lookup(m_colors, key);
}

void Palette::GetColorNames(std::vector<String>& out) const
{
  AppendKeys(m_colors, out);
}

void Palette::SetByte(const String& key, uint8_t value)
{
  m_bytes[key] = value;
}

bool Palette::HasByte(const String& key) const
{
  return m_bytes.count(key) != 0;
}

checked_value<uint8_t> Palette::GetByte(const String& key) const
{
  return Lookup(m_bytes, key);
}

void Palette::GetByteNames(std::vector<String>& out) const
{
  AppendKeys(m_bytes, out);
}

void Palette::SetOptionalByte(const String& key, const checked_value<uint8_t>& value)
{
  StoreOrErase(m_optionalBytes, key, value);
}

bool Palette::HasOptionalByte(const String& key) const
{
  return m_optionalBytes.count(key) != 0;
}

checked_value<uint8_t> Palette::GetOptionalByte(const String& key) const
{
  return Lookup(m_optionalBytes, key);
}

void Palette::GetOptionalByteNames(std::vector<String>& out) const
{
  AppendKeys(m_optionalBytes, out);
}

// Setting 0 keeps the key with the value 0; only an invalid value removes it.
void Palette::SetInt(const String& key, const checked_value<int>& value)
{
  StoreOrErase(m_ints, key, value);
}

bool Palette::HasInt(const String& key) const
{
  return m_ints.count(key) != 0;
}

checked_value<int> Palette::GetInt(const String& key) const
{
  return Lookup(m_ints, key);
}

void Palette::GetIntNames(std::vector<String>& out) const
{
  AppendKeys(m_ints, out);
}

} // namespace UI
