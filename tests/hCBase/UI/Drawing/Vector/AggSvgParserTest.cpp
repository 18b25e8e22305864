// The SVG parser: path data, shapes and errors as one table of documents against the stored paths or
// the error text; attributes, colours and transforms against the records they leave.
#include "SvgTestSupport.h"
#include "UI/Drawing/AggSvgColors.h"
#include "UI/Drawing/AggSvgNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

using SvgTest::Dump;
using SvgTest::Parse;
using SvgTest::PathDoc;
using SvgTest::Svg;

// One row is one whole document with both of its outcomes, the stored entries and the error text.
// Both are compared in every row, so a row that fails to parse also fixes how much was stored
// before the parser stopped.
struct DocumentCase
{
  const char* what;
  std::string document;
  const char* paths; // the stored entries, also after an error
  const char* error; // "" when the parse goes through
};

// The expected points follow from the path rules. For the smooth cubic, the last control (3,4) is
// mirrored about the end point (5,6): 2 x 5 - 3 = 7 and 2 x 6 - 4 = 8, hence "C 7 8". For the
// smooth quadratic, (5,10) about (10,0) gives (15,-10). When the previous command was not a curve
// of the same kind, the current point takes the place of the mirrored control.
TEST(AggSvgParser, DocumentsGiveTheirPathsOrTheirError)
{
  // In the error rows, a command or pair that lacks a number stores nothing, while what was
  // complete before it stays: "L 10" leaves just the move, and the polygon "1,2,3" keeps its first
  // pair. Attributes act in document order, so a bad fill ahead of d leaves no entries at all.
  const DocumentCase cases[] = {
    {"closed triangle", PathDoc("M 0 0 L 10 0 L 10 10 z"), "M 0 0 L 10 0 L 10 10 Z", ""},
    {"pairs after a move are lines", PathDoc("M 0 0 16 0 16 10"), "M 0 0 L 16 0 L 16 10", ""},
    {"two pairs after M", PathDoc("M 10 20 30 40"), "M 10 20 L 30 40", ""},
    {"pairs after m are relative lines", PathDoc("m 1 1 2 0 0 2"), "M 1 1 L 3 1 L 3 3", ""},
    {"m after z counts from the subpath start", PathDoc("m 5 5 l 10 0 z m 1 1"), "M 5 5 L 15 5 Z M 6 6", ""},
    {"h after z starts at the subpath start", PathDoc("M 2 3 L 5 3 z h 4"), "M 2 3 L 5 3 Z L 6 3", ""},
    {"v after z starts at the subpath start", PathDoc("M 2 3 L 5 3 z v 4"), "M 2 3 L 5 3 Z L 2 7", ""},
    {"relative commands", PathDoc("m 1 1 l 2 0 h 3 v 4 c 1 1 2 2 3 3"),
     "M 1 1 L 3 1 L 6 1 L 6 5 C 7 6 C 8 7 C 9 8", ""},
    {"absolute H and V", PathDoc("M 1 2 H 7 V 9"), "M 1 2 L 7 2 L 7 9", ""},
    {"smooth quadratic mirrors the control", PathDoc("M 0 0 Q 5 10 10 0 T 20 0"),
     "M 0 0 Q 5 10 Q 10 0 Q 15 -10 Q 20 0", ""},
    {"smooth cubic mirrors the control", PathDoc("M 0 0 C 1 2 3 4 5 6 S 9 9 10 10"),
     "M 0 0 C 1 2 C 3 4 C 5 6 C 7 8 C 9 9 C 10 10", ""},
    {"smooth cubic after a line starts at the current point", PathDoc("M 0 0 C 1 2 3 4 5 6 L 7 7 S 9 9 10 10"),
     "M 0 0 C 1 2 C 3 4 C 5 6 L 7 7 C 7 7 C 9 9 C 10 10", ""},
    {"smooth quadratic after a cubic starts at the current point", PathDoc("M 0 0 C 1 2 3 4 5 6 t 4 3"),
     "M 0 0 C 1 2 C 3 4 C 5 6 Q 5 6 Q 9 9", ""},
    {"relative smooth cubic", PathDoc("M 0 0 c 1 2 3 4 5 6 s 4 3 5 4"), "M 0 0 C 1 2 C 3 4 C 5 6 C 7 8 C 9 9 C 10 10",
     ""},
    {"signs separate numbers", PathDoc("M-1-2-3-4"), "M -1 -2 L -3 -4", ""},
    {"an exponent belongs to its number", PathDoc("M1e-5 2L3E+1 4"), "M 1e-05 2 L 30 4", ""},
    {"a second point starts a number", PathDoc("M11.426.62L3 4"), "M 11.426 0.62 L 3 4", ""},
    {"numbers after Z repeat the close", PathDoc("M 0 0 L 4 0 Z 7 8 L 9 9"), "M 0 0 L 4 0 Z L 9 9", ""},
    {"each path ends the one before", Svg("<path d='M0 0L1 0z'/><path d='M5 5L6 5'/>"),
     "M 0 0 L 1 0 Z | M 5 5 L 6 5", ""},
    {"arcs are not implemented", PathDoc("M 0 0 L 10 0 A 5 5 0 0 1 10 10"), "M 0 0 L 10 0",
     "parse_path: Command A: NOT IMPLEMENTED YET"},
    {"missing number at the end", PathDoc("M 0 0 L 10"), "M 0 0", "parse_path: Unexpected end of path"},
    {"another command too early", PathDoc("M 0 0 L 10 C 1"), "M 0 0",
     "parse_path: Command L: bad or missing parameters"},
    {"invalid character", PathDoc("M 0 0 x 5"), "M 0 0", "path_tokenizer::next : Invalid Character x"},
    {"letters the tokenizer passes", PathDoc("M 0 0 F 1"), "M 0 0", "parse_path: Invalid Command F"},
    {"rect", Svg("<rect x='1' y='2' width='3' height='4'/>"), "M 1 2 L 4 2 L 4 6 L 1 6 Z", ""},
    {"rect with units", Svg("<rect x=' 1px' width='3px' height='4'/>"), "M 1 0 L 4 0 L 4 4 L 1 4 Z", ""},
    {"empty rect", Svg("<rect width='0' height='5'/>"), "", ""},
    {"negative width", Svg("<rect width='-1' height='5'/>"), "", "parse_rect: Invalid width: -1.000000"},
    {"negative height", Svg("<rect width='5' height='-2'/>"), "", "parse_rect: Invalid height: -2.000000"},
    {"line", Svg("<line x1='1' y1='2' x2='3' y2='4'/>"), "M 1 2 L 3 4", ""},
    {"polyline", Svg("<polyline points='1,2 3,4 5,6'/>"), "M 1 2 L 3 4 L 5 6", ""},
    {"polygon", Svg("<polygon points='1,2 3,4 5,6'/>"), "M 1 2 L 3 4 L 5 6 Z", ""},
    {"odd coordinates", Svg("<polygon points='1,2,3'/>"), "M 1 2", "parse_poly: Odd number of coordinates"},
    {"too few coordinates", Svg("<polyline points='1'/>"), "", "parse_poly: Too few coordinates"},
    {"nested path", Svg("<path d='M0 0'><path d='M1 1'/></path>"), "M 0 0", "start_element: Nested path"},
    {"shapes inside unknown elements", Svg("<defs><foo><path d='M 1 1 L 2 2'/></foo></defs>"), "M 1 1 L 2 2",
     ""},
    {"unknown colour name", Svg("<path fill='Red' d='M 1 1 L 2 2'/>"), "",
     "parse_color: Invalid color name 'Red'"},
    {"rotate with two arguments", Svg("<g transform='rotate(30,1)'/>"), "",
     "parse_rotate: Invalid number of arguments"},
    {"transform without parenthesis", Svg("<g transform='scale 2'/>"), "", "parse_transform_args: Invalid syntax"},
    {"matrix with three arguments", Svg("<g transform='matrix(1,2,3)'/>"), "",
     "parse_matrix: Invalid number of arguments"},
    {"too many arguments", Svg("<g transform='translate(1,2,3)'/>"), "", "parse_transform_args: Too many arguments"},
    {"malformed XML", "<svg><path d='M 1 1 L 2 2'/>", "M 1 1 L 2 2", "malformed"},
  };
  for (const DocumentCase& c : cases)
  {
    // A fresh renderer for each row keeps entries, and anything left over from a failed parse, out
    // of the next row.
    agg::svg::path_renderer path;
    // EXPECT rather than ASSERT lets the stored paths still be compared after a wrong error text,
    // and lets the remaining rows run.
    EXPECT_EQ(c.error, Parse(path, c.document)) << c.what;
    EXPECT_EQ(c.paths, Dump(path)) << c.what;
  }
}

// Parses a document holding one path with the given attributes and returns the fill colour
// recorded for it. The attributes are written ahead of d, in the order given, which matters for
// the rows that set both fill and fill-opacity.
agg::rgba8 FillOf(const std::string& attributes)
{
  agg::svg::path_renderer path;
  EXPECT_EQ("", Parse(path, Svg("<path " + attributes + " d='M 0 0 L 1 1'/>"))) << attributes;
  // The colour (1,2,3,4) matches no row of the table, so a document that did not store exactly one
  // path shows up as a mismatch instead of reading a record that may not exist.
  return path.path_count() == 1 ? path.path_attr(0).fill_color : agg::rgba8(1, 2, 3, 4);
}

TEST(AggSvgParser, ColoursAndOpacities)
{
  struct Case
  {
    const char* attributes;
    int r, g, b, a;
  } const cases[] = {
    {"fill='#FF8000'", 255, 128, 0, 255},
    {"fill='#f00'", 255, 0, 0, 255},
    {"fill='#2e3436'", 0x2e, 0x34, 0x36, 255},
    {"fill='red'", 255, 0, 0, 255},
    {"fill='  cornflowerblue'", 100, 149, 237, 255},
    {"fill='yellowgreen'", 154, 205, 50, 255},
    {"fill='aliceblue'", 240, 248, 255, 255},
    {"fill='zzzzzzzzzzz'", 0, 0, 0, 0},
    {"fill-opacity='0.5' fill='red'", 255, 0, 0, 255},
    {"fill='red' fill-opacity='0.5'", 255, 0, 0, 128},
    {"fill='red' fill-opacity='2.0'", 255, 0, 0, 255},
    {"fill='red' fill-opacity='-1'", 255, 0, 0, 0},
    {"style='fill : lime ; fill-opacity:0.25'", 0, 255, 0, 64},
  };
  for (const Case& c : cases)
  {
    const agg::rgba8 color = FillOf(c.attributes);
    EXPECT_EQ(c.r, color.r) << c.attributes;
    EXPECT_EQ(c.g, color.g) << c.attributes;
    EXPECT_EQ(c.b, color.b) << c.attributes;
    EXPECT_EQ(c.a, color.a) << c.attributes;
  }
  // Fixes the size of the colour table, so adding or removing a name has to be matched here.
  EXPECT_EQ(148u, agg::svg::named_color_count());
}

// One document with five paths covers inheritance. The first three share a group and add their own
// settings to its red fill and blue stroke, the fourth sits in a second group that mixes style and
// a plain attribute, and the fifth stands outside both.
TEST(AggSvgParser, PresentationAttributesOfPathsAndGroups)
{
  agg::svg::path_renderer path;
  ASSERT_EQ("", Parse(path, Svg("<g fill='red' stroke='blue' stroke-width='3px'>"
                                "<path d='M 0 0 L 1 1' stroke-linejoin='round' stroke-linecap='round'/>"
                                "<path d='M 0 0 L 1 1' stroke-linejoin='bevel' stroke-linecap='square'"
                                " stroke-miterlimit='7' stroke-opacity='0.5'/>"
                                "<path d='M 0 0 L 1 1' stroke-linejoin='odd' stroke-linecap='odd' fill='none'"
                                " style='stroke:none'/></g>"
                                "<g style='stroke:lime' fill='red'><path d='M 0 0 L 1 1'/></g>"
                                "<path d='M 0 0 L 1 1'/>")));
  // This has to be an ASSERT: the records 0 to 4 are read by index below and must exist.
  ASSERT_EQ(5u, path.path_count());
  const agg::svg::path_attributes& first = path.path_attr(0);
  EXPECT_TRUE(first.fill_flag);
  EXPECT_EQ(255, first.fill_color.r);
  EXPECT_TRUE(first.stroke_flag);
  EXPECT_EQ(255, first.stroke_color.b);
  // The width was written as "3px"; the unit is dropped and the number kept.
  EXPECT_EQ(3.0, first.stroke_width);
  EXPECT_EQ(agg::round_join, first.line_join);
  EXPECT_EQ(agg::round_cap, first.line_cap);
  const agg::svg::path_attributes& second = path.path_attr(1);
  EXPECT_EQ(agg::bevel_join, second.line_join);
  EXPECT_EQ(agg::square_cap, second.line_cap);
  EXPECT_EQ(7.0, second.miter_limit);
  // The path's own stroke-opacity changes the alpha of the blue inherited from the group, 0.5 x
  // 255 rounded to 128.
  EXPECT_EQ(128, second.stroke_color.a);
  // The unknown join and cap name "odd" raises no error and leaves miter and butt. Both colours
  // inherited from the group are switched off, the fill through an attribute and the stroke
  // through the style.
  const agg::svg::path_attributes& third = path.path_attr(2);
  EXPECT_EQ(agg::miter_join, third.line_join);
  EXPECT_EQ(agg::butt_cap, third.line_cap);
  EXPECT_FALSE(third.fill_flag);
  EXPECT_FALSE(third.stroke_flag);
  // Every attribute of a group applies, whatever its order.
  const agg::svg::path_attributes& fourth = path.path_attr(3);
  EXPECT_TRUE(fourth.stroke_flag);
  EXPECT_EQ(255, fourth.stroke_color.g);
  EXPECT_EQ(255, fourth.fill_color.r);
  // Outside the groups the defaults are back: black fill, no stroke.
  const agg::svg::path_attributes& last = path.path_attr(4);
  EXPECT_EQ(0, last.fill_color.r);
  EXPECT_TRUE(last.fill_flag);
  EXPECT_FALSE(last.stroke_flag);
  // An empty stack after the parse shows that whatever the elements pushed was popped again.
  EXPECT_EQ(0u, path.attr_stack_size());
}

// The rightmost transform reaches the point first, as in SVG. "translate(10) rotate(90)" turns
// (1,0) to (0,1) and then moves it to (10,1); the reverse order moves it to (11,0) and then turns
// it to (0,11). "rotate(90 5 5)" takes the offset (-4,-5) from the centre, turns it to (5,-4) and
// lands on (10,1). An unknown name such as "bogus" is skipped, and the list goes on after it.
TEST(AggSvgParser, TransformListsActInOrder)
{
  struct Case
  {
    const char* transform;
    double x, y; // where (1, 0) lands
  } const cases[] = {
    {"translate(10) rotate(90)", 10, 1},
    {"translate(3,4)", 4, 4},
    {"translate(1e-5,2)", 1.00001, 2},
    {"translate(11.426.62)", 12.426, 0.62},
    {"scale(2)", 2, 0},
    {"scale(2,3)", 2, 0},
    {"rotate(90 5 5)", 10, 1},
    {"matrix(1,2,3,4,5,6)", 6, 8},
    {"skewY(45)", 1, 1},
    {"rotate(90) translate(10)", 0, 11},
    {"bogus translate(1)", 2, 0},
  };
  for (const Case& c : cases)
  {
    agg::svg::path_renderer path;
    ASSERT_EQ("", Parse(path, Svg(std::string("<g transform='") + c.transform + "'><path d='M0 0'/></g>")));
    // transform() overwrites its arguments, so the point has to be set anew for each row.
    double x = 1, y = 0;
    path.path_attr(0).transform.transform(&x, &y);
    EXPECT_NEAR(c.x, x, 1e-9) << c.transform;
    EXPECT_NEAR(c.y, y, 1e-9) << c.transform;
  }
  // skewX moves a point by its y, so the table's point (1, 0) would not show it. Here (0, 1) has
  // to move to x = tan 45° = 1.
  agg::svg::path_renderer skew;
  ASSERT_EQ("", Parse(skew, Svg("<path transform='skewX(45)' d='M0 0'/>")));
  double x = 0, y = 1;
  skew.path_attr(0).transform.transform(&x, &y);
  EXPECT_NEAR(1.0, x, 1e-9);
}

// The title is read from the parser itself, so this test wires parser and handler by hand instead
// of calling Parse. The handler is set before ParseDocument. The desc after the title must not add
// to the text.
TEST(AggSvgParser, TitleKeepsItsFirst255Bytes)
{
  agg::svg::path_renderer path;
  agg::svg::parser parser(path);
  agg::svg::svg_xml_handler handler(parser);
  parser.SetHandler(&handler);
  const std::string title(300, 'T');
  ASSERT_TRUE(parser.ParseDocument(Svg("<title>" + title + "</title><desc>no</desc>").c_str(), nullptr));
  EXPECT_EQ(title.substr(0, 255), parser.title());
}

TEST(AggSvgParser, NumbersReadExactlyAsTheCLibraryDoes)
{
  // Seeded number texts of every shape the grammar allows, read to the same double as strtod.
  std::mt19937 random(42);
  // Zero digits give an empty string, which is how numbers without an integer part, such as ".5",
  // come about.
  auto digits = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
      text += static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int i = 0; i < 20000; ++i)
  {
    std::string text = random() % 3 == 0 ? "-" : random() % 5 == 0 ? "+" : "";
    text += digits(static_cast<int>(random() % 12));
    if (random() % 2 == 0)
      text += "." + digits(1 + static_cast<int>(random() % 12));
    // Without an integer part or a fraction the text is empty or a lone sign, which is not a
    // number; the 7 makes it one.
    if (text.find_first_of("0123456789") == std::string::npos)
      text += "7";
    if (random() % 4 == 0)
      text += std::string("e") + (random() % 2 ? "-" : "") + std::to_string(random() % 40);
    double value = 0.0;
    const char* end = agg::svg::scan_number(text.c_str(), value);
    // The returned pointer is the first character not read, so here it has to be the end of the
    // text.
    ASSERT_EQ(text.c_str() + text.size(), end) << text;
    const double expected = std::strtod(text.c_str(), nullptr);
    // Comparing the bytes also tells -0.0 from 0.0, which == treats as equal; texts such as "-0"
    // can come up.
    ASSERT_EQ(0, std::memcmp(&expected, &value, sizeof(double))) << text;
  }
  // Texts where the number may end before the text does. "1e" and "1e+" read as 1, because an
  // exponent without digits is not taken. "0x10" stops after the 0, where strtod would read
  // hexadecimal, so these rows carry their own values instead of asking the library. An exponent
  // too large gives infinity and is still consumed whole.
  struct Case
  {
    const char* text;
    size_t length;
    double value;
  } const cases[] = {
    {"1e-5", 4, 1e-5},      {"11.426.62", 6, 11.426}, {".62", 3, 0.62},          {"-.5e2x", 5, -50.0},
    {"1e", 1, 1.0},          {"1e+", 1, 1.0},          {"0x10", 1, 0.0},          {"5.", 2, 5.0},
    {"123456789012345678901234", 24, 123456789012345678901234.0},
    {"1e400", 5, HUGE_VAL},  {"-", 0, 0.0},            {".", 0, 0.0},             {"e5", 0, 0.0},
  };
  for (const Case& c : cases)
  {
    double value = 0.0;
    EXPECT_EQ(c.length, static_cast<size_t>(agg::svg::scan_number(c.text, value) - c.text)) << c.text;
    // A length of 0 means no number was found, so there is no value to compare.
    if (c.length > 0)
    {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
}

} // namespace
