#pragma once

#include "Util/String.h"

#include <vector>

namespace Updater {

// A newer version of an installed product, as the update server lists it.
struct UpdateEntry
{
  String m_product;          // as the server and the preferences spell it
  String m_installedVersion; // the text from the preferences
  String m_newVersion;       // the text from the server
  String m_link;             // the download address, without line feeds and carriage returns
  String m_edition;          // null when the server's line has no fifth field
  std::vector<String> m_productNumbers; // empty when the line has no fourth field
};

} // namespace Updater
