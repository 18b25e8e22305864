#pragma once

#include <locale.h>

namespace agg {
namespace svg {

// The C locale, made once: SVG numbers use '.' whatever the process locale says.
locale_t c_locale();

// atof in the C locale, after skipping leading blanks (' ' only); trailing units such as "px" are
// ignored. Text that holds no number gives 0.
double parse_double(const char* text);

// Reads one number by SVG's grammar from text: an optional sign, digits with at most one '.', and an
// exponent only when a digit follows "e", "e+" or "e-". So "1e-5" is one number and "11.426.62" is
// 11.426 followed by ".62". Returns the end of the number, or text itself when no digit is there.
const char* scan_number(const char* text, double& value);

} // namespace svg
} // namespace agg
