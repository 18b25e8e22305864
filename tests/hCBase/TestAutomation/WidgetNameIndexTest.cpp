/*
 * Holds TestAutomationCore::FindWidget against a plain, uncached tree walk while random window
 * trees change under it. Each step makes one change, then asks both ways for six fixed names and
 * three random paths, and requires the same window pointer. The trees keep a list of raw pointers
 * to live windows, so a window has to leave that list before it is destroyed. All draws come from
 * one seeded generator, which is why a failure message gives the seed and the step.
 */
#include "../UI/FrameworkTestSupport.h"

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/TestAutomationCore.h"
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

using TestAutomation::TestAutomationCore;

namespace {

// Drops the values and keeps only whether an error was set. The flag is never reset, so each
// lookup needs a new reply.
class FoundReply : public TestAutomation::RPCReply
{
public:
  void SetBool(bool, const char*) override {}
  void SetInt(int, const char*) override {}
  void SetFloat(float, const char*) override {}
  void SetString(const char*, const char*) override {}
  void SetError(const char*) override { m_bError = true; }
  bool HasError() override { return m_bError; }
  bool m_bError = false;
};

std::string NameOf(const UI::Window* window)
{
  return window->GetName().c_str();
}

// The lookup written out as the walk is described, one shared list of remaining parts, with nothing
// cached: what every answer of the real lookup is held against.
UI::Window* WalkStep(std::list<std::string>& parts, UI::Window* window)
{
  if (parts.empty())
    return nullptr;
  // A copy, because the pops below destroy the list's front element while the name is still
  // compared.
  std::string current = parts.front();
  if (NameOf(window) == current)
  {
    parts.pop_front();
    if (parts.empty())
      return window;
  }
  for (unsigned int i = 0; i < window->GetChildCount(); ++i)
  {
    UI::Window* child = window->GetChild(i);
    if (!child)
      continue;
    if (NameOf(child) == current)
    {
      parts.pop_front();
      if (parts.empty())
        return child;
      current = parts.front();
    }
    if (UI::Window* found = WalkStep(parts, child))
      return found;
    if (parts.empty())
      return nullptr;
  }
  return nullptr;
}

// Splits at each bar and keeps empty parts, so an empty path is one empty part and finds a window
// without a name. The same list goes to every top window and parts once matched are not put back:
// for "A|B", a childless top window A uses up the first part and a later top window B is the
// answer.
UI::Window* Walk(UI::Canvas& canvas, const std::string& path)
{
  std::list<std::string> parts;
  for (size_t start = 0;;)
  {
    const size_t bar = path.find('|', start);
    parts.push_back(path.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos)
      break;
    start = bar + 1;
  }
  for (UI::Frame* frame : canvas.GetFrames())
    for (unsigned int i = 0; i < frame->GetWindows().size(); ++i)
      if (UI::Window* top = frame->GetWindow(i))
        if (UI::Window* found = WalkStep(parts, top))
          return found;
  return nullptr;
}

// Random window trees over a few frames, changed step by step by every kind of change a window tree
// knows; after each step every name and a few two-part paths are looked up, so an index built before
// the step must notice it.
class RandomWindowTrees
{
public:
  explicit RandomWindowTrees(unsigned int seed)
    : m_random(seed)
  {
    for (int i = 0; i < 2; ++i)
      AddFrame();
  }
  ~RandomWindowTrees()
  {
    m_frames.clear();
  }

  // Out of 100 draws 30 add a window, 12 delete one, 18 rename, 18 reorder, 16 reparent, 3 add a
  // frame and 3 delete one. The two guards keep the lists from running empty under a Pick: without
  // windows one is added, and the last frame is never deleted.
  void Change()
  {
    const int kind = Pick(100);
    if (kind < 30 || m_windows.empty())
      AddWindow();
    else if (kind < 42)
      DeleteWindow();
    else if (kind < 60)
      Pick(m_windows)->Rename(PickName());
    else if (kind < 78)
      Reorder();
    else if (kind < 94)
      Reparent();
    else if (kind < 97 || m_frames.size() < 2)
      AddFrame();
    else
      DeleteFrame();
  }

  std::string PickPath()
  {
    return Pick(2) ? PickName().c_str() : std::string(PickName().c_str()) + "|" + PickName().c_str();
  }

  UI::Canvas* GetCanvas() { return &m_canvas; }

private:
  // The count must not be zero. A plain remainder is used because the standard fixes the output of
  // mt19937 but not that of its distributions.
  int Pick(int count) { return static_cast<int>(m_random() % static_cast<unsigned int>(count)); }
  template <typename T>
  T Pick(const std::vector<T>& list)
  {
    return list[static_cast<size_t>(Pick(static_cast<int>(list.size())))];
  }
  // Few names, so that most are shared; a null name and an empty one are the same name.
  String PickName()
  {
    static const char* const names[] = { "A", "B", "C", "D", "" };
    // Index 5 lies past the array and gives the null name, so two draws in six have no visible
    // name.
    const int index = Pick(6);
    return index == 5 ? String() : String(names[index]);
  }
  UI::Frame* PickFrame() { return Pick(m_frames).get(); }

  void AddFrame()
  {
    m_frames.push_back(std::make_shared<UI::Frame>(&m_canvas, nullptr, &m_context, UI::Point(0, 0), "Frame",
                                                   UI::Rect(0, 99, 0, 99)));
  }
  void DeleteFrame()
  {
    const std::shared_ptr<UI::Frame> frame = Pick(m_frames);
    // Must come before the erase, since the test asks each window for its frame.
    Forget([&](UI::Window* window) { return window->GetFrame() == frame.get(); });
    m_frames.erase(std::find(m_frames.begin(), m_frames.end(), frame));
  }
  void AddWindow()
  {
    UI::Window* parent = m_windows.empty() || Pick(4) == 0 ? nullptr : Pick(m_windows);
    UI::Frame* frame = parent ? parent->GetFrame() : PickFrame();
    m_windows.push_back(new UI::Window(frame, parent, PickName()));
  }
  void DeleteWindow()
  {
    UI::Window* window = Pick(m_windows);
    // The whole subtree leaves the list while its windows can still be asked; afterwards the
    // pointers would dangle.
    Forget([&](UI::Window* other) { return other->IsDescendantOf(window, true); });
    delete window;
  }
  void Reorder()
  {
    UI::Window* window = Pick(m_windows);
    // Drawn from all windows, so the anchor may be the window itself or sit under another parent.
    UI::Window* anchor = Pick(3) ? Pick(m_windows) : nullptr;
    if (Pick(2))
      window->BringToFront(anchor);
    else
      window->SendToBack(anchor);
  }
  void Reparent()
  {
    UI::Window* window = Pick(m_windows);
    if (Pick(3) == 0)
      window->SetParent(nullptr, PickFrame());
    else
      window->SetParent(Pick(m_windows), nullptr);
  }
  template <typename Test>
  void Forget(Test test)
  {
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(), test), m_windows.end());
  }

  std::mt19937 m_random;
  UI::Canvas m_canvas{ "Lookup", 1000, 5, "Lookup/resources", "UI/Layout" };
  hc::test::RecordingDrawContext m_context;
  std::vector<std::shared_ptr<UI::Frame>> m_frames;
  std::vector<UI::Window*> m_windows;
};

TEST(WidgetLookup, FindsTheWindowTheWalkFindsThroughEveryChangeOfTheTrees)
{
  int answersChanged = 0;
  for (unsigned int seed = 1; seed <= 12; ++seed)
  {
    RandomWindowTrees trees(seed);
    std::vector<UI::Window*> previous;
    for (int step = 0; step < 400; ++step)
    {
      trees.Change();
      std::vector<UI::Window*> answers;
      // No window is ever named Z, so that lookup always takes the not-found path.
      for (const char* name : { "A", "B", "C", "D", "", "Z" })
      {
        TestAutomationCore core;
        FoundReply reply;
        answers.push_back(core.FindWidget(name, trees.GetCanvas(), &reply));
        ASSERT_EQ(answers.back(), Walk(*trees.GetCanvas(), name)) << "seed " << seed << " step " << step << " " << name;
        ASSERT_EQ(reply.m_bError, answers.back() == nullptr);
      }
      for (int i = 0; i < 3; ++i)
      {
        const std::string path = trees.PickPath();
        TestAutomationCore core;
        FoundReply reply;
        ASSERT_EQ(core.FindWidget(path.c_str(), trees.GetCanvas(), &reply), Walk(*trees.GetCanvas(), path))
          << "seed " << seed << " step " << step << " " << path;
      }
      // Adds one if at least one of the six answers moved. The first step of a seed always counts,
      // as previous is still empty; 12 seeds of 400 steps give at most 4800.
      answersChanged += answers != previous;
      previous = answers;
    }
  }
  // The changes keep moving the first window of a name, or the comparison proves little.
  EXPECT_GT(answersChanged, 1000);
}

} // namespace
