/*
 * Picks each hook from the value the atomic step returns, not from a second read, so two threads
 * entering together cannot both see 1.
 */
#include "UI/CanvasUICodeToken.h"

#include "Util/Atomic.h"

namespace UI {

CanvasUICodeToken::~CanvasUICodeToken() = default;

void CanvasUICodeToken::Enter()
{
  if (Atomic::Increment(&m_nUseCount) == 1)
    OnFirstEnter();
}

void CanvasUICodeToken::Leave()
{
  if (Atomic::Decrement(&m_nUseCount) == 0)
    OnLastLeave();
}

int32_t CanvasUICodeToken::GetUseCount() const
{
  return Atomic::Load(const_cast<const volatile int32_t*>(&m_nUseCount));
}

} // namespace UI
