#include "../Native/Dialogs/NativeFrameFixture.h"

#include "TestEnvironment.h"
#include "UI/Controls/Text.h"
#include "UI/Designer/Design.h"
#include "UI/Window.h"
#include "Util/ConfigFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace hc::test::gui;

namespace {

// The attribute of the first element named Child or NewChild whose Name is the given one.
std::string ChildAttribute(xmlNode* node, const char* name, const char* attribute)
{
  for (; node; node = node->next)
  {
    if (node->type == XML_ELEMENT_NODE)
    {
      xmlChar* value = xmlGetProp(node, BAD_CAST "Name");
      const bool match = value && std::string(reinterpret_cast<char*>(value)) == name;
      xmlFree(value);
      if (match)
      {
        xmlChar* found = xmlGetProp(node, BAD_CAST attribute);
        const std::string result = found ? reinterpret_cast<char*>(found) : "";
        xmlFree(found);
        return result;
      }
      const std::string inner = ChildAttribute(node->children, name, attribute);
      if (!inner.empty())
        return inner;
    }
  }
  return "";
}

// The item of that label in a menu that shows on the screen, or null.
GtkWidget* ShownMenuItem(const char* label)
{
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window && !found; window = window->next)
  {
    GtkWidget* menu = GTK_IS_BIN(window->data) ? gtk_bin_get_child(GTK_BIN(window->data)) : nullptr;
    if (!menu || !GTK_IS_MENU(menu) || !IsShownOnServer(menu))
      continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* item = items; item && !found; item = item->next)
    {
      if (GTK_IS_MENU_ITEM(item->data) && g_strcmp0(gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)), label) == 0)
        found = GTK_WIDGET(item->data);
    }
    g_list_free(items);
  }
  g_list_free(windows);
  return found;
}

class DesignerGuiTest : public NativeFrameFixture
{
protected:
  void SetUp() override
  {
    m_folder = hc::test::MakeTempSubdir("designer-gui");
    Util::ConfigFile preferences("com.halcyra");
    preferences.SetBool("RuntimeDesignEnable", true);
    preferences.SetString("RuntimeDesignLayoutFolder", m_folder.c_str());
    preferences.Synchronize();
    NativeFrameFixture::SetUp();
  }
  void TearDown() override
  {
    SetCapsLock(false);
    NativeFrameFixture::TearDown();
    Util::ConfigFile preferences("com.halcyra");
    preferences.Remove("RuntimeDesignEnable");
    preferences.Remove("RuntimeDesignLayoutFolder");
    preferences.Synchronize();
  }
  // A host with a root panel holding Alpha, and the designer turned on by the real Caps Lock.
  UI::Native::HostWindow* MakeDesignedHost(UI::Window*& alpha)
  {
    UI::Native::HostWindow* host = MakeHost("Designer Host", UI::Rect(40, 439, 40, 339));
    if (!host)
      return nullptr;
    UI::Frame* frame = host->GetFrame();
    UI::Window* panel = new UI::Window(frame, nullptr, "Panel");
    panel->SetRect(0, 0, 400, 300);
    panel->m_layoutName = "DesignerPanel";
    frame->SetRootWindow(panel);
    alpha = new UI::Window(frame, panel, "Alpha");
    alpha->SetRect(100, 100, 60, 40);
    UI::Design* design = frame->GetDesign();
    if (!SetCapsLock(true) || !PumpUntil([frame, design]() {
          frame->OnIdle();
          return design->IsActive();
        }))
      return nullptr;
    return host;
  }

  // Presses the right button over Alpha (at a view point far enough from the last press that it makes
  // no double click) and, from inside the menu's loop, runs `meanwhile` once the menu shows, then
  // chooses Panel > Alpha with the mouse; true once the menu has closed again.
  bool ChooseAlphaFromTheWindowMenu(UI::Native::HostWindow* host, const UI::Point& at,
                                    const std::function<void()>& meanwhile)
  {
    bool closed = false;
    WhenReady opener([]() { return ShownMenuItem("Panel") != nullptr; },
                     [&meanwhile]() {
                       meanwhile();
                       ClickWidget(ShownMenuItem("Panel"));
                     });
    WhenReady chooser([&opener]() { return opener.Done() && ShownMenuItem("Alpha") != nullptr; },
                      []() { ClickWidget(ShownMenuItem("Alpha")); });
    WhenReady after([&chooser]() { return chooser.Done() && ShownMenuItem("Panel") == nullptr; },
                    [&closed]() { closed = true; });
    int rootX = 0, rootY = 0;
    ViewPoint(host, at.x, at.y, rootX, rootY);
    ClickAt(rootX, rootY, 3);
    return PumpUntil([&closed]() { return closed; });
  }

  std::string m_folder;
};

} // namespace

TEST_F(DesignerGuiTest, CapsLockClickArrowDragAndSave)
{
  UI::Native::HostWindow* host = MakeHost("Designer Host", UI::Rect(40, 439, 40, 339));
  ASSERT_NE(host, nullptr);
  UI::Frame* frame = host->GetFrame();
  UI::Window* panel = new UI::Window(frame, nullptr, "Panel");
  panel->SetRect(0, 0, 400, 300);
  panel->m_layoutName = "DesignerPanel";
  frame->SetRootWindow(panel);
  UI::Window* alpha = new UI::Window(frame, panel, "Alpha");
  alpha->SetRect(100, 100, 60, 40);
  UI::Design* design = frame->GetDesign();

  ASSERT_TRUE(SetCapsLock(true));
  ASSERT_TRUE(PumpUntil([frame, design]() {
    frame->OnIdle();
    return design->IsActive();
  }));

  // The readout: a window of its own named "Dynamic Layout" just below the client area.
  GtkWidget* readoutView = View(design->m_pReadoutHostWindow.get());
  ASSERT_NE(readoutView, nullptr);
  ASSERT_TRUE(PumpUntil([readoutView]() { return IsShownOnServer(readoutView); }));
  const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(gtk_widget_get_toplevel(readoutView)));
  char* name = nullptr;
  ASSERT_NE(XFetchName(XDisplay(), xid, &name), 0);
  EXPECT_STREQ(name, "Dynamic Layout");
  XFree(name);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(XDisplay(), xid, DefaultRootWindow(XDisplay()), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 340);

  int rootX = 0, rootY = 0;
  ViewPoint(host, 130, 120, rootX, rootY);
  ClickAt(rootX, rootY);
  ASSERT_TRUE(PumpUntil([design, alpha]() { return design->m_selection == std::vector<UI::Window*>{ alpha }; }));

  PressKey(XK_Right);
  ASSERT_TRUE(PumpUntil([alpha]() { return alpha->GetRect().left == 101; }));

  // Far enough from the click that the press is no double click.
  ViewPoint(host, 150, 132, rootX, rootY);
  MovePointer(rootX, rootY);
  Flush();
  XTestFakeButtonEvent(XDisplay(), 1, True, CurrentTime);
  XFlush(XDisplay());
  Flush();
  for (int step = 1; step <= 4; ++step)
  {
    MovePointer(rootX + 5 * step, rootY);
    Flush();
  }
  XTestFakeButtonEvent(XDisplay(), 1, False, CurrentTime);
  XFlush(XDisplay());
  ASSERT_TRUE(PumpUntil([alpha]() { return alpha->GetRect().left == 121; }));

  PressKey(XK_s, { XK_Shift_L });
  const std::string path = m_folder + "/DesignerPanel.layout";
  ASSERT_TRUE(PumpUntil([&path]() { return access(path.c_str(), R_OK) == 0; }))
    << design->m_pReadoutText->GetText().c_str();
  xmlDoc* document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(ChildAttribute(xmlDocGetRootElement(document)->children, "Alpha", "X"), "121");
  EXPECT_EQ(ChildAttribute(xmlDocGetRootElement(document)->children, "Alpha", "Y"), "100");
  xmlFreeDoc(document);

  ASSERT_TRUE(SetCapsLock(false));
  ASSERT_TRUE(PumpUntil([frame, design]() {
    frame->OnIdle();
    return !design->IsActive();
  }));
  EXPECT_EQ(design->m_pReadoutHostWindow, nullptr);
}

// The right button's window menu, a real popup: choosing a window selects it; a window that goes while
// the menu is up is not selected when chosen, and the designer that goes with its frame is not touched.
TEST_F(DesignerGuiTest, WindowMenuChoosesAWindowAndSurvivesWhatGoesMeanwhile)
{
  UI::Window* alpha = nullptr;
  UI::Native::HostWindow* host = MakeDesignedHost(alpha);
  ASSERT_NE(host, nullptr);
  UI::Design* design = host->GetFrame()->GetDesign();

  ASSERT_TRUE(ChooseAlphaFromTheWindowMenu(host, UI::Point(110, 110), []() {}));
  ASSERT_TRUE(PumpUntil([design, alpha]() { return design->m_selection == std::vector<UI::Window*>{ alpha }; }));
  EXPECT_NE(std::string(design->m_pReadoutText->GetText().c_str()).find("Alpha"), std::string::npos);

  // Alpha is deleted while the menu is up, then chosen.
  UI::Window* panel = alpha->GetParent();
  ASSERT_TRUE(ChooseAlphaFromTheWindowMenu(host, UI::Point(150, 130), [&alpha]() {
    delete alpha;
    alpha = nullptr;
  }));
  Flush();
  EXPECT_TRUE(design->m_selection.empty());
  EXPECT_EQ(panel->GetChildCount(), 0u);

  // The frame goes while the menu is up: the menu closes on Escape and nothing is chosen.
  WhenReady closer([]() { return ShownMenuItem("Panel") != nullptr; },
                   [this, host]() {
                     m_hosts.erase(std::find(m_hosts.begin(), m_hosts.end(), host));
                     delete host;
                     PressKey(XK_Escape);
                   });
  int rootX = 0, rootY = 0;
  ViewPoint(host, 110, 130, rootX, rootY);
  ClickAt(rootX, rootY, 3);
  ASSERT_TRUE(PumpUntil([&closer]() { return closer.Done() && ShownMenuItem("Panel") == nullptr; }));
  Flush();
}
