/*
 * Reads and writes typed preferences of one domain through the process-wide PreferenceStore. Reads
 * go through CopyValue and writes mostly through StoreValue; both normalise the key and check that
 * it is UTF-8 before the store sees it. The getters then check the type of what came back and fall
 * back to the caller's default when it does not fit. The listing methods have no tree to walk:
 * they gather the flat keys of all scopes and work out the levels from the slashes.
 */
#include "Util/ConfigFile.h"

#include "Platform/PreferenceStore.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace Util {
namespace {

using Platform::PreferenceStore;
using Platform::PreferenceValue;

// The largest data value, in bytes, that ReadData hands out; exactly this size still passes.
const uint32_t kMaxDataLength = 1000000;

// Strict check: besides stray and missing continuation bytes it refuses overlong forms, surrogates
// and code points above 0x10FFFF. Empty input is valid.
bool IsValidUtf8(const unsigned char* p, size_t length)
{
  size_t i = 0;
  while (i < length) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp;
    // Two-byte leads start at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms of ASCII.
    // In each branch the mask keeps the payload bits of the lead byte.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte, so it must lie below length before the
    // loop reads that far. A text ending in E2 82 is refused here.
    if (i + extra >= length)
      return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char cc = p[i + k];
      if ((cc & 0xC0) != 0x80)
        return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The length alone does not prove the form is the shortest: E0 80 80 decodes to 0, below
    // 0x800, and is refused.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

// The text handed to the store; false when it is not valid UTF-8.
bool ToStoreText(const String& text, std::string& out)
{
  const char* bytes = text.c_str();
  // The length ends at the first zero byte, so anything after one is neither checked nor stored.
  size_t length = std::strlen(bytes);
  if (!IsValidUtf8(reinterpret_cast<const unsigned char*>(bytes), length)) {
    // DomainText and the string setters ignore the result and rely on out being empty after a
    // failure.
    out.clear();
    return false;
  }
  out.assign(bytes, length);
  return true;
}

std::string DomainText(const String& domain)
{
  // A domain that is not valid UTF-8 becomes the empty domain, which the store keeps in memory only.
  std::string text;
  ToStoreText(domain, text);
  return text;
}

// The normalised key as the store's text. A key that is not valid UTF-8 is refused rather than
// read or written as the empty key, where it would clash with every other such key.
bool StoreKey(const String& key, std::string& out)
{
  return ToStoreText(ConfigFile::NormalizeKey(key), out);
}

String FromStoreText(const std::string& text)
{
  return String(text.data(), static_cast<uint32_t>(text.size()));
}

PreferenceValue CopyValue(const String& domain, const String& key)
{
  std::string storeKey;
  if (!StoreKey(key, storeKey))
    return PreferenceValue();
  return PreferenceStore::Copy(DomainText(domain), storeKey);
}

// With a key that is not valid UTF-8 nothing is written and the caller is not told.
void StoreValue(const String& domain, const String& key, const PreferenceValue& value,
                PreferenceStore::Host host)
{
  std::string storeKey;
  if (!StoreKey(key, storeKey))
    return;
  PreferenceStore::Set(DomainText(domain), storeKey, value, host);
}

// A number converts when it fits the range without loss, whatever its stored width.
bool ToInteger(const PreferenceValue& value, int64_t low, int64_t high, int64_t& out)
{
  switch (value.type) {
  case PreferenceValue::Type::Int32:
  case PreferenceValue::Type::Int64:
    if (value.integer < low || value.integer > high)
      return false;
    out = value.integer;
    return true;
  case PreferenceValue::Type::Real:
    // The upper bound is tested against -double(low) because double(INT64_MAX) rounds up to 2^63,
    // which no longer fits an int64_t, while -double(INT64_MIN) is exactly 2^63 and can be
    // excluded with >=. This keeps the cast below defined, and it needs a negative low. A stored
    // 3.0 gives 3; 3.5, infinities and NaN are refused.
    if (!std::isfinite(value.real) || std::trunc(value.real) != value.real || value.real < double(low) ||
        value.real >= -double(low))
      return false;
    out = static_cast<int64_t>(value.real);
    return out >= low && out <= high;
  // Booleans land here too, so GetInt32 answers its default for them; GetBool looks for that type
  // before it asks for a number.
  default:
    return false;
  }
}

// Compares the first aLength bytes of a with the whole of b, so a path can be tested for a prefix
// without cutting it. Only ASCII letters are folded; other bytes must match exactly.
bool CaseBlindEqual(const std::string& a, size_t aLength, const std::string& b)
{
  if (aLength != b.size() || aLength > a.size())
    return false;
  for (size_t i = 0; i < aLength; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z')
      x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y)
      return false;
  }
  return true;
}

// Brings a path into the form that the parent part of a key has: "a//b/" becomes "a/b". Both "/"
// and the empty path become the empty prefix, which means the top level.
std::string ListingPath(const String& path)
{
  std::string text = ConfigFile::NormalizeKey(path).c_str();
  while (!text.empty() && text.back() == '/')
    text.pop_back();
  return text;
}

} // namespace

ConfigFile::ConfigFile(const String& domain)
  : m_domain(domain)
{
}

ConfigFile::~ConfigFile()
{
  Synchronize();
}

void ConfigFile::Synchronize()
{
  PreferenceStore::Synchronize(DomainText(m_domain));
}

String ConfigFile::NormalizeKey(const String& key)
{
  String result = key;
  // One pass can leave a new pair behind where there were three or more slashes, hence the loop.
  // Each replacement shortens the text, so it ends.
  while (result.Find("//").IsValid())
    result = result.Replace("//", "/");
  return result;
}

String ConfigFile::GetString(const String& key, const String& defaultValue) const
{
  PreferenceValue value = CopyValue(m_domain, key);
  // Stored numbers are not turned into text; they yield the default like a missing key.
  if (value.type != PreferenceValue::Type::String)
    return defaultValue;
  // A stored empty text is a real value and does not fall back to the default.
  if (value.text.empty())
    return String();
  return FromStoreText(value.text);
}

void ConfigFile::SetString(const String& key, const String& value)
{
  // A value that is not valid UTF-8 is stored as the empty text, replacing what was there.
  std::string text;
  ToStoreText(value, text);
  StoreValue(m_domain, key, PreferenceValue::MakeString(text), PreferenceStore::Host::Any);
}

void ConfigFile::SetStringForCurrentHost(const String& key, const String& value)
{
  std::string text;
  ToStoreText(value, text);
  StoreValue(m_domain, key, PreferenceValue::MakeString(text), PreferenceStore::Host::Current);
}

bool ConfigFile::GetBool(const String& key, bool defaultValue) const
{
  // A switch written by another program with the store's own boolean type counts as it is; numbers
  // keep the rule that non-zero is true.
  const PreferenceValue stored = CopyValue(m_domain, NormalizeKey(key));
  if (stored.type == PreferenceValue::Type::Bool)
    return stored.boolean;
  int value = 0;
  if (!ReadInt32(m_domain, NormalizeKey(key), value))
    return defaultValue;
  return value != 0;
}

void ConfigFile::SetBool(const String& key, bool value)
{
  // Stored as the number 1 or 0 and not as the store's boolean type, so GetInt32 can read the
  // switch as well.
  WriteInt32(m_domain, NormalizeKey(key), value ? 1 : 0);
}

int ConfigFile::GetInt32(const String& key, int defaultValue) const
{
  int value = 0;
  // The key is normalised again in StoreKey; that changes nothing, as no double slash is left
  // after the first time.
  return ReadInt32(m_domain, NormalizeKey(key), value) ? value : defaultValue;
}

// The unsigned overloads share the signed storage: 4294967295 is stored as -1 and converts back to
// 4294967295 here. A stored 64-bit 3000000000 is outside the int range and gives the default.
unsigned int ConfigFile::GetInt32(const String& key, unsigned int defaultValue) const
{
  int value = 0;
  return ReadInt32(m_domain, NormalizeKey(key), value) ? static_cast<unsigned int>(value) : defaultValue;
}

void ConfigFile::SetInt32(const String& key, int value)
{
  WriteInt32(m_domain, NormalizeKey(key), value);
}

void ConfigFile::SetInt32(const String& key, unsigned int value)
{
  WriteInt32(m_domain, NormalizeKey(key), static_cast<int>(value));
}

void ConfigFile::SetInt32ForCurrentHost(const String& key, int value)
{
  StoreValue(m_domain, key, PreferenceValue::MakeInt32(value), PreferenceStore::Host::Current);
}

int64_t ConfigFile::GetInt64(const String& key, int64_t defaultValue) const
{
  int64_t value = 0;
  // The full 64-bit range is allowed, so values written by SetInt32 can be read here too.
  if (!ToInteger(CopyValue(m_domain, key), INT64_MIN, INT64_MAX, value))
    return defaultValue;
  return value;
}

void ConfigFile::SetInt64(const String& key, int64_t value)
{
  StoreValue(m_domain, key, PreferenceValue::MakeInt64(value), PreferenceStore::Host::Any);
}

// Accepts two layouts: four bytes with the most significant first, or the eight bytes SetFloat
// writes. As four bytes, 3F 80 00 00 is 1.0. Data of another size gives the default.
float ConfigFile::GetFloat(const String& key, float defaultValue) const
{
  std::vector<uint8_t> bytes;
  if (!ReadData(m_domain, NormalizeKey(key), bytes))
    return defaultValue;
  float value = 0.0f;
  if (bytes.size() == 4) {
    uint32_t bits = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }
  if (bytes.size() == 8) {
    // In the eight-byte layout the first word must be zero. The float behind it is in the
    // machine's own byte order, so it is copied without the shifts used above.
    uint32_t firstWord = 0;
    std::memcpy(&firstWord, bytes.data(), sizeof(firstWord));
    if (firstWord != 0)
      return defaultValue;
    std::memcpy(&value, bytes.data() + 4, sizeof(value));
    return value;
  }
  return defaultValue;
}

void ConfigFile::SetFloat(const String& key, float value)
{
  // The zero fill provides the leading word that GetFloat checks; the value goes into the last
  // four bytes.
  uint8_t bytes[8] = {};
  std::memcpy(bytes + 4, &value, sizeof(value));
  WriteData(m_domain, NormalizeKey(key), bytes, sizeof(bytes));
}

void ConfigFile::GetData(const String& key, std::vector<uint8_t>& out) const
{
  // ReadData leaves out alone when the value is too large, so it is emptied here to make every
  // failure look the same to the caller.
  if (!ReadData(m_domain, NormalizeKey(key), out))
    out.clear();
}

void ConfigFile::SetData(const String& key, const void* pData, uint32_t length)
{
  WriteData(m_domain, NormalizeKey(key), pData, length);
}

void ConfigFile::Remove(const String& key)
{
  std::string storeKey;
  if (!StoreKey(key, storeKey))
    return;
  PreferenceStore::Remove(DomainText(m_domain), storeKey);
}

void ConfigFile::CopyValueFrom(const String& key, const ConfigFile& source)
{
  std::string storeKey;
  if (!ToStoreText(key, storeKey))
    return;
  PreferenceValue value = PreferenceStore::Copy(DomainText(source.m_domain), storeKey);
  // When the source has no such value, the one already in this domain stays; it is not removed.
  if (value.type == PreferenceValue::Type::None)
    return;
  PreferenceStore::Set(DomainText(m_domain), storeKey, value, PreferenceStore::Host::Any);
}

// Lists the names one level below path that have keys beneath them. With the keys "a/x", "a/b/c"
// and "a/b/d/e" and the path "a", the result is "b" alone: "a/x" is a value directly in "a", and
// the other two share the same next level.
void ConfigFile::GetSubKeys(std::vector<String>& out, const String& path) const
{
  const std::string prefix = ListingPath(path);
  std::vector<String> keys;
  GatherSortedKeys(m_domain, keys);

  std::set<std::string> subKeys;
  for (const String& keyText : keys) {
    const std::string key = keyText.c_str();
    const size_t lastSlash = key.rfind('/');
    if (lastSlash == std::string::npos)
      continue;
    const std::string parent = key.substr(0, lastSlash);
    std::string rest;
    if (!prefix.empty()) {
      // The parent must be longer than the prefix and have a slash right after it; otherwise
      // "ab/c" would count as lying under "a".
      if (parent.size() <= prefix.size() || parent[prefix.size()] != '/' ||
          !CaseBlindEqual(parent, prefix.size(), prefix))
        continue;
      rest = parent.substr(prefix.size() + 1);
    } else {
      rest = parent;
    }
    // Keeps the first level only. Without a slash, find gives npos and the whole rest stays; a key
    // starting with a slash leaves an empty name at the top level, which is dropped.
    rest = rest.substr(0, rest.find('/'));
    if (!rest.empty())
      subKeys.insert(rest);
  }

  out.clear();
  for (const std::string& name : subKeys)
    out.push_back(FromStoreText(name));
}

// Lists the last part of each key lying directly in path: for "a", the key "a/x" gives "x" while
// "a/b/c" is left out. The empty path yields the keys without a slash.
void ConfigFile::GetValueNames(std::vector<String>& out, const String& path) const
{
  const std::string prefix = ListingPath(path);
  std::vector<String> keys;
  GatherSortedKeys(m_domain, keys);

  out.clear();
  for (const String& keyText : keys) {
    const std::string key = keyText.c_str();
    const size_t lastSlash = key.rfind('/');
    const std::string parent = lastSlash == std::string::npos ? std::string() : key.substr(0, lastSlash);
    const std::string name = lastSlash == std::string::npos ? key : key.substr(lastSlash + 1);
    // Passing the full length of parent makes this a whole-path comparison, not a prefix test as
    // in GetSubKeys.
    if (CaseBlindEqual(parent, parent.size(), prefix))
      out.push_back(FromStoreText(name));
  }
}

bool ConfigFile::ReadInt32(const String& domain, const String& key, int& out)
{
  int64_t value = 0;
  if (!ToInteger(CopyValue(domain, key), INT32_MIN, INT32_MAX, value)) {
    out = 0;
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

bool ConfigFile::WriteInt32(const String& domain, const String& key, int value)
{
  StoreValue(domain, key, PreferenceValue::MakeInt32(value), PreferenceStore::Host::Any);
  return true;
}

bool ConfigFile::ReadData(const String& domain, const String& key, std::vector<uint8_t>& out)
{
  PreferenceValue value = CopyValue(domain, key);
  if (value.type != PreferenceValue::Type::Data || value.data.empty()) {
    out.clear();
    return false;
  }
  if (value.data.size() > kMaxDataLength)
    return false;
  // The local copy is no longer needed, so its bytes are moved out and not copied.
  out = std::move(value.data);
  return true;
}

bool ConfigFile::WriteData(const String& domain, const String& key, const void* pData, uint32_t length)
{
  // A null pointer is accepted with length 0. That stores empty data, which ReadData later answers
  // like a missing value.
  if (pData == nullptr && length > 0)
    return false;
  StoreValue(domain, key, PreferenceValue::MakeData(pData, length), PreferenceStore::Host::Any);
  return true;
}

void ConfigFile::CopyKeyList(const String& domain, std::vector<String>& keys, UserScope userScope,
                             HostScope hostScope)
{
  const auto user = userScope == UserScope::Current ? PreferenceStore::User::Current : PreferenceStore::User::Any;
  const auto host = hostScope == HostScope::Current ? PreferenceStore::Host::Current : PreferenceStore::Host::Any;
  // Appends without clearing keys, which lets GatherSortedKeys collect four scopes in one vector.
  // The keys are normalised, so they may differ from the text held in the store.
  for (const std::string& key : PreferenceStore::CopyKeyList(DomainText(domain), user, host))
    keys.push_back(NormalizeKey(FromStoreText(key)));
}

void ConfigFile::GatherSortedKeys(const String& domain, std::vector<String>& keys)
{
  std::vector<String> all;
  CopyKeyList(domain, all, UserScope::Current, HostScope::Current);
  CopyKeyList(domain, all, UserScope::Any, HostScope::Current);
  CopyKeyList(domain, all, UserScope::Current, HostScope::Any);
  CopyKeyList(domain, all, UserScope::Any, HostScope::Any);
  // A key present in several scopes is listed once; the set also gives the order.
  std::set<String> ordered(all.begin(), all.end());
  keys.assign(ordered.begin(), ordered.end());
}

} // namespace Util
