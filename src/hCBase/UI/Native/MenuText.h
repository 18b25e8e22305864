#pragma once

#include "Util/String.h"

namespace UI {
namespace Native {

// The Windows-style mnemonic marks ("&" before a letter) that menu texts may carry. The menus show
// plain text, so the marks are taken out before a text reaches a native item.
class MenuText
{
public:
  // For appended items: a text holding "&&" keeps its single marks and has every "&&" turned into "&";
  // any other text loses every "&".
  static String ForAppend(const String& text);
  // For renamed items and menu titles: every "&" goes, pairs included.
  static String WithoutMarks(const String& text);
};

} // namespace Native
} // namespace UI
