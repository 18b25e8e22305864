// The designer's keyboard: routing, the arrow keys, alignment, spacing and selection walking.
#include "UI/Designer/Design.h"

#include "UI/Controls/PushButton.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/Window.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace UI {

namespace {

// The range test relies on the four arrow codes being contiguous, with Left the lowest and Down
// the highest.
bool IsArrow(unsigned int key)
{
  return key >= Keyboard::kKeyLeft && key <= Keyboard::kKeyDown;
}

// Adds in 64 bits and clamps to the int range, so a metric at its limit stays there: INT_MAX plus
// 10 gives INT_MAX, where a plain int sum would overflow.
int SaturatedAdd(int value, int delta)
{
  const long long sum = static_cast<long long>(value) + delta;
  return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, sum)));
}

} // namespace

// Returns true for every key event while the designer is active, even one HandleKey ignores, such
// as a release. Only an inactive designer and the two Alt combinations below return false.
bool Design::OnKeyEvent(KeyEventType type, unsigned int key, unsigned int flags, bool repeat)
{
  if (!m_bActive)
    return false;
  // The window manager's own commands stay reachable while the designer holds the keyboard.
  if (Keyboard::IsAltDown() && (key == Keyboard::kKeySpace || key == Keyboard::kKeyF1 + 3))
    return false;
  // Handling a key may end this object's life, so the watch is taken first and read before any
  // member is touched again.
  const auto alive = m_life.Watch();
  HandleKey(type, key, flags, repeat);
  // Emitted after any key event that leaves a selection, whether or not the key changed something,
  // so listeners must cope with a repeated, unchanged state.
  if (*alive && !m_selection.empty())
    m_sigChanged.Emit();
  return true;
}

// The order of the tests decides who gets a key: arrows with a selection, then backslash, then an
// open question, then an open prompt, and last the ordinary commands. Moving a test changes which
// keys can be typed into a prompt.
void Design::HandleKey(KeyEventType type, unsigned int key, unsigned int flags, bool repeat)
{
  if (type != kKeyEventPress)
    return;
  if (key == Keyboard::kKeyShift || key == Keyboard::kKeyControl || key == Keyboard::kKeyAlt)
    return;
  // Comes before the repeat filter, so a held arrow keeps moving the selection. With nothing
  // selected the arrow falls through and can still reach an open prompt.
  if (IsArrow(key) && !m_selection.empty())
  {
    HandleArrowKey(key, flags);
    UpdateReadout();
    return;
  }
  if (key == Keyboard::kKeyBackslash)
  {
    m_bShowSelection = !m_bShowSelection;
    InvalidateClient();
    return;
  }
  // Past this point only Tab and 'F' act on auto-repeat; a held letter counts once, in prompts
  // too.
  if (repeat && key != Keyboard::kKeyTab && key != 'F')
    return;
  if (m_pendingCommand.IsValid())
  {
    // The sub-key needs a group; without one the question stays open.
    if (m_selection.size() < 2)
      return;
    // Whatever key arrives is taken as the answer, so 'L' here means left and does not load a
    // layout. A key that Align or Space does not know leaves the windows where they are.
    ApplyPendingCommand(key);
    ClearPrompt();
    UpdateReadout();
    return;
  }
  // An open prompt takes all remaining keys, so typing a name cannot set off commands such as 'D'
  // or '1'.
  if (m_newPrompt.IsValid() || m_editPrompt.IsValid())
  {
    if (key == Keyboard::kKeyEscape)
      ClearPrompt();
    else if (key == Keyboard::kKeyEnter)
      AcceptPrompt();
    else
      EditPrompt(key, (flags & kInputShift) != 0);
    UpdateReadout();
    return;
  }
  const auto alive = m_life.Watch();
  const unsigned int generation = m_uGeneration;
  bool messageShown = false;
  HandleCommandKey(key, flags, &messageShown);
  // UpdateReadout would overwrite a message the command has just put in the readout, so it is
  // skipped then, as it is when the designer died or its generation changed during the call.
  if (*alive && generation == m_uGeneration && !messageShown)
    UpdateReadout();
}

// Shift, Command and Control come from the event's flags, while Alt is read from the live
// keyboard. The function only ever sets messageShown to true, so the caller must start it at
// false.
void Design::HandleCommandKey(unsigned int key, unsigned int flags, bool* messageShown)
{
  const bool shift = (flags & kInputShift) != 0;
  const bool command = (flags & kInputCommand) != 0;
  const bool control = (flags & kInputControl) != 0;
  const bool option = Keyboard::IsAltDown();
  switch (key)
  {
  case Keyboard::kKeyTab:
  case 'N':
  case 'C':
  case 'P':
    WalkSelection(key, shift);
    break;
  case 'D':
    if (command)
    {
      // Invalidated while the selection still lists the windows; after the clear there would be
      // none left to repaint.
      InvalidateSelection();
      m_selection.clear();
    }
    break;
  case 'A':
    if (m_selection.size() >= 2)
      m_pendingCommand = shift ? 'A' : 'a';
    else
    {
      SetReadoutText("Must select 2 or more objects");
      *messageShown = true;
    }
    break;
  case 'S':
    // Alt is tested before Shift, so Alt+Shift+S asks for spacing with 'S' and does not save. A
    // plain S does nothing.
    if (option)
    {
      if (m_selection.size() >= 2)
        m_pendingCommand = shift ? 'S' : 's';
      else
      {
        SetReadoutText("Must select 2 or more objects");
        *messageShown = true;
      }
    }
    else if (shift)
    {
      SaveLayout();
      *messageShown = true;
    }
    break;
  case 'L':
    if (command)
    {
      LoadLayout();
      *messageShown = true;
    }
    break;
  case 'G':
    if (command)
    {
      SaveActiveDialogLayout();
      *messageShown = true;
    }
    break;
  case 'M':
    if (!m_selection.empty())
      StepMetricMode(shift);
    break;
  case 'O':
    if (m_selection.size() == 1)
      StepPropertyMode(shift);
    break;
  case 'I':
    if (m_currentProperty.m_bOn)
      EditProperty();
    break;
  case 'F':
    FindWindow(!Keyboard::IsShiftDown(), !Keyboard::IsControlDown(), false);
    break;
  case 'J':
    FindWindow(false, false, true);
    break;
  case 'B':
    // From here HandleKey sends keys to the prompt, and HandleMouseEvent drops all mouse events
    // until the prompt is closed.
    m_newPrompt = 'B';
    break;
  case Keyboard::kKeyF1 + 1:
    if (!m_selection.empty())
    {
      // Only the first selected window is considered. If it is no PushButton the cast gives null
      // and no prompt opens; otherwise the prompt starts from the button's present name and
      // caption.
      if (PushButton* button = dynamic_cast<PushButton*>(m_selection.front()))
      {
        m_editPrompt = 'B';
        m_promptName = button->GetName();
        m_promptText = button->GetCaptionText();
      }
    }
    break;
  case 'U':
    if (m_selection.size() == 1)
      CreateChildWindow();
    break;
  case Keyboard::kKeyDelete:
    DeleteSelection();
    break;
  case '1':
    ToggleNoSelect();
    *messageShown = true;
    break;
  case Keyboard::kKeyF1 + 7:
  {
    // Accepts Alt alone, or exactly one of Control and Shift without Alt or Command. Control and
    // Shift together, or no modifier at all, make control equal to shift and are ignored.
    const bool optionOnly = option && !control && !shift && !command;
    if (optionOnly || (!option && !command && (control != shift)))
      *messageShown = HandleScreenshotKey(optionOnly ? 0 : flags);
    break;
  }
  default:
    break;
  }
}

// Expects a selection, which HandleKey has checked. The keys step a metric if one is chosen, else
// the trim rectangle if it is in use, else the windows themselves; Control bypasses the metric so
// that windows can still be resized.
void Design::HandleArrowKey(unsigned int key, unsigned int flags)
{
  const bool shift = (flags & kInputShift) != 0;
  const bool control = (flags & kInputControl) != 0;
  const bool command = (flags & kInputCommand) != 0;
  if (m_metricIndex.IsValid() && !control)
  {
    int delta = (key == Keyboard::kKeyLeft || key == Keyboard::kKeyDown) ? -1 : 1;
    if (shift)
      delta *= 10;
    const unsigned int index = m_metricIndex.GetValue();
    // Walks a copy, so the loop survives if SetMetric alters m_selection. IsSelected is asked
    // first, so a window dropped meanwhile is not dereferenced.
    for (Window* window : std::vector<Window*>(m_selection))
    {
      if (IsSelected(window) && index < window->GetMetrics().size())
        window->SetMetric(index, SaturatedAdd(window->GetMetrics()[index], delta), true);
    }
    InvalidateSelection();
    return;
  }
  int dx = 0, dy = 0;
  switch (key)
  {
  case Keyboard::kKeyLeft: dx = -1; break;
  case Keyboard::kKeyUp: dy = -1; break;
  case Keyboard::kKeyRight: dx = 1; break;
  default: dy = 1; break;
  }
  if (shift)
  {
    dx *= 10;
    dy *= 10;
  }
  if (m_bTrimMode && !m_bTrimEntireFrame)
  {
    // With Command only the right and bottom edges move, which resizes the rectangle; without it
    // all four move together.
    if (!command)
    {
      m_trimRect.left += dx;
      m_trimRect.top += dy;
    }
    m_trimRect.right += dx;
    m_trimRect.bottom += dy;
    // Edges are inclusive, so the last valid column is the client width minus one.
    m_trimRect = Rect::Intersect(m_trimRect, Rect(0, m_pFrame->m_clientWidth - 1, 0, m_pFrame->m_clientHeight - 1));
    InvalidateClient();
    return;
  }
  // Invalidated both before and after the change, so the old and the new positions are repainted.
  InvalidateSelection();
  for (Window* window : m_selection)
  {
    const Rect& r = window->GetRect();
    // Handle 5 is the bottom-right corner: the top-left stays and the size is limited. Handle 0 is
    // a plain move, where SetWindowEdges limits the position instead.
    if (control)
      SetWindowEdges(window, Point(r.left, r.top), Point(r.right + dx, r.bottom + dy), 5);
    else
      SetWindowEdges(window, Point(r.left + dx, r.top + dy), Point(r.right + dx, r.bottom + dy), 0);
  }
  InvalidateSelection();
}

void Design::ApplyPendingCommand(unsigned int key)
{
  const char command = m_pendingCommand.GetValue();
  if (command == 'a' || command == 'A')
    Align(command, key);
  else if (command == 's' || command == 'S')
    Space(command, key);
}

// Works out one reference from the whole selection before moving any window, then applies it to
// each. 'A' takes the largest value and 'a' the smallest; 'C' and 'V' ignore the case and centre
// on the first selected window. The selection must not be empty.
void Design::Align(char command, unsigned int key)
{
  const bool largest = command == 'A';
  auto extreme = [this, largest](auto value) {
    int result = value(m_selection.front());
    for (Window* window : m_selection)
      result = largest ? std::max(result, value(window)) : std::min(result, value(window));
    return result;
  };
  auto width = [](Window* w) { return w->GetWidth(); };
  auto height = [](Window* w) { return w->GetHeight(); };
  auto left = [](Window* w) { return w->GetCanvasRect().left; };
  auto top = [](Window* w) { return w->GetCanvasRect().top; };

  InvalidateSelection();
  Window* first = m_selection.front();
  // With the first window at left 100 and 51 wide, the centre is 100 + 25 = 125, and a window 20
  // wide goes to 115.
  const int centreX = left(first) + width(first) / 2;
  const int centreY = top(first) + height(first) / 2;
  int reference = 0;
  switch (key)
  {
  case 'L': reference = extreme(left); break;
  case 'R': reference = extreme([](Window* w) { return w->GetCanvasRect().right; }); break;
  case 'T': reference = extreme(top); break;
  case 'B': reference = extreme([](Window* w) { return w->GetCanvasRect().bottom; }); break;
  case 'W': reference = extreme(width); break;
  case 'H': reference = extreme(height); break;
  default: break;
  }
  for (Window* window : m_selection)
  {
    const int w = width(window), h = height(window);
    // 'W' and 'H' change only the size, so they keep the window's own rectangle and use SetRect.
    // The other keys use canvas coordinates, which lets windows with different parents line up.
    const Rect& own = window->GetRect();
    switch (key)
    {
    case 'L': window->SetCanvasRect(reference, top(window), w, h); break;
    // The right edge is inclusive, hence the + 1: for reference 199 and width 50 the left becomes
    // 150, covering 150 to 199.
    case 'R': window->SetCanvasRect(reference + 1 - w, top(window), w, h); break;
    case 'T': window->SetCanvasRect(left(window), reference, w, h); break;
    case 'B': window->SetCanvasRect(left(window), reference + 1 - h, w, h); break;
    case 'C': window->SetCanvasRect(centreX - w / 2, top(window), w, h); break;
    case 'V': window->SetCanvasRect(left(window), centreY - h / 2, w, h); break;
    case 'W': window->SetRect(own.left, own.top, reference, h); break;
    case 'H': window->SetRect(own.left, own.top, w, reference); break;
    default: break;
    }
  }
  InvalidateSelection();
}

// Keeps the group's outer span and evens out the gaps between its windows. Needs at least two
// windows, since it divides by n - 1; HandleKey holds the question open below that.
void Design::Space(char command, unsigned int key)
{
  if (key != 'H' && key != 'V')
    return;
  const bool horizontal = key == 'H';
  auto position = [horizontal](Window* w) { return horizontal ? w->GetCanvasX() : w->GetCanvasY(); };
  auto extent = [horizontal](Window* w) { return horizontal ? w->GetWidth() : w->GetHeight(); };

  const int n = static_cast<int>(m_selection.size());
  int start = position(m_selection.front());
  int end = start + extent(m_selection.front());
  int total = 0;
  for (Window* window : m_selection)
  {
    start = std::min(start, position(window));
    end = std::max(end, position(window) + extent(window));
    total += extent(window);
  }
  // Widths 10, 20 and 30 across a span of 101 leave a gap of 41, so step is 20 and spare is 1.
  // With 's' the windows start at 0, 31 and 71 and end at 101; with 'S' the spare pixel is dropped
  // and the last starts at 70.
  const int gap = end - start - total;
  const int step = gap / (n - 1);
  const int spare = std::abs(gap) % (n - 1);
  std::vector<Window*> ordered(m_selection);
  // Sorts a copy, because the order of m_selection matters elsewhere: its front is the centre for
  // Align and the start for WalkSelection. The stable sort keeps selection order for windows at
  // the same position.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&position](Window* a, Window* b) { return position(a) < position(b); });
  InvalidateSelection();
  int at = start;
  for (int i = 0; i < n; ++i)
  {
    Window* window = ordered[i];
    const Rect canvas = window->GetCanvasRect();
    if (horizontal)
      window->SetCanvasRect(at, canvas.top, window->GetWidth(), window->GetHeight());
    else
      window->SetCanvasRect(canvas.left, at, window->GetWidth(), window->GetHeight());
    at += extent(window) + step + ((command == 's' && i < spare) ? 1 : 0);
  }
  InvalidateSelection();
}

// Starts from the first selected window and ends with one window selected. Where there is nowhere
// to go, as with 'P' on a top-level window, next stays null and the selection is kept.
void Design::WalkSelection(unsigned int key, bool shift)
{
  Window* next = nullptr;
  Window* first = m_selection.empty() ? nullptr : m_selection.front();
  if (key == Keyboard::kKeyTab || key == 'N')
  {
    std::vector<Window*> list;
    // Siblings are walked if the window has a parent; a top-level window or an empty selection
    // uses the frame's windows.
    if (first && first->GetParent())
      list = first->GetParent()->m_children;
    else
      list = m_pFrame->GetWindows();
    if (list.empty())
      return;
    const size_t n = list.size();
    if (!first)
      next = list.front();
    else
    {
      const auto found = std::find(list.begin(), list.end(), first);
      if (found == list.end())
        return;
      const size_t p = static_cast<size_t>(found - list.begin());
      // Wraps at both ends. Adding n before the subtraction keeps the unsigned value from going
      // below zero: with p 0 and n 4, stepping back gives 3 % 4 = 3.
      next = list[shift ? (p + n - 1) % n : (p + 1) % n];
    }
  }
  else if (key == 'C')
  {
    if (!first)
      next = m_pFrame->GetWindow(0);
    else if (first->GetChildCount() > 0)
      next = first->GetChild(0);
  }
  else if (first)
  {
    next = first->GetParent();
  }
  if (next)
    SelectOnly(next);
}

} // namespace UI
