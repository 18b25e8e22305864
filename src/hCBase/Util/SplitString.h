#pragma once

#include "Util/String.h"

#include <vector>

// The pieces of the text between every separator byte, empty pieces kept: a text without a separator
// gives itself (nothing when it is empty); a text that ends with the separator ends with a null piece.
std::vector<String> SplitString(char separator, const String& text);
