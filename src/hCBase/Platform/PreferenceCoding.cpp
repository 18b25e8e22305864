/*
 * Translates preference values to JSON entries and back, and builds typed values from plain ones.
 * An encoded value is an object with its type's name and the value beside it, bytes going through
 * the base64 pair here. Decoding first tries plain JSON kinds, then the typed object, and falls
 * back to Other, which carries the entry's JSON text, so that encoding it again gives back an
 * entry it did not understand. Nothing here keeps state or takes a lock; PreferenceStore calls it
 * when values are set and looked up.
 */
#include "Platform/PreferenceCoding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {
namespace {

using json = nlohmann::json;

// Both keys are part of the file format: with another spelling, typed entries already on disk
// would decode as Other.
const char* const kTypeKey = "type";
const char* const kValueKey = "value";

// ---- base64 -------------------------------------------------------------------------------------

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four digits of six bits each, and a shorter last group is filled up with '='.
// The single byte 0x4D gives 19 and 16, so "TQ==".
std::string EncodeBase64(const std::vector<uint8_t>& bytes)
{
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap round for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    out += kBase64Alphabet[(n >> 18) & 63];
    out += kBase64Alphabet[(n >> 12) & 63];
    out += kBase64Alphabet[(n >> 6) & 63];
    out += kBase64Alphabet[n & 63];
  }
  if (i < bytes.size()) {
    uint32_t n = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size())
      n |= uint32_t(bytes[i + 1]) << 8;
    out += kBase64Alphabet[(n >> 18) & 63];
    out += kBase64Alphabet[(n >> 12) & 63];
    out += (i + 1 < bytes.size()) ? kBase64Alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The digit's place in kBase64Alphabet, so the two must change together; -1 for any other
// character, '=' included.
int Base64Digit(char c)
{
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

// Strict: line breaks and spaces fail, and empty text is no bytes. After a failure out may hold
// the groups decoded so far, so the caller must drop it.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
  out.clear();
  if (text.size() % 4 != 0)
    return false;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int d[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding counts only as the third or fourth character of the last group; elsewhere '='
      // fails as a digit.
      if (c == '=' && last && k >= 2) {
        d[k] = 0;
        ++padding;
        continue;
      }
      // A digit after padding, as in "TQ=A", is refused.
      if (padding > 0)
        return false;
      d[k] = Base64Digit(c);
      if (d[k] < 0)
        return false;
    }
    uint32_t n = (uint32_t(d[0]) << 18) | (uint32_t(d[1]) << 12) | (uint32_t(d[2]) << 6) | uint32_t(d[3]);
    out.push_back(uint8_t(n >> 16));
    // Each '=' stands for one byte less: "TQ==" yields one byte, a group with a single '=' two.
    if (padding < 2)
      out.push_back(uint8_t(n >> 8));
    if (padding < 1)
      out.push_back(uint8_t(n));
  }
  return true;
}

// ---- values in the file -------------------------------------------------------------------------

} // namespace

json EncodePreference(const PreferenceValue& value)
{
  json entry = json::object();
  switch (value.type) {
  case PreferenceValue::Type::String:
    entry[kTypeKey] = "string";
    entry[kValueKey] = value.text;
    break;
  case PreferenceValue::Type::Int32:
    entry[kTypeKey] = "int32";
    entry[kValueKey] = static_cast<int32_t>(value.integer);
    break;
  case PreferenceValue::Type::Int64:
    entry[kTypeKey] = "int64";
    entry[kValueKey] = value.integer;
    break;
  case PreferenceValue::Type::Real:
    entry[kTypeKey] = "real";
    entry[kValueKey] = value.real;
    break;
  case PreferenceValue::Type::Bool:
    entry[kTypeKey] = "bool";
    entry[kValueKey] = value.boolean;
    break;
  case PreferenceValue::Type::Data:
    entry[kTypeKey] = "data";
    entry[kValueKey] = EncodeBase64(value.data);
    break;
  case PreferenceValue::Type::Other:
    // Without exceptions, text that is not JSON gives a discarded value, which
    // PreferenceStore::Set checks for and ignores.
    entry = json::parse(value.text, nullptr, false);
    break;
  // Leaves an empty object; PreferenceStore::Set handles None as a removal before it gets here.
  case PreferenceValue::Type::None:
    break;
  }
  return entry;
}

namespace {

// Takes whole numbers only, so 3.0 is refused; out is untouched on failure. high must not be
// negative.
bool ReadInteger(const json& number, int64_t low, int64_t high, int64_t& out)
{
  // Tested first, as is_number_integer is also true for unsigned numbers, and one above INT64_MAX
  // would turn negative when read as int64_t. low is not checked here, since both ranges in use
  // start below zero.
  if (number.is_number_unsigned()) {
    uint64_t u = number.get<uint64_t>();
    if (u > static_cast<uint64_t>(high))
      return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  if (number.is_number_integer()) {
    int64_t n = number.get<int64_t>();
    if (n < low || n > high)
      return false;
    out = n;
    return true;
  }
  return false;
}

} // namespace

PreferenceValue DecodePreference(const json& entry)
{
  PreferenceValue other;
  other.type = PreferenceValue::Type::Other;
  // Replacing invalid UTF-8 keeps dump from throwing.
  other.text = entry.dump(-1, ' ', false, json::error_handler_t::replace);
  // A value written plainly, as a person writes a file by hand, counts by its kind: what reads it then
  // sees what was meant, where the typed form alone would leave the default standing without a word.
  // Data has no plain form (a text is a text), and a number with a fraction stays unread.
  if (entry.is_boolean())
    return PreferenceValue::MakeBool(entry.get<bool>());
  if (entry.is_string())
    return PreferenceValue::MakeString(entry.get<std::string>());
  int64_t integer = 0;
  // The narrower range goes first: 2147483647 becomes an Int32, 2147483648 an Int64. A number
  // beyond both ranges ends as Other.
  if (ReadInteger(entry, INT32_MIN, INT32_MAX, integer))
    return PreferenceValue::MakeInt32(static_cast<int32_t>(integer));
  if (ReadInteger(entry, INT64_MIN, INT64_MAX, integer))
    return PreferenceValue::MakeInt64(integer);
  if (!entry.is_object())
    return other;
  auto type = entry.find(kTypeKey);
  auto value = entry.find(kValueKey);
  // The type must be known to be text before get_ref, which throws on another kind.
  if (type == entry.end() || value == entry.end() || !type->is_string())
    return other;
  const std::string& name = type->get_ref<const std::string&>();
  // The integer and data conditions below fill result as they test it, so a branch is entered with
  // its value already read.
  PreferenceValue result;
  if (name == "string" && value->is_string()) {
    result.type = PreferenceValue::Type::String;
    result.text = value->get<std::string>();
  } else if (name == "int32" && ReadInteger(*value, INT32_MIN, INT32_MAX, result.integer)) {
    result.type = PreferenceValue::Type::Int32;
  } else if (name == "int64" && ReadInteger(*value, INT64_MIN, INT64_MAX, result.integer)) {
    result.type = PreferenceValue::Type::Int64;
  } else if (name == "real" && value->is_number()) {
    // A whole number is accepted too: 3 reads as 3.0.
    result.type = PreferenceValue::Type::Real;
    result.real = value->get<double>();
  } else if (name == "bool" && value->is_boolean()) {
    result.type = PreferenceValue::Type::Bool;
    result.boolean = value->get<bool>();
  } else if (name == "data" && value->is_string() && DecodeBase64(value->get<std::string>(), result.data)) {
    result.type = PreferenceValue::Type::Data;
  } else {
    // An unknown type name, or an int32 holding 2147483648, ends here; whatever result received is
    // dropped.
    return other;
  }
  return result;
}

// ---- PreferenceValue ----------------------------------------------------------------------------

PreferenceValue PreferenceValue::MakeString(const std::string& text)
{
  PreferenceValue v;
  v.type = Type::String;
  v.text = text;
  return v;
}

PreferenceValue PreferenceValue::MakeInt32(int32_t value)
{
  PreferenceValue v;
  v.type = Type::Int32;
  // Int32 and Int64 share the integer field; only the type tells them apart.
  v.integer = value;
  return v;
}

PreferenceValue PreferenceValue::MakeInt64(int64_t value)
{
  PreferenceValue v;
  v.type = Type::Int64;
  v.integer = value;
  return v;
}

PreferenceValue PreferenceValue::MakeReal(double value)
{
  PreferenceValue v;
  v.type = Type::Real;
  v.real = value;
  return v;
}

PreferenceValue PreferenceValue::MakeBool(bool value)
{
  PreferenceValue v;
  v.type = Type::Bool;
  v.boolean = value;
  return v;
}

PreferenceValue PreferenceValue::MakeData(const void* pBytes, size_t length)
{
  PreferenceValue v;
  v.type = Type::Data;
  // With no length pBytes is not touched, so it may be null.
  if (length > 0)
    v.data.assign(static_cast<const uint8_t*>(pBytes), static_cast<const uint8_t*>(pBytes) + length);
  return v;
}

} // namespace Platform
