#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

#include <string>
#include <utility>

namespace UI::Native {

// A link: named by its words; its one action opens it, as a click or the activate key does. Its
// hyperlink tells the address it opens, and where its words are in the sentence that holds it. Inside a
// sentence its words are on the label's lines, as a link inside the toolkit's label is: it has no
// extents of its own, or a screen reader reviewing the window by what is where would read them twice.
class AccessibleHyperlink : public AccessibleNode
{
public:
  AccessibleHyperlink(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetInterfaces() const override;
  AtkRole GetRole() override { return ATK_ROLE_LINK; }
  std::string GetAtkName() override;
  std::vector<const char*> GetActionNames() override { return {"jump"}; }
  void PerformAction(const char* name) override;
  std::string GetUri();
  // The characters its words take in the sentence that holds it, else in its words alone.
  std::pair<int, int> GetSpan();
};

} // namespace UI::Native
