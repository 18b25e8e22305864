#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// The desktop's clipboard (the CLIPBOARD selection). Main thread only; every call does nothing, or
// finds nothing, while no display is open.
namespace SystemClipboard {

// Replaces the clipboard's contents. With a format name the data is offered under that target; with a
// text it is also offered as text under the usual text targets. Null pointers leave a part out; with
// both left out nothing changes.
void Put(const std::string* pFormatName, const std::vector<uint8_t>& data, const std::string* pText);

// The bytes offered under a target; false when the clipboard does not offer it. Another program's
// answer is awaited at most 2 seconds: without one, false, and a line on standard error.
bool GetContents(const std::string& target, std::vector<uint8_t>& out);

// The clipboard's text as UTF-8; false when it holds none. Waits as GetContents does.
bool GetText(std::string& out);

// Hands what we own to the clipboard manager, where one runs, so that it outlives the process.
void Store();

} // namespace SystemClipboard
} // namespace Platform
