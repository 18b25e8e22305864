/*
 * Makes one left-to-right pass over the bytes and copies the stretch before each separator into a
 * String of its own.
 */
#include "Util/SplitString.h"

std::vector<String> SplitString(char separator, const String& text)
{
  std::vector<String> pieces;
  const char* bytes = text.c_str();
  const uint32_t length = text.Length();
  if (length == 0)
    return pieces;
  uint32_t start = 0;
  for (uint32_t i = 0; i < length; ++i)
  {
    if (bytes[i] != separator)
      continue;
    // Adjacent separators give length 0 here: "a,,b" yields "a", "" and "b".
    pieces.push_back(String(bytes + start, i - start));
    start = i + 1;
  }
  // Nothing after a final separator is the null String, not "".
  pieces.push_back(start < length ? String(bytes + start, length - start) : String());
  return pieces;
}
