#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"

#include <boost/weak_ptr.hpp>

namespace UI {

class BracketSetWindow;
class Text;

// Groups controls visually with a pair of square brackets and a caption centred on the top edge. The
// brackets follow an invisible child whose rectangle and alpha the animator drives (dialogs open and
// close them); the caption is a sibling under the set's parent.
class BracketSet : public Window
{
public:
  BracketSet(Frame* frame, Window* parent, const String& name, const String& caption = String(""));
  ~BracketSet() override;

  String GetCaptionText() const;
  void SetCaptionText(const String& text);
  void SetCaptionFontIndex(int index);
  // Null once the caption is gone (its parent destroyed it).
  Text* GetCaption() const;
  BracketSetWindow* GetBracketWindow() const { return m_pBracketWindow; }

  virtual void AnimateBracketIn(const checked_value<unsigned int>& group, int durationMs,
                                const checked_value<unsigned int>& afterId);
  virtual void AnimateBracketOut(const checked_value<unsigned int>& group, int durationMs,
                                 const checked_value<unsigned int>& afterId);
  virtual void FadeCaptionIn(const checked_value<unsigned int>& group, int durationMs,
                             const checked_value<unsigned int>& afterId);
  virtual void FadeCaptionOut(const checked_value<unsigned int>& group, int durationMs,
                              const checked_value<unsigned int>& afterId);

  // --- Window ---
  void Draw(DrawContext& dc) override;
  void OnShow() override;
  void OnHide() override;
  void OnRectChanged() override;
  void OnColorChanged() override;
  void OnAlphaChanged() override;

  BracketSetWindow* m_pBracketWindow;
  Text* m_pCaption = nullptr;

private:
  void Layout();

  boost::weak_ptr<void> m_captionAlive;
};

} // namespace UI
