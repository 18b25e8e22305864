/*
 * Formats the message into a fixed buffer under the C locale, switching only the calling thread's
 * locale and restoring it before the text is copied.
 */
#include "UI/Drawing/AggSvgException.h"

#include "UI/Drawing/AggSvgNumbers.h"

#include <cstdarg>
#include <cstdio>

namespace agg {
namespace svg {

exception::exception() = default;

exception::exception(const char* format, ...)
{
  char buffer[4096];
  const locale_t previous = ::uselocale(c_locale());
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  ::uselocale(previous);
  m_message = buffer;
}

} // namespace svg
} // namespace agg
