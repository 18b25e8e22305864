/*
 * Turns the list's selection signal into AnnounceSelection, ignoring the signal's argument;
 * m_pNode is not owned and must outlive the watch.
 */
#include "UI/Native/Accessibility/AccessibleSelectionWatch.h"

#include "UI/Native/Accessibility/AccessibleListBox.h"

namespace UI::Native {

AccessibleSelectionWatch::AccessibleSelectionWatch(AccessibleListBox* node)
  : Object(String("AccessibleSelectionWatch"))
  , m_pNode(node)
{
}

void AccessibleSelectionWatch::OnSelectionChanged(const checked_value<unsigned int>&)
{
  m_pNode->AnnounceSelection();
}

} // namespace UI::Native
