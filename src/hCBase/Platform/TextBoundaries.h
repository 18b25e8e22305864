#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

// Where the characters a reader sees start in a UTF-8 text, as byte offsets: a letter and the marks
// written over or under it, a syllable of conjoining jamo, or an emoji with its modifiers and joiners
// is one character, by Unicode's rules as the desktop's text system applies them. A text is cut only
// at one of these offsets, so that no mark is left without its letter. Text that is not UTF-8 starts a
// character at every byte that is not a continuation byte.
std::vector<size_t> CharacterStarts(const std::string& text);

} // namespace Platform
