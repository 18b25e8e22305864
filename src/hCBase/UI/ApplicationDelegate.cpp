/*
 * Passes opened files to the main window's m_filesOpened, or queues them while no window is
 * registered. Registering a window does not deliver the queue; DealWithPendingOpenedFiles has to
 * be called afterwards.
 */
#include "UI/ApplicationDelegate.h"

#include "UI/ApplicationMainWindow.h"

namespace UI {
namespace Native {

namespace {

ApplicationDelegate* g_pDelegate = nullptr;

} // namespace

ApplicationDelegate::~ApplicationDelegate()
{
  if (g_pDelegate == this)
    g_pDelegate = nullptr;
}

void ApplicationDelegate::SetApplicationMainWindow(ApplicationMainWindow* mainWindow)
{
  m_pMainWindow = mainWindow;
}

void ApplicationDelegate::OpenFiles(const std::vector<String>& paths)
{
  if (!m_pMainWindow)
  {
    m_pendingOpenedPaths.insert(m_pendingOpenedPaths.end(), paths.begin(), paths.end());
    return;
  }
  m_pMainWindow->m_filesOpened.Emit(paths);
}

void ApplicationDelegate::DealWithPendingOpenedFiles()
{
  if (!m_pMainWindow || m_pendingOpenedPaths.empty())
    return;
  std::vector<String> paths;
  // Emptied before emitting, so a slot that calls back in cannot deliver the same paths twice.
  paths.swap(m_pendingOpenedPaths);
  m_pMainWindow->m_filesOpened.Emit(paths);
}

ApplicationDelegate* GetApplicationDelegate()
{
  return g_pDelegate;
}

void SetApplicationDelegate(ApplicationDelegate* applicationDelegate)
{
  g_pDelegate = applicationDelegate;
}

} // namespace Native
} // namespace UI
