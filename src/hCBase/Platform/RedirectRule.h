#pragma once

#include <string>

namespace Platform {

// Which redirects a transfer of this program follows. libcurl's own following stays off: it re-sends a
// form to an http address after an https one, and it turns a POST into a GET that drops the form, after
// which a page of the server's choosing passes for the answer to the upload.
class RedirectRule
{
public:
  static constexpr int kMaxRedirects = 5;

  enum class Verdict
  {
    NotARedirect,   // the answer is the transfer's own
    Follow,         // the same request goes on to the target
    ToUnencrypted,  // from https to http: refused, nothing goes there
    DropsBody,      // a POST would go on as a GET without its body: refused
    BadTarget,      // the target is neither http nor https
    TooMany         // kMaxRedirects were followed already
  };

  // from: the address that answered; to: the absolute address the answer names (empty without one);
  // status: the answer's HTTP status; posting: the request carries a body; followed: redirects so far.
  static Verdict Judge(const std::string& from, const std::string& to, long status, bool posting, int followed);

  // 301, 302, 303, 307 and 308: the statuses that send a request elsewhere.
  static bool IsRedirectStatus(long status);
};

} // namespace Platform
