#pragma once

// Base of classes whose objects have an identity (objects of the tree, threads, parameters) and so must
// never be copied or assigned.
class noncopyable
{
protected:
  noncopyable() = default;
  ~noncopyable() = default;

public:
  noncopyable(const noncopyable&) = delete;
  noncopyable& operator=(const noncopyable&) = delete;
};
