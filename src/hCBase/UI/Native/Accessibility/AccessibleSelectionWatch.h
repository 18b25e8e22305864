#pragma once

#include "Util/CheckedValue.h"
#include "Util/Object.h"

namespace UI::Native {

class AccessibleListBox;

// Hears a list box's selection change and lets the list's node tell assistive technology. Being an
// Object, its connection to the list ends when the node lets it go.
class AccessibleSelectionWatch : public Object
{
public:
  explicit AccessibleSelectionWatch(AccessibleListBox* node);

  void OnSelectionChanged(const checked_value<unsigned int>& current);

private:
  AccessibleListBox* m_pNode;
};

} // namespace UI::Native
