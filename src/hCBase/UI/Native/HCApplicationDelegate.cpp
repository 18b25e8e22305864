#include "UI/Native/HCApplicationDelegate.h"

#include "UI/Application.h"
#include "UI/ApplicationMainWindow.h"
#include "UI/HostWindow.h"
#include "UI/Native/Menu.h"

#include <gtk/gtk.h>

namespace UI::Native {

HCApplicationDelegate::HCApplicationDelegate() = default;

HCApplicationDelegate::~HCApplicationDelegate()
{
  if (m_pendingDelivery)
    g_source_remove(m_pendingDelivery);
}

void HCApplicationDelegate::SetApplicationMainWindow(ApplicationMainWindow* mainWindow)
{
  ApplicationDelegate::SetApplicationMainWindow(mainWindow);
  // Paths whose delivery came too early are not lost: they reach the main window once it has
  // registered, on the next pass of the loop (it registers from its constructor, before the classes
  // derived from it have connected to its signal).
  if (mainWindow && !m_pendingOpenedPaths.empty())
    ScheduleDelivery();
}

void HCApplicationDelegate::OpenFiles(const std::vector<String>& paths)
{
  const bool bFirstPending = !m_pMainWindow && m_pendingOpenedPaths.empty();
  ApplicationDelegate::OpenFiles(paths);
  // Without a main window the first batch is delivered one pass of the main loop later, when start-up
  // has had the chance to register it.
  if (bFirstPending && !m_pendingOpenedPaths.empty())
    ScheduleDelivery();
}

void HCApplicationDelegate::ScheduleDelivery()
{
  if (m_pendingDelivery)
    return;
  m_pendingDelivery = g_idle_add(
    +[](gpointer data) -> gboolean {
      auto* self = static_cast<HCApplicationDelegate*>(data);
      self->m_pendingDelivery = 0;
      self->DealWithPendingOpenedFiles();
      return G_SOURCE_REMOVE;
    },
    this);
}

void HCApplicationDelegate::InvokeMenuHandler(int tag)
{
  HostWindow* pHost = m_pMainWindow ? m_pMainWindow->GetHostWindow() : nullptr;
  Menu* pMenu = pHost ? pHost->GetMenu() : nullptr;
  if (!pMenu)
  {
    if (GdkDisplay* pDisplay = gdk_display_get_default())
      gdk_display_beep(pDisplay);
    return;
  }
  pMenu->Invoke(static_cast<unsigned int>(tag));
}

void HCApplicationDelegate::Quit()
{
  ::Application* pApplication = ::Application::s_pInstance;
  // The application ends, from inside a dialog's or an editor's loop too, as a close of its main window
  // ends it.
  if (pApplication && pApplication->QueryQuit())
    pApplication->QuitAll();
}

bool HCApplicationDelegate::ValidateMenuItem()
{
  GList* pWindows = gtk_window_list_toplevels();
  bool bModalActive = false;
  for (GList* p = pWindows; p; p = p->next)
  {
    GtkWindow* pWindow = GTK_WINDOW(p->data);
    if (gtk_window_is_active(pWindow) && gtk_window_get_modal(pWindow))
      bModalActive = true;
  }
  g_list_free(pWindows);
  return !bModalActive;
}

} // namespace UI::Native
