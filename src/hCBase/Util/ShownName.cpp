#include "Util/ShownName.h"

#include "Util/StandardErrorWriter.h"
#include "Util/Utf.h"

#include <glib.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Util {
namespace {

const uint32_t kMaxCharacterBytes = 4;

bool IsContinuation(unsigned char byte)
{
  return (byte & 0xC0) == 0x80;
}

// The length of the character that a lead byte starts; 1 for any other byte.
uint32_t SequenceLength(unsigned char byte)
{
  if (byte >= 0xF0)
    return 4;
  if (byte >= 0xE0)
    return 3;
  if (byte >= 0xC0)
    return 2;
  return 1;
}

// Unicode's format characters (general category Cf), as the GLib the program runs with knows them, so
// that a new Unicode version comes with the library: they show nothing where they stand, yet they are
// copied along with the text. Among them the bidirectional controls, which would show the text in another
// order than it is stored, the zero-width spaces and joiners, and the tags.
bool IsFormatCharacter(uint32_t c)
{
  return g_unichar_type(gunichar(c)) == G_UNICODE_FORMAT;
}

// The controls (C0, DEL, C1), the line and paragraph separators and the format characters.
bool ActsInsteadOfShowing(uint32_t c)
{
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0xAD && IsFormatCharacter(c));
}

// Where the piece of text that starts at start ends: about kPieceBytes on, never inside what may be one
// character (a lead byte and what follows it), so that each piece is repaired as the whole text would be.
size_t PieceEnd(const char* text, size_t start, size_t length)
{
  const size_t kPieceBytes = 1024;
  if (length - start <= kPieceBytes)
    return length;
  const size_t end = start + kPieceBytes;
  // A character, or a broken one repaired as one, takes at most four bytes, and only a byte from 0xC2
  // on starts one of more than a byte.
  for (size_t at = end - (kMaxCharacterBytes - 1); at < end; ++at)
    if (static_cast<unsigned char>(text[at]) >= 0xC2)
      return at;
  return end;
}

// What the cut needs of a shown text: once a character more is there, the rest changes nothing.
const size_t kEnoughToCut = kMaxShownNameBytes + kMaxCharacterBytes;

// The text as valid UTF-8 without what acts instead of showing, nothing cut; or, given enough, only up
// to the first character past that many bytes. The text is taken in pieces, so a name of megabytes that
// is to be cut costs no more than its first pieces (or, made of what is removed, one pass without copies).
std::string WithoutWhatActs(const char* text, size_t size, size_t enough = SIZE_MAX)
{
  std::string shown;
  for (size_t start = 0; start < size && shown.size() <= enough;)
  {
    const size_t end = PieceEnd(text, start, size);
    const std::string valid = Utf::ReplaceInvalidUtf8(text + start, end - start);
    start = end;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(valid.data());
    for (size_t at = 0; at < valid.size() && shown.size() <= enough;)
    {
      uint32_t c = 0;
      // The piece is valid UTF-8 by now, so every step decodes one whole character.
      const size_t length = Utf::DecodeUtf8(bytes + at, valid.size() - at, c);
      if (length == 0)
        break;
      if (!ActsInsteadOfShowing(c))
        shown.append(valid, at, length);
      at += length;
    }
  }
  return shown;
}

// Where bytes cut to at most limit end: before the character that the limit falls in, as CutShownName
// says.
uint32_t CutEnd(const String& name, uint32_t limit)
{
  uint32_t end = limit;
  // The character the limit falls in starts at most three bytes back; a byte that looks like the middle
  // of a character but has no lead byte that close (a Latin-1 letter, say) is a character of its own.
  if (IsContinuation(static_cast<unsigned char>(name.At(end))))
  {
    for (uint32_t back = 1; back < kMaxCharacterBytes && back <= end; ++back)
    {
      const unsigned char byte = static_cast<unsigned char>(name.At(end - back));
      if (IsContinuation(byte))
        continue;
      if (SequenceLength(byte) > back)
        end -= back;
      break;
    }
  }
  return end;
}

const char* const kEllipsis = "\xE2\x80\xA6";

std::string CutText(const std::string& shown)
{
  if (shown.size() <= kMaxShownNameBytes)
    return shown;
  const String text(shown.data(), static_cast<uint32_t>(shown.size()));
  return shown.substr(0, CutEnd(text, kMaxShownNameBytes)) + kEllipsis;
}

// The path as ShownPath shows it, from its bytes.
std::string ShownPathOf(const char* text, size_t size)
{
  const void* found = size > 0 ? ::memrchr(text, '/', size) : nullptr;
  const size_t slash = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
  const size_t lastSize = slash < size ? size - slash - 1 : 0;
  // No folder to cut, or a last component that names no file: cut as any text.
  if (slash == size || lastSize == 0 || lastSize > kMaxNameBytes)
    return CutText(WithoutWhatActs(text, size, kEnoughToCut));
  const std::string last = "/" + WithoutWhatActs(text + slash + 1, lastSize);
  // The folders are looked at up to what the cut keeps of them, and a character more.
  const size_t room = kMaxShownNameBytes > last.size() ? kMaxShownNameBytes - last.size() : 0;
  const std::string folders = WithoutWhatActs(text, slash, room + kMaxCharacterBytes);
  if (folders.size() <= room)
    return folders + last;
  const String kept(folders.data(), static_cast<uint32_t>(folders.size()));
  return folders.substr(0, CutEnd(kept, static_cast<uint32_t>(room))) + kEllipsis + last;
}

} // namespace

String CutShownName(const String& name)
{
  if (name.Length() <= kMaxShownNameBytes)
    return name;
  return name.Left(CutEnd(name, kMaxShownNameBytes)) + kEllipsis;
}

String ShownText(const String& text)
{
  if (text.IsNull())
    return text;
  const std::string shown = WithoutWhatActs(text.c_str(), text.Length(), kEnoughToCut);
  return CutShownName(String(shown.data(), static_cast<uint32_t>(shown.size())));
}

String ShownText(const char* text)
{
  return ShownText(String(text));
}

std::string ShownText(const std::string& text)
{
  const std::string shown = WithoutWhatActs(text.data(), text.size(), kEnoughToCut);
  const String cut = CutShownName(String(shown.data(), shown.size()));
  return std::string(cut.c_str(), cut.Length());
}

String ShownPath(const String& path)
{
  if (path.IsNull())
    return path;
  const std::string shown = ShownPathOf(path.c_str(), path.Length());
  return String(shown.data(), static_cast<uint32_t>(shown.size()));
}

String ShownPath(const char* path)
{
  return ShownPath(String(path));
}

std::string ShownPath(const std::string& path)
{
  return ShownPathOf(path.data(), path.size());
}

void SayLine(const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::vector<char> formatted(length > 0 ? size_t(length) + 1 : 1, '\0');
  if (length > 0)
    std::vsnprintf(formatted.data(), formatted.size(), format, again);
  va_end(again);
  // One write for the whole line where it can, so that lines of two threads do not interleave. Past the
  // C library's stream, whose lock a thread held in a write of its own would keep.
  const std::string line = WithoutWhatActs(formatted.data(), std::strlen(formatted.data())) + "\n";
  StandardErrorWriter::Write(line);
}

} // namespace Util
