#pragma once

#include <functional>

namespace hc::test {

// What runs on the loading thread as each read of the trusted certificates starts, in place of the last;
// an empty function runs nothing. A test program that calls it defines the program's seam for that moment.
void SetCertificateLoadHook(std::function<void()> hook);

} // namespace hc::test
