#include "Util/URL.h"

#include "Platform/Launcher.h"
#include "Util/ShownName.h"

#include <glib.h>

#include <cstring>
#include <string>

namespace Util {
namespace System {
namespace {

bool IsHexDigit(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only the characters RFC 3986 allows anywhere in a URI, with well-formed percent escapes.
bool HasOnlyUriCharacters(const std::string& text)
{
  static const char kAllowed[] = "-._~:/?#[]@!$&'()*+,;=";
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      continue;
    if (c == '%') {
      if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2]))
        return false;
      i += 2;
      continue;
    }
    if (c == '\0' || std::strchr(kAllowed, c) == nullptr)
      return false;
  }
  return true;
}

bool IsWebAddress(const std::string& text)
{
  if (!HasOnlyUriCharacters(text))
    return false;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr)
    return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool web = scheme != nullptr && (g_ascii_strcasecmp(scheme, "http") == 0 ||
                                         g_ascii_strcasecmp(scheme, "https") == 0) &&
                   host != nullptr && host[0] != '\0';
  g_uri_unref(uri);
  return web;
}

// The text the desktop receives; a text that is not UTF-8 becomes the empty text.
std::string PlatformText(const String& text)
{
  const char* bytes = text.c_str();
  const size_t length = std::strlen(bytes);
  return g_utf8_validate(bytes, static_cast<gssize>(length), nullptr) ? std::string(bytes, length) : std::string();
}

// The file's text for a file URI. Whoever opens the URI removes its "." and ".." segments by text, so
// they are folded here already; a backslash stays a letter of a name, as the system reads it (the
// canonical text would turn it into a separator and so name another file).
std::string FileText(const FilePath& path)
{
  const std::string text = PlatformText(path.GetStoredString());
  if (text.empty())
    return text;
  gchar* folded = g_canonicalize_filename(text.c_str(), "/");
  const std::string result(folded);
  g_free(folded);
  return result;
}

} // namespace

bool OpenURL(const String& text, bool isFile)
{
  if (text.IsEmpty())
    return false;
  if (isFile) {
    const std::string path = FileText(FilePath(text));
    if (path.empty())
      return false;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr)
      return false;
    const std::string fileUri(uri);
    g_free(uri);
    return Platform::Launcher::OpenURI(fileUri);
  }
  const std::string address = PlatformText(text.Replace(String(" "), String("%20")));
  if (!IsWebAddress(address)) {
    // Nothing else is ever handed to the desktop, which would run whatever handles the scheme; a press
    // that opens nothing says why, the address shown as the outside text it is. A character no address
    // may hold is named as the reason: the shown text leaves the controls among them out.
    Util::SayLine("The link %s was not opened: %s", Util::ShownText(text).c_str(),
                  HasOnlyUriCharacters(address) ? "only an http or https address with a host is opened"
                                                : "it holds a character no address may hold");
    return false;
  }
  return Platform::Launcher::OpenURI(address);
}

void RevealInFinder(const FilePath& path)
{
  const std::string text = FileText(path);
  if (!text.empty())
    Platform::Launcher::RevealFile(text);
}

} // namespace System
} // namespace Util
