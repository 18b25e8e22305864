/*
 * Checks the Application object without running its loop: its preference domain, its process-wide
 * pointer, the shared UI code token, the quit query and the main menu. A quit request asks the
 * connected slots, which may veto it, unless an installed delegate takes the menu command over.
 * The tests depend on the global pointer and delegate being null when no test is using them, so
 * applications live on the stack and delegates are removed after use.
 */
#include "UI/Application.h"
#include "UI/ApplicationDelegate.h"
#include "UI/CanvasUICodeToken.h"
#include "Util/ConfigFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives a null String its own text, so a comparison can tell it from an empty one.
std::string Text(const String& text)
{
  return text.IsNull() ? "<null>" : text.c_str();
}

// The titles of a menu model, depth first, submenus in brackets.
std::string Titles(const std::vector<ApplicationMenuItem>& items)
{
  std::string out;
  for (const ApplicationMenuItem& item : items)
  {
    if (!out.empty())
      out += ", ";
    out += Text(item.m_title);
    // Recurses into the submenu, so a title APPNAME holding one item Quit APPNAME gives "APPNAME
    // [Quit APPNAME]".
    if (item.HasSubmenu())
      out += " [" + Titles(item.m_submenu) + "]";
  }
  return out;
}

} // namespace

TEST(ApplicationTest, PreferenceDomain)
{
  struct Case
  {
    const char* maker;
    const char* app;
    checked_value<String> domain;
    const char* expected;
  };
  // Without a domain, one is built from maker and name in lower case, and a space is kept as it
  // is. A given domain is used unchanged, capitals included.
  const Case cases[] = {
    { "Halcyra", "CrashReporter", checked_value<String>(), "com.halcyra.crashreporter" },
    { "Halcyra", "CrashReporter", checked_value<String>("Com.X.Y"), "Com.X.Y" },
    { "ACME Works", "Tool", checked_value<String>(), "com.acme works.tool" },
  };
  for (const Case& c : cases)
  {
    Application application(c.maker, c.app, c.domain);
    EXPECT_EQ(Text(application.GetPreferenceDomain()), c.expected);
    ASSERT_NE(application.GetConfigFile(), nullptr);
  }
}

TEST(ApplicationTest, IsTheProcessWideApplicationWhileItLives)
{
  // Holds only if earlier tests in the process have destroyed their applications.
  EXPECT_EQ(Application::s_pInstance, nullptr);
  {
    Application application("Halcyra", "CrashReporter");
    EXPECT_EQ(Application::s_pInstance, &application);
    EXPECT_EQ(Text(application.GetName()), "Application");
    EXPECT_TRUE(pthread_equal(application.GetUIThread(), pthread_self()));
    EXPECT_EQ(application.GetMainHostView(), nullptr);
    int view = 0;
    application.SetMainHostView(&view);
    EXPECT_EQ(application.GetMainHostView(), &view);
  }
  EXPECT_EQ(Application::s_pInstance, nullptr);
}

TEST(ApplicationTest, EveryCanvasSharesTheOneTokenWhichOutlivesTheApplication)
{
  // Declared outside the block so that this reference outlives the application and is the one used
  // after it is gone.
  boost::shared_ptr<UI::CanvasUICodeToken> kept;
  {
    Application application("Halcyra", "CrashReporter");
    kept = application.GetUICodeToken();
    ASSERT_TRUE(kept);
    EXPECT_EQ(application.GetUICodeToken(), kept);
    // Holding the shared pointer does not count as use; the count rises with Enter.
    EXPECT_EQ(kept->GetUseCount(), 0);
  }
  kept->Enter();
  EXPECT_EQ(kept->GetUseCount(), 1);
  kept->Leave();
}

TEST(ApplicationTest, QueryQuitAsksTheSlotsAndStartsAfreshEachTime)
{
  Application application("Halcyra", "CrashReporter");
  // With no slot connected nobody can veto, so the answer is yes.
  EXPECT_TRUE(application.QueryQuit());

  bool veto = true;
  int asked = 0;
  application.m_quitRequested.Connect([&] {
    ++asked;
    if (veto)
      application.VetoQuit();
  });
  EXPECT_FALSE(application.QueryQuit());
  // The slot now stays silent. A veto left over from the previous query would still make this one
  // fail.
  veto = false;
  EXPECT_TRUE(application.QueryQuit());
  EXPECT_EQ(asked, 2);
}

TEST(ApplicationTest, TheMenuNamesTheApplicationAndQuitsWithCommandQ)
{
  Application application("Halcyra", "CrashReporter");
  const std::vector<ApplicationMenuItem>& menu = application.GetMainMenu();
  EXPECT_EQ(Titles(menu), "CrashReporter [Quit CrashReporter]");
  const ApplicationMenuItem& quit = menu.at(0).m_submenu.at(0);
  EXPECT_EQ(quit.m_keyEquivalent, 'q');
  EXPECT_EQ(quit.m_uKeyEquivalentModifiers, static_cast<unsigned int>(ApplicationMenuItem::kModifierCommand));
  // Checked with ASSERT because calling an empty function below would throw and end the test.
  ASSERT_FALSE(quit.m_fnAction.empty());

  // The quit command asks first: a veto keeps the application running.
  int asked = 0;
  application.m_quitRequested.Connect([&] {
    ++asked;
    application.VetoQuit();
  });
  quit.m_fnAction();
  EXPECT_EQ(asked, 1);

  // With a delegate installed, the command is the delegate's.
  struct QuitDelegate : UI::Native::ApplicationDelegate
  {
    void InvokeMenuHandler(int) override {}
    void Quit() override { ++m_nQuits; }
    int m_nQuits = 0;
  } quitDelegate;
  UI::Native::SetApplicationDelegate(&quitDelegate);
  quit.m_fnAction();
  // Removed before the checks, since the delegate is a local and the global pointer must not
  // outlast it.
  UI::Native::SetApplicationDelegate(nullptr);
  EXPECT_EQ(quitDelegate.m_nQuits, 1);
  // Still 1 from the earlier call: with a delegate installed, the quit slots are not asked.
  EXPECT_EQ(asked, 1);
}

TEST(ApplicationTest, ReplaceAppNameInMenuWalksSubmenus)
{
  ApplicationMenuItem about;
  about.m_title = "About APPNAME";
  ApplicationMenuItem plain;
  plain.m_title = "Preferences";
  ApplicationMenuItem inner;
  inner.m_title = "APPNAME Help (APPNAME)";
  ApplicationMenuItem nested;
  nested.m_title = "More";
  nested.m_submenu = { inner };
  ApplicationMenuItem top;
  top.m_title = "APPNAME";
  top.m_submenu = { about, plain, nested };
  // The vector holds copies, so the replacement changes these and leaves the local items alone.
  std::vector<ApplicationMenuItem> menu = { top, plain };

  Application::ReplaceAppNameInMenu(menu, "Reporter");
  EXPECT_EQ(Titles(menu),
            "Reporter [About Reporter, Preferences, More [Reporter Help (Reporter)]], Preferences");
  // The default menu is built with the placeholder, which is replaced later with the application's
  // name.
  EXPECT_EQ(Titles(Application::BuildDefaultMainMenu()), "APPNAME [Quit APPNAME]");
}
