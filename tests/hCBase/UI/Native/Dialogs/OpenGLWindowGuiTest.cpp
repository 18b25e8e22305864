/*
 * Runs a GL view inside a real host window and compares the pixels on the screen with what the
 * view and the frame around it should show. The scene is a green root window with a red GL child;
 * the child's callbacks write to a GLRecord in the fixture, which still tells the story after the
 * child is deleted. The view's widget is made by painting, so tests call Repaint and then pump the
 * main loop until Shown holds. Waiting matters throughout, as GTK and the X server finish their
 * work later than the calls that start it. The last test repeats its own case in a child process
 * with GL turned off.
 */
#include "NativeFrameFixture.h"

#include "UI/Drawing/DrawContext.h"
#include "UI/Native/NativeOpenGLWindow.h"
#include "UI/Window.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

using namespace hc::test::gui;

namespace {

// What a GL window went through; kept outside it, so a deleted window still tells.
struct GLRecord
{
  int prepares = 0;
  int draws = 0;
  int reshapes = 0;
  int clears = 0;
  int makeCurrents = 0;
  // -1 stands for "not reported yet"; 0 would be a real answer for both the viewport and the
  // sample count.
  GLint viewport[4] = {-1, -1, -1, -1};
  GLint samples = -1;
};

// Clears its view to one colour.
class ClearWindow : public UI::NativeOpenGLWindow
{
public:
  // The record is held by reference and must outlive the window.
  ClearWindow(UI::Frame* frame, UI::Window* parent, GLRecord& record, uint32_t color)
    : UI::NativeOpenGLWindow(frame, parent, "GL View")
    , m_record(record)
    , m_color(color)
  {
  }

  void OnDrawGL() override
  {
    ++m_record.draws;
    // This value belongs to the framebuffer bound at the moment, so it is read while the view
    // draws.
    glGetIntegerv(GL_SAMPLES, &m_record.samples);
    // The colour is 0xAARRGGBB and its alpha byte is ignored: for kRed the red part is 0xE0 / 255,
    // about 0.88.
    glClearColor(((m_color >> 16) & 0xFF) / 255.0f, ((m_color >> 8) & 0xFF) / 255.0f, (m_color & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The hook comes last because it may delete this window; no member may be touched after it.
    if (m_onDraw)
      m_onDraw();
  }
  void OnReshapeGL() override
  {
    ++m_record.reshapes;
    glGetIntegerv(GL_VIEWPORT, m_record.viewport);
  }
  void OnPrepareGL() override { ++m_record.prepares; }
  void OnClearGLContext() override { ++m_record.clears; }
  void OnMakeCurrent() override { ++m_record.makeCurrents; }

  std::function<void()> m_onDraw;

private:
  GLRecord& m_record;
  uint32_t m_color;
};

// Fills itself with one colour through the framework's software path.
class FillWindow : public UI::Window
{
public:
  FillWindow(UI::Frame* frame, uint32_t color)
    : UI::Window(frame, nullptr, "Fill Root")
    , m_color(color)
  {
  }
  void Draw(UI::DrawContext& dc) override
  {
    const UI::Rect& rect = GetRect();
    // Rect takes left, right, top, bottom. The window's own rectangle is moved to start at 0, 0
    // here.
    dc.DrawRect(UI::Rect(0, rect.right - rect.left, 0, rect.bottom - rect.top), 1, m_color, 255);
    // The base class draws after the fill; in the other order the fill would cover its output.
    UI::Window::Draw(dc);
  }

private:
  uint32_t m_color;
};

const uint32_t kRed = 0xFFE01020;
const uint32_t kGreen = 0xFF20C040;

// The pixel the X server shows at a root position, 0x00RRGGBB.
uint32_t ScreenPixel(int x, int y)
{
  // Reading from the root window gives what is on the screen, whichever window drew it. A failed
  // read returns a value whose low 24 bits are white, which matches neither scene colour.
  Display* display = XDisplay();
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return 0xFFFFFFFF;
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

// Allows a difference of 2 in each channel for rounding between the drawing paths: 0xE0 matches
// 0xE2 but not 0xE3. The top byte isn't compared.
bool Near(uint32_t a, uint32_t b)
{
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2)
      return false;
  return true;
}

class OpenGLWindowGuiTest : public NativeFrameFixture
{
protected:
  static void SetUpTestSuite()
  {
    // The per-test cache folder comes and goes; Mesa's shader cache need not follow it.
    g_setenv("MESA_SHADER_CACHE_DISABLE", "true", TRUE);
    // Starts the toolkit, so the variable above has to be set before this call.
    NativeFrameFixture::SetUpTestSuite();
  }

  void SetUp() override
  {
    // The base creates the canvas, which MakeHost needs.
    NativeFrameFixture::SetUp();
    MakeScene();
  }

  void MakeScene()
  {
    // The edges are inclusive: 40 to 439 is 400 pixels wide and 40 to 339 is 300 high, the size
    // given to the root window below.
    m_pHost = MakeHost("GL Host", UI::Rect(40, 439, 40, 339));
    ASSERT_NE(m_pHost, nullptr);
    UI::Frame* frame = m_pHost->GetFrame();
    m_pRoot = new FillWindow(frame, kGreen);
    frame->SetRootWindow(m_pRoot);
    m_pRoot->SetRect(0, 0, 400, 300);
    m_pGL = new ClearWindow(frame, m_pRoot, m_record, kRed);
    // SetRect takes x, y, width and height, so the view covers x 10 to 209 and y 20 to 119 of the
    // client area.
    m_pGL->SetRect(10, 20, 200, 100);
  }

  // Both layers need telling: Invalidate marks the framework's content as stale, and the queued
  // draw makes GTK paint the widget.
  void Repaint()
  {
    m_pRoot->Invalidate(checked_value<UI::Rect>(), false, false);
    gtk_widget_queue_draw(View(m_pHost));
  }

  GtkWidget* Area() const { return m_pGL->GetViewWidget(); }
  // The draw count isn't reset when a view is remade, so an old draw can satisfy it. Tests that
  // replace the view add a condition of their own.
  bool Shown() const
  {
    return Area() && gtk_widget_get_parent(Area()) == View(m_pHost) && IsShownOnServer(Area()) && m_record.draws > 0;
  }
  // The screen shows the colour at a point of the host's client area.
  bool Shows(int x, int y, uint32_t color)
  {
    // XSync waits until the server has handled the requests sent so far; without it the pixel
    // could be from before them. The 40 added below is the host's position on the screen.
    XSync(XDisplay(), False);
    return Near(ScreenPixel(40 + x, 40 + y), color & 0xFFFFFF);
  }
  // Pumps the main loop between looks, for changes that still need a frame to be drawn. Shows
  // looks once.
  bool WaitShows(int x, int y, uint32_t color)
  {
    return PumpUntil([&] { return Shows(x, y, color); });
  }

  UI::Native::HostWindow* m_pHost = nullptr;
  UI::Window* m_pRoot = nullptr;
  ClearWindow* m_pGL = nullptr;
  GLRecord m_record;
};

TEST_F(OpenGLWindowGuiTest, ClearsItsPlaceOnScreenWithTheFrameAroundAndFollowsMoves)
{
  // No widget exists before the first paint.
  ASSERT_EQ(nullptr, Area());
  Repaint();
  ASSERT_TRUE(PumpUntil([&] { return Shown(); })) << m_pGL->GetGLError().c_str();
  EXPECT_EQ(1, m_record.prepares);
  int x = 0;
  int y = 0;
  gtk_widget_translate_coordinates(Area(), View(m_pHost), 0, 0, &x, &y);
  EXPECT_EQ(10, x);
  EXPECT_EQ(20, y);
  EXPECT_EQ(200, gtk_widget_get_allocated_width(Area()));
  EXPECT_EQ(100, gtk_widget_get_allocated_height(Area()));
  EXPECT_EQ((std::vector<GLint>{0, 0, 200, 100}), std::vector<GLint>(m_record.viewport, m_record.viewport + 4));
  EXPECT_TRUE(WaitShows(110, 70, kRed));
  EXPECT_TRUE(Shows(10, 20, kRed));
  // The last pixel inside: 10 + 200 - 1 = 209 and 20 + 100 - 1 = 119. The green checks below take
  // the pixels just outside, at 9, 210 and 120.
  EXPECT_TRUE(Shows(209, 119, kRed));
  // The frame's own pixels around the view.
  EXPECT_TRUE(WaitShows(5, 5, kGreen));
  EXPECT_TRUE(Shows(9, 70, kGreen));
  EXPECT_TRUE(Shows(210, 70, kGreen));
  EXPECT_TRUE(Shows(110, 120, kGreen));
  EXPECT_TRUE(Shows(390, 290, kGreen));

  const int reshapes = m_record.reshapes;
  m_pGL->SetRect(150, 160, 120, 80);
  // Waits for the viewport as well as the allocation, because the reshape callback can come after
  // GTK has resized the widget.
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_width(Area()) == 120 && m_record.viewport[2] == 120; }));
  EXPECT_GT(m_record.reshapes, reshapes);
  EXPECT_EQ((std::vector<GLint>{0, 0, 120, 80}), std::vector<GLint>(m_record.viewport, m_record.viewport + 4));
  Repaint();
  EXPECT_TRUE(WaitShows(200, 200, kRed));
  // The old centre lies outside the new place, which starts at 150, 160, so the frame must have
  // painted over what the view left.
  EXPECT_TRUE(WaitShows(110, 70, kGreen));
  EXPECT_TRUE(Shows(149, 200, kGreen));
}

TEST_F(OpenGLWindowGuiTest, MakeCurrentOnlyWhenNotCurrentAndClearCurrentLetsItAgain)
{
  // There is no view yet, so no context can be made current. False thus means "nothing changed",
  // whether the context is missing or already current.
  EXPECT_FALSE(m_pGL->MakeCurrent());
  Repaint();
  ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
  // Drawing may have left the context current; clearing it gives the calls below a known start.
  m_pGL->ClearCurrent();
  EXPECT_TRUE(m_pGL->MakeCurrent());
  EXPECT_FALSE(m_pGL->MakeCurrent());
  EXPECT_EQ(1, m_record.makeCurrents);
  m_pGL->ClearCurrent();
  EXPECT_EQ(nullptr, gdk_gl_context_get_current());
  EXPECT_TRUE(m_pGL->MakeCurrent());
  EXPECT_EQ(2, m_record.makeCurrents);
}

// Changing the sample count replaces the view, and the old one reports OnClearGLContext. Setting
// the value it already has must keep the same widget.
TEST_F(OpenGLWindowGuiTest, MultisamplingDrawsFourSamplesAndTheSameValueChangesNothing)
{
  Repaint();
  ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
  EXPECT_EQ(0, m_record.samples);
  GtkWidget* before = Area();
  m_pGL->SetMultisample(false);
  EXPECT_EQ(before, Area());
  m_pGL->SetMultisample(true);
  EXPECT_EQ(1, m_record.clears);
  // Shown could hold because of earlier draws; the sample count of 4 proves that the new view has
  // drawn.
  ASSERT_TRUE(PumpUntil([&] { return Shown() && m_record.samples == 4; }));
  EXPECT_TRUE(WaitShows(110, 70, kRed));
  EXPECT_TRUE(Shows(5, 5, kGreen));
}

// Views are made again for every format change and every new frame view: the host's destruction is
// watched by one slot all the same.
TEST_F(OpenGLWindowGuiTest, RemadeViewsWatchTheHostOnce)
{
  Repaint();
  ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
  // Counted once the first view exists, so that its slot is part of the baseline.
  const size_t slots = m_pHost->m_sigDestroyed.GetSlotCount();
  for (int i = 0; i < 3; ++i)
  {
    // Gives true, false, true. Multisampling starts off, so each round is a real change of format.
    m_pGL->SetMultisample(i % 2 == 0);
    m_pGL->CreateGLView();
  }
  EXPECT_EQ(slots, m_pHost->m_sigDestroyed.GetSlotCount());
  m_pHost->Destroy(true);
  // The remaining slot still works: destroying the host clears the view pointer.
  EXPECT_EQ(nullptr, m_pGL->m_pView);
}

TEST_F(OpenGLWindowGuiTest, ClicksOverTheViewReachTheFrameView)
{
  Repaint();
  ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
  // The counter sits on the host's view, not on the GL area, while the clicks land in the middle
  // of that area. Both presses have to arrive at the frame.
  PressCounter presses(View(m_pHost));
  int x = 0;
  int y = 0;
  ViewPoint(m_pHost, 110, 70, x, y);
  ClickAt(x, y, 1);
  ClickAt(x, y, 3);
  EXPECT_TRUE(PumpUntil([&] { return presses.GetCount() == 2; }));
}

TEST_F(OpenGLWindowGuiTest, AGoneHostTakesTheViewAndTheNextHostGetsANewOne)
{
  Repaint();
  ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
  UI::Frame* frame = m_pHost->GetFrame();
  m_pHost->Destroy(true);
  EXPECT_EQ(nullptr, m_pGL->m_pView);
  EXPECT_EQ(1, m_record.clears);
  m_pHost->Create(nullptr, nullptr, "GL Host", UI::Rect(40, 439, 40, 339), false, true, UI::Native::HostWindowStyle(),
                  false);
  // The host keeps its frame across Destroy and Create, so the windows attached to it carry over.
  ASSERT_EQ(frame, m_pHost->GetFrame());
  ASSERT_TRUE(PumpUntil([&] { return IsShownOnServer(View(m_pHost)); }));
  // The record still holds the draws from the first host, so the wait below asks for more than
  // these.
  const int draws = m_record.draws;
  Repaint();
  ASSERT_TRUE(PumpUntil([&] { return Shown() && m_record.draws > draws; }));
  // A new view has a new context, and it has to be prepared again.
  EXPECT_EQ(2, m_record.prepares);
  EXPECT_TRUE(WaitShows(110, 70, kRed));
}

TEST_F(OpenGLWindowGuiTest, ADeletedWindowLeavesTheFrameViewWithoutCallingBack)
{
  struct Case
  {
    const char* name;
    bool fromItsOwnDraw;
  };
  for (const Case& c : {Case{"deleted between frames", false}, Case{"deleted by its own draw", true}})
  {
    SCOPED_TRACE(c.name);
    Repaint();
    ASSERT_TRUE(PumpUntil([&] { return Shown(); }));
    GtkWidget* area = Area();
    // Our own reference keeps the widget valid after its window is deleted, so its parent can
    // still be checked.
    g_object_ref(area);
    const int clears = m_record.clears;
    if (c.fromItsOwnDraw)
    {
      ClearWindow* window = m_pGL;
      // The lambda copies the pointer, as m_pGL is set to null below and couldn't be used for the
      // deletion.
      m_pGL->m_onDraw = [window] { delete window; };
      m_pGL->SwapBuffers();
      m_pGL = nullptr;
      // In this case the area may leave its parent after the draw has ended, so the test pumps for
      // it. Deletion between frames removes it at once.
      ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_parent(area) == nullptr; }));
    }
    else
    {
      delete m_pGL;
      m_pGL = nullptr;
      EXPECT_EQ(nullptr, gtk_widget_get_parent(area));
    }
    EXPECT_EQ(clears, m_record.clears);
    // Nothing else holds the area: it goes with our reference.
    g_object_add_weak_pointer(G_OBJECT(area), reinterpret_cast<gpointer*>(&area));
    // The weak pointer makes GObject set area to null when the widget is finalised, so a null
    // below shows that nobody else kept it.
    g_object_unref(area);
    EXPECT_EQ(nullptr, area);
    // The frame shows again where the view was.
    Repaint();
    EXPECT_TRUE(WaitShows(110, 70, kGreen));
    // Reset before the next round; the old draw count would let Shown hold before the new window
    // has drawn.
    m_record = GLRecord();
    m_pGL = new ClearWindow(m_pHost->GetFrame(), m_pRoot, m_record, kRed);
    m_pGL->SetRect(10, 20, 200, 100);
  }
}

// GDK reads GDK_GL once, when the display opens: the case runs in a child process of its own.
TEST_F(OpenGLWindowGuiTest, WithoutGLNoCallbackRunsAndGtksMessageIsThere)
{
  // The parent process has no GDK_GL and takes this branch. The child gets the variable and goes
  // on to the checks below.
  if (!g_getenv("GDK_GL"))
  {
    char self[4096];
    // readlink writes no terminating zero, so one byte is kept free for it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = 0;
    const std::string filter = "--gtest_filter=" + std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) +
                               "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    gchar* argv[] = {self, const_cast<gchar*>(filter.c_str()), nullptr};
    // g_environ_setenv takes over the list it is given and returns the one to use, which leaves a
    // single list to free.
    gchar** env = g_environ_setenv(g_get_environ(), "GDK_GL", "disable", TRUE);
    gint status = -1;
    gchar* output = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv, env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &output, nullptr,
                             &status, nullptr));
    g_strfreev(env);
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << output;
    // The exit status isn't enough: a filter that matches no test also ends in success. The
    // summary line proves that one test ran.
    EXPECT_NE(std::string::npos, std::string(output ? output : "").find("[  PASSED  ] 1 test")) << output;
    g_free(output);
    return;
  }
  Repaint();
  // Shown can't be used here, because it needs a draw and without GL none happens.
  ASSERT_TRUE(PumpUntil([&] { return Area() && gtk_widget_get_realized(Area()) && IsShownOnServer(Area()); }));
  Flush();
  EXPECT_FALSE(m_pGL->GetGLError().IsEmpty());
  EXPECT_FALSE(m_pGL->MakeCurrent());
  // Resizing, swapping and repainting would each lead to callbacks if there were a context. The
  // counters can't be negative, so a sum of 0 means that none of them ran.
  m_pGL->SetRect(30, 30, 100, 100);
  m_pGL->SwapBuffers();
  Repaint();
  Flush();
  EXPECT_EQ(0, m_record.prepares + m_record.draws + m_record.reshapes + m_record.makeCurrents);
  delete m_pGL;
  m_pGL = nullptr;
  // Checked after the deletion, so that the destructor is covered as well.
  EXPECT_EQ(0, m_record.clears);
}

} // namespace
