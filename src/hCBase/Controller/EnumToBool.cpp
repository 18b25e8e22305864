#include "Controller/EnumToBool.h"

#include <boost/bind/bind.hpp>

namespace Controller {

EnumToBool::EnumToBool(EnumParam* target, unsigned int onValue, const checked_value<unsigned int>& offValue)
  : m_pTarget(target)
  , m_uOnValue(onValue)
  , m_offValue(offValue)
{
  // Every emission of the target is passed on, even one that leaves this switch as it was. The
  // connection is bound to this object, so it ends when this object dies.
  m_pTarget->m_valueChanged.Connect(boost::bind(&EnumToBool::NotifyValueChanged, this));
}

EnumToBool::~EnumToBool()
{
  m_pGrab.reset();
}

void EnumToBool::Set(const bool& value)
{
  if (value)
    m_pTarget->SetAsGesture(m_uOnValue);
  else if (m_offValue.IsValid())
    m_pTarget->SetAsGesture(m_offValue.GetValue());
}

bool EnumToBool::Get() const
{
  return m_pTarget->Get() == m_uOnValue;
}

bool EnumToBool::GetDefault() const
{
  return m_pTarget->GetDefault() == m_uOnValue;
}

void EnumToBool::BeginEdit()
{
  // The new gesture opens before the old one ends.
  boost::shared_ptr<GrabbedParamHandle<unsigned int>> grab(new GrabbedParamHandle<unsigned int>(m_pTarget));
  m_pGrab.swap(grab);
}

void EnumToBool::EndEdit()
{
  m_pGrab.reset();
}

} // namespace Controller
