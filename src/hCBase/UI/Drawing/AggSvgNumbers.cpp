#include "UI/Drawing/AggSvgNumbers.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace agg {
namespace svg {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

locale_t c_locale()
{
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

double parse_double(const char* text)
{
  while (*text == ' ')
    ++text;
  return ::strtod_l(text, nullptr, c_locale());
}

const char* scan_number(const char* text, double& value)
{
  const char* p = text;
  if (*p == '+' || *p == '-')
    ++p;
  bool digits = false;
  while (is_digit(*p))
  {
    ++p;
    digits = true;
  }
  if (*p == '.')
  {
    const char* fraction = p + 1;
    while (is_digit(*fraction))
      ++fraction;
    if (fraction > p + 1 || digits)
    {
      digits = digits || fraction > p + 1;
      p = fraction;
    }
  }
  if (!digits)
    return text;
  if (*p == 'e' || *p == 'E')
  {
    const char* exponent = p + 1;
    if (*exponent == '+' || *exponent == '-')
      ++exponent;
    if (is_digit(*exponent))
    {
      while (is_digit(*exponent))
        ++exponent;
      p = exponent;
    }
  }
  // strtod may read further than the grammar allows ("1.5.2" is fine, but "0x10" or "infinity" are
  // not SVG numbers), so it only sees the scanned characters.
  const size_t length = static_cast<size_t>(p - text);
  char buffer[64];
  if (length < sizeof(buffer))
  {
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    value = ::strtod_l(buffer, nullptr, c_locale());
  }
  else
  {
    const std::string number(text, p);
    value = ::strtod_l(number.c_str(), nullptr, c_locale());
  }
  return p;
}

} // namespace svg
} // namespace agg
