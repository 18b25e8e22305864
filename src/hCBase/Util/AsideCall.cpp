#include "Util/AsideCall.h"

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

namespace Util {

// Held by the caller and by the thread alike: whichever lets go last frees it.
struct AsideCall::Shared
{
  std::mutex mutex;
  std::condition_variable ended;
  bool bEnded = false;
  bool bNamed = false;
};

AsideCall::AsideCall()
  : m_pShared(std::make_shared<Shared>())
{
}

AsideCall::~AsideCall() = default;

bool AsideCall::Start(std::function<void()> call)
{
  return Start(std::move(call), nullptr);
}

bool AsideCall::Start(std::function<void()> call, const char* name)
{
  const std::shared_ptr<Shared> shared = m_pShared;
  try
  {
    // The one detached thread of the sources: it holds the call and the shared state until the call has
    // returned, and nothing of the caller's.
    std::thread([shared, name, call = std::move(call)]() mutable {
      if (name != nullptr)
      {
        ::pthread_setname_np(::pthread_self(), name);
        {
          std::lock_guard<std::mutex> guard(shared->mutex);
          shared->bNamed = true;
        }
        shared->ended.notify_all();
      }
      call();
      // What the call captured goes before the call counts as ended: a caller that saw it end may count
      // on nothing of the call being left.
      call = nullptr;
      {
        std::lock_guard<std::mutex> guard(shared->mutex);
        shared->bEnded = true;
      }
      shared->ended.notify_all();
    }).detach();
  }
  catch (const std::system_error& error)
  {
    m_iStartError = error.code().value();
    return false;
  }
  if (name != nullptr)
  {
    // A new thread runs at once; the bound only keeps a machine that starves it from holding the caller.
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->ended.wait_for(lock, std::chrono::seconds(1), [&shared] { return shared->bNamed; });
  }
  return true;
}

bool AsideCall::HasRoomFor(unsigned threads, int& error)
{
  error = 0;
  const auto gate = std::make_shared<Shared>();
  std::vector<std::thread> held;
  held.reserve(threads);
  try
  {
    while (held.size() < threads)
      held.emplace_back([gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->ended.wait(lock, [&gate] { return gate->bEnded; });
      });
  }
  catch (const std::system_error& failure)
  {
    error = failure.code().value();
  }
  {
    std::lock_guard<std::mutex> guard(gate->mutex);
    gate->bEnded = true;
  }
  gate->ended.notify_all();
  for (std::thread& thread : held)
    thread.join();
  return error == 0;
}

bool AsideCall::WaitUntil(std::chrono::steady_clock::time_point deadline) const
{
  std::unique_lock<std::mutex> lock(m_pShared->mutex);
  return m_pShared->ended.wait_until(lock, deadline, [this] { return m_pShared->bEnded; });
}

bool AsideCall::WaitFor(std::chrono::milliseconds most) const
{
  return WaitUntil(std::chrono::steady_clock::now() + most);
}

bool AsideCall::HasEnded() const
{
  std::lock_guard<std::mutex> guard(m_pShared->mutex);
  return m_pShared->bEnded;
}

} // namespace Util
