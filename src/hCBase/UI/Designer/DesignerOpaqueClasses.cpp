#include "UI/Designer/DesignerOpaqueClasses.h"

#include "UI/Controls/ComboBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/Knob.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/PixmapButton.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/SimpleSliderGroup.h"

namespace UI {

namespace {

template <class T>
bool Is(const Window* window)
{
  return dynamic_cast<const T*>(window) != nullptr;
}

} // namespace

// The one list of widget classes the designer treats as a whole (the slider group derives from the simple
// one).
bool IsOpaqueToDesigner(const Window* window)
{
  return Is<ComboBox>(window) || Is<Knob>(window) || Is<ListBox>(window) || Is<PushButton>(window) ||
         Is<PixmapButton>(window) || Is<Slider>(window) || Is<SimpleSliderGroup>(window) || Is<Edit>(window);
}

} // namespace UI
