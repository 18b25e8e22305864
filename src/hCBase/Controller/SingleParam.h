#pragma once

#include "Controller/Param.h"

#include <utility>

namespace Controller {

// A parameter with an inclusive range and a default.
template <class T>
class SingleParam : public Param<T>
{
public:
  SingleParam() = default;
  ~SingleParam() override = default;

  // {minimum, maximum}, both inclusive.
  virtual std::pair<T, T> GetRange() const = 0;
  virtual T GetDefault() const = 0;

  // A second signal for applications; the framework neither connects to nor emits it.
  Signal<> m_secondSignal;
};

} // namespace Controller
