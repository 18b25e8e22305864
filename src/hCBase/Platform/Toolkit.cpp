#include "Platform/Toolkit.h"

#include "Platform/CurlLibrary.h"
#include "Util/String.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

namespace Platform {

bool StartToolkit()
{
  if (gdk_display_get_default() == nullptr)
  {
    // Before the toolkit starts threads that read the environment.
    CurlLibrary::ForgetFileVariables();
    gdk_set_allowed_backends("x11");
    gtk_init_check(nullptr, nullptr);
  }
  String::RestoreNumericLocale();
  return gdk_display_get_default() != nullptr;
}

} // namespace Platform
