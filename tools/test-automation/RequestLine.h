#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace TestAutomation {

// One line a client sent, taken apart before anything acts on it: nesting judged on the bytes, then the
// JSON, the request's id, its name and its parameters. A line that fails any step carries the error to
// answer (and the id, once that could be read).
class RequestLine
{
public:
  RequestLine(const std::string& line, size_t maxDepth);

  bool IsValid() const { return m_error.empty(); }
  const std::string& GetError() const { return m_error; }
  const nlohmann::json& GetId() const { return m_id; }
  const std::string& GetName() const { return m_name; }
  const nlohmann::json& GetParams() const { return m_params; }

private:
  void Parse(const std::string& line, size_t maxDepth);

  std::string m_error;
  nlohmann::json m_id;
  std::string m_name;
  nlohmann::json m_params = nlohmann::json::object();
};

} // namespace TestAutomation
