// The real automation library's input requests on the display: a refused request sends nothing, and what
// a client holds down is let go when it goes.

#include "AutomationServerFixture.h"
#include "PrivateDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// A window at the top-left corner of the screen with the keyboard focus, counting what reaches it.
class InputTest : public ServerTest
{
protected:
  void SetUp() override
  {
    ServerTest::SetUp();
    m_pDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(m_pDisplay, nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = KeyPressMask | ButtonPressMask;
    m_window = XCreateWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 200, 200, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(m_pDisplay, m_window);
    XSync(m_pDisplay, False);
    XWarpPointer(m_pDisplay, None, m_window, 0, 0, 0, 0, 150, 150);
    XSetInputFocus(m_pDisplay, m_window, RevertToPointerRoot, CurrentTime);
    XSync(m_pDisplay, False);
    Drain();
    ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  }
  void TearDown() override
  {
    if (m_pDisplay)
    {
      XDestroyWindow(m_pDisplay, m_window);
      XCloseDisplay(m_pDisplay);
    }
    ServerTest::TearDown();
  }

  // What reached the window since the last look: keys by name, buttons as "button N".
  std::vector<std::string> Drain()
  {
    XSync(m_pDisplay, False);
    std::vector<std::string> seen;
    while (XPending(m_pDisplay))
    {
      XEvent event;
      XNextEvent(m_pDisplay, &event);
      if (event.type == KeyPress)
      {
        const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
        seen.push_back(name ? name : "?");
      }
      else if (event.type == ButtonPress)
        seen.push_back("button " + std::to_string(event.xbutton.button));
    }
    return seen;
  }

  bool KeyDown(KeySym sym)
  {
    char keys[32];
    XQueryKeymap(m_pDisplay, keys);
    const KeyCode code = XKeysymToKeycode(m_pDisplay, sym);
    return (keys[code / 8] >> (code % 8)) & 1;
  }

  unsigned int PointerMask()
  {
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask = 0;
    XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return mask;
  }

  Display* m_pDisplay = nullptr;
  Window m_window = 0;
};

TEST_F(InputTest, RefusedInputRequestsSendNothing)
{
  const int fd = Connect();
  ReadLine(fd);
  const struct
  {
    std::string m_line;
    const char* m_error;
  } cases[] = {
    { R"({"request":"click","params":{"x":"a","y":50}})", "field \"x\"" },
    { R"({"request":"click","params":{"x":1e300,"y":50}})", "field \"x\"" },
    { R"({"request":"click","params":{"x":50}})", "field \"y\": missing" },
    { R"({"request":"click","params":{"x":50,"y":50,"count":4294967298}})", "field \"count\"" },
    { R"({"request":"click","params":{"x":50,"y":50,"button":0}})", "field \"button\"" },
    { R"({"request":"click","params":{"x":50,"y":50,"z":1}})", "field \"z\"" },
    { R"({"request":"mouse","params":{"action":"drag","x":50,"y":50}})", "field \"action\"" },
    { R"({"request":"mouse","params":{"action":"down","x":50,"y":50,"button":true}})", "field \"button\"" },
    { R"({"request":"key","params":{"keys":5}})", "field \"keys\"" },
    { R"({"request":"key","params":{"keys":"a","action":"hold"}})", "field \"action\"" },
    { R"({"request":"key","params":{"keys":"a+nosuchkey"}})", "unknown key" },
    { R"({"request":"typeText","params":{"text":5}})", "field \"text\": must be a text" },
    { R"({"request":"typeText"})", "field \"text\": missing" },
    { R"({"request":"typeText","params":{"text":"ab\u0000cd"}})", "field \"text\": must not hold a NUL" },
    { "{\"request\":\"typeText\",\"params\":{\"text\":\"" + std::string(1001, 'a') + "\"}}", "field \"text\": longer" },
    // The first characters are fine: they must not wait in the queue for the next request to send them.
    { R"({"request":"typeText","params":{"text":"ab\u00e9"}})", "only printable ASCII" },
  };
  for (const auto& c : cases)
  {
    const json reply = Call(fd, c.m_line);
    ASSERT_TRUE(reply.is_object()) << c.m_line.substr(0, 80);
    ASSERT_EQ(reply["errors"].size(), 1u) << c.m_line.substr(0, 80);
    EXPECT_NE(reply["errors"][0].get<std::string>().find(c.m_error), std::string::npos) << reply.dump();
    EXPECT_EQ(Drain(), std::vector<std::string>()) << c.m_line.substr(0, 80);
  }
  EXPECT_EQ(Call(fd, R"({"request":"typeText","params":{"text":"z"}})")["errors"], json::array());
  EXPECT_EQ(Drain(), std::vector<std::string>{ "z" });
  EXPECT_EQ(Call(fd, R"({"request":"click","params":{"x":50,"y":50,"count":2}})")["errors"], json::array());
  EXPECT_EQ(Drain(), (std::vector<std::string>{ "button 1", "button 1" }));
}

// A display of two screens, the application's the second: points land on the application's screen,
// wherever the pointer was.
TEST_F(ServerTest, PointsLandOnTheScreenTheDisplayNames)
{
  const hc::test::PrivateDisplay twoScreens({"320x240x24", "320x240x24"});
  ASSERT_GE(twoScreens.Number(), 0) << twoScreens.WhyNone();
  const std::string name = twoScreens.Name() + ".1";
  ScopedEnv display("DISPLAY", name.c_str());
  // Its connection to the display goes before the display does, also when an assertion ends the test.
  struct ServerGoesFirst
  {
    std::unique_ptr<RPCServer>& m_pServer;
    ~ServerGoesFirst() { m_pServer.reset(); }
  } serverGoesFirst{ m_pServer };
  ASSERT_EQ(m_pServer->Start("APP:Test", 54321), 0);
  const int fd = Connect();
  ReadLine(fd);
  EXPECT_EQ(Call(fd, R"({"request":"mouse","params":{"action":"move","x":10,"y":20}})")["errors"], json::array());
  Display* look = XOpenDisplay(name.c_str());
  ASSERT_NE(look, nullptr);
  Window root, child;
  int rootX = 0, rootY = 0, x, y;
  unsigned int mask;
  const Bool here = XQueryPointer(look, RootWindow(look, 1), &root, &child, &rootX, &rootY, &x, &y, &mask);
  XCloseDisplay(look);
  EXPECT_TRUE(here) << "the pointer is on the other screen";
  EXPECT_EQ(std::make_pair(rootX, rootY), std::make_pair(10, 20));
}

// Whether it asked or followed the records, and though nothing is recorded after it went.
TEST_F(InputTest, AClientThatGoesLetsGoOfWhatItHolds)
{
  for (const bool follows : { false, true })
  {
    const int holder = Connect();
    ReadLine(holder);
    if (follows)
    {
      EXPECT_EQ(Call(holder, R"({"request":"followRecords"})")["errors"], json::array());
    }
    EXPECT_EQ(Call(holder, R"({"request":"key","params":{"keys":"ctrl+shift","action":"down"}})")["errors"],
              json::array());
    EXPECT_EQ(Call(holder, R"({"request":"mouse","params":{"action":"down","x":50,"y":50,"button":1}})")["errors"],
              json::array());
    EXPECT_TRUE(KeyDown(XK_Control_L)) << follows;
    EXPECT_TRUE(PointerMask() & Button1Mask) << follows;
    // Let go of by the client itself: nothing more to release.
    EXPECT_EQ(Call(holder, R"({"request":"key","params":{"keys":"shift","action":"up"}})")["errors"], json::array());
    EXPECT_FALSE(KeyDown(XK_Shift_L)) << follows;

    close(holder);
    m_clients.pop_back();
    for (int i = 0; i < 5; ++i)
      m_pServer->ProcessRequests();
    EXPECT_FALSE(KeyDown(XK_Control_L)) << follows;
    EXPECT_FALSE(KeyDown(XK_Shift_L)) << follows;
    EXPECT_FALSE(PointerMask() & Button1Mask) << follows;
    Drain();
  }
}

TEST_F(InputTest, OnlyDownAndUpChangeWhatAClientHolds)
{
  const struct
  {
    const char* m_what;
    std::vector<std::string> m_actions;
  } cases[] = {
    // A move names button 1 by default: it must not make the client forget the button it holds.
    { "down then move", { "down", "move" } },
    { "down then move naming the button", { "down", "move 1" } },
    { "down then move naming another button", { "down", "move 3" } },
  };
  for (const auto& c : cases)
  {
    const int holder = Connect();
    ReadLine(holder);
    for (const std::string& action : c.m_actions)
    {
      const std::string button = action.size() > 5 ? ",\"button\":" + action.substr(5) : "";
      const json reply = Call(holder, R"({"request":"mouse","params":{"action":")" + action.substr(0, 4) +
                                          R"(","x":60,"y":60)" + button + "}}");
      EXPECT_EQ(reply["errors"], json::array()) << c.m_what;
    }
    EXPECT_TRUE(PointerMask() & Button1Mask) << c.m_what;
    close(holder);
    for (int i = 0; i < 5; ++i)
      m_pServer->ProcessRequests();
    EXPECT_FALSE(PointerMask() & Button1Mask) << c.m_what;
    Drain();
  }
}

} // namespace
