#pragma once

#define FUSE_USE_VERSION 312
#include <fuse3/fuse.h>

#include <string>

namespace hc::test {

class FaultPlan;

// The operations of a file system that serves a backing folder as it is, asking the fault plan first
// in every request. Nothing is cached by the kernel (no entry or attribute caching, direct I/O), so
// every request of a program reaches the plan. Unlinking an open file removes its name at once, as a
// local file system does. What a user other than root makes through the mount is that user's.
class PassThrough
{
public:
  PassThrough(std::string backing, FaultPlan& plan);

  // For fuse_new, with this object as its user data.
  static const fuse_operations& Operations();

  // The backing folder's path of a path within the mount ("/" and below).
  std::string Backing(const char* path) const;
  FaultPlan& Plan() const { return m_plan; }

private:
  std::string m_sBacking;
  FaultPlan& m_plan;
};

} // namespace hc::test
