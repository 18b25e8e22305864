#pragma once

#include "ScopedEnv.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hc::test {

// For the life of the object, no variable names a proxy but the ones given; then the old values are
// put back. Whatever the machine's environment holds, a test's exchange goes where the test says.
class ScopedProxies
{
public:
  explicit ScopedProxies(const std::vector<std::pair<const char*, std::string>>& variables = {})
  {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
      m_variables.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    for (const auto& variable : variables)
      m_variables.push_back(std::make_unique<ScopedEnv>(variable.first, variable.second.c_str()));
  }

private:
  std::vector<std::unique_ptr<ScopedEnv>> m_variables;
};

} // namespace hc::test
