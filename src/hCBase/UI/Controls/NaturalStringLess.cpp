#include "UI/Controls/NaturalStringLess.h"

#include <algorithm>

namespace UI {

namespace {

// The end of the run of the class of text[start]; start < length.
inline uint32_t RunEnd(const char* text, uint32_t length, uint32_t start, bool& isDigit)
{
  isDigit = NaturalStringLess::IsDigitByte(static_cast<unsigned char>(text[start]));
  uint32_t end = start + 1;
  while (end < length && NaturalStringLess::IsDigitByte(static_cast<unsigned char>(text[end])) == isDigit)
    ++end;
  return end;
}

} // namespace

void NaturalStringLess::NextRun(const String& text, unsigned int start, unsigned int& end, bool& isDigit)
{
  const uint32_t length = text.Length();
  if (start >= length)
  {
    isDigit = false;
    end = start + 1;
    return;
  }
  end = RunEnd(text.c_str(), length, start, isDigit);
}

bool NaturalStringLess::Less(const char* a, uint32_t la, const char* b, uint32_t lb)
{
  if (la == 0)
    return lb != 0;
  if (lb == 0)
    return false;
  uint32_t pa = 0;
  uint32_t pb = 0;
  for (;;)
  {
    bool da = false;
    bool db = false;
    const uint32_t ea = RunEnd(a, la, pa, da);
    const uint32_t eb = RunEnd(b, lb, pb, db);
    if (da != db)
      return da;
    if (da)
    {
      // By value: fewer significant digits is smaller whatever the run's length, so runs of any length
      // compare without ever becoming a number.
      uint32_t sa = pa;
      while (sa < ea && a[sa] == '0')
        ++sa;
      uint32_t sb = pb;
      while (sb < eb && b[sb] == '0')
        ++sb;
      if (ea - sa != eb - sb)
        return ea - sa < eb - sb;
      for (uint32_t i = 0; i < ea - sa; ++i)
        if (a[sa + i] != b[sb + i])
          return static_cast<signed char>(a[sa + i]) < static_cast<signed char>(b[sb + i]);
    }
    else
    {
      const uint32_t n = std::min(ea - pa, eb - pb);
      for (uint32_t i = 0; i < n; ++i)
        if (a[pa + i] != b[pb + i])
          return static_cast<signed char>(a[pa + i]) < static_cast<signed char>(b[pb + i]);
    }
    // Equal so far: the shorter run (a prefix, or fewer leading zeros) is less.
    if (ea - pa != eb - pb)
      return ea - pa < eb - pb;
    pa = ea;
    pb = eb;
    if (pa >= la || pb >= lb)
      break;
  }
  return pa == la && pb != lb;
}

} // namespace UI
