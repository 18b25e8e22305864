/*
 * Holds the part of the signals that needs the signal library: slots that take one untyped
 * pointer, and the handle for a connection. ConnectErased ties a slot to the tokens of the objects
 * it depends on, and EmitErased passes the address of the arguments to each slot. A handle without
 * a connection does nothing and reports itself as not connected.
 */
#include "Util/Signal.h"

#include <boost/signals2/connection.hpp>
#include <boost/signals2/last_value.hpp>
#include <boost/signals2/signal.hpp>

SignalConnection::SignalConnection(const boost::signals2::connection& connection,
                                   boost::shared_ptr<std::atomic<bool>> blocked)
  : m_pConnection(boost::make_shared<const boost::signals2::connection>(connection))
  , m_pBlocked(std::move(blocked))
{
}

void SignalConnection::disconnect() const
{
  if (m_pConnection)
    m_pConnection->disconnect();
}

bool SignalConnection::connected() const
{
  return m_pConnection && m_pConnection->connected();
}

SignalConnection::operator boost::signals2::connection() const
{
  return m_pConnection ? *m_pConnection : boost::signals2::connection();
}

bool SignalConnection::operator==(const SignalConnection& other) const
{
  return boost::signals2::connection(*this) == boost::signals2::connection(other);
}

namespace hc_signal_detail {

class SignalSlots
  : public boost::signals2::signal<void(void*), boost::signals2::last_value<void>, int, std::less<int>,
                                   boost::function<void(void*)>>
{
};

SignalCore::SignalCore()
  : m_pSlots(boost::make_shared<SignalSlots>())
  , m_pLifeToken(boost::make_shared<char>())
{
}

SignalCore::~SignalCore()
{
  // An emission still running holds its own reference to the slots, so releasing m_pSlots alone
  // would let the remaining ones run.
  m_pSlots->disconnect_all_slots();
}

size_t SignalCore::GetSlotCount() const
{
  return m_pSlots->num_slots();
}

SignalConnection SignalCore::ConnectErased(const ErasedSlot& slot, const std::vector<boost::weak_ptr<void>>& tokens,
                                           const boost::shared_ptr<std::atomic<bool>>& blocked)
{
  SignalSlots::slot_type tracked(slot);
  boost::weak_ptr<void> none;
  for (const boost::weak_ptr<void>& token : tokens)
  {
    // Ownership order tells an empty token, which is equivalent to none, from an expired one;
    // expired() is true for both. Tracking an empty token would end the connection at once.
    if (token.owner_before(none) || none.owner_before(token))
      tracked.track(token);
  }
  return SignalConnection(m_pSlots->connect(tracked, boost::signals2::at_back), blocked);
}

void SignalCore::EmitErased(void* arguments)
{
  // This local reference is needed because a slot may destroy this object, and m_pSlots with it.
  boost::shared_ptr<SignalSlots> slots(m_pSlots);
  (*slots)(arguments);
}

} // namespace hc_signal_detail
