/*
 * Holds one shared token per object, copies included; releasing m_pToken expires the weak tokens
 * that GetTrackingToken hands out.
 */
#include "Util/Trackable.h"

#include <boost/make_shared.hpp>

Trackable::Trackable()
  : m_pToken(boost::make_shared<char>())
  , m_weakToken(m_pToken)
{
}

Trackable::Trackable(const Trackable&)
  : m_pToken(boost::make_shared<char>())
  , m_weakToken(m_pToken)
{
}

Trackable::~Trackable() = default;

void Trackable::DisconnectTrackedSlots()
{
  m_pToken.reset();
}
