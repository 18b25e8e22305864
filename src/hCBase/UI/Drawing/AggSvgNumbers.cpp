#include "UI/Drawing/AggSvgNumbers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace agg {
namespace svg {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exact powers of ten: a mantissa below 2^53 divided or multiplied by one of them is the correctly
// rounded value, the same that strtod gives.
const double s_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Converts the scanned number text [begin, end), which holds only sign, digits, '.' and an exponent.
double to_double(const char* begin, const char* end)
{
  const char* p = begin;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+')
    ++p;
  uint64_t mantissa = 0;
  int digits = 0;
  int scale = 0;
  for (; p < end && is_digit(*p); ++p, ++digits)
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  if (p < end && *p == '.')
    for (++p; p < end && is_digit(*p); ++p, ++digits, --scale)
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  int exponent = 0;
  bool exponent_negative = false;
  if (p < end && (*p == 'e' || *p == 'E'))
  {
    ++p;
    exponent_negative = *p == '-';
    if (*p == '-' || *p == '+')
      ++p;
    for (; p < end && exponent < 10000; ++p)
      exponent = exponent * 10 + (*p - '0');
  }
  scale += exponent_negative ? -exponent : exponent;
  if (digits <= 15 && scale >= -22 && scale <= 22)
  {
    const double m = static_cast<double>(mantissa);
    const double v = scale < 0 ? m / s_powers[-scale] : m * s_powers[scale];
    return negative ? -v : v;
  }
  // Long or far-scaled numbers go the slow, exact way; strtod may read further than the grammar
  // allows ("0x10"), so it only sees the scanned characters.
  const size_t length = static_cast<size_t>(end - begin);
  char buffer[64];
  if (length < sizeof(buffer))
  {
    std::memcpy(buffer, begin, length);
    buffer[length] = '\0';
    return ::strtod_l(buffer, nullptr, c_locale());
  }
  const std::string number(begin, end);
  return ::strtod_l(number.c_str(), nullptr, c_locale());
}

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
  value = to_double(text, p);
  return p;
}

} // namespace svg
} // namespace agg
