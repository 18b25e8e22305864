#pragma once

#include "Util/CheckedValue.h"
#include "Util/Point.h"
#include "Util/Trackable.h"

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/last_value.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/ref.hpp>
#include <boost/visit_each.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class String;

// The handle of one connection of a Signal. Dropping it leaves the connection alone; copies share the
// connection and its blocked switch.
class SignalConnection
{
public:
  SignalConnection() = default;
  SignalConnection(const boost::signals2::connection& connection, boost::shared_ptr<std::atomic<bool>> blocked)
    : m_connection(connection)
    , m_pBlocked(std::move(blocked))
  {
  }

  void disconnect() const { m_connection.disconnect(); }
  // False once disconnected, or once the signal or the slot's bound object is gone.
  bool connected() const { return m_connection.connected(); }

  // While blocked the slot is skipped by every emission; the connection itself stays.
  void block(bool shouldBlock = true)
  {
    if (m_pBlocked)
      m_pBlocked->store(shouldBlock);
  }
  void unblock()
  {
    if (m_pBlocked)
      m_pBlocked->store(false);
  }
  bool blocked() const { return m_pBlocked && m_pBlocked->load(); }

  // The library's own handle of the same connection, for code that keeps one of those.
  operator boost::signals2::connection() const { return m_connection; }

  bool operator==(const SignalConnection& other) const { return m_connection == other.m_connection; }
  bool operator!=(const SignalConnection& other) const { return !(*this == other); }

private:
  boost::signals2::connection m_connection;
  boost::shared_ptr<std::atomic<bool>> m_pBlocked;
};

namespace hc_signal_detail {

struct SignalArgUnused
{
};

// Collects the tracking tokens of the Trackable objects that a bound function object holds by
// pointer or by reference (boost::bind arguments), so that binding an object tracks it as the
// member-function form does.
class TrackedObjectCollector
{
public:
  explicit TrackedObjectCollector(std::vector<boost::weak_ptr<void>>& tokens)
    : m_tokens(tokens)
  {
  }

  template <class T>
  void operator()(const T& value) const
  {
    if constexpr (boost::is_reference_wrapper<T>::value)
      Add(value.get_pointer());
    else if constexpr (std::is_pointer<T>::value)
      Add(value);
  }

private:
  template <class T>
  void Add(T* object) const
  {
    using Target = std::remove_cv_t<T>;
    if constexpr (std::is_class<Target>::value && std::is_base_of<Trackable, Target>::value)
    {
      if (object)
        m_tokens.push_back(static_cast<const Trackable*>(object)->GetTrackingToken());
    }
  }

  std::vector<boost::weak_ptr<void>>& m_tokens;
};

// void(A1, ..., An) from the argument list with its unused trailing positions (void) dropped.
template <class Signature, class... Rest>
struct MakeSignature;

template <class... Args>
struct MakeSignature<void(Args...)>
{
  using type = void(Args...);
};

template <class... Args, class Next, class... Rest>
struct MakeSignature<void(Args...), Next, Rest...> : MakeSignature<void(Args..., Next), Rest...>
{
};

template <class... Args, class... Rest>
struct MakeSignature<void(Args...), void, Rest...> : MakeSignature<void(Args...), Rest...>
{
};

template <class Signature>
class SignalBase;

template <class... Args>
class SignalBase<void(Args...)>
{
public:
  using Function = boost::function<void(Args...)>;
  using SignalType =
    boost::signals2::signal<void(Args...), boost::signals2::last_value<void>, int, std::less<int>, Function>;

  SignalBase();
  // A slot may destroy the signal that is calling it (a click handler that closes the window owning
  // the button): the slots after it must not run any more.
  ~SignalBase();
  SignalBase(const SignalBase&) = delete;
  SignalBase& operator=(const SignalBase&) = delete;

  // A member function of the target. When the target is Trackable, the connection ends with it.
  template <class T, class Method, std::enable_if_t<std::is_member_function_pointer<Method>::value, int> = 0>
  SignalConnection Connect(T* target, Method method)
  {
    return ConnectTracked([target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); },
                          { TokenOf(target) });
  }

  // A plain function (or a member function) called with the bound object first, then the signal's
  // arguments. When the bound object is Trackable, the connection ends with it.
  template <class F, class T, std::enable_if_t<std::is_invocable<F&, T*, Args...>::value, int> = 0>
  SignalConnection Connect(F function, T* bound)
  {
    return ConnectTracked(
      [function, bound](Args... args) mutable { std::invoke(function, bound, std::forward<Args>(args)...); },
      { TokenOf(bound) });
  }

  // Any callable of the signal's arguments. The Trackable objects that a bind expression holds by
  // pointer or reference are tracked; anything else it uses must outlive the connection.
  template <class F, std::enable_if_t<!std::is_base_of<SignalBase, std::decay_t<F>>::value &&
                                        std::is_invocable<std::decay_t<F>&, Args...>::value,
                                      int> = 0>
  SignalConnection Connect(F&& function)
  {
    std::vector<boost::weak_ptr<void>> tokens;
    TrackedObjectCollector collector(tokens);
    boost::visit_each(collector, function);
    return ConnectTracked(std::forward<F>(function), tokens);
  }

  // Forwards to another signal: emitting this one emits that one. The connection ends when either
  // signal dies, so emitting this one after the other is gone calls nothing.
  SignalConnection Connect(SignalBase& other);
  SignalConnection Connect(SignalBase* other) { return Connect(*other); }

  // Calls every connected slot in connection order on the calling thread.
  // The library's signal is kept alive to the end of the emission, also when a slot destroys this
  // object.
  void Emit(Args... args);
  void operator()(Args... args) { Emit(std::forward<Args>(args)...); }

  size_t GetSlotCount() const;

private:
  template <class T>
  static boost::weak_ptr<void> TokenOf(T* target)
  {
    if constexpr (std::is_base_of<Trackable, T>::value)
    {
      if (target)
        return static_cast<const Trackable*>(target)->GetTrackingToken();
    }
    return boost::weak_ptr<void>();
  }

  // An empty token tracks nothing; an expired one gives a connection that is already ended.
  template <class F>
  SignalConnection ConnectTracked(F&& function, const std::vector<boost::weak_ptr<void>>& tokens)
  {
    auto blocked = boost::make_shared<std::atomic<bool>>(false);
    return ConnectFunction(Function([blocked, function = std::forward<F>(function)](Args... args) mutable {
                             if (!blocked->load())
                               function(std::forward<Args>(args)...);
                           }),
                           tokens, blocked);
  }

  // The part of a connection that does not depend on the slot's type, so that it is compiled once per
  // signature (see the explicit instantiations below).
  SignalConnection ConnectFunction(const Function& function, const std::vector<boost::weak_ptr<void>>& tokens,
                                   const boost::shared_ptr<std::atomic<bool>>& blocked);

  boost::shared_ptr<SignalType> m_pSignal = boost::make_shared<SignalType>();
  // Tracked by the connections that forward to this signal.
  boost::shared_ptr<char> m_pLifeToken = boost::make_shared<char>();
};

// The members that run the signal library's own code are defined outside the class, so that the
// explicit instantiations below keep them out of the files that merely connect or emit: the library's
// templates are large, and compiling them again in every such file took a good part of the build.
template <class... Args>
SignalBase<void(Args...)>::SignalBase() = default;

template <class... Args>
SignalBase<void(Args...)>::~SignalBase()
{
  m_pSignal->disconnect_all_slots();
}

template <class... Args>
SignalConnection SignalBase<void(Args...)>::Connect(SignalBase& other)
{
  SignalBase* target = &other;
  return ConnectTracked([target](Args... args) { target->Emit(std::forward<Args>(args)...); },
                        { boost::weak_ptr<void>(other.m_pLifeToken) });
}

template <class... Args>
void SignalBase<void(Args...)>::Emit(Args... args)
{
  boost::shared_ptr<SignalType> signal(m_pSignal);
  (*signal)(std::forward<Args>(args)...);
}

template <class... Args>
size_t SignalBase<void(Args...)>::GetSlotCount() const
{
  return m_pSignal->num_slots();
}

template <class... Args>
SignalConnection SignalBase<void(Args...)>::ConnectFunction(const Function& function,
                                                            const std::vector<boost::weak_ptr<void>>& tokens,
                                                            const boost::shared_ptr<std::atomic<bool>>& blocked)
{
  typename SignalType::slot_type slot(function);
  boost::weak_ptr<void> none;
  for (const boost::weak_ptr<void>& token : tokens)
  {
    if (token.owner_before(none) || none.owner_before(token))
      slot.track(token);
  }
  return SignalConnection(m_pSignal->connect(slot, boost::signals2::at_back), blocked);
}

// The signatures most signals have are compiled once, in Signal.cpp; any other is compiled where it
// is used, as before.
#define HC_SIGNAL_SIGNATURES(X)                                                                            \
  X(void())                                                                                                \
  X(void(bool))                                                                                            \
  X(void(int))                                                                                             \
  X(void(unsigned int))                                                                                    \
  X(void(const bool&))                                                                                     \
  X(void(const int&))                                                                                      \
  X(void(const unsigned int&))                                                                             \
  X(void(const float&))                                                                                    \
  X(void(const String&))                                                                                   \
  X(void(const std::vector<String>&))                                                                      \
  X(void(const checked_value<unsigned int>&))                                                              \
  X(void(UI::Point))                                                                                       \
  X(void(const UI::Point&))                                                                                \
  X(void(int, int))                                                                                        \
  X(void(int, const String&))                                                                              \
  X(void(unsigned int, float))                                                                             \
  X(void(unsigned int, const String&))                                                                     \
  X(void(const String&, bool))                                                                             \
  X(void(const String&, const String&))                                                                    \
  X(void(bool, int, bool))                                                                                 \
  X(void(bool, const checked_value<int>&, bool))

#define HC_SIGNAL_EXTERN_TEMPLATE(signature) extern template class SignalBase<signature>;
HC_SIGNAL_SIGNATURES(HC_SIGNAL_EXTERN_TEMPLATE)
#undef HC_SIGNAL_EXTERN_TEMPLATE

} // namespace hc_signal_detail

// A list of slots called one after the other when the signal is emitted. The argument types are
// given in order; unused positions stay void (Signal<> has no arguments). A signal cannot be copied;
// owners that must share one hold it by shared pointer. Destroying it ends all its connections.
template <class A1 = void, class A2 = void, class A3 = void, class A4 = void, class A5 = void, class A6 = void,
          class A7 = void, class A8 = hc_signal_detail::SignalArgUnused>
class Signal
  : public hc_signal_detail::SignalBase<
      typename hc_signal_detail::MakeSignature<void(), A1, A2, A3, A4, A5, A6, A7>::type>
{
public:
  Signal() = default;
};
