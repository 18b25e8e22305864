/*
 * Checks which proxy a scheme gets from the environment and which hosts are reached without one.
 * The first test hands each row's variables to a ScopedProxies and asks ProxyRule::For what it
 * chose and from which variable. The second gives a host and an exception list straight to
 * ProxyRule::IsExempt, so its table needs no environment, then goes through For to see that the
 * exceptions found in the environment turn the proxy off.
 */
#include "Platform/ProxyRule.h"

#include "ScopedProxies.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Platform::ProxyRule;

// The variables are read as other programs read them: the scheme's own first, then all_proxy; upper
// case after lower case, except HTTP_PROXY, which nothing takes; an empty one counts as unset.
TEST(ProxyRuleTest, TheSchemesVariableComesFirst)
{
  const struct
  {
    std::vector<std::pair<const char*, std::string>> m_variables;
    // One row asks for "HTTPS" in capitals and still expects a proxy: the scheme's case does not
    // matter.
    const char* m_scheme;
    // Empty where no proxy is expected; m_variable is then empty too.
    const char* m_proxy;
    const char* m_variable;
  } cases[] = {
    {{}, "https", "", ""},
    {{{"https_proxy", "http://p:1"}, {"HTTPS_PROXY", "http://q:1"}}, "https", "http://p:1", "https_proxy"},
    {{{"HTTPS_PROXY", "http://q:1"}, {"all_proxy", "http://a:1"}}, "https", "http://q:1", "HTTPS_PROXY"},
    {{{"https_proxy", ""}, {"all_proxy", "socks5://a:1"}}, "https", "socks5://a:1", "all_proxy"},
    {{{"ALL_PROXY", "http://b:1"}}, "HTTPS", "http://b:1", "ALL_PROXY"},
    {{{"all_proxy", "http://a:1"}, {"ALL_PROXY", "http://b:1"}}, "http", "http://a:1", "all_proxy"},
    {{{"http_proxy", "http://p:1"}, {"https_proxy", "http://s:1"}}, "http", "http://p:1", "http_proxy"},
    {{{"HTTP_PROXY", "http://p:1"}}, "http", "", ""},
    {{{"HTTP_PROXY", "http://p:1"}, {"ALL_PROXY", "http://b:1"}}, "http", "http://b:1", "ALL_PROXY"},
    {{{"https_proxy", "http://s:1"}}, "http", "", ""},
  };
  for (const auto& test : cases)
  {
    // Must be made before For is asked, and lives for one row only, so that no row's variables
    // reach the next.
    hc::test::ScopedProxies proxies(test.m_variables);
    const Platform::ProxyChoice choice = ProxyRule::For(test.m_scheme, "crash.example.com");
    EXPECT_EQ(test.m_proxy, choice.m_proxy) << test.m_scheme << " " << test.m_variables.size();
    // The variable's name is compared only when a proxy is used; a row without one does not pin
    // what m_variable then holds.
    EXPECT_EQ(test.m_variable, choice.IsUsed() ? choice.m_variable : std::string());
  }
}

// no_proxy (else NO_PROXY) names the hosts reached directly: names with the names under them, addresses
// and prefixes of addresses.
TEST(ProxyRuleTest, TheExceptionsNameHostsAndAddresses)
{
  const struct
  {
    const char* m_host;
    // Commas, spaces and tabs all separate entries, and the empty entries of ",,, other.org ,"
    // match nothing.
    const char* m_noProxy;
    bool m_bExempt;
  } cases[] = {
    {"crash.example.com", "*", true},
    {"crash.example.com", "example.com", true},
    {"crash.example.com", ".example.com", true},
    {"example.com", ".example.com", true},
    {"CRASH.Example.COM.", "example.com.", true},
    {"notexample.com", "example.com", false},
    {"example.com", "crash.example.com", false},
    {"crash.example.com", "other.org, example.com", true},
    {"crash.example.com", "other.org\texample.com", true},
    {"crash.example.com", ",,, other.org ,", false},
    {"crash.example.com", "*.example.com", false},
    {"crash.example.com", "", false},
    {"127.0.0.1", "127.0.0.1", true},
    {"127.0.0.1", "127.0.0.0/8", true},
    {"128.0.0.1", "127.0.0.0/8", false},
    {"10.1.2.3", "10.1.2.0/24,192.168.0.0/16", true},
    {"10.1.3.3", "10.1.2.0/24", false},
    {"10.1.2.3", "10.1.2.3/33", false},
    // A length curl reads as none is the whole address, as curl takes it.
    {"10.1.2.3", "10.1.2.3/", true},
    {"10.1.2.3", "10.1.2.3/0", true},
    {"10.1.2.3", "10.1.2.4/0", false},
    {"10.1.2.3", "10.1.2.4/", false},
    {"10.1.2.3", "10.1.2.3/-8", false},
    {"127.0.0.1", "localhost", false},
    {"[::1]", "::1", true},
    {"[::1]", "[::1]", true},
    {"[fe80::1]", "fe80::/10", true},
    {"[2001:db8::1]", "fe80::/10", false},
    {"[::1]", "127.0.0.1", false},
  };
  for (const auto& test : cases)
    EXPECT_EQ(test.m_bExempt, ProxyRule::IsExempt(test.m_host, test.m_noProxy)) << test.m_host << " / " << test.m_noProxy;

  hc::test::ScopedProxies lower({{"https_proxy", "http://p:1"}, {"no_proxy", "example.com"}, {"NO_PROXY", "*"}});
  EXPECT_FALSE(ProxyRule::For("https", "crash.example.com").IsUsed());
  // Only this host tells the two lists apart: example.com does not cover it, while the "*" of
  // NO_PROXY would have exempted it.
  EXPECT_TRUE(ProxyRule::For("https", "crash.example.org").IsUsed()) << "no_proxy comes before NO_PROXY";
  // Made while lower still lives: the check below holds only if lower's no_proxy is out of force
  // here, as its example.com would leave crash.example.org on the proxy.
  hc::test::ScopedProxies upper({{"https_proxy", "http://p:1"}, {"NO_PROXY", "*"}});
  EXPECT_FALSE(ProxyRule::For("https", "crash.example.org").IsUsed());
}

} // namespace
