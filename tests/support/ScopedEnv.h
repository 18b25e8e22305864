#pragma once

#include <cstdlib>
#include <string>

namespace hc::test {

// Sets (or, with nullptr, removes) an environment variable for the life of the object, then puts the
// old value back.
class ScopedEnv
{
public:
  ScopedEnv(const char* name, const char* value) : m_name(name)
  {
    const char* old = ::getenv(name);
    m_hadValue = old != nullptr;
    if (m_hadValue)
      m_oldValue = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv()
  {
    if (m_hadValue)
      ::setenv(m_name.c_str(), m_oldValue.c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string m_name;
  std::string m_oldValue;
  bool m_hadValue = false;
};

} // namespace hc::test
