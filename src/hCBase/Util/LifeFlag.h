#pragma once

#include <memory>

namespace Util {

// Tells code that has called out (a signal, a nested main loop) whether the object it runs in still
// exists. A tracking token cannot: the signal keeps it locked while the slot that was bound to it runs.
class LifeFlag
{
public:
  LifeFlag()
    : m_pAlive(std::make_shared<bool>(true))
  {
  }
  ~LifeFlag() { *m_pAlive = false; }
  LifeFlag(const LifeFlag&) = delete;
  LifeFlag& operator=(const LifeFlag&) = delete;

  // Reads false once the owner is gone.
  std::shared_ptr<const bool> Watch() const { return m_pAlive; }

private:
  std::shared_ptr<bool> m_pAlive;
};

} // namespace Util
