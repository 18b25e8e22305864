/*
 * Walks one pointer through the caller's text and sorts each byte with three bit masks that the
 * constructor builds. set_path_str() has to come first, and the text must outlive the reading,
 * because only its address is kept. next() then records a letter, a number or both in the last_
 * fields, and next(cmd) builds on it to demand further numbers of the same command.
 */
#include "UI/Drawing/AggSvgPathTokenizer.h"

#include "UI/Drawing/AggSvgException.h"
#include "UI/Drawing/AggSvgNumbers.h"

#include <cstring>
#include <string>

namespace agg {
namespace svg {

namespace {

// The signs stand among the commands so that next() stops at them; it then passes them on to
// parse_number().
const char s_commands[] = "+-MmZzLlHhVvCcSsQqTtAaFfPp";
const char s_numeric[] = ".Ee0123456789";
const char s_separators[] = " ,\t\n\r";

} // namespace

path_tokenizer::path_tokenizer()
{
  init_char_mask(m_commands_mask, s_commands);
  init_char_mask(m_numeric_mask, s_numeric);
  init_char_mask(m_separators_mask, s_separators);
}

void path_tokenizer::init_char_mask(unsigned char* mask, const char* chars)
{
  std::memset(mask, 0, 256 / 8);
  for (; *chars != '\0'; ++chars)
  {
    const unsigned c = static_cast<unsigned char>(*chars);
    // One bit per byte value: 'M' is 77, so it sets bit 5 of mask[9].
    mask[c >> 3] |= static_cast<unsigned char>(1 << (c & 7));
  }
}

void path_tokenizer::set_path_str(const char* str)
{
  m_path = str;
  m_last_command = 0;
  m_last_number = 0.0;
  m_last_was_command = false;
}

bool path_tokenizer::next()
{
  if (m_path == nullptr)
    return false;

  while (*m_path != '\0' && !is_command(static_cast<unsigned char>(*m_path)) &&
         !is_numeric(static_cast<unsigned char>(*m_path)))
  {
    if (!is_separator(static_cast<unsigned char>(*m_path)))
      throw exception("path_tokenizer::next : Invalid Character %c", *m_path);
    ++m_path;
  }
  if (*m_path == '\0')
    return false;

  m_last_was_command = false;
  if (is_command(static_cast<unsigned char>(*m_path)))
  {
    // A sign starts a number and leaves m_last_command alone: in "L10-5" the -5 still belongs to
    // L.
    if (*m_path == '-' || *m_path == '+')
      return parse_number();
    m_last_command = *m_path++;
    m_last_was_command = true;
    while (*m_path != '\0' && is_separator(static_cast<unsigned char>(*m_path)))
      ++m_path;
    // A letter that ends the text, such as a closing "z", still counts as a token; last_number()
    // then keeps its earlier value.
    if (*m_path == '\0')
      return true;
  }
  return parse_number();
}

double path_tokenizer::next(char cmd)
{
  if (!next())
    throw exception("parse_path: Unexpected end of path");
  if (last_command() != cmd)
    throw exception("parse_path: Command %c: bad or missing parameters", cmd);
  return last_number();
}

bool path_tokenizer::parse_number()
{
  const char* end = scan_number(m_path, m_last_number);
  if (end != m_path)
  {
    m_path = end;
    return true;
  }
  // Not a number by SVG's grammar (a lone sign, "." or "e"): read the run of signs and numeric
  // characters as the C library would, so that the text always moves on.
  std::string run;
  while ((*m_path == '-' || *m_path == '+') && run.size() < 255)
    run += *m_path++;
  while (*m_path != '\0' && is_numeric(static_cast<unsigned char>(*m_path)) && run.size() < 255)
    run += *m_path++;
  m_last_number = parse_double(run.c_str());
  return true;
}

} // namespace svg
} // namespace agg
