#include "DesignerFixture.h"

#include "TestEnvironment.h"
#include "UI/Designer/DesignerMessages.h"
#include "UI/WindowFactory.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace hc::test;

namespace {

class Marker : public UI::Window
{
public:
  Marker(UI::Frame* frame, UI::Window* parent, const String& name)
    : UI::Window(frame, parent, name)
  {
  }
};

// A window whose constructor fails once the window has joined its parent.
class HalfBuilt : public UI::Window
{
public:
  HalfBuilt(UI::Frame* frame, UI::Window* parent, const String& name)
    : UI::Window(frame, parent, name)
  {
    throw std::runtime_error("half built");
  }
};

class Leftover : public UI::Window
{
public:
  Leftover(UI::Frame* frame, UI::Window* parent, const String& name)
    : UI::Window(frame, parent, name)
  {
  }
};

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> List(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str()))
  {
    while (dirent* entry = ::readdir(dir))
    {
      if (entry->d_name[0] != '.' || (std::string(entry->d_name) != "." && std::string(entry->d_name) != ".."))
        names.push_back(entry->d_name);
    }
    ::closedir(dir);
  }
  return names;
}

// The layouts go to a temporary folder chosen by the preference.
class DesignSaveTest : public DesignerFixture
{
protected:
  void SetUp() override
  {
    m_folder = MakeTempSubdir("layouts");
    Util::ConfigFile preferences("com.halcyra");
    preferences.SetString("RuntimeDesignLayoutFolder", m_folder.c_str());
    preferences.Synchronize();
    DesignerFixture::SetUp();
    m_pPanel->m_layoutName = "Panel";
    Frame()->SetRootWindow(m_pPanel);
  }
  void TearDown() override
  {
    DesignerFixture::TearDown();
    Util::ConfigFile preferences("com.halcyra");
    preferences.Remove("RuntimeDesignLayoutFolder");
    preferences.Synchronize();
  }
  std::string LayoutPath() const { return m_folder + "/UI/Layout/Panel.layout"; }

  std::string m_folder;
};

} // namespace

TEST_F(DesignSaveTest, SaveThenReloadRoundTrips)
{
  Key('S', UI::kInputShift);
  EXPECT_EQ(Readout(), "Saved layout to Panel.layout");
  const std::string saved = ReadFile(LayoutPath());
  EXPECT_NE(saved.find("Beta"), std::string::npos);
  EXPECT_EQ(List(m_folder + "/UI/Layout"), std::vector<std::string>{ "Panel.layout" });

  m_pB->SetRect(99, 98, 30, 10);
  Key('L', UI::kInputCommand);
  EXPECT_EQ(Readout(), "Loaded layout from Panel.layout");
  EXPECT_EQ(m_pB->GetRect().left, 50);
  EXPECT_EQ(m_pB->GetRect().top, 20);
}

TEST_F(DesignSaveTest, ReloadReusesRunTimeChildren)
{
  Frame()->GetCanvas()->GetWindowFactory()->Register<Marker>(
    "Marker", [](UI::Frame* frame, UI::Window* parent, void* data) -> UI::Window* {
      return new Marker(frame, parent, *static_cast<String*>(data));
    });
  Platform().m_bInlineEditorAccepts = true;
  Platform().m_sInlineEditorText = "Marker";
  Design().m_selection = { m_pPanel };
  Key('U');
  ASSERT_EQ(m_pPanel->GetChildCount(), 4u);
  EXPECT_EQ(Design().m_selection.front()->m_layoutMode, 5);
  Design().m_selection.clear();
  Key('S', UI::kInputShift);
  Key('L', UI::kInputCommand);
  Key('L', UI::kInputCommand);
  EXPECT_EQ(m_pPanel->GetChildCount(), 4u);
}

TEST_F(DesignSaveTest, FailedWritesKeepTheOldFile)
{
  Key('S', UI::kInputShift);
  const std::string before = ReadFile(LayoutPath());
  ASSERT_FALSE(before.empty());

  // The file system refuses the write midway: a file size limit below the document's size.
  for (int i = 0; i < 20; ++i)
    MakeWindow(m_pPanel, ("Filler" + std::to_string(i)).c_str(), i, i, 5, 5);
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = before.size() / 2;
  // The limit's signal is left as it is: the write fails as on a full disk by the program's own rule.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Key('S', UI::kInputShift);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(Readout(), "SaveLayout failed");
  EXPECT_EQ(ReadFile(LayoutPath()), before);
  EXPECT_EQ(List(m_folder + "/UI/Layout"), std::vector<std::string>{ "Panel.layout" });

  // A file where a folder should be.
  const std::string blocked = MakeTempSubdir("blocked");
  std::ofstream(blocked + "/UI") << "not a folder";
  {
    Util::ConfigFile preferences("com.halcyra");
    preferences.SetString("RuntimeDesignLayoutFolder", blocked.c_str());
    preferences.Synchronize();
  }
  Key('S', UI::kInputShift);
  EXPECT_EQ(Readout(), "SaveLayout failed");
  EXPECT_EQ(ReadFile(blocked + "/UI"), "not a folder");
}

// Creators that throw: before making anything, after making a window under the parent (which keeps
// it), and from the window's own constructor. The U command reports each like an unknown type; a reload
// skips such children and reads the rest of the file. Run under ASan.
TEST_F(DesignSaveTest, ThrowingCreatorsAreReportedAndTheRestGoesOn)
{
  WindowFactory* factory = Frame()->GetCanvas()->GetWindowFactory();
  factory->Register(
    "ThrowsFirst", [](UI::Frame*, UI::Window*, void*) -> UI::Window* { throw std::runtime_error("broken"); },
    typeid(int));
  factory->Register<Leftover>("ThrowsAfter", [](UI::Frame* frame, UI::Window* parent, void* data) -> UI::Window* {
    new Leftover(frame, parent, *static_cast<String*>(data) + "Made");
    throw std::runtime_error("late");
  });
  factory->Register<HalfBuilt>("ThrowsInside", [](UI::Frame* frame, UI::Window* parent, void* data) -> UI::Window* {
    return new HalfBuilt(frame, parent, *static_cast<String*>(data));
  });
  std::vector<std::string> messages;
  UI::SetDesignerMessageHandler(
    [&messages](UI::Frame*, const String&, const String& text) { messages.push_back(text.c_str()); });

  Platform().m_bInlineEditorAccepts = true;
  const char* const types[] = { "ThrowsFirst", "ThrowsAfter", "ThrowsInside" };
  for (const char* type : types)
  {
    SCOPED_TRACE(type);
    Platform().m_sInlineEditorText = type;
    Design().m_selection = { m_pPanel };
    Key('U');
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), std::string("Could not create a child window of type ") + type);
    EXPECT_EQ(Design().m_selection, std::vector<UI::Window*>{ m_pPanel });
  }
  UI::SetDesignerMessageHandler(nullptr);
  EXPECT_EQ(messages.size(), 3u);
  // Only the window made before the throw stays, under its parent.
  EXPECT_EQ(m_pPanel->GetChildCount(), 4u);
  EXPECT_NE(m_pPanel->FindChild("ThrowsAfterMade"), nullptr);
  EXPECT_EQ(m_pPanel->FindChild("ThrowsInside"), nullptr);

  // A saved layout naming broken types before an ordinary child.
  Design().m_selection.clear();
  Key('S', UI::kInputShift);
  std::string text = ReadFile(LayoutPath());
  const size_t firstChild = text.find("<Child");
  ASSERT_NE(firstChild, std::string::npos);
  text.insert(firstChild, "<NewChild Name=\"One\" Type=\"ThrowsFirst\" X=\"1\" Y=\"1\" Width=\"5\" Height=\"5\"/>"
                          "<NewChild Name=\"Two\" Type=\"ThrowsAfter\"/>"
                          "<NewChild Name=\"Three\" Type=\"ThrowsInside\"/>");
  std::ofstream(LayoutPath(), std::ios::trunc) << text;
  m_pB->SetRect(99, 98, 30, 10);
  Key('L', UI::kInputCommand);
  EXPECT_EQ(Readout(), "Loaded layout from Panel.layout");
  EXPECT_EQ(m_pB->GetRect().left, 50);
  EXPECT_EQ(m_pPanel->GetChildCount(), 5u);
  EXPECT_NE(m_pPanel->FindChild("TwoMade"), nullptr);
  EXPECT_EQ(m_pPanel->FindChild("One"), nullptr);
  EXPECT_EQ(m_pPanel->FindChild("Three"), nullptr);
  // The designer goes on working over the tree.
  Design().m_selection = { m_pB };
  Key(UI::Keyboard::kKeyRight);
  EXPECT_EQ(m_pB->GetRect().left, 51);
}
