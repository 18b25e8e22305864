/*
 * Weighs a single redirect answer by its arguments alone and keeps no state, so the count of
 * redirects followed must come from the caller.
 */
#include "Platform/RedirectRule.h"

#include <glib.h>

namespace Platform {
namespace {

bool HasScheme(const std::string& url, const char* scheme)
{
  const std::string prefix = std::string(scheme) + "://";
  return url.size() > prefix.size() && g_ascii_strncasecmp(url.c_str(), prefix.c_str(), prefix.size()) == 0;
}

} // namespace

bool RedirectRule::IsRedirectStatus(long status)
{
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The first check that fails names the verdict: a POST answered 302 from https to http gives
// ToUnencrypted, not DropsBody.
RedirectRule::Verdict RedirectRule::Judge(const std::string& from, const std::string& to, long status, bool posting,
                                          int followed)
{
  if (!IsRedirectStatus(status) || to.empty())
    return Verdict::NotARedirect;
  const bool toHttps = HasScheme(to, "https");
  if (!toHttps && !HasScheme(to, "http"))
    return Verdict::BadTarget;
  if (HasScheme(from, "https") && !toHttps)
    return Verdict::ToUnencrypted;
  // Only 307 and 308 promise that the request goes on unchanged; the others make it a GET.
  if (posting && status != 307 && status != 308)
    return Verdict::DropsBody;
  // followed excludes this redirect: at 4 the fifth still goes on, at 5 it is refused.
  if (followed >= kMaxRedirects)
    return Verdict::TooMany;
  return Verdict::Follow;
}

} // namespace Platform
