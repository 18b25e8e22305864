#pragma once

namespace agg {
namespace svg {

// Splits SVG path data (and point lists) into command letters and numbers. A command letter is read
// together with the number that follows it; numbers without a letter repeat the last command.
class path_tokenizer
{
public:
  path_tokenizer();

  void set_path_str(const char* str);

  // Reads the next command letter and/or number; false at the end of the text.
  bool next();
  // Reads the next number of the command cmd; throws when the text ends or another letter comes.
  double next(char cmd);

  double last_number() const { return m_last_number; }
  char last_command() const { return m_last_command; }
  // True when the last next() read a command letter, false when it read a number on its own.
  bool last_was_command() const { return m_last_was_command; }

private:
  static void init_char_mask(unsigned char* mask, const char* chars);
  static bool contains(const unsigned char* mask, unsigned c) { return (mask[(c >> 3) & 31] & (1 << (c & 7))) != 0; }

  bool is_command(unsigned c) const { return contains(m_commands_mask, c); }
  bool is_numeric(unsigned c) const { return contains(m_numeric_mask, c); }
  bool is_separator(unsigned c) const { return contains(m_separators_mask, c); }
  bool parse_number();

  unsigned char m_separators_mask[256 / 8];
  unsigned char m_commands_mask[256 / 8];
  unsigned char m_numeric_mask[256 / 8];

  const char* m_path = nullptr;
  double m_last_number = 0.0;
  char m_last_command = 0;
  bool m_last_was_command = false;
};

} // namespace svg
} // namespace agg
