/*
 * Runs RedirectRule::Judge over a table of redirects, each row giving both addresses, the status,
 * whether a body is being posted and how many redirects were followed before, and compares the one
 * verdict that comes back.
 */
#include "Platform/RedirectRule.h"

#include <gtest/gtest.h>

namespace {

using Platform::RedirectRule;
using Verdict = RedirectRule::Verdict;

TEST(RedirectRuleTest, FollowsOnlyWhatKeepsTheRequestAndItsProtection)
{
  struct Case
  {
    const char* m_from;
    // An empty target makes even a 302 no redirect. A file: target from https is expected as
    // BadTarget, not as ToUnencrypted.
    const char* m_to;
    long m_status;
    // Decides 301, 302 and 303: with a body to post they give DropsBody, while 302 and 303 without
    // one are followed. 307 and 308 are followed with the body.
    bool m_bPosting;
    // With 4 followed before, one more is allowed; with 5 the verdict is TooMany.
    int m_followed;
    Verdict m_verdict;
  } const cases[] = {
    {"http://a/x", "http://b/y", 307, true, 0, Verdict::Follow},
    {"http://a/x", "https://b/y", 308, true, 0, Verdict::Follow},
    {"https://a/x", "https://b/y", 307, true, 4, Verdict::Follow},
    {"https://a/x", "http://b/y", 307, true, 0, Verdict::ToUnencrypted},
    {"HTTPS://a/x", "http://a/x", 301, false, 0, Verdict::ToUnencrypted},
    {"https://a/x", "HTTP://a/x", 308, false, 0, Verdict::ToUnencrypted},
    {"http://a/x", "http://a/page", 302, true, 0, Verdict::DropsBody},
    {"http://a/x", "http://a/page", 301, true, 0, Verdict::DropsBody},
    {"http://a/x", "https://a/page", 303, true, 0, Verdict::DropsBody},
    {"http://a/x", "http://a/page", 302, false, 0, Verdict::Follow},
    {"http://a/x", "http://a/page", 303, false, 0, Verdict::Follow},
    {"http://a/x", "ftp://a/page", 307, true, 0, Verdict::BadTarget},
    {"https://a/x", "file:///etc/passwd", 302, false, 0, Verdict::BadTarget},
    {"http://a/x", "http://a/x", 307, true, 5, Verdict::TooMany},
    {"http://a/x", "", 302, false, 0, Verdict::NotARedirect},
    {"http://a/x", "http://a/y", 200, true, 0, Verdict::NotARedirect},
    {"http://a/x", "http://a/y", 304, false, 0, Verdict::NotARedirect},
    {"http://a/x", "http://a/y", 300, false, 0, Verdict::NotARedirect},
  };
  for (const Case& test : cases)
  {
    const Verdict verdict =
      RedirectRule::Judge(test.m_from, test.m_to, test.m_status, test.m_bPosting, test.m_followed);
    EXPECT_EQ(test.m_verdict, verdict) << test.m_from << " -> " << test.m_to << " " << test.m_status;
  }
}

} // namespace
