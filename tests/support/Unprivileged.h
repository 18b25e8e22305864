#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hc::test {

// The user the unprivileged parts of tests run as (nobody's ids).
constexpr unsigned kUnprivilegedId = 65534;

// Runs body in a forked child as a user whom permissions bind: root (CI runs the tests as root) passes
// over them, so a test run by root drops to kUnprivilegedId, with no supplementary groups, before the
// body runs; any other user runs the body as itself. The trees named in handedOver become that user's
// own first, and the test's folders above them let it pass, as a user's own files would. The body's
// failures are the test's: the child prints them and its exit says so; a child that does not end
// within two minutes is killed and fails the test.
// Returns why the body could not run at all (the user could not be taken, or a tree not handed over or
// reached), empty when it ran; the test then skips visibly:
//   if (const std::string why = hc::test::RunUnprivileged(body, {dir}); !why.empty())
//     GTEST_SKIP() << why;
std::string RunUnprivileged(const std::function<void()>& body, const std::vector<std::string>& handedOver = {});

} // namespace hc::test
