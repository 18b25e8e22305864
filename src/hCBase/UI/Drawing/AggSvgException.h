#pragma once

#include <string>

namespace agg {
namespace svg {

// The one error of the SVG reader. It stands apart from the system's exception tree: the parser and
// the path renderer throw it, and the image that loads a document catches it.
class exception
{
public:
  exception();
  // printf-style; numbers are written in the C locale whatever the process locale. The text is cut
  // to 4095 bytes.
  explicit exception(const char* format, ...) __attribute__((format(printf, 2, 3)));

  const char* msg() const { return m_message.c_str(); }

private:
  std::string m_message;
};

} // namespace svg
} // namespace agg
