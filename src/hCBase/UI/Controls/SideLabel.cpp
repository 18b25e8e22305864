/*
 * Settles who deletes a caption that sits beside its control.
 */
#include "UI/Controls/SideLabel.h"

#include "UI/Frame.h"
#include "UI/Window.h"

namespace UI {

void SideLabel::DeleteWithControl(const Window& control, Window* label)
{
  if (label == nullptr)
    return;
  const Window* parent = control.GetParent();
  const Frame* frame = control.GetFrame();
  // With neither parent nor frame the owner counts as dying, so nothing is deleted.
  const bool ownerDying = parent != nullptr ? parent->IsDestroying() : (frame == nullptr || frame->IsDestroying());
  if (!ownerDying)
    delete label;
}

} // namespace UI
