#pragma once

#define FUSE_USE_VERSION 312
#include <fuse3/fuse.h>

namespace hc::test {

class FaultPlan;

// Takes the kernel's requests and answers them on threads of its own, as long as the plan lets it take
// them. While the file system is stalled or stopped, requests stay in the kernel's queue untaken, as with
// a server that hangs or has gone: a caller that is killed there ends, where one whose request a server
// took waits for its answer whatever signal it gets.
class RequestLoop
{
public:
  // Runs until the file system is unmounted; never returns otherwise.
  static void Run(fuse* system, FaultPlan& plan);
};

} // namespace hc::test
