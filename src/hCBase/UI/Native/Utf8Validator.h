#pragma once

#include <cstddef>

namespace UI {
namespace Native {

// Tells valid UTF-8 (no overlong forms, surrogates or values above U+10FFFF) from anything else, fast
// enough to run before every hand-over of a long text to the toolkit, which refuses invalid text.
class Utf8Validator
{
public:
  static bool IsValid(const char* bytes, size_t length);
};

} // namespace Native
} // namespace UI
