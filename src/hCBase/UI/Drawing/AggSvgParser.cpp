/*
 * Turns SAX events into calls on a path renderer. An opening tag is matched by name and its
 * attributes are tried as presentation attributes, which change the renderer's current attribute
 * record; what remains is read as geometry and becomes move, line, curve and close calls. Groups
 * hold their record on the renderer's stack until their closing tag, while a shape opens and ends
 * its path within its own opening tag. Path data and point lists share one tokenizer member,
 * reloaded for each string. Malformed input leaves through an exception, so the renderer may then
 * hold a partly built drawing.
 */
#include "UI/Drawing/AggSvgParser.h"

#include "UI/Drawing/AggSvgColors.h"
#include "UI/Drawing/AggSvgException.h"
#include "UI/Drawing/AggSvgNumbers.h"
#include "UI/Drawing/AggSvgPathRenderer.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace agg {
namespace svg {

namespace {

const double s_pi = 3.14159265358979323846;

// SVG angles are in degrees while the AGG matrices take radians: 90 becomes about 1.5708.
double deg2rad(double degrees) { return degrees * s_pi / 180.0; }

// Returns -1 for a character that is not a hex digit, the terminating null included, which is what
// ends the digit loop in parse_color.
int hex_value(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The null test is needed because strchr also finds the terminator of its search string and would
// report '\0' as a match.
bool is_number_char(char c) { return c != '\0' && std::strchr("0123456789+-.eE", c) != nullptr; }

} // namespace

parser::parser(path_renderer& path) : m_path(path)
{
  // Makes title() a valid empty string before any title text has arrived.
  m_title[0] = '\0';
}

void parser::start_element(const char* el, const Util::XMLSAXAttributes& attr)
{
  if (std::strcmp(el, "title") == 0)
    m_title_flag = true;
  else if (std::strcmp(el, "g") == 0)
  {
    // The push must come before the attributes are read, so that they change a copy of the
    // enclosing record; the pop in end_element then restores the outer one.
    m_path.push_attr();
    parse_group(attr);
  }
  else if (std::strcmp(el, "path") == 0)
  {
    // The flag stays set from the end of this branch until the closing tag, so a second path
    // opened in between is refused.
    if (m_path_flag)
      throw exception("start_element: Nested path");
    // begin_path pushes a copy of the inherited record and end_path stores that copy with the path
    // and pops it. Attributes read between the two therefore affect this path alone, and still
    // count when they follow "d" in the tag.
    m_path.begin_path();
    parse_path_element(attr);
    m_path.end_path();
    m_path_flag = true;
  }
  else if (std::strcmp(el, "rect") == 0)
    parse_rect(attr);
  else if (std::strcmp(el, "line") == 0)
    parse_line(attr);
  else if (std::strcmp(el, "polyline") == 0)
    parse_poly(attr, false);
  else if (std::strcmp(el, "polygon") == 0)
    parse_poly(attr, true);
}

void parser::end_element(const char* el)
{
  if (std::strcmp(el, "title") == 0)
    m_title_flag = false;
  else if (std::strcmp(el, "g") == 0)
    m_path.pop_attr();
  else if (std::strcmp(el, "path") == 0)
    m_path_flag = false;
}

// Text may come in several pieces, so each is appended after the last. At most 255 bytes are kept
// and the rest is dropped.
void parser::content(const char* s, int len)
{
  // Rejecting a length of zero or less here keeps the cast below from turning a negative value
  // into a huge one.
  if (!m_title_flag || len <= 0)
    return;
  // One byte is held back for the terminator, so room falls to 0 when the buffer is full and the
  // copy then adds nothing.
  const unsigned room = sizeof(m_title) - 1 - m_title_len;
  const unsigned n = std::min(room, static_cast<unsigned>(len));
  std::memcpy(m_title + m_title_len, s, n);
  m_title_len += n;
  m_title[m_title_len] = '\0';
}

void parser::parse_group(const Util::XMLSAXAttributes& attr)
{
  // Every presentation attribute of a group applies, in document order.
  for (const String& name : attr.GetAttributeNames())
    parse_attr(name.c_str(), attr.GetAttribute(name.c_str()).c_str());
}

void parser::parse_path_element(const Util::XMLSAXAttributes& attr)
{
  for (const String& name : attr.GetAttributeNames())
  {
    const String value = attr.GetAttribute(name.c_str());
    if (name == "d")
    {
      m_tokenizer.set_path_str(value.c_str());
      parse_path(m_tokenizer);
    }
    else
      parse_attr(name.c_str(), value.c_str());
  }
}

void parser::parse_rect(const Util::XMLSAXAttributes& attr)
{
  m_path.begin_path();
  double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
  for (const String& name : attr.GetAttributeNames())
  {
    const String value = attr.GetAttribute(name.c_str());
    // Presentation attributes are consumed here; only names parse_attr does not know are compared
    // with the geometry names.
    if (parse_attr(name.c_str(), value.c_str()))
      continue;
    if (name == "x")
      x = parse_double(value.c_str());
    else if (name == "y")
      y = parse_double(value.c_str());
    else if (name == "width")
      w = parse_double(value.c_str());
    else if (name == "height")
      h = parse_double(value.c_str());
  }
  // A rectangle with a zero side adds no vertices, but its path is still begun and ended, which
  // keeps the attribute stack balanced.
  if (w != 0.0 && h != 0.0)
  {
    if (w < 0.0)
      throw exception("parse_rect: Invalid width: %f", w);
    if (h < 0.0)
      throw exception("parse_rect: Invalid height: %f", h);
    m_path.move_to(x, y);
    m_path.line_to(x + w, y);
    m_path.line_to(x + w, y + h);
    m_path.line_to(x, y + h);
    m_path.close_subpath();
  }
  m_path.end_path();
}

void parser::parse_line(const Util::XMLSAXAttributes& attr)
{
  m_path.begin_path();
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  for (const String& name : attr.GetAttributeNames())
  {
    const String value = attr.GetAttribute(name.c_str());
    if (parse_attr(name.c_str(), value.c_str()))
      continue;
    if (name == "x1")
      x1 = parse_double(value.c_str());
    else if (name == "y1")
      y1 = parse_double(value.c_str());
    else if (name == "x2")
      x2 = parse_double(value.c_str());
    else if (name == "y2")
      y2 = parse_double(value.c_str());
  }
  // Drawn only after the loop because the coordinates can come in any order; one that is missing
  // stays 0.
  m_path.move_to(x1, y1);
  m_path.line_to(x2, y2);
  m_path.end_path();
}

// The first pair moves and each later pair draws a line: "0,0 10,0 10,10" gives a move to (0,0),
// then lines to (10,0) and (10,10). With close_flag the outline is closed as well.
void parser::parse_poly(const Util::XMLSAXAttributes& attr, bool close_flag)
{
  m_path.begin_path();
  for (const String& name : attr.GetAttributeNames())
  {
    const String value = attr.GetAttribute(name.c_str());
    if (parse_attr(name.c_str(), value.c_str()) || name != "points")
      continue;
    m_tokenizer.set_path_str(value.c_str());
    if (!m_tokenizer.next())
      throw exception("parse_poly: Too few coordinates");
    // Each x is saved before next() is called again, since that call replaces last_number().
    const double x = m_tokenizer.last_number();
    if (!m_tokenizer.next())
      throw exception("parse_poly: Too few coordinates");
    m_path.move_to(x, m_tokenizer.last_number());
    while (m_tokenizer.next())
    {
      const double lx = m_tokenizer.last_number();
      if (!m_tokenizer.next())
        throw exception("parse_poly: Odd number of coordinates");
      m_path.line_to(lx, m_tokenizer.last_number());
    }
  }
  if (close_flag)
    m_path.close_subpath();
  m_path.end_path();
}

// Changes the renderer's top attribute record, so a record must have been pushed first; with an
// empty stack the renderer throws. The result tells only whether the name is known: an
// unrecognised cap or join value leaves the inherited setting and still returns true.
bool parser::parse_attr(const char* name, const char* value)
{
  if (std::strcmp(name, "style") == 0)
    parse_style(value);
  else if (std::strcmp(name, "fill") == 0)
  {
    // "none" is tested first because parse_color would look it up as a colour name.
    if (std::strcmp(value, "none") == 0)
      m_path.fill_none();
    else
      m_path.fill(parse_color(value));
  }
  else if (std::strcmp(name, "fill-opacity") == 0)
    m_path.fill_opacity(parse_double(value));
  else if (std::strcmp(name, "stroke") == 0)
  {
    if (std::strcmp(value, "none") == 0)
      m_path.stroke_none();
    else
      m_path.stroke(parse_color(value));
  }
  else if (std::strcmp(name, "stroke-width") == 0)
    m_path.stroke_width(parse_double(value));
  else if (std::strcmp(name, "stroke-linecap") == 0)
  {
    if (std::strcmp(value, "butt") == 0)
      m_path.line_cap(butt_cap);
    else if (std::strcmp(value, "square") == 0)
      m_path.line_cap(square_cap);
    else if (std::strcmp(value, "round") == 0)
      m_path.line_cap(round_cap);
  }
  else if (std::strcmp(name, "stroke-linejoin") == 0)
  {
    if (std::strcmp(value, "miter") == 0)
      m_path.line_join(miter_join);
    else if (std::strcmp(value, "round") == 0)
      m_path.line_join(round_join);
    else if (std::strcmp(value, "bevel") == 0)
      m_path.line_join(bevel_join);
  }
  else if (std::strcmp(name, "stroke-miterlimit") == 0)
    m_path.miter_limit(parse_double(value));
  else if (std::strcmp(name, "stroke-opacity") == 0)
    m_path.stroke_opacity(parse_double(value));
  else if (std::strcmp(name, "transform") == 0)
    parse_transform(value);
  else
    return false;
  return true;
}

// Splits the text at semicolons, trims each piece and passes it on. Empty pieces are skipped, the
// last needs no semicolon, and properties that parse_attr does not know are ignored because the
// result is dropped.
void parser::parse_style(const char* str)
{
  while (*str != '\0')
  {
    const char* end = std::strchr(str, ';');
    if (end == nullptr)
      end = str + std::strlen(str);
    const char* first = str;
    const char* last = end;
    // The cast matters because isspace is undefined for negative char values, which bytes above
    // 127 can be.
    while (first < last && std::isspace(static_cast<unsigned char>(*first)))
      ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(last[-1])))
      --last;
    if (first < last)
      parse_name_value(first, last);
    // Steps over a semicolon but stays on the terminator, so the loop ends there instead of
    // reading past the string.
    str = *end == ';' ? end + 1 : end;
  }
}

// The range is not null-terminated at nv_end, hence memchr for the search and the string copies
// for parse_attr. "fill : red" gives "fill" and "red"; without a colon the whole range is the name
// and the value is empty.
bool parser::parse_name_value(const char* nv_start, const char* nv_end)
{
  const char* colon = static_cast<const char*>(std::memchr(nv_start, ':', nv_end - nv_start));
  const char* name_end = colon != nullptr ? colon : nv_end;
  const char* value_start = colon != nullptr ? colon : nv_end;
  while (name_end > nv_start && (name_end[-1] == ':' || std::isspace(static_cast<unsigned char>(name_end[-1]))))
    --name_end;
  while (value_start < nv_end && (*value_start == ':' || std::isspace(static_cast<unsigned char>(*value_start))))
    ++value_start;
  const std::string name(nv_start, name_end);
  const std::string value(value_start, nv_end);
  return parse_attr(name.c_str(), value.c_str());
}

rgba8 parser::parse_color(const char* str)
{
  while (*str == ' ')
    ++str;
  if (*str == '#')
  {
    const char* digits = str + 1;
    unsigned n = 0;
    unsigned count = 0;
    // Each digit shifts the earlier ones up by four bits; count records how many were read, to
    // recognise the short form.
    for (int v; (v = hex_value(digits[count])) >= 0; ++count)
      n = (n << 4) | static_cast<unsigned>(v);
    // "#rgb" stands for "#rrggbb".
    if (count == 3)
      n = ((n & 0xF00) << 12 | (n & 0xF00) << 8) | ((n & 0x0F0) << 8 | (n & 0x0F0) << 4) |
          ((n & 0x00F) << 4 | (n & 0x00F));
    // For "#f80", n is 0xF80 and widens to 0xFF8800, giving red 255, green 136, blue 0. Hex
    // colours are opaque.
    return rgba8((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF, 255);
  }
  const named_color* found = find_named_color(str);
  if (found == nullptr)
    throw exception("parse_color: Invalid color name '%s'", str);
  return rgba8(found->r, found->g, found->b, found->a);
}

// Characters that cannot belong to a number act as separators, so commas and spaces are equal.
// Entries of args beyond *na are left untouched, which lets callers preset defaults.
unsigned parser::parse_transform_args(const char* str, double* args, unsigned max_na, unsigned* na)
{
  *na = 0;
  const char* ptr = str;
  while (*ptr != '\0' && *ptr != '(')
    ++ptr;
  if (*ptr == '\0')
    throw exception("parse_transform_args: Invalid syntax");
  const char* end = ptr;
  while (*end != '\0' && *end != ')')
    ++end;
  if (*end == '\0')
    throw exception("parse_transform_args: Invalid syntax");

  while (ptr < end)
  {
    if (!is_number_char(*ptr))
    {
      ++ptr;
      continue;
    }
    // Checked before the store, so args is not written beyond max_na entries.
    if (*na >= max_na)
      throw exception("parse_transform_args: Too many arguments");
    double value = 0.0;
    const char* after = scan_number(ptr, value);
    if (after == ptr)
    {
      // Not a number by the grammar ("e", a lone sign): read the run as the C library would.
      std::string run;
      // Takes at least the current character, so the outer loop always moves forward.
      while (ptr < end && is_number_char(*ptr))
        run += *ptr++;
      value = parse_double(run.c_str());
    }
    else
      ptr = after;
    args[(*na)++] = value;
  }
  // The offset of ')' from str, name included: 15 for "translate(10,20)".
  return static_cast<unsigned>(end - str);
}

// Each function is premultiplied, so the last one listed acts on the points first. With
// "translate(10,0) scale(2)" the point (1,1) is scaled to (2,2), then moved to (12,2). An
// inherited group transform acts after the element's own.
void parser::parse_transform(const char* str)
{
  while (*str != '\0')
  {
    if (std::islower(static_cast<unsigned char>(*str)))
    {
      // Each helper returns the offset of its ')', which the next pass steps over as a character
      // that is not a lowercase letter.
      if (std::strncmp(str, "matrix", 6) == 0)
        str += parse_matrix(str);
      else if (std::strncmp(str, "translate", 9) == 0)
        str += parse_translate(str);
      else if (std::strncmp(str, "rotate", 6) == 0)
        str += parse_rotate(str);
      else if (std::strncmp(str, "scale", 5) == 0)
        str += parse_scale(str);
      else if (std::strncmp(str, "skewX", 5) == 0)
        str += parse_skew_x(str);
      else if (std::strncmp(str, "skewY", 5) == 0)
        str += parse_skew_y(str);
      else
        ++str;
    }
    else
      ++str;
  }
}

unsigned parser::parse_matrix(const char* str)
{
  double args[6];
  unsigned na = 0;
  const unsigned len = parse_transform_args(str, args, 6, &na);
  // args has no initial values, so the count must be checked before any is used. The order is that
  // of SVG: "matrix(1 0 0 1 5 7)" moves by (5,7).
  if (na != 6)
    throw exception("parse_matrix: Invalid number of arguments");
  m_path.transform().premultiply(trans_affine(args[0], args[1], args[2], args[3], args[4], args[5]));
  return len;
}

unsigned parser::parse_translate(const char* str)
{
  double args[2] = {0.0, 0.0};
  unsigned na = 0;
  const unsigned len = parse_transform_args(str, args, 2, &na);
  if (na == 1)
    args[1] = 0.0;
  m_path.transform().premultiply(trans_affine_translation(args[0], args[1]));
  return len;
}

unsigned parser::parse_rotate(const char* str)
{
  double args[3] = {0.0, 0.0, 0.0};
  unsigned na = 0;
  const unsigned len = parse_transform_args(str, args, 3, &na);
  if (na == 1)
    m_path.transform().premultiply(trans_affine_rotation(deg2rad(args[0])));
  else if (na == 3)
  {
    // Rotation about a point: move the centre to the origin, turn, move back. For "rotate(90 10
    // 10)" the point (10,0) goes to (0,-10), then (10,0), then (20,10).
    trans_affine t = trans_affine_translation(-args[1], -args[2]);
    t *= trans_affine_rotation(deg2rad(args[0]));
    t *= trans_affine_translation(args[1], args[2]);
    m_path.transform().premultiply(t);
  }
  else
    throw exception("parse_rotate: Invalid number of arguments");
  return len;
}

unsigned parser::parse_scale(const char* str)
{
  double args[2] = {0.0, 0.0};
  unsigned na = 0;
  const unsigned len = parse_transform_args(str, args, 2, &na);
  // A single factor scales both axes alike.
  if (na == 1)
    args[1] = args[0];
  m_path.transform().premultiply(trans_affine_scaling(args[0], args[1]));
  return len;
}

unsigned parser::parse_skew_x(const char* str)
{
  // The preset zero makes a skew with empty parentheses leave the transform unchanged.
  double arg = 0.0;
  unsigned na = 0;
  const unsigned len = parse_transform_args(str, &arg, 1, &na);
  m_path.transform().premultiply(trans_affine_skewing(deg2rad(arg), 0.0));
  return len;
}

unsigned parser::parse_skew_y(const char* str)
{
  double arg = 0.0;
  unsigned na = 0;
  const unsigned len = parse_transform_args(str, &arg, 1, &na);
  m_path.transform().premultiply(trans_affine_skewing(0.0, deg2rad(arg)));
  return len;
}

// Each pass handles one command with one set of arguments. The first number is already in the
// tokenizer when next() returns, so the cases take it from last_number() and fetch only the others
// with next(cmd).
void parser::parse_path(path_tokenizer& tok)
{
  while (tok.next())
  {
    double arg[10];
    const char cmd = tok.last_command();
    // A lowercase command is relative, and the renderer adds the current point: after "M10 10",
    // "l5 0" draws to (15,10).
    const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
    // Read before the cases advance the tokenizer to further arguments.
    const bool fresh_command = tok.last_was_command();
    switch (cmd)
    {
    case 'M':
    case 'm':
      arg[0] = tok.last_number();
      arg[1] = tok.next(cmd);
      // Pairs after the first of a move draw lines to them.
      if (fresh_command)
        m_path.move_to(arg[0], arg[1], rel);
      else
        m_path.line_to(arg[0], arg[1], rel);
      break;
    case 'L':
    case 'l':
      arg[0] = tok.last_number();
      arg[1] = tok.next(cmd);
      m_path.line_to(arg[0], arg[1], rel);
      break;
    case 'V':
    case 'v':
      m_path.vline_to(tok.last_number(), rel);
      break;
    case 'H':
    case 'h':
      m_path.hline_to(tok.last_number(), rel);
      break;
    case 'Q':
    case 'q':
      arg[0] = tok.last_number();
      for (int i = 1; i < 4; ++i)
        arg[i] = tok.next(cmd);
      m_path.curve3(arg[0], arg[1], arg[2], arg[3], rel);
      break;
    case 'T':
    case 't':
      arg[0] = tok.last_number();
      arg[1] = tok.next(cmd);
      // Only the end point is given; the renderer works out the control point from the preceding
      // vertices, as it does for the first control point of S.
      m_path.curve3(arg[0], arg[1], rel);
      break;
    case 'C':
    case 'c':
      arg[0] = tok.last_number();
      for (int i = 1; i < 6; ++i)
        arg[i] = tok.next(cmd);
      m_path.curve4(arg[0], arg[1], arg[2], arg[3], arg[4], arg[5], rel);
      break;
    case 'S':
    case 's':
      arg[0] = tok.last_number();
      for (int i = 1; i < 4; ++i)
        arg[i] = tok.next(cmd);
      m_path.curve4(arg[0], arg[1], arg[2], arg[3], rel);
      break;
    case 'A':
    case 'a':
      throw exception("parse_path: Command A: NOT IMPLEMENTED YET");
    case 'Z':
    case 'z':
      m_path.close_subpath();
      break;
    default:
      throw exception("parse_path: Invalid Command %c", cmd);
    }
  }
}

} // namespace svg
} // namespace agg
