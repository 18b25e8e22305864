#include "UI/Designer/DesignerOpaqueClasses.h"

#include "UI/Controls/ComboBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/PixmapButton.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/SimpleSliderGroup.h"

namespace UI {

namespace {

template <class T>
bool Is(const Window* window)
{
  return dynamic_cast<const T*>(window) != nullptr;
}

} // namespace

// The one list of widget classes the designer treats as a whole. The knob, the slider and the slider
// group join it when those controls exist.
bool IsOpaqueToDesigner(const Window* window)
{
  return Is<ComboBox>(window) || Is<ListBox>(window) || Is<PushButton>(window) || Is<PixmapButton>(window) ||
         Is<SimpleSliderGroup>(window) || Is<Edit>(window);
}

} // namespace UI
