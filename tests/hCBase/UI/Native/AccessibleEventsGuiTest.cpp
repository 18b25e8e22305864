// What assistive technology is told of the tree's changes: a client that read the tree once and then
// follows the structure events alone holds the tree that is there, each change told once, at its place.
#include "AccessibleGuiFixture.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/Hyperlink.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/Text.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace hc::test {

namespace {

// A client's copy of the tree: the children of every element it listed, kept up to date from the
// children-changed events alone, which must each make sense where they land.
class Mirror
{
public:
  explicit Mirror(AtkObject* top)
    : m_pTop(top)
  {
    m_hook = g_signal_add_emission_hook(g_signal_lookup("children-changed", ATK_TYPE_OBJECT), 0, &Mirror::Heard,
                                        this, nullptr);
    Read(top);
  }
  ~Mirror()
  {
    g_signal_remove_emission_hook(g_signal_lookup("children-changed", ATK_TYPE_OBJECT), m_hook);
    for (AtkObject* held : m_held)
      g_object_unref(held);
  }
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  // Lists an element's children, and theirs, as a client does when it first meets them.
  void Read(AtkObject* object)
  {
    std::vector<AtkObject*> children = Fresh(object);
    m_lists[object] = children;
    for (AtkObject* child : children)
      Read(child);
  }

  // What differs from the tree as it is now, for every element listed in both, once what is told from
  // the main loop has been told (a few turns; the sanitizers' drawing may hold the loop a while).
  std::vector<std::string> Settled()
  {
    XHarness::PumpUntil([this] { return Differences().empty(); }, 3000);
    return Differences();
  }

  std::vector<std::string> Differences()
  {
    std::vector<std::string> found = m_errors;
    Compare(m_pTop, found);
    return found;
  }

private:
  std::vector<AtkObject*> Fresh(AtkObject* object)
  {
    std::vector<AtkObject*> children;
    for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i)
    {
      AtkObject* child = atk_object_ref_accessible_child(object, i);
      m_held.push_back(child);
      children.push_back(child);
    }
    return children;
  }

  static std::string Label(AtkObject* object)
  {
    const char* name = atk_object_get_name(object);
    return std::string(atk_role_get_name(atk_object_get_role(object))) + ":" + (name ? name : "");
  }

  void Compare(AtkObject* object, std::vector<std::string>& found)
  {
    const auto listed = m_lists.find(object);
    const std::vector<AtkObject*> fresh = Fresh(object);
    if (listed != m_lists.end() && listed->second != fresh)
    {
      std::string line = Label(object) + " listed as";
      for (AtkObject* child : listed->second)
        line += " [" + Label(child) + "]";
      line += " but holds";
      for (AtkObject* child : fresh)
        line += " [" + Label(child) + "]";
      found.push_back(line);
    }
    for (AtkObject* child : fresh)
      Compare(child, found);
  }

  static gboolean Heard(GSignalInvocationHint* hint, guint, const GValue* values, gpointer data)
  {
    auto* self = static_cast<Mirror*>(data);
    auto* parent = ATK_OBJECT(g_value_get_object(&values[0]));
    const int index = static_cast<int>(g_value_get_uint(&values[1]));
    auto* child = static_cast<AtkObject*>(g_value_get_pointer(&values[2]));
    const auto listed = self->m_lists.find(parent);
    if (listed == self->m_lists.end() || !child)
      return TRUE;
    std::vector<AtkObject*>& list = listed->second;
    const auto at = std::find(list.begin(), list.end(), child);
    const std::string what = Label(parent) + " " + g_quark_to_string(hint->detail) + " " + std::to_string(index) +
                             " " + Label(child);
    if (g_quark_to_string(hint->detail) == std::string("add"))
    {
      if (at != list.end() || index < 0 || static_cast<size_t>(index) > list.size())
        self->m_errors.push_back("told out of place: " + what);
      else
      {
        self->m_held.push_back(ATK_OBJECT(g_object_ref(child)));
        list.insert(list.begin() + index, child);
      }
    }
    else if (at == list.end() || at - list.begin() != index)
      self->m_errors.push_back("told out of place: " + what);
    else
      list.erase(at);
    return TRUE;
  }

  AtkObject* m_pTop;
  gulong m_hook = 0;
  std::map<AtkObject*, std::vector<AtkObject*>> m_lists;
  std::vector<std::string> m_errors;
  std::vector<AtkObject*> m_held;
};

using AccessibleEventsGuiTest = AccessibleGuiTest;

} // namespace

// The reporter's changes after it opens, with a client that listed everything first: the update notice
// shown piece by piece, a panel of one control shown (its control listed in the panel above it), a
// control hidden, a native field added to the view, and a new window that replaces the whole tree.
TEST_F(AccessibleEventsGuiTest, AClientThatMirrorsTheTreeFromTheEventsHoldsTheTreeThatIsThere)
{
  m_pFrame->SetDrawingEnabled(true);
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  auto* explanation = new UI::MultiText(m_pFrame, panel, String("Explanation"), String("Something crashed."), 0u);
  explanation->SetRect(10, 10, 300, 30);
  auto* note = new UI::Text(m_pFrame, panel, String("Note"), String("Note: "));
  auto* first = new UI::Text(m_pFrame, panel, String("First"), String("There is an update."));
  auto* link = new UI::Hyperlink(m_pFrame, panel, String("Link"), String("Download it here."), String("https://example.com"),
                                 String(""));
  const std::vector<UI::Window*> notice = {note, first, link};
  for (UI::Window* piece : notice)
    piece->Hide();
  m_pFrame->SetAccessibleSentence(notice);
  auto* prompt = new UI::Text(m_pFrame, panel, String("Prompt"), String("Please describe what happened:"));
  prompt->SetRect(10, 100, 200, 16);
  UI::Box* single = MakeBox(panel, "Single", 0, 150, 200, 40);
  MakeButton(single, "Help Button", 10, 160);
  single->Hide();
  UI::PushButton* ignore = MakeButton(panel, "Ignore Button", 200, 270);
  MakeButton(panel, "Send Button", 300, 270);

  Mirror mirror(View());
  ASSERT_TRUE(mirror.Differences().empty());
  for (UI::Window* piece : notice)
    piece->Show();
  single->Show();
  ignore->Hide();
  GtkWidget* native = gtk_label_new("native");
  gtk_fixed_put(GTK_FIXED(m_pView), native, 10, 200);
  gtk_widget_show(native);
  EXPECT_EQ(mirror.Settled(), std::vector<std::string>());
  AtkRef panelAtk = Child(View(), 0);
  ASSERT_EQ(Children(panelAtk.p),
            (std::vector<std::string>{"label:Something crashed.", "label:Note: There is an update. Download it here.",
                                      "label:Please describe what happened:", "push button:Help Button",
                                      "push button:Ignore Button", "push button:Send Button"}));
  ASSERT_EQ(atk_object_get_n_accessible_children(View()), 2);

  // A new window drops the tree: the client hears the old top-level element replaced by the new one,
  // reads it, and follows on.
  MakeButton(nullptr, "Late Button", 300, 250);
  EXPECT_EQ(mirror.Settled(), std::vector<std::string>());
  mirror.Read(View());
  ignore->Show();
  note->Hide();
  gtk_widget_destroy(native);
  EXPECT_EQ(mirror.Settled(), std::vector<std::string>());
}

// A native child of the view that is hidden (the inline editor's entry between edits) is no element of
// the tree; shown, it is one again, after the nodes. A client that mirrors the tree hears both.
TEST_F(AccessibleEventsGuiTest, AHiddenNativeChildIsOutOfTheTreeUntilItShows)
{
  m_pFrame->SetDrawingEnabled(true);
  MakeButton(nullptr, "Button", 10, 10);
  GtkWidget* first = gtk_label_new("first");
  GtkWidget* second = gtk_label_new("second");
  gtk_fixed_put(GTK_FIXED(m_pView), first, 10, 100);
  gtk_fixed_put(GTK_FIXED(m_pView), second, 10, 150);
  gtk_widget_show(first);

  Mirror mirror(View());
  ASSERT_EQ(Children(View()), (std::vector<std::string>{"push button:Button", "label:first"}));
  gtk_widget_show(second);
  gtk_widget_hide(first);
  EXPECT_EQ(mirror.Settled(), std::vector<std::string>());
  EXPECT_EQ(Children(View()), (std::vector<std::string>{"push button:Button", "label:second"}));
  gtk_widget_show(first);
  EXPECT_EQ(mirror.Settled(), std::vector<std::string>());
  EXPECT_EQ(Children(View()), (std::vector<std::string>{"push button:Button", "label:first", "label:second"}));
}

// What a client hears as elements show and hide, the update notice's among them: their states, on the
// elements themselves (a control of a panel that shows itself in no list included), and never a change
// of a list it read.
TEST_F(AccessibleEventsGuiTest, ShowingAndHidingAreToldAsStatesAndChangeNoList)
{
  UI::Box* panel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
  auto* note = new UI::Text(m_pFrame, panel, String("Note"), String("Note: "));
  auto* link = new UI::Hyperlink(m_pFrame, panel, String("Link"), String("Download it here."), String("https://example.com"),
                                 String(""));
  const std::vector<UI::Window*> notice = {note, link};
  for (UI::Window* piece : notice)
    piece->Hide();
  m_pFrame->SetAccessibleSentence(notice);
  auto* prompt = new UI::Text(m_pFrame, panel, String("Prompt"), String("Please describe what happened:"));
  prompt->SetRect(10, 100, 200, 16);
  UI::Box* single = MakeBox(panel, "Single", 0, 150, 200, 40);
  MakeButton(single, "Help Button", 10, 160);
  single->Hide();
  UI::PushButton* ignore = MakeButton(panel, "Ignore Button", 200, 270);

  Mirror mirror(View());
  int structure = 0;
  const gulong structureHook = g_signal_add_emission_hook(
    g_signal_lookup("children-changed", ATK_TYPE_OBJECT), 0,
    +[](GSignalInvocationHint*, guint, const GValue*, gpointer count) -> gboolean {
      ++*static_cast<int*>(count);
      return TRUE;
    },
    &structure, nullptr);
  std::vector<std::pair<AtkObject*, std::string>> states;
  const gulong stateHook = g_signal_add_emission_hook(
    g_signal_lookup("state-change", ATK_TYPE_OBJECT), 0,
    +[](GSignalInvocationHint*, guint, const GValue* values, gpointer heard) -> gboolean {
      const std::string state = g_value_get_string(&values[1]);
      if (state == "visible" || state == "showing")
        static_cast<std::vector<std::pair<AtkObject*, std::string>>*>(heard)->emplace_back(
          ATK_OBJECT(g_value_get_object(&values[0])), state + (g_value_get_boolean(&values[2]) ? " on" : " off"));
      return TRUE;
    },
    &states, nullptr);

  for (UI::Window* piece : notice)
    piece->Show();
  single->Show();
  ignore->Hide();
  const std::vector<std::string> differences = mirror.Settled();
  g_signal_remove_emission_hook(g_signal_lookup("children-changed", ATK_TYPE_OBJECT), structureHook);
  g_signal_remove_emission_hook(g_signal_lookup("state-change", ATK_TYPE_OBJECT), stateHook);

  EXPECT_EQ(differences, std::vector<std::string>());
  EXPECT_EQ(structure, 0);
  AtkRef panelAtk = Child(View(), 0);
  ASSERT_EQ(Children(panelAtk.p), (std::vector<std::string>{"label:Note: Download it here.", "label:Please describe what happened:",
                                                            "push button:Help Button", "push button:Ignore Button"}));
  AtkRef noticeAtk = Child(panelAtk.p, 0);
  AtkRef linkAtk = Child(noticeAtk.p, 0);
  AtkRef helpAtk = Child(panelAtk.p, 2);
  AtkRef ignoreAtk = Child(panelAtk.p, 3);
  std::vector<std::string> heard;
  for (const auto& state : states)
  {
    const AtkObject* who = state.first;
    const std::string name = who == noticeAtk.p ? "notice" : who == linkAtk.p ? "link" : who == helpAtk.p ? "help"
                             : who == ignoreAtk.p                             ? "ignore"
                                                                              : "other";
    heard.push_back(name + " " + state.second);
  }
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{"help showing on", "ignore showing off", "ignore visible off", "link showing on",
                                             "link visible on", "notice showing on", "notice visible on"}));
}

} // namespace hc::test

