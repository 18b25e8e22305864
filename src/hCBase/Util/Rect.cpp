#include "Util/Rect.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace UI {

namespace {

const char* SkipSpace(const char* p)
{
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  return p;
}

// A "%d" conversion as the C library reads it, but refusing numbers outside int instead of leaving
// the result undefined.
bool ReadInt(const char*& p, int& value)
{
  p = SkipSpace(p);
  const char* q = p;
  if (*q == '+' || *q == '-')
    ++q;
  if (!std::isdigit(static_cast<unsigned char>(*q)))
    return false;
  errno = 0;
  char* end = nullptr;
  long long number = std::strtoll(p, &end, 10);
  if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
    return false;
  value = static_cast<int>(number);
  p = end;
  return true;
}

// Matches the text against a scanf-style format of literals, blanks (any run of white space) and
// "%d"; stops after the last number, as the C library reports success once the numbers are read.
int ScanInts(const char* text, const char* format, int* values, int maxValues)
{
  int count = 0;
  const char* p = text;
  for (const char* f = format; *f && count < maxValues; ++f)
  {
    if (*f == '%' && f[1] == 'd')
    {
      if (!ReadInt(p, values[count]))
        return count;
      ++count;
      ++f;
    }
    else if (std::isspace(static_cast<unsigned char>(*f)))
    {
      p = SkipSpace(p);
    }
    else
    {
      if (*p != *f)
        return count;
      ++p;
    }
  }
  return count;
}

} // namespace

Rect::Rect(const QDRect& rect)
  : left(rect.left)
  , right(rect.right - 1)
  , top(rect.top)
  , bottom(rect.bottom - 1)
{
}

QDRect Rect::ToQDRect() const
{
  QDRect rect;
  rect.top = static_cast<int16_t>(top);
  rect.left = static_cast<int16_t>(left);
  rect.bottom = static_cast<int16_t>(static_cast<uint32_t>(bottom) + 1u);
  rect.right = static_cast<int16_t>(static_cast<uint32_t>(right) + 1u);
  return rect;
}

Rect Rect::Intersect(const Rect& a, const Rect& b)
{
  Rect result(std::max(a.left, b.left), std::min(a.right, b.right), std::max(a.top, b.top),
              std::min(a.bottom, b.bottom));
  if (result.left != INT_MIN && result.right < result.left - 1)
    result.right = result.left - 1;
  if (result.top != INT_MIN && result.bottom < result.top - 1)
    result.bottom = result.top - 1;
  return result;
}

Rect Rect::Union(const Rect& a, const Rect& b)
{
  if (a.IsEmpty())
    return b;
  if (b.IsEmpty())
    return a;
  return Rect(std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.top, b.top),
              std::max(a.bottom, b.bottom));
}

String Rect::ToString() const
{
  return String("[(%1,%2)-(%3,%4) %5x%6]")
    .Arg(left, 10)
    .Arg(top, 10)
    .Arg(right, 10)
    .Arg(bottom, 10)
    .Arg(Width(), 10)
    .Arg(Height(), 10);
}

Rect Rect::FromString(const String& text, bool* ok)
{
  if (ok)
    *ok = false;
  if (text.IsEmpty())
    return Rect();

  int v[6];
  if (ScanInts(text.c_str(), "[(%d,%d)-(%d,%d) %dx%d]", v, 6) < 6)
    return Rect();
  // Sizes are compared as ToString computes them, wrapping at 32 bits, so that every rectangle
  // written out reads back, also one whose size does not fit an int.
  const uint32_t left = static_cast<uint32_t>(v[0]), top = static_cast<uint32_t>(v[1]);
  const uint32_t right = static_cast<uint32_t>(v[2]), bottom = static_cast<uint32_t>(v[3]);
  const uint32_t width = static_cast<uint32_t>(v[4]), height = static_cast<uint32_t>(v[5]);
  if (width != right - left + 1u || height != bottom - top + 1u)
    return Rect();
  if (ok)
    *ok = true;
  return Rect(v[0], static_cast<int>(left + width - 1u), v[1], static_cast<int>(top + height - 1u));
}

} // namespace UI
