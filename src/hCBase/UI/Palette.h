#pragma once

#include "Util/CheckedValue.h"
#include "Util/String.h"

#include <cstdint>
#include <map>
#include <vector>

namespace UI {

// The canvas's named style values: colours (0xAARRGGBB), bytes, optional bytes and integers, each
// looked up by key. A key the palette does not hold gives none, and the asking control falls back to its
// own value; the palette has no defaults. Keys compare byte-wise, the null text being the empty one.
class Palette
{
public:
  Palette();
  virtual ~Palette();

  // Nothing calls it; kept for subclasses that want a hook when the palette is reset.
  virtual void Reset();

  void SetColor(const String& key, uint32_t argb);
  bool HasColor(const String& key) const;
  checked_value<unsigned int> GetColor(const String& key) const;
  // Appends the keys in key order; out is not cleared first.
  void GetColorNames(std::vector<String>& out) const;

  void SetByte(const String& key, uint8_t value);
  bool HasByte(const String& key) const;
  checked_value<uint8_t> GetByte(const String& key) const;
  void GetByteNames(std::vector<String>& out) const;

  // None erases the key.
  void SetOptionalByte(const String& key, const checked_value<uint8_t>& value);
  bool HasOptionalByte(const String& key) const;
  checked_value<uint8_t> GetOptionalByte(const String& key) const;
  void GetOptionalByteNames(std::vector<String>& out) const;

  // None erases the key.
  void SetInt(const String& key, const checked_value<int>& value);
  bool HasInt(const String& key) const;
  checked_value<int> GetInt(const String& key) const;
  void GetIntNames(std::vector<String>& out) const;

  // Kept for the canvas, which stores and reads it through its own accessors.
  bool GetFlag() const { return m_bFlag; }
  void SetFlag(bool flag) { m_bFlag = flag; }

private:
  std::map<String, uint32_t> m_colors;
  std::map<String, uint8_t> m_bytes;
  std::map<String, uint8_t> m_optionalBytes;
  std::map<String, int32_t> m_ints;
  bool m_bFlag = false;
};

} // namespace UI
