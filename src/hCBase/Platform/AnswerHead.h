#pragma once

#include "Platform/UrlFailure.h"

#include <cstddef>
#include <string>

namespace Platform {

// The head of a final answer, judged a line at a time as it arrives: what frames its body is checked
// before any of the body is taken. Only chunked is accepted as a transfer coding (libcurl undoes it without
// harm; any other would be inflated before a bound could look at it), and the answer names one length at
// most: two that differ leave its end to a guess. Interim answers and trailers frame nothing and are not
// shown here.
class AnswerHead
{
public:
  // A new answer: nothing named yet.
  void Clear();
  // Whether the line is the empty one that ends a head.
  static bool IsEnd(const char* data, size_t size);
  // Judges one line of the head; false, with the failure and why, when the answer is refused.
  bool Judge(const char* line, size_t size, UrlFailure& failure, std::string& message);
  // The first Location the head named; empty when it named none.
  const std::string& GetLocation() const { return m_location; }

  // Server text as a message quotes it: control characters blanked, cut after 200 bytes.
  static std::string Quoted(const std::string& text);

private:
  std::string m_location;
  std::string m_contentLength;
};

} // namespace Platform
