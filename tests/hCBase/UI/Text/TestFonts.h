#pragma once

// Font files that tests build from the fixture's fonts: copies under names no installed font has, and
// collections of them. Registered test fonts stay registered for the whole process, so their names
// must not take over the names that other tests look up.

#include <string>
#include <vector>

namespace hc::test {

// The bytes of the TrueType file at sourcePath with a new name table naming it family, style and
// postScriptName.
std::string RenamedFont(const std::string& sourcePath, const std::string& family, const std::string& style,
                        const std::string& postScriptName);

// A font collection whose face k is fonts[faces[k]]; each font's tables are stored once.
std::string BuildCollection(const std::vector<std::string>& fonts, const std::vector<int>& faces);

} // namespace hc::test
