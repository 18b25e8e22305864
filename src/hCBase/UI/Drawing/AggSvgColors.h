#pragma once

namespace agg {
namespace svg {

struct named_color
{
  const char* name;
  unsigned char r, g, b, a;
};

// Longest name the colour parser looks up; longer ones are errors.
constexpr unsigned max_color_name_length = 21;

// The table of colour names: SVG's 147 keywords (lower case, in byte order) and a closing entry.
const named_color* named_colors();
unsigned named_color_count();
// Exact, case-sensitive lookup; null when the name is not in the table.
const named_color* find_named_color(const char* name);

} // namespace svg
} // namespace agg
