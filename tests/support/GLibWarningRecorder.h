#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace hc::test {

// Keeps every warning and critical that GLib, GObject or GTK logs while it lives (a failed cast, a
// failed precondition, an object used after GTK freed it), and lets the rest through as before.
class GLibWarningRecorder
{
public:
  GLibWarningRecorder() { m_previous = g_log_set_default_handler(&GLibWarningRecorder::OnLog, this); }
  ~GLibWarningRecorder() { g_log_set_default_handler(m_previous, nullptr); }
  GLibWarningRecorder(const GLibWarningRecorder&) = delete;
  GLibWarningRecorder& operator=(const GLibWarningRecorder&) = delete;

  const std::vector<std::string>& GetMessages() const { return m_messages; }

private:
  static void OnLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data)
  {
    auto* self = static_cast<GLibWarningRecorder*>(data);
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
      self->m_messages.push_back(std::string(domain ? domain : "") + ": " + message);
    else
      g_log_default_handler(domain, level, message, nullptr);
  }

  GLogFunc m_previous = nullptr;
  std::vector<std::string> m_messages;
};

} // namespace hc::test
