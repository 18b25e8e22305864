/*
 * Asks GDK for its default display on each call, keeping no state.
 */
#include "Platform/Display.h"

#include <gdk/gdk.h>

namespace Platform {

bool HasDisplay()
{
  return gdk_display_get_default() != nullptr;
}

} // namespace Platform
