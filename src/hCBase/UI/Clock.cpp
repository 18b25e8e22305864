/*
 * Reads milliseconds from a replaceable function kept in a function-local static, and from the
 * system time while that function is empty.
 */
#include "UI/Clock.h"

#include "Util/Time.h"

namespace UI {

namespace {

Clock::Source& CurrentSource()
{
  static Clock::Source source;
  return source;
}

} // namespace

uint32_t Clock::GetMilliseconds()
{
  const Source& source = CurrentSource();
  if (source)
    return source();
  return static_cast<uint32_t>(Util::Time::GetMilliseconds());
}

void Clock::SetSource(Source source)
{
  CurrentSource() = std::move(source);
}

} // namespace UI
