#pragma once

// Drives the file choosers from inside their own loops: a scratch folder, the open chooser and its
// question, and scripted steps that wait for a condition and then act with real keys and clicks.

#include "GuiDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace hc::test::gui {

// A scratch folder on the real file system, removed with everything in it.
class TempFolder
{
public:
  TempFolder()
  {
    gchar* path = g_dir_make_tmp("hc-choosers-XXXXXX", nullptr);
    m_path = path;
    g_free(path);
  }
  ~TempFolder()
  {
    const std::string command = "rm -rf '" + m_path + "'";
    EXPECT_EQ(0, system(command.c_str()));
  }
  const std::string& Path() const { return m_path; }
  std::string Touch(const std::string& name) const
  {
    const std::string path = m_path + "/" + name;
    std::ofstream(path) << "x";
    return path;
  }
  std::string MakeFolder(const std::string& name) const
  {
    const std::string path = m_path + "/" + name;
    mkdir(path.c_str(), 0700);
    return path;
  }

private:
  std::string m_path;
};

inline GtkWidget* OpenChooser()
{
  GtkWidget* chooser = FindToplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
  return chooser && IsShownOnServer(chooser) ? chooser : nullptr;
}

inline GtkWidget* OpenQuestion()
{
  GtkWidget* box = FindToplevel(GTK_TYPE_MESSAGE_DIALOG);
  return box && IsShownOnServer(box) ? box : nullptr;
}

inline std::string CurrentFolder(GtkWidget* chooser)
{
  gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
  const std::string text = folder ? folder : "";
  g_free(folder);
  return text;
}

// Steps run one after the other from a timeout inside whatever loop runs: each waits until its
// condition holds (and a few ticks have passed, so the chooser has loaded its folder), then acts.
class Script
{
  static const int kGiveUpTicks = 2000;

public:
  struct Step
  {
    std::function<bool()> ready;
    std::function<void()> action;
  };

  explicit Script(std::vector<Step> steps)
    : m_steps(std::move(steps))
  {
    m_source = g_timeout_add(10, &Script::Tick, this);
  }
  ~Script()
  {
    if (m_source)
      g_source_remove(m_source);
  }
  size_t Done() const { return m_done; }
  int Ticks() const { return m_ticks; }

private:
  static gboolean Tick(gpointer data)
  {
    Script* self = static_cast<Script*>(data);
    ++self->m_ticks;
    // A step that never becomes ready, or a dialog the steps did not end, fails the test instead of
    // leaving the loop running for ever.
    if (self->m_ticks > kGiveUpTicks)
    {
      ADD_FAILURE() << "gave up after step " << self->m_done;
      self->m_done = self->m_steps.size();
      for (GtkWidget* window : {OpenQuestion(), OpenChooser()})
        if (window)
          gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
      self->m_source = 0;
      return G_SOURCE_REMOVE;
    }
    if (self->m_done == self->m_steps.size())
      return G_SOURCE_CONTINUE;
    Step& step = self->m_steps[self->m_done];
    if (!step.ready())
    {
      self->m_readySince = -1;
      return G_SOURCE_CONTINUE;
    }
    if (self->m_readySince < 0)
      self->m_readySince = self->m_ticks;
    if (self->m_ticks < self->m_readySince + 10)
      return G_SOURCE_CONTINUE;
    self->m_readySince = -1;
    ++self->m_done;
    step.action();
    return G_SOURCE_CONTINUE;
  }

  std::vector<Step> m_steps;
  size_t m_done = 0;
  int m_ticks = 0;
  int m_readySince = -1;
  guint m_source = 0;
};

// The first drawn widget of a type inside a widget.
inline GtkWidget* FindDescendant(GtkWidget* widget, GType type)
{
  if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) && gtk_widget_is_drawable(widget))
    return widget;
  GtkWidget* found = nullptr;
  if (GTK_IS_CONTAINER(widget))
  {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* entry = children; entry && !found; entry = entry->next)
      found = FindDescendant(GTK_WIDGET(entry->data), type);
    g_list_free(children);
  }
  return found;
}

// The chooser's name or location entry.
inline GtkWidget* FindEntry(GtkWidget* chooser)
{
  return FindDescendant(chooser, GTK_TYPE_ENTRY);
}

// Replaces the text of the chooser's name entry with typed text and presses Return.
inline void TypeName(const std::string& name)
{
  GtkWidget* chooser = OpenChooser();
  FocusWindow(chooser);
  if (GtkWidget* entry = FindEntry(chooser))
    gtk_widget_grab_focus(entry);
  PressKey(XK_a, {XK_Control_L});
  TypeText(name);
  PressKey(XK_Return);
}

inline void Escape(GtkWidget* window)
{
  FocusWindow(window);
  PressKey(XK_Escape);
}

} // namespace hc::test::gui
