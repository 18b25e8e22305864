#include "UI/AccessibilityServerRoot.h"

namespace UI {
namespace Native {

namespace {

AccessibilityServerRoot::Factory& CurrentFactory()
{
  static AccessibilityServerRoot::Factory factory;
  return factory;
}

} // namespace

AccessibilityServerRoot::AccessibilityServerRoot(Frame* frame)
  : m_pFrame(frame)
{
}

AccessibilityServerRoot::~AccessibilityServerRoot() = default;

AccessibilityServerRoot* AccessibilityServerRoot::Create(Frame* frame)
{
  const Factory& factory = CurrentFactory();
  if (factory)
  {
    if (AccessibilityServerRoot* root = factory(frame))
      return root;
  }
  return new AccessibilityServerRoot(frame);
}

void AccessibilityServerRoot::SetFactory(Factory factory)
{
  CurrentFactory() = std::move(factory);
}

void AccessibilityServerRoot::OnWindowAdded(Window*) {}
void AccessibilityServerRoot::OnWindowRemoved(Window*, bool) {}
void AccessibilityServerRoot::OnFocusChanged(Window*) {}
void AccessibilityServerRoot::Invalidate() {}
void AccessibilityServerRoot::Release() {}

} // namespace Native
} // namespace UI
