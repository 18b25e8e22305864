#include "../Native/Dialogs/NativeFrameFixture.h"

#include "TestEnvironment.h"
#include "UI/Controls/Text.h"
#include "UI/Designer/Design.h"
#include "UI/Window.h"
#include "Util/ConfigFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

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
