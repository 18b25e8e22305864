#include "Util/ShownName.h"
#include "Util/Utf.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

bool EndsWithEllipsis(const std::string& text)
{
  return text.size() >= 3 && text.compare(text.size() - 3, 3, kEllipsis) == 0;
}

} // namespace

// A path of any bytes, as a line shows it: UTF-8 with nothing left that acts instead of showing; what
// ShownText shows of it while that cut nothing; else its folders cut from the end, with an ellipsis, and
// its last component, when it can name a file, shown whole after the last slash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string shown = Util::ShownPath(path);
  if (!Util::Utf::IsValidUtf8(shown.data(), shown.size()))
    std::abort();
  for (size_t at = 0; at < shown.size();)
  {
    uint32_t c = 0;
    at += Util::Utf::DecodeUtf8(reinterpret_cast<const unsigned char*>(shown.data()) + at, shown.size() - at, c);
    const GUnicodeType type = g_unichar_type(c);
    if (type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT || type == G_UNICODE_LINE_SEPARATOR ||
        type == G_UNICODE_PARAGRAPH_SEPARATOR)
      std::abort();
  }
  // A cut text keeps at least three bytes less than the limit, and adds three: shorter, it is whole.
  const std::string text = Util::ShownText(path);
  const size_t slash = path.rfind('/');
  const size_t lastSize = slash == std::string::npos ? 0 : path.size() - slash - 1;
  if (text.size() < Util::kMaxShownNameBytes || lastSize == 0 || lastSize > Util::kMaxNameBytes)
  {
    if (shown != text)
      std::abort();
    return 0;
  }
  // The last component, shown whole after the last slash.
  const std::string last = Util::ShownText(path.substr(slash + 1));
  const bool lastCut = last.size() >= Util::kMaxShownNameBytes && EndsWithEllipsis(last);
  const std::string kept = lastCut ? last.substr(0, last.size() - 3) : last;
  const size_t tail = shown.rfind('/');
  if (tail == std::string::npos || shown.compare(tail + 1, kept.size(), kept) != 0 ||
      (!lastCut && shown.size() != tail + 1 + kept.size()))
    std::abort();
  // The folders: the start of what ShownText shows, cut only as far as the limit asks, and said so.
  std::string folders = shown.substr(0, tail);
  const bool foldersCut = EndsWithEllipsis(folders) && shown.size() > Util::kMaxShownNameBytes - 3;
  if (foldersCut)
    folders.resize(folders.size() - 3);
  const size_t common = std::min(folders.size(), text.size() - 3);
  if (text.compare(0, common, folders, 0, common) != 0)
    std::abort();
  if (shown.size() > Util::kMaxShownNameBytes + 3 && !folders.empty())
    std::abort();
  if (foldersCut && folders.size() + 3 + shown.size() - tail < Util::kMaxShownNameBytes - 3)
    std::abort();
  return 0;
}
