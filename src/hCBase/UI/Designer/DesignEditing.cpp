// The designer's editing commands: metric and property modes, text prompts, find, creating and deleting
// windows, the no-select list, layout files and the screenshot keys.
#include "UI/Designer/Design.h"

#include "UI/Canvas.h"
#include "UI/Controls/PushButton.h"
#include "UI/DialogBase.h"
#include "UI/Designer/DesignerMessages.h"
#include "UI/Frame.h"
#include "UI/LayoutFile.h"
#include "UI/PlatformSupport.h"
#include "UI/Window.h"
#include "UI/WindowFactory.h"
#include "Util/PropertyTypeRegistry.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace UI {

// Steps through the metrics of the first selected window, so the selection must not be empty.
// Going past either end leaves the mode: with 3 metrics, forward runs none, 0, 1, 2, none, and
// backwards none, 2, 1, 0, none.
void Design::StepMetricMode(bool backwards)
{
  const unsigned int count = static_cast<unsigned int>(m_selection.front()->GetMetrics().size());
  if (count == 0)
  {
    m_metricIndex.Reset();
    return;
  }
  if (!m_metricIndex.IsValid())
    m_metricIndex = backwards ? count - 1 : 0u;
  else if (!backwards && m_metricIndex.GetValue() + 1 < count)
    m_metricIndex = m_metricIndex.GetValue() + 1;
  else if (backwards && m_metricIndex.GetValue() > 0)
    m_metricIndex = m_metricIndex.GetValue() - 1;
  else
    m_metricIndex.Reset();
}

// Needs a non-empty selection. Unlike the metric mode it wraps around and does not end: with A, B
// and C, forward from C gives A and backwards from A gives C.
void Design::StepPropertyMode(bool backwards)
{
  Window* window = m_selection.front();
  const Util::PropertyHolder::PropertyMap& properties = window->GetProperties();
  if (properties.empty())
  {
    EndPropertyMode();
    return;
  }
  auto current = properties.find(m_currentProperty.m_name);
  // A first call, another holder or a name that has vanished starts at the first property, even
  // when stepping backwards.
  if (!m_currentProperty.m_bOn || m_currentProperty.m_pHolder != window || current == properties.end())
  {
    m_currentProperty.m_pHolder = window;
    m_currentProperty.m_name = properties.begin()->first;
    m_currentProperty.m_bOn = true;
    return;
  }
  // The wrap is tested first because stepping back from begin() is undefined.
  if (backwards)
    current = current == properties.begin() ? std::prev(properties.end()) : std::prev(current);
  else if (++current == properties.end())
    current = properties.begin();
  m_currentProperty.m_name = current->first;
}

// False can mean that the designer no longer exists, so callers must return then without touching
// any member.
bool Design::AskForText(String& text)
{
  // Both values are locals, so they outlive the designer. The check below reads *alive before the
  // members m_uGeneration and m_bActive, which may be gone.
  const auto alive = m_life.Watch();
  const unsigned int generation = m_uGeneration;
  const Point centre(100, m_pFrame->m_clientHeight - 50);
  const bool accepted =
    Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(200), std::vector<uint8_t>(), false, 0);
  // The editor's loop runs ticks: the designer may have gone inactive or away meanwhile.
  return accepted && *alive && generation == m_uGeneration && m_bActive;
}

void Design::EditProperty()
{
  String text("");
  if (!AskForText(text) || !m_currentProperty.m_bOn || !m_currentProperty.m_pHolder)
    return;
  Canvas* canvas = m_pFrame->GetCanvas();
  Util::PropertyTypeRegistry* registry = canvas ? canvas->GetPropertyTypes() : nullptr;
  Window* holder = m_currentProperty.m_pHolder;
  // Looked up only after the editor has closed, since its loop may have changed the holder's
  // properties.
  const auto entry = holder->GetProperties().find(m_currentProperty.m_name);
  String name, typeName, value;
  // Serialize is needed here for the name and type name. The old value is dropped, and Deserialize
  // gets the typed text in its place.
  if (!registry || entry == holder->GetProperties().end() || !registry->Serialize(*entry, name, typeName, value))
    return;
  registry->Deserialize(*holder, name, typeName, text);
}

void Design::EditPrompt(unsigned int key, bool shift)
{
  // Typing goes to the name until AcceptPrompt has switched to the second field.
  String& field = m_bPromptSecondField ? m_promptText : m_promptName;
  if (key == 8)
  {
    if (!field.IsEmpty())
      field = field.Left(field.Length() - 1);
    return;
  }
  char c = 0;
  // Letters arrive as capital codes, so without shift 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'.
  // Shift does not change digits, and other keys add nothing.
  if (key == ' ' || (key >= '0' && key <= '9'))
    c = static_cast<char>(key);
  else if (key >= 'A' && key <= 'Z')
    c = static_cast<char>(shift ? key : key - 'A' + 'a');
  if (c)
    field = field + String(std::string(1, c).c_str());
}

void Design::AcceptPrompt()
{
  // The first call only moves on from the name to the text; the second applies both. If there is
  // no edit prompt, or the first selected window is not a push button, the prompt stays open with
  // its contents.
  if (!m_bPromptSecondField)
  {
    m_bPromptSecondField = true;
    return;
  }
  if (!m_editPrompt.IsValid() || m_selection.empty())
    return;
  PushButton* button = dynamic_cast<PushButton*>(m_selection.front());
  if (!button)
    return;
  button->Rename(m_promptName);
  SetButtonCaption(button, m_promptText);
  ClearPrompt();
}

void Design::SetButtonCaption(PushButton* button, const String& caption)
{
  button->SetProperty<String>("Caption Text", caption);
}

void Design::FindWindow(bool askForText, bool forward, bool listOnly)
{
  if (askForText && !listOnly)
  {
    String text = m_findText;
    if (!AskForText(text))
      return;
    // Spaces are dropped because the search below matches character by character: "ok btn" is
    // stored as "okbtn".
    m_findText = text.Replace(String(" "), String(""));
  }
  std::vector<std::pair<Window*, int>> list;
  for (Window* top : m_pFrame->GetWindows())
  {
    if (!top)
      continue;
    // An explicit stack lists the tree depth first, parents before children. Children are pushed
    // in reverse so that they pop in their own order: a top window with A (holding A1) and B gives
    // top, A, A1, B.
    std::vector<std::pair<Window*, int>> stack(1, std::make_pair(top, 0));
    while (!stack.empty())
    {
      const auto entry = stack.back();
      stack.pop_back();
      list.push_back(entry);
      const auto& children = entry.first->m_children;
      for (auto child = children.rbegin(); child != children.rend(); ++child)
      {
        if (*child)
          stack.push_back(std::make_pair(*child, entry.second + 1));
      }
    }
  }
  if (listOnly)
  {
    for (size_t i = 0; i < list.size(); ++i)
      String("%1%2%3\n").Arg(static_cast<unsigned int>(i)).Arg(String(std::string(list[i].second + 1, '\t').c_str()))
        .Arg(list[i].first->GetName());
    return;
  }
  const size_t n = list.size();
  if (n == 0)
    return;
  size_t start = 0;
  if (!m_selection.empty())
  {
    for (size_t i = 0; i < n; ++i)
    {
      if (list[i].first == m_selection.front())
      {
        start = i;
        break;
      }
    }
  }
  for (size_t k = 0; k < n; ++k)
  {
    // Begins beside the selected window and tries that one last: with n = 5 and start = 2, forward
    // visits 3, 4, 0, 1, 2 and backwards 1, 0, 4, 3, 2. Adding n first keeps the unsigned
    // difference from dropping below zero.
    Window* candidate = list[forward ? (start + 1 + k) % n : (start + n - 1 - (k % n)) % n].first;
    // The characters must occur in the name in order, but not side by side: "kBt" matches
    // "OkButton" at 1, 2 and 4. An empty search text matches every name, so the search just steps
    // to the neighbour.
    bool matches = true;
    uint32_t at = 0;
    const String& name = candidate->GetName();
    for (unsigned int i = 0; matches && i < m_findText.Length(); ++i)
    {
      const checked_value<unsigned int> found = name.Find(m_findText.Mid(i, 1), at, false);
      matches = found.IsValid();
      if (matches)
        at = found.GetValue() + 1;
    }
    if (matches)
    {
      // Unlike SelectOnly, this move keeps the metric and property modes and emits no change
      // signal.
      const checked_value<unsigned int> metric = m_metricIndex;
      const CurrentProperty property = m_currentProperty;
      InvalidateSelection();
      m_selection.assign(1, candidate);
      InvalidateWindow(candidate);
      m_metricIndex = metric;
      m_currentProperty = property;
      return;
    }
  }
}

void Design::CreateChildWindow()
{
  Window* parent = m_selection.front();
  String typeName(""), name("");
  // The parent may be deleted while an editor is open, which takes it out of the selection.
  // IsSelected only compares pointers, so it can be asked about a window that is gone. AskForText
  // comes first each time, as the designer itself may have gone.
  if (!AskForText(typeName) || !IsSelected(parent) || !AskForText(name) || !IsSelected(parent))
    return;
  if (parent->FindChild(name))
  {
    ShowDesignerMessage(m_pFrame, "Error", String("Child window %1 already exists, cannot create it.").Arg(name));
    return;
  }
  Canvas* canvas = m_pFrame->GetCanvas();
  Window* child = nullptr;
  // The creator is outside code, so the designer's life is watched across the call. A missing
  // factory leaves child null and is reported like an unknown type.
  const auto alive = m_life.Watch();
  try
  {
    if (canvas && canvas->GetWindowFactory())
      child = canvas->GetWindowFactory()->Create(typeName, parent->GetFrame(), parent, &name);
  }
  catch (const std::exception&)
  {
    // A broken creator is reported like an unknown type.
    child = nullptr;
  }
  if (!*alive)
    return;
  if (!child)
  {
    ShowDesignerMessage(m_pFrame, "Error", String("Could not create a child window of type %1").Arg(typeName));
    return;
  }
  // DeleteSelection deletes selected windows only if they have this mode.
  child->m_layoutMode = 5;
  SelectOnly(child);
}

void Design::DeleteSelection()
{
  InvalidateSelection();
  // A copy, because each delete below changes m_selection through ForgetWindow.
  std::vector<Window*> pending(m_selection);
  std::vector<Window*> result;
  // Keeps the result free of duplicates, as several deleted siblings can share one parent.
  auto append = [&result](Window* window) {
    if (std::find(result.begin(), result.end(), window) == result.end())
      result.push_back(window);
  };
  for (size_t i = 0; i < pending.size(); ++i)
  {
    Window* window = pending[i];
    if (!window)
      continue;
    // Windows in another mode are not deleted and simply stay selected.
    if (window->m_layoutMode != 5)
    {
      append(window);
      continue;
    }
    // The window takes its subtree along: those windows are neither visited again nor kept.
    auto gone = [window](Window* w) { return w && w->IsDescendantOf(window, true); };
    // Entries become null and are not erased, so index i stays right for the rest of the loop.
    std::replace_if(pending.begin() + i + 1, pending.end(), gone, nullptr);
    result.erase(std::remove_if(result.begin(), result.end(), gone), result.end());
    Window* parent = window->GetParent();
    // Destructors run outside code that may delete more windows: the frame tells the designer, which
    // drops them from the selection, so the survivors are read back from there.
    m_selection.assign(pending.begin() + i + 1, pending.end());
    m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), nullptr), m_selection.end());
    m_selection.insert(m_selection.end(), result.begin(), result.end());
    // The parent is put in so that its own disappearance during the delete can be noticed
    // afterwards.
    if (parent)
      m_selection.push_back(parent);
    delete window;
    auto forgotten = [this](Window* w) { return w && !IsSelected(w); };
    std::replace_if(pending.begin() + i + 1, pending.end(), forgotten, nullptr);
    result.erase(std::remove_if(result.begin(), result.end(), forgotten), result.end());
    // A surviving parent takes the place of its deleted child. With A (mode 5) and B (another
    // mode) selected under P, the selection ends as P, B.
    if (parent && IsSelected(parent))
      append(parent);
  }
  m_selection = result;
  InvalidateSelection();
  ApplyMetricCheck();
  EndPropertyMode();
}

void Design::ToggleNoSelect()
{
  // Each window flips on its own: if A is listed and B is not, A leaves the list and B enters it.
  for (Window* window : m_selection)
  {
    auto found = std::find(m_noSelectWindows.begin(), m_noSelectWindows.end(), window);
    if (found != m_noSelectWindows.end())
      m_noSelectWindows.erase(found);
    else
      m_noSelectWindows.push_back(window);
  }
  // Has to run before the clear, which would leave nothing to invalidate.
  InvalidateSelection();
  m_selection.clear();
  SetReadoutText("Toggled no-select state for selected windows");
}

void Design::SaveLayout()
{
  Window* start = m_selection.empty() ? m_pFrame->GetRootWindow() : m_selection.front();
  Window* owner = start;
  // Climbs to the nearest window with a layout name, so a selected child saves the layout it sits
  // in. When no window up to the top has one, the frame's own layout is saved.
  while (owner && owner->m_layoutName.IsEmpty())
    owner = owner->GetParent();
  if (owner)
  {
    const bool withRect = owner->m_layoutMode == 2 || m_pFrame->GetActiveDialog() != nullptr;
    const String name = owner->m_layoutName;
    if (owner->SaveLayout(withRect))
      SetReadoutText(String("Saved layout to %1.layout").Arg(name));
    else
      SetReadoutText("SaveLayout failed");
    return;
  }
  if (m_pFrame->SaveLayout())
    SetReadoutText(String("Saved layout to %1.layout").Arg(m_pFrame->m_layoutName));
  else
    SetReadoutText("SaveLayout failed");
}

void Design::LoadLayout()
{
  Window* root = m_pFrame->GetRootWindow();
  // Ignores the selection, unlike SaveLayout. The name is copied before loading, so the message
  // does not depend on what the load changes.
  const String name = root ? root->m_layoutName : m_pFrame->m_layoutName;
  const Util::FolderPath folder = LayoutFile::GetDesignFolder();
  const bool loaded = root ? root->LoadLayout(folder) : m_pFrame->LoadLayout(folder);
  SetReadoutText(loaded ? String("Loaded layout from %1.layout").Arg(name) : String("LoadLayout failed"));
}

void Design::SaveActiveDialogLayout()
{
  Dialog::Base* dialog = m_pFrame->GetActiveDialog();
  if (!dialog)
  {
    SetReadoutText("No active dialog");
    return;
  }
  SetReadoutText(dialog->SaveLayout(false) ? String("Saved active dialog layout") : String("SaveLayout failed"));
}

bool Design::HandleScreenshotKey(unsigned int flags)
{
  // Without modifiers the key only toggles trim mode. False tells the caller that the readout got
  // no message.
  if (flags == 0)
  {
    m_bTrimMode = !m_bTrimMode;
    InvalidateClient();
    return false;
  }
  if (flags & kInputControl)
  {
    const std::function<bool(Frame*)> copy = GetDesignerScreenshotCommands().m_fnCopyToClipboard;
    // Calling an empty std::function throws, so a command that is not installed counts as a failed
    // copy.
    const bool copied = copy && copy(m_pFrame);
    SetReadoutText(copied ? "Saved screenshot to clipboard" : "Copying screenshot to clipboard failed");
    return true;
  }
  // A copy: the command runs nested loops, in which the installed commands may be replaced.
  const std::function<ScreenshotSaveResult(Frame*)> save = GetDesignerScreenshotCommands().m_fnSaveToFile;
  if (!save)
    return false;
  // The dialogs' loops may close the frame, and the designer with it.
  const auto alive = m_life.Watch();
  const ScreenshotSaveResult result = save(m_pFrame);
  // Setting the readout text would touch a destroyed designer, so true is returned at once.
  if (!*alive)
    return true;
  // Only a real save says so; a cancelled one says nothing.
  if (result == ScreenshotSaveResult::kSaved)
    SetReadoutText("Saved screenshot to file");
  else if (result == ScreenshotSaveResult::kFailed)
    SetReadoutText("Saving screenshot to file failed");
  // A cancelled save has written no message and so returns false; saved and failed both return
  // true.
  return result != ScreenshotSaveResult::kNotSaved;
}

} // namespace UI
