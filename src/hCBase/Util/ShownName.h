#pragma once

#include "Util/String.h"

#include <cstdint>
#include <string>

namespace Util {

// Names longer than this are cut where a window or a message shows them: none shows more of a name,
// and a name of megabytes (a report may hold one) froze the window that laid it out.
const uint32_t kMaxShownNameBytes = 256;

// The one cut of shown text: past kMaxShownNameBytes, cut before the character that the limit falls in
// and ended with an ellipsis; a shorter text comes back unchanged. The bytes are left as they are: a
// byte that starts no character of at most four bytes reaching past the limit is a character of its
// own, so the cut never moves back more than three bytes. What is sent or acted on keeps the text whole.
String CutShownName(const String& name);

// Any text from outside the program as a window, a message or the clipboard shows it: names from a
// report, the crash server's identifier, the update server's texts, file names in questions.
// - Bytes that are not UTF-8 become U+FFFD, one for each piece that cannot start a character (the
//   writer may have used another encoding).
// - Characters that act instead of showing are removed: the C0 controls (line breaks, tabs and the
//   escape of terminal sequences among them), DEL, the C1 controls, the line and paragraph separators,
//   and Unicode's format characters (category Cf): the bidirectional controls (U+061C, U+200E, U+200F,
//   U+202A to U+202E, U+2066 to U+2069), which would show the text in another order than its
//   characters, and the invisible ones (U+00AD, U+200B to U+200D, U+2060 to U+2064, U+FEFF, the tags
//   U+E0001 and U+E0020 to U+E007F, and the rest of the category). Removed rather than marked: the text
//   is also copied (a crash ID pasted into a mail must be the ID, not the ID with characters no one
//   sees), and what is left reads in the order it is stored.
// - The result is cut by CutShownName.
// Null stays null.
String ShownText(const String& text);
String ShownText(const char* text);
std::string ShownText(const std::string& text);

// A path from outside as a line or a window shows it: cleaned as ShownText cleans a text, and, when the
// whole is longer than kMaxShownNameBytes, cut in its folders (ended with an ellipsis before the last
// slash), never in its last component, the name of the file itself, when that is no longer than a name
// can be (kMaxNameBytes). A longer last component names no file, and is cut as ShownText cuts. What is
// opened or removed keeps the path whole.
const uint32_t kMaxNameBytes = 255;
String ShownPath(const String& path);
String ShownPath(const char* path);
std::string ShownPath(const std::string& path);

// Writes one line to standard error, formatted as printf does, in one write, through the process's one
// writer (Util/StandardErrorWriter.h), waiting at most half a second for it. Every line the program prints
// goes through here: whatever the pieces hold, the line is one line, with every character ShownText
// removes taken out of it (line breaks, terminal escapes, format characters) and bytes that are not UTF-8
// shown as U+FFFD. Nothing is cut, so the outside text in a line (a path, a name, a server's words) still
// goes through ShownText (a path through ShownPath) first, which also bounds its length.
void SayLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Util
