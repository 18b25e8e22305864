/*
 * Checks how a host window restores, limits and saves its geometry, with no window system behind
 * it. GeometryHost fills in the platform calls with plain assignments, and the fixture supplies
 * the canvas and the preferences it works on. A test writes geometry text under the host's keys,
 * creates a host and reads its rectangle, or closes the host and reads the text back. Rect takes
 * left, right, top, bottom with inclusive edges, whereas the saved text puts left and top first.
 */
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "Util/ConfigFile.h"

#include <gtest/gtest.h>

#include <memory>

using UI::Rect;
using UI::Native::HostWindowStyle;

namespace {

// The base host window over no window system: creation makes a stand-in view, destruction runs the
// common first step, so the geometry it saves and restores is the base's own.
class GeometryHost : public UI::Native::HostWindow
{
public:
  GeometryHost(UI::Canvas* canvas, const String& name, Util::ConfigFile* config)
    : UI::Native::HostWindow(canvas, name, nullptr, config)
  {
  }
  // Destroy has to run here, while this class's override still exists; after a Close it finds no
  // view and returns.
  ~GeometryHost() override { Destroy(true); }

  void Close() override { Destroy(false); }
  void CloseLater() override {}
  void RepaintPending() override {}
  String GetTitle() override { return m_title; }
  void SetTitle(const String& title, bool) override { m_title = title; }
  void SetResizable(bool, bool) override {}
  void OrderFront() override {}
  void SetWindowRect(int left, int top, int width, int height) override
  {
    // Edges are inclusive, hence the -1: left 10 and width 500 give right 509.
    m_windowRect = Rect(left, left + width - 1, top, top + height - 1);
    ApplyClientRect();
  }
  Rect GetNativeWindowRect() override { return m_windowRect; }
  Rect GetWindowRect() override { return m_windowRect; }
  UI::Point GetNativeWindowPosition() override { return UI::Point(m_windowRect.left, m_windowRect.top); }
  UI::Point GetWindowPosition() override { return GetNativeWindowPosition(); }
  void SetMaximized(bool maximized) override { m_bMaximized = maximized; }
  void Minimize() override {}
  void Show(bool) override { m_bVisible = true; }
  void Hide() override { m_bVisible = false; }
  void BringToFront(bool, bool) override {}
  void SendToBack(bool, bool) override {}
  bool IsMainWindow() override { return false; }
  void SetCustomEventHandler(CustomEventHandler, void*, const std::vector<unsigned int>&) override {}
  void AcceptFileDrops() override {}
  void StartFileDrag(const String&, const UI::Point&, const UI::Native::DIBSection&, const UI::Point&) override {}
  void CreateNativeWindow(void*, void*, const String& title) override
  {
    m_title = title;
    // A non-null address is enough to mark the host as created; Destroy tests it and nothing here
    // reads through it.
    m_pView = &m_view;
  }
  void Destroy(bool) override
  {
    if (!m_pView)
      return;
    // OnDestroy runs while the view is still set, and clearing the view afterwards limits it to
    // one run per creation. A later Create sets the view again, so a closed host can be reused.
    OnDestroy();
    m_pView = nullptr;
  }
  void SyncRectsFromNative() override {}
  void ApplyClientRect() override { m_clientRect = m_windowRect; }
  void OnDestroying() override {}

private:
  char m_view = 0;
};

class HostGeometryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_pCanvas.reset(new UI::Canvas("Test", 1000, 5, "Test/resources", "UI/Layout"));
    m_pConfig.reset(new Util::ConfigFile(String("com.halcyra.nativegeometry")));
  }

  std::unique_ptr<GeometryHost> NewHost()
  {
    // The host gets raw pointers to the canvas and the preferences, so it must go before the
    // fixture does. Its name is also part of the keys that Save and Saved use.
    return std::make_unique<GeometryHost>(m_pCanvas.get(), String("CrashReporter Host Window"), m_pConfig.get());
  }

  void Save(const char* geometry, bool maximized)
  {
    m_pConfig->SetString(String("HostWindowGeometry/CrashReporter Host Window.Geometry"), String(geometry));
    m_pConfig->SetBool(String("HostWindowGeometry/CrashReporter Host Window.Maximized"), maximized);
  }

  String Saved() const
  {
    // The default "none" tells a key that was never written from one holding geometry.
    return m_pConfig->GetString(String("HostWindowGeometry/CrashReporter Host Window.Geometry"), String("none"));
  }

  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<Util::ConfigFile> m_pConfig;
  const HostWindowStyle m_style = HostWindowStyle(false, false, false, true, true, true, false, false);
  // 446 wide (545 - 100 + 1) and 557 high (756 - 200 + 1).
  const Rect m_rect = Rect(100, 545, 200, 756);
};

} // namespace

TEST_F(HostGeometryTest, SavedGeometryIsRestoredOnlyWhenItParsesAndDescribesARectangle)
{
  struct Case
  {
    const char* what;
    const char* saved;
    bool bSavedMaximized;
    // With this set only the saved corner is used: 300 + 446 - 1 = 745 and 250 + 557 - 1 = 806.
    // The saved maximized state is ignored too.
    bool bKeepSize;
    Rect expected;
    bool bMaximized;
  };
  const std::vector<Case> cases = {
    {"nothing saved", nullptr, false, false, Rect(100, 545, 200, 756), true},
    {"restored with its maximized state", "[(10,20)-(509,419) 500x400]", false, false, Rect(10, 509, 20, 419), false},
    {"right below left", "[(10,20)-(9,40) 0x21]", true, false, Rect(100, 545, 200, 756), true},
    {"garbage", "[(10,20)-(30,", true, false, Rect(100, 545, 200, 756), true},
    {"keep size moves only", "[(300,250)-(999,999) 700x750]", false, true, Rect(300, 745, 250, 806), true},
  };
  for (const Case& c : cases)
  {
    // Each host saves its geometry when it goes at the end of a round, so every case must first
    // write its own text or remove what the last one left.
    if (c.saved)
      Save(c.saved, c.bSavedMaximized);
    else
      m_pConfig->Remove(String("HostWindowGeometry/CrashReporter Host Window.Geometry"));
    std::unique_ptr<GeometryHost> pHost = NewHost();
    // The rectangle and the maximized state passed here are what remains when nothing usable was
    // saved.
    pHost->CreateWithSavedGeometry(nullptr, nullptr, String("t"), m_rect, true, false, m_style, c.bKeepSize, false);
    EXPECT_EQ(c.expected, pHost->GetWindowRect()) << c.what;
    EXPECT_EQ(c.bMaximized, pHost->m_bMaximized) << c.what;
  }
}

TEST_F(HostGeometryTest, SizeLimitsApplyOnlyWhenViolatedAndTheMaximumWins)
{
  struct Case
  {
    const char* what;
    const char* saved;
    // An empty value means no limit on that side.
    checked_value<int> minWidth;
    checked_value<int> maxWidth;
    int expectedWidth;
  };
  const std::vector<Case> cases = {
    {"too narrow", "[(0,0)-(299,199) 300x200]", 400, checked_value<int>(), 400},
    {"wide enough stays", "[(0,0)-(599,199) 600x200]", 400, checked_value<int>(), 600},
    {"too wide", "[(0,0)-(599,199) 600x200]", checked_value<int>(), 500, 500},
    {"maximum below minimum", "[(0,0)-(299,199) 300x200]", 400, 350, 350},
  };
  for (const Case& c : cases)
  {
    Save(c.saved, false);
    std::unique_ptr<GeometryHost> pHost = NewHost();
    // The limits must be in place before creation, because they are applied to the restored
    // rectangle: a saved width of 300 with a minimum of 400 opens at 400.
    pHost->m_minWidth = c.minWidth;
    pHost->m_maxWidth = c.maxWidth;
    pHost->CreateWithSavedGeometry(nullptr, nullptr, String("t"), m_rect, false, false, m_style, false, false);
    EXPECT_EQ(c.expectedWidth, pHost->GetWindowRect().Width()) << c.what;
    EXPECT_EQ(200, pHost->GetWindowRect().Height()) << c.what;
  }
}

TEST_F(HostGeometryTest, OnlyACreationThatRestoredGeometrySavesIt)
{
  {
    std::unique_ptr<GeometryHost> pHost = NewHost();
    pHost->Create(nullptr, nullptr, String("t"), m_rect, false, false, m_style, false);
    pHost->Close();
  }
  EXPECT_EQ(String("none"), Saved());

  std::unique_ptr<GeometryHost> pHost = NewHost();
  pHost->CreateWithSavedGeometry(nullptr, nullptr, String("t"), m_rect, false, false, m_style, false, false);
  pHost->Close();
  EXPECT_EQ(String("[(100,200)-(545,756) 446x557]"), Saved());
  // The default is true, so a false result shows that the key was really written.
  EXPECT_FALSE(m_pConfig->GetBool(String("HostWindowGeometry/CrashReporter Host Window.Maximized"), true));

  // The same host made again without restoring, moved and closed: the saved geometry stays.
  pHost->Create(nullptr, nullptr, String("t"), Rect(0, 99, 0, 99), false, false, m_style, false);
  // Had this close saved, the text would read (0,0)-(99,99) 100x100.
  pHost->Close();
  EXPECT_EQ(String("[(100,200)-(545,756) 446x557]"), Saved());
}
