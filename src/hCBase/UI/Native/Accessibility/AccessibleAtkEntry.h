#pragma once

#include "UI/Canvas.h"
#include "UI/CanvasUICodeToken.h"
#include "UI/Frame.h"
#include "UI/Native/Accessibility/AccessibleAtkObject.h"
#include "UI/Native/Accessibility/AccessibleNode.h"

#include <atk/atk.h>
#include <boost/shared_ptr.hpp>

namespace UI::Native {

// An entry from assistive technology into a node's ATK object: the canvas's code token held for its
// length; no node when the node is detached.
class AccessibleAtkEntry
{
public:
  explicit AccessibleAtkEntry(gpointer object)
    : m_pNode(AccessibleAtkObject::GetNode(ATK_OBJECT(object)))
  {
    if (!m_pNode || m_pNode->IsDetached())
    {
      m_pNode = nullptr;
      return;
    }
    // What the request reaches may drop the tree: the object, and with it the node, lives until the
    // request is answered.
    m_pObject = g_object_ref(object);
    Frame* frame = m_pNode->GetFrame();
    if (frame && frame->GetCanvas())
      m_pToken = frame->GetCanvas()->GetUICodeToken();
    if (m_pToken)
      m_pToken->Enter();
    if (m_pNode->IsDetached())
      m_pNode = nullptr;
  }
  ~AccessibleAtkEntry()
  {
    if (m_pToken)
      m_pToken->Leave();
    if (m_pObject)
      g_object_unref(m_pObject);
  }
  AccessibleAtkEntry(const AccessibleAtkEntry&) = delete;
  AccessibleAtkEntry& operator=(const AccessibleAtkEntry&) = delete;

  AccessibleNode* operator->() const { return m_pNode; }
  explicit operator bool() const { return m_pNode != nullptr; }
  AccessibleNode* Get() const { return m_pNode; }

private:
  AccessibleNode* m_pNode;
  gpointer m_pObject = nullptr;
  boost::shared_ptr<CanvasUICodeToken> m_pToken;
};

} // namespace UI::Native
