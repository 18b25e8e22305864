#pragma once

#include "Util/CheckedValue.h"
#include "Util/Point.h"
#include "Util/Trackable.h"

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/ref.hpp>
#include <boost/visit_each.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class String;

namespace boost::signals2 {
class connection;
}

// The handle of one connection of a Signal. Dropping it leaves the connection alone; copies share the
// connection and its blocked switch.
class SignalConnection
{
public:
  SignalConnection() = default;
  SignalConnection(const boost::signals2::connection& connection, boost::shared_ptr<std::atomic<bool>> blocked);

  void disconnect() const;
  // False once disconnected, or once the signal or the slot's bound object is gone.
  bool connected() const;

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
  operator boost::signals2::connection() const;

  bool operator==(const SignalConnection& other) const;
  bool operator!=(const SignalConnection& other) const { return !(*this == other); }

private:
  // The signal library's handle stays behind a pointer, so that only Signal.cpp reads the library.
  boost::shared_ptr<const boost::signals2::connection> m_pConnection;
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

class SignalSlots;

// The part of a signal that does not depend on its arguments, compiled once in Signal.cpp: the signal
// library's templates are large, and compiling them for each signature in every file that connects or
// emits one took a good part of the build. Its slots are called with the address of the emission's
// arguments, which the slot of each signature reads back in their own types.
class SignalCore
{
public:
  SignalCore(const SignalCore&) = delete;
  SignalCore& operator=(const SignalCore&) = delete;

  size_t GetSlotCount() const;

protected:
  using ErasedSlot = boost::function<void(void*)>;

  SignalCore();
  // A slot may destroy the signal that is calling it (a click handler that closes the window owning
  // the button): the slots after it must not run any more.
  ~SignalCore();

  // An empty token tracks nothing; an expired one gives a connection that is already ended.
  SignalConnection ConnectErased(const ErasedSlot& slot, const std::vector<boost::weak_ptr<void>>& tokens,
                                 const boost::shared_ptr<std::atomic<bool>>& blocked);
  // Calls every connected slot in connection order on the calling thread. The library's signal is
  // kept alive to the end of the emission, also when a slot destroys this object.
  void EmitErased(void* arguments);

  // Tracked by the connections that forward to this signal.
  boost::weak_ptr<void> GetLifeToken() const { return m_pLifeToken; }

private:
  boost::shared_ptr<SignalSlots> m_pSlots;
  boost::shared_ptr<char> m_pLifeToken;
};

template <class Signature>
class SignalBase;

template <class... Args>
class SignalBase<void(Args...)> : public SignalCore
{
public:
  SignalBase() = default;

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
  SignalConnection Connect(SignalBase& other)
  {
    SignalBase* target = &other;
    return ConnectTracked([target](Args... args) { target->Emit(std::forward<Args>(args)...); },
                          { other.GetLifeToken() });
  }
  SignalConnection Connect(SignalBase* other) { return Connect(*other); }

  // Calls every connected slot in connection order on the calling thread; each slot gets the
  // arguments as the signal's own parameters, as lvalues.
  void Emit(Args... args)
  {
    Arguments arguments(args...);
    EmitErased(&arguments);
  }
  void operator()(Args... args) { Emit(std::forward<Args>(args)...); }

private:
  using Arguments = std::tuple<Args&...>;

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

  template <class F>
  SignalConnection ConnectTracked(F&& function, const std::vector<boost::weak_ptr<void>>& tokens)
  {
    auto blocked = boost::make_shared<std::atomic<bool>>(false);
    return ConnectErased(ErasedSlot([blocked, function = std::forward<F>(function)](void* arguments) mutable {
                           // Each slot gets its own copies of the arguments the signal takes by value.
                           if (!blocked->load())
                             std::apply([&function](Args... args) { function(std::forward<Args>(args)...); },
                                        *static_cast<Arguments*>(arguments));
                         }),
                         tokens, blocked);
  }
};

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
