#pragma once

#include "Util/Noncopyable.h"

// The parameters' own uncopyable base.
class noncopyable2 : private noncopyable
{
protected:
  noncopyable2() = default;
  ~noncopyable2() = default;
};
