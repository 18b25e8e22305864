#pragma once

#include "UI/Native/Accessibility/AccessibleStaticText.h"

#include <utility>
#include <vector>

namespace UI::Native {

// Texts and links that the frame says are shown side by side as one sentence: one label, the node of
// the first piece, says all that is shown of them, as the toolkit's label that holds a link does. Each
// link is a link inside it: its element is the label's child and a hyperlink over its words.
class AccessibleSentence : public AccessibleStaticText
{
public:
  AccessibleSentence(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);
  ~AccessibleSentence() override;

  unsigned GetInterfaces() const override { return kText | kHypertext; }
  void SetAtk(AtkObject* atk) override;
  std::string GetTextValue() override;
  AccessibleShownText GetShownText() override;
  // The links' elements.
  std::vector<AccessibleNode*> GetChildren() override;
  // Listed while the sentence lives; shown while any piece is.
  bool IsIgnored() override;
  bool IsShown() override;
  bool IsShowing() override;
  AccessibleNode* FindNodeForUIWindow(Window* window) override;
  Rect GetScreenRect() override;
  Rect GetExtents() override;
  AccessibleNode* HitTest(const Point& pixel) override;
  AccessibleNode* GetFocusedElement() override;
  void Detach() override;
  void OnWindowVisibilityChanged(Window* window, bool shown) override;

  // The links shown, in order, and the characters each one's words take in the text.
  std::vector<AccessibleNode*> GetShownLinks();
  std::pair<int, int> GetLinkSpan(AccessibleNode* link);

protected:
  std::vector<AccessibleNode*> GetBuiltChildren() override { return m_links; }

private:
  std::vector<Window*> GetPieces() const;
  Rect ShownRect();
  void ReleaseLinks();

  std::vector<AccessibleNode*> m_links;
  bool m_bLinksBuilt = false;
  bool m_bToldShown = false;
};

} // namespace UI::Native
