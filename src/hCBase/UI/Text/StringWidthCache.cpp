/*
 * Keeps text widths in a sorted map, so that a text measured once need not be measured again.
 * Callers ask GetWidth first and hand a newly measured width to AddWidth, which also records the
 * modification time of the font file. Both count hits, and Trim uses them with the width to choose
 * what to erase once the map costs more than its limit. With a folder, construction loads the map
 * from a file and destruction trims and saves it. Reader and Writer, like ReadEntry and Serialize,
 * must agree on the layout byte for byte.
 */
#include "UI/Text/StringWidthCache.h"

#include "Util/Dir.h"
#include "Util/File.h"
#include "Util/FolderPath.h"
#include "Util/NamedFile.h"
#include "Util/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace UI {
namespace {

const uint32 kMagic = 0x34134132u;
// Load accepts this exact number only, so a change to the layout written by Serialize needs a new
// one; older files are then ignored.
const uint32 kVersion = 3;
const uint32 kMaxStringLength = 200000;
const char kFileName[] = "stringCache.dat";
// The largest file Load reads. A saved file is trimmed to the save limit, counted at 104 bytes an
// entry (half a megabyte unless set otherwise); texts and font names longer than that estimate still
// leave room, and a larger file is taken for damage and the cache starts empty.
const unsigned long long kMostFileBytes = 16ull * 1024 * 1024;

// Little-endian reads over the bytes of the file. Every read checks what is left first, so a count
// in the file never decides an allocation larger than the file itself.
class Reader
{
public:
  explicit Reader(const std::string& bytes)
    : m_bytes(bytes)
  {
  }
  bool UInt32(uint32& value)
  {
    // The subtraction cannot wrap: m_position moves only after a check, so it never passes the
    // size.
    if (m_bytes.size() - m_position < 4)
      return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_position;
    // Built from single bytes, the value does not depend on the byte order of the machine. The
    // bytes 32 41 13 34 (hex) give kMagic.
    value = static_cast<uint32>(p[0]) | static_cast<uint32>(p[1]) << 8 | static_cast<uint32>(p[2]) << 16 |
            static_cast<uint32>(p[3]) << 24;
    m_position += 4;
    return true;
  }
  bool Int32(int& value)
  {
    uint32 raw = 0;
    if (!UInt32(raw))
      return false;
    value = static_cast<int>(raw);
    return true;
  }
  bool Float(float& value)
  {
    uint32 raw = 0;
    if (!UInt32(raw))
      return false;
    // Copies the bit pattern, so a float comes back exactly as Writer stored it.
    std::memcpy(&value, &raw, 4);
    return true;
  }
  bool Bool(bool& value)
  {
    if (m_position >= m_bytes.size())
      return false;
    value = m_bytes[m_position++] != 0;
    return true;
  }
  bool Text(String& value)
  {
    uint32 length = 0;
    // The length is checked before it is used, and a failure here leaves m_position just after the
    // length. Callers therefore stop at the first false instead of reading on.
    if (!UInt32(length) || length > kMaxStringLength || m_bytes.size() - m_position < length)
      return false;
    value = length == 0 ? String() : String(m_bytes.data() + m_position, length);
    m_position += length;
    return true;
  }

private:
  // Only a reference: the string must outlive the Reader.
  const std::string& m_bytes;
  size_t m_position = 0;
};

class Writer
{
public:
  void UInt32(uint32 value)
  {
    for (int i = 0; i < 4; ++i)
      m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void Float(float value)
  {
    uint32 raw = 0;
    std::memcpy(&raw, &value, 4);
    UInt32(raw);
  }
  void Bool(bool value) { m_bytes.push_back(value ? 1 : 0); }
  void Text(const String& value)
  {
    // The length counts bytes up to the first zero byte, and the terminator is not written.
    uint32 length = static_cast<uint32>(std::strlen(value.c_str()));
    UInt32(length);
    m_bytes.append(value.c_str(), length);
  }
  const std::string& Bytes() const { return m_bytes; }

private:
  std::string m_bytes;
};

// Gives 0 for an empty path, a missing file or a failed query. A recorded file that disappears
// thus compares as changed, unless its recorded time was 0 too.
int32 ModificationTime(const String& path)
{
  Util::FilePath file(path);
  if (file.IsEmpty() || !Util::File::Exists(file))
    return 0;
  try
  {
    return Util::File(file).GetTimes().m_iModificationTime;
  }
  catch (...)
  {
    return 0;
  }
}

int CompareText(const String& a, const String& b)
{
  return std::strcmp(a.c_str(), b.c_str());
}

} // namespace

namespace {

// The first field that differs decides, and false both ways means the same key. The map relies on
// this being a consistent order, so a new field has to be compared the same way in both
// directions.
bool KeyOrderLess(const String& textA, const FontDescription& x, const String& textB, const FontDescription& y)
{
  if (int c = CompareText(textA, textB))
    return c > 0;
  // Descriptions with a face index come before those without one.
  if (x.m_nFaceIndex.IsValid() != y.m_nFaceIndex.IsValid())
    return x.m_nFaceIndex.IsValid();
  // Higher indices come first, compared as unsigned: 2 precedes 1, and -1 would precede both.
  if (x.m_nFaceIndex.IsValid() && x.m_nFaceIndex.GetValue() != y.m_nFaceIndex.GetValue())
    return static_cast<uint32>(x.m_nFaceIndex.GetValue()) > static_cast<uint32>(y.m_nFaceIndex.GetValue());
  if (int c = CompareText(x.m_sFontName, y.m_sFontName))
    return c < 0;
  if (x.m_fPointSize != y.m_fPointSize)
    return x.m_fPointSize < y.m_fPointSize;
  if (x.m_nUseSystemRenderer != y.m_nUseSystemRenderer)
    return x.m_nUseSystemRenderer < y.m_nUseSystemRenderer;
  if (x.m_nAntialias != y.m_nAntialias)
    return x.m_nAntialias < y.m_nAntialias;
  if (x.m_nSmoothing != y.m_nSmoothing)
    return x.m_nSmoothing < y.m_nSmoothing;
  // False sorts before true, flag by flag in this order.
  const bool flagsX[] = {x.m_bAutoHint, x.m_bCondensed, x.m_bBold, x.m_bItalic, x.m_bUnderline};
  const bool flagsY[] = {y.m_bAutoHint, y.m_bCondensed, y.m_bBold, y.m_bItalic, y.m_bUnderline};
  for (int i = 0; i < 5; ++i)
    if (flagsX[i] != flagsY[i])
      return flagsX[i] < flagsY[i];
  return false;
}

// A key made of references, so that a lookup copies neither the text nor the description.
struct KeyView
{
  // Both references must stay alive for as long as the view is used, which a single find call
  // ensures.
  const String& text;
  const FontDescription& description;
};

} // namespace

bool StringWidthCache::KeyLess(const Key& a, const Key& b)
{
  return KeyOrderLess(a.m_sText, a.m_description, b.m_sText, b.m_description);
}

class StringWidthCache::Impl
{
public:
  struct Less
  {
    // This typedef lets std::map::find take a KeyView. The three overloads must give the same
    // order, or lookups would miss entries that are present.
    typedef void is_transparent;
    bool operator()(const Key& a, const Key& b) const { return KeyLess(a, b); }
    bool operator()(const Key& a, const KeyView& b) const
    {
      return KeyOrderLess(a.m_sText, a.m_description, b.text, b.description);
    }
    bool operator()(const KeyView& a, const Key& b) const
    {
      return KeyOrderLess(a.text, a.description, b.m_sText, b.m_description);
    }
  };

  Canvas* m_pCanvas = nullptr;
  String m_sFolder;
  bool m_bEnabled = false;
  std::map<Key, Entry, Less> m_entries;
  // Font file paths with the modification time each had when first registered.
  std::map<String, int32> m_fontFiles;
  int m_nMemoryLimitKB = 1024;
  int m_nSaveLimitKB = 512;

  String FilePath() const { return Util::Path::GetSystemText(Util::FolderPath(m_sFolder)) + kFileName; }

  void RegisterFontFile(const String& path)
  {
    // The first recorded time stays. Replacing it later would hide a change of the file from
    // ValidateFontFiles while older widths are still in the map.
    if (m_fontFiles.count(path) == 0)
      m_fontFiles[path] = ModificationTime(path);
  }

  bool ValidateFontFiles() const
  {
    for (const auto& file : m_fontFiles)
      if (ModificationTime(file.first) != file.second)
        return false;
    return true;
  }

  // Erases amount / 104 of the least useful entries once the entries cost more than limit.
  void Trim(uint32 limit, uint32 amount)
  {
    const uint32 cost = static_cast<uint32>(GetEntryCost());
    // The 64-bit product keeps a large map from overflowing the comparison. With the default 1024
    // KB, 10082 entries cost 1048528 bytes and stay; one more gives 1048632, above 1048576, and
    // trimming starts. AddWidth passes half the limit as amount, so 524288 / 104 = 5041 entries go
    // and 5042 remain.
    if (amount > limit || static_cast<uint64>(m_entries.size()) * cost <= limit)
      return;
    size_t count = std::min<size_t>(amount / cost, m_entries.size());
    typedef std::map<Key, Entry, Less>::iterator Iterator;
    // Holding iterators is sound because erasing from a std::map invalidates only the iterator of
    // the erased element.
    std::vector<std::pair<uint32, Iterator>> scored;
    scored.reserve(m_entries.size());
    for (Iterator it = m_entries.begin(); it != m_entries.end(); ++it)
      scored.emplace_back(static_cast<uint32>(it->second.m_nWidth + 1) * static_cast<uint32>(it->second.m_nHits), it);
    // Ties go in key order, which the stable sort keeps.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const std::pair<uint32, Iterator>& a, const std::pair<uint32, Iterator>& b) {
                       return a.first < b.first;
                     });
    for (size_t i = 0; i < count; ++i)
      m_entries.erase(scored[i].second);
  }

  void Load()
  {
    if (!m_bEnabled || m_sFolder.IsEmpty() || !Util::Dir::Exists(Util::FolderPath(m_sFolder)))
      return;
    std::string bytes;
    // A file that cannot be read whole within the size limit leaves the cache empty, which costs
    // only new measurements.
    if (Util::NamedFile::ReadWhole(FilePath(), kMostFileBytes, bytes) != Util::NamedFile::State::Open)
      return;
    Reader reader(bytes);
    uint32 magic = 0, version = 0, fileCount = 0;
    if (!reader.UInt32(magic) || !reader.UInt32(version) || magic != kMagic || version != kVersion)
      return;
    if (!reader.UInt32(fileCount))
      return;
    m_fontFiles.clear();
    for (uint32 i = 0; i < fileCount; ++i)
    {
      String path;
      uint32 time = 0;
      // A partly read list could not vouch for the entries that follow, so it is dropped and no
      // entry is read.
      if (!reader.Text(path) || !reader.UInt32(time))
      {
        m_fontFiles.clear();
        return;
      }
      m_fontFiles[path] = static_cast<int32>(time);
    }
    // One changed font file discards the whole cache, because a stored entry does not say which
    // file its width came from.
    if (!ValidateFontFiles())
    {
      m_fontFiles.clear();
      return;
    }
    uint32 entryCount = 0;
    if (!reader.UInt32(entryCount))
      return;
    for (uint32 i = 0; i < entryCount; ++i)
    {
      Key key;
      Entry entry;
      // Entries read before the damage stay; each of them was read in full.
      if (!ReadEntry(reader, key, entry))
        return;
      // For a repeated key, emplace keeps the first entry.
      m_entries.emplace(key, entry);
    }
  }

  // False at the first damage; a point size that is not finite would break the key order.
  static bool ReadEntry(Reader& reader, Key& key, Entry& entry)
  {
    FontDescription& d = key.m_description;
    bool hasFaceIndex = false;
    if (!reader.Text(key.m_sText) || !reader.Bool(hasFaceIndex))
      return false;
    // The index is in the file only after a true flag, so entries vary in length and one misread
    // field would shift all that follow.
    if (hasFaceIndex)
    {
      uint32 index = 0;
      if (!reader.UInt32(index))
        return false;
      d.m_nFaceIndex = static_cast<int>(index);
    }
    if (!reader.Text(d.m_sFontName) || !reader.Text(d.m_sFallbackFontName) || !reader.Float(d.m_fPointSize) ||
        !std::isfinite(d.m_fPointSize))
      return false;
    // The && operators run the reads from left to right, which makes this the field order of the
    // file.
    return reader.Int32(d.m_nUseSystemRenderer) && reader.Int32(d.m_nAntialias) && reader.Int32(d.m_nSmoothing) &&
           reader.Bool(d.m_bAutoHint) && reader.Bool(d.m_bCondensed) && reader.Bool(d.m_bBold) &&
           reader.Bool(d.m_bItalic) && reader.Bool(d.m_bUnderline) && reader.Int32(entry.m_nWidth);
  }

  // Writes the font files before the entries, so that Load can check the files before it accepts a
  // width. The description's file path is not written with an entry; it plays no part in the key
  // order.
  std::string Serialize() const
  {
    Writer writer;
    writer.UInt32(kMagic);
    writer.UInt32(kVersion);
    writer.UInt32(static_cast<uint32>(m_fontFiles.size()));
    for (const auto& file : m_fontFiles)
    {
      writer.Text(file.first);
      writer.UInt32(static_cast<uint32>(file.second));
    }
    writer.UInt32(static_cast<uint32>(m_entries.size()));
    for (const auto& item : m_entries)
    {
      const FontDescription& d = item.first.m_description;
      writer.Text(item.first.m_sText);
      writer.Bool(d.m_nFaceIndex.IsValid());
      if (d.m_nFaceIndex.IsValid())
        writer.UInt32(static_cast<uint32>(d.m_nFaceIndex.GetValue()));
      writer.Text(d.m_sFontName);
      writer.Text(d.m_sFallbackFontName);
      writer.Float(d.m_fPointSize);
      writer.UInt32(static_cast<uint32>(d.m_nUseSystemRenderer));
      writer.UInt32(static_cast<uint32>(d.m_nAntialias));
      writer.UInt32(static_cast<uint32>(d.m_nSmoothing));
      for (bool flag : {d.m_bAutoHint, d.m_bCondensed, d.m_bBold, d.m_bItalic, d.m_bUnderline})
        writer.Bool(flag);
      writer.UInt32(static_cast<uint32>(item.second.m_nWidth));
    }
    return writer.Bytes();
  }

  // Through a temporary file and a rename: a failed save leaves the previous file whole, and a name
  // that holds anything but a regular file is left as it is.
  void Save()
  {
    if (!m_bEnabled || m_sFolder.IsEmpty())
      return;
    const uint32 limit = static_cast<uint32>(m_nSaveLimitKB) * 1024u;
    // Trims the live map, not a copy: a Save during the run also removes entries from memory.
    Trim(limit, limit);
    try
    {
      Util::FolderPath folder(m_sFolder);
      if (!Util::Dir::Exists(folder))
        Util::Dir::Create(folder, true);
    }
    catch (...)
    {
      // Save also runs from the destructor, where an escaping exception would end the program, so
      // a folder that cannot be created just means no file.
      return;
    }
    const std::string bytes = Serialize();
    // 0600 is the Unix mode for reading and writing by the owner only.
    Util::NamedFile::ReplaceWhole(FilePath(), bytes.data(), bytes.size(), 0600);
  }
};

StringWidthCache::StringWidthCache(Canvas* canvas)
  : m_pImpl(new Impl)
{
  m_pImpl->m_pCanvas = canvas;
  // Returns at once, since m_bEnabled is still false.
  Load();
}

StringWidthCache::StringWidthCache(Canvas* canvas, const String& folder)
  : m_pImpl(new Impl)
{
  m_pImpl->m_pCanvas = canvas;
  m_pImpl->m_sFolder = folder;
  m_pImpl->m_bEnabled = true;
  // The folder and the flag must be set before this call, as Load tests both.
  Load();
}

StringWidthCache::~StringWidthCache()
{
  Save();
}

checked_value<int> StringWidthCache::GetWidth(const String& text, const FontDescription& description)
{
  auto found = m_pImpl->m_entries.find(KeyView{text, description});
  // The result without a value tells a miss from a stored width of 0.
  if (found == m_pImpl->m_entries.end())
    return checked_value<int>();
  ++found->second.m_nHits;
  return checked_value<int>(found->second.m_nWidth);
}

void StringWidthCache::AddWidth(const String& text, const FontDescription& description, int width)
{
  const String path = description.m_sFilePath.GetStoredString();
  // Without a path there would be no modification time by which to judge the width later.
  if (path.IsEmpty() || text.IsEmpty())
    return;
  auto found = m_pImpl->m_entries.find(KeyView{text, description});
  if (found != m_pImpl->m_entries.end())
  {
    ++found->second.m_nHits;
    return;
  }
  m_pImpl->RegisterFontFile(path);
  Entry entry;
  entry.m_nWidth = width;
  m_pImpl->m_entries.emplace(Key{text, description}, entry);
  const uint32 limit = static_cast<uint32>(m_pImpl->m_nMemoryLimitKB) * 1024u;
  // The entry just added has no hits yet, so this trim may remove it as well; callers should use
  // the width they measured.
  m_pImpl->Trim(limit, static_cast<uint32>(m_pImpl->m_nMemoryLimitKB) * 512u);
}

void StringWidthCache::Erase(const String& text, const FontDescription& description)
{
  auto found = m_pImpl->m_entries.find(KeyView{text, description});
  if (found != m_pImpl->m_entries.end())
    m_pImpl->m_entries.erase(found);
}

bool StringWidthCache::Validate()
{
  return m_pImpl->ValidateFontFiles();
}

int StringWidthCache::GetEntryCount() const
{
  return static_cast<int>(m_pImpl->m_entries.size());
}

int StringWidthCache::GetMemoryLimit() const
{
  return m_pImpl->m_nMemoryLimitKB;
}

void StringWidthCache::SetMemoryLimit(int kilobytes)
{
  // With the default save limit, 512 is refused and 513 is taken.
  if (kilobytes <= m_pImpl->m_nSaveLimitKB)
    return;
  m_pImpl->m_nMemoryLimitKB = kilobytes;
  const uint32 limit = static_cast<uint32>(kilobytes) * 1024u;
  m_pImpl->Trim(limit, limit);
}

void StringWidthCache::SetSaveLimit(int kilobytes)
{
  // Trims nothing now; the value is used by the next Save and by the check in SetMemoryLimit.
  m_pImpl->m_nSaveLimitKB = kilobytes;
}

void StringWidthCache::Save()
{
  m_pImpl->Save();
}

String StringWidthCache::GetFilePath() const
{
  return m_pImpl->m_sFolder.IsEmpty() ? String() : m_pImpl->FilePath();
}

void StringWidthCache::Load()
{
  m_pImpl->Load();
}

} // namespace UI
