/*
 * Turns Pango's cursor positions into byte offsets, or scans for lead bytes where Pango cannot
 * take the text.
 */
#include "Platform/TextBoundaries.h"

#include <glib.h>
#include <pango/pango.h>

namespace Platform {

std::vector<size_t> CharacterStarts(const std::string& text)
{
  std::vector<size_t> starts;
  if (text.empty())
    return starts;
  // Pango's length is an int, and GLib's check also fails on a zero byte within the text.
  if (text.size() > G_MAXINT || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
  {
    for (size_t at = 0; at < text.size(); ++at)
    {
      if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
        starts.push_back(at);
    }
    return starts;
  }
  const glong count = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
  // Pango also fills in the position after the last character.
  std::vector<PangoLogAttr> attributes(static_cast<size_t>(count) + 1);
  pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(),
                      attributes.data(), static_cast<int>(attributes.size()));
  const char* at = text.data();
  // That end position is left out: e, U+0301, x (4 bytes) gives 0 and 3.
  for (glong i = 0; i < count; ++i)
  {
    if (attributes[static_cast<size_t>(i)].is_cursor_position)
      starts.push_back(static_cast<size_t>(at - text.data()));
    at = g_utf8_next_char(at);
  }
  return starts;
}

} // namespace Platform
