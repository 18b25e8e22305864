// The readout: one line below the frame telling what the designer has selected and where.
#include "UI/Designer/Design.h"

#include "UI/Canvas.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/PlatformSupport.h"
#include "UI/Window.h"
#include "Util/PropertyTypeRegistry.h"

namespace UI {

namespace {

// Names and values are separate lists that may differ in length, so a missing name reads as empty
// and a missing value as 0.
String MetricSuffix(const Window* window, unsigned int index)
{
  const std::vector<String>& names = window->GetMetricNames();
  const std::vector<int>& values = window->GetMetrics();
  const String name = index < names.size() ? names[index] : String("");
  const int value = index < values.size() ? values[index] : 0;
  return String(" [%1 %2]").Arg(name).Arg(value);
}

// Starts at the parent, so a window does not count as its own descendant.
bool IsProperDescendant(const Window* window, const Window* ancestor)
{
  for (const Window* w = window->GetParent(); w; w = w->GetParent())
  {
    if (w == ancestor)
      return true;
  }
  return false;
}

} // namespace

// The first state that applies decides the text: trim mode, an open question, an open prompt, and
// only then the selection.
void Design::UpdateReadout()
{
  if (m_bTrimMode)
  {
    if (m_bTrimEntireFrame)
      SetReadoutText("ScreenShot trim mode: [entire frame]");
    else
      SetReadoutText(String("ScreenShot trim mode: [%1,%2 %3x%4]")
                       .Arg(m_trimRect.left)
                       .Arg(m_trimRect.top)
                       .Arg(m_trimRect.right - m_trimRect.left + 1)
                       .Arg(m_trimRect.bottom - m_trimRect.top + 1));
    return;
  }
  if (m_pendingCommand.IsValid())
  {
    const char command = m_pendingCommand.GetValue();
    if (command == 'a' || command == 'A')
      SetReadoutText("Align (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight, Center (V)ertical, (C)enter "
                     "Horizontal?");
    else if (command == 's' || command == 'S')
      SetReadoutText("Space (H)orizontally, (V)ertically?");
    return;
  }
  if (m_newPrompt.IsValid() || m_editPrompt.IsValid())
  {
    const char kind = m_newPrompt.IsValid() ? m_newPrompt.GetValue() : m_editPrompt.GetValue();
    // A prompt of any other kind leaves the present text standing.
    if (kind != 'B')
      return;
    if (m_bPromptSecondField)
      SetReadoutText(String("Enter Button caption: ") + m_promptText);
    else
      SetReadoutText(String("Enter Button name: ") + m_promptName);
    return;
  }
  if (m_selection.empty())
  {
    SetReadoutText("no objects selected");
    return;
  }
  if (m_selection.size() == 1)
  {
    const Window* window = m_selection.front();
    const Rect& r = window->GetRect();
    String suffix("");
    // A chosen metric takes precedence over the current property, and the property is shown only
    // if it belongs to this window.
    if (m_metricIndex.IsValid())
    {
      suffix = MetricSuffix(window, m_metricIndex.GetValue());
    }
    else if (m_currentProperty.m_bOn && m_currentProperty.m_pHolder == window)
    {
      Canvas* canvas = m_pFrame->GetCanvas();
      const auto& properties = window->GetProperties();
      const auto entry = properties.find(m_currentProperty.m_name);
      String name, typeName, value;
      // The order matters: the canvas and its type registry must exist and the entry must be found
      // before it is dereferenced. If any test fails, the suffix stays empty.
      if (canvas && canvas->GetPropertyTypes() && entry != properties.end() &&
          canvas->GetPropertyTypes()->Serialize(*entry, name, typeName, value))
        suffix = String(" Property \"%1\" (%2): \"%3\"").Arg(name).Arg(typeName).Arg(value);
    }
    SetReadoutText(String("Name: %1: [%2,%3 %4x%5]%6")
                     .Arg(window->GetName())
                     .Arg(r.left)
                     .Arg(r.top)
                     .Arg(window->GetWidth())
                     .Arg(window->GetHeight())
                     .Arg(suffix));
    return;
  }

  // The nearest common ancestor measures the box, as a layout file would place it.
  const Window* reference = m_selection.front()->GetParent();
  // Climbs until every selected window lies strictly below the reference. If a window and its own
  // child are both selected, this ends at the window's parent or higher. Without a common ancestor
  // it ends at null, and the box stays in canvas coordinates.
  while (reference)
  {
    bool all = true;
    for (const Window* window : m_selection)
      all = all && IsProperDescendant(window, reference);
    if (all)
      break;
    reference = reference->GetParent();
  }
  // Starts from a real rectangle rather than an empty one, so the union covers the selected
  // windows alone.
  Rect box = m_selection.front()->GetCanvasRect();
  for (const Window* window : m_selection)
    box = Rect::Union(box, window->GetCanvasRect());
  if (reference)
    box.Offset(-reference->GetCanvasPosition().x, -reference->GetCanvasPosition().y);
  // The first window's metric stands for the group, though the arrow keys step it in each selected
  // window that has it.
  const String suffix = m_metricIndex.IsValid() ? MetricSuffix(m_selection.front(), m_metricIndex.GetValue())
                                                : String("");
  SetReadoutText(String("%1 objects [%2,%3 %4x%5]%6")
                   .Arg(static_cast<unsigned int>(m_selection.size()))
                   .Arg(box.left)
                   .Arg(box.top)
                   .Arg(box.right - box.left + 1)
                   .Arg(box.bottom - box.top + 1)
                   .Arg(suffix));
}

// Shows the text and fits the readout window around it. Does nothing until the host window, its
// native view, the box and the text control all exist, so callers need not check.
void Design::SetReadoutText(const String& text)
{
  Native::HostWindow* host = m_pReadoutHostWindow.get();
  if (!host || !m_pReadoutBox || !m_pReadoutText || !host->GetNativeView())
    return;
  m_pReadoutText->SetText(text);
  // Measured after SetText, so the size belongs to the new text.
  const int w = m_pReadoutText->GetWidth();
  const int h = m_pReadoutText->GetHeight();
  // Leaves five pixels on each side: a text of 200 by 16 needs a content area of 210 by 26,
  // written with inclusive edges as 0 to 209 and 0 to 25. The result adds the window's own frame.
  const Rect frameRect =
    Native::GetFrameRectForContentRect(Rect(0, w + 9, 0, h + 9), false, host->m_style, host->GetTitle());
  const Rect current = host->GetWindowRect();
  // Keeps the top-left corner where it is, so the readout only grows or shrinks to the right and
  // downwards.
  host->SetWindowRect(current.left, current.top, frameRect.right - frameRect.left + 1,
                      frameRect.bottom - frameRect.top + 1);
  m_pReadoutBox->SetRect(0, 0, w + 10, h + 10);
  m_pReadoutText->SetRect(5, 5, w, h);
}

} // namespace UI
