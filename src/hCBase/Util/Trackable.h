#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

// Base of objects that signals may call. Every connection whose slot is bound to a Trackable tracks
// the object's token, so the connection ends when the object dies and no signal calls into a
// destroyed object.
class Trackable
{
public:
  Trackable();
  // A copy is a new object: it takes over none of the original's connections.
  Trackable(const Trackable&);
  Trackable& operator=(const Trackable&) { return *this; }

  // What a connection tracks; expires when the object's connections end.
  boost::weak_ptr<void> GetTrackingToken() const { return m_weakToken; }

protected:
  ~Trackable();

  // Ends every connection bound to this object now, before the rest of its destruction.
  void DisconnectTrackedSlots();

private:
  boost::shared_ptr<void> m_pToken;
  // Kept apart so that a token handed out after the disconnection is expired, not empty.
  boost::weak_ptr<void> m_weakToken;
};
