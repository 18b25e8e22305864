#pragma once

#include <string>

namespace hc::test {

// Points FONTCONFIG_FILE at tests/support/fonts.conf (the Liberation, DejaVu and Droid folders only),
// so that measured and drawn text never depends on the desktop. fontconfig reads the variable once per
// process, so call this before anything looks up a font (a fixture's SetUp will do).
void UseFixtureFonts();

// The fixture's font files, for tests that open them directly.
std::string FixtureFontPath(const std::string& fileName);

} // namespace hc::test
