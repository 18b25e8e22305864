#include "Util/Object.h"

#include <algorithm>

Object::Object(const String& name)
  : m_sName(name)
{
}

Object::~Object()
{
  m_bDestroying = true;
  // The derived parts are already gone: a signal emitted while the children are deleted must not
  // reach a member of this object any more.
  DisconnectTrackedSlots();

  if (m_pParent && !m_pParent->m_bDestroying)
  {
    auto& siblings = m_pParent->m_children;
    auto entry = std::find(siblings.begin(), siblings.end(), this);
    if (entry != siblings.end())
      *entry = nullptr;
  }

  // A child's destructor may touch this list (through its own children), so it is read afresh at
  // every step.
  for (size_t i = 0; i < m_children.size(); ++i)
  {
    Object* child = m_children[i];
    if (child)
    {
      delete child;
      m_children[i] = nullptr;
    }
  }
}

void Object::AddChild(Object* child)
{
  // An object that owned itself would delete itself again from its own destructor.
  if (!child || child == this || child->m_pParent || child->m_bAttached)
    return;
  if (std::find(m_children.begin(), m_children.end(), child) != m_children.end())
    return;
  child->m_bAttached = true;
  m_children.push_back(child);
  child->m_pParent = this;
}
