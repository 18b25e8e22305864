#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"

namespace UI {

// A bracket around a group of controls with a caption; dialogs animate its bracket and caption.
class BracketSet : public Window
{
public:
  BracketSet(Frame* frame, Window* parent, const String& name);

  virtual void AnimateBracketIn(const checked_value<unsigned int>& group, int durationMs,
                                const checked_value<unsigned int>& afterId);
  virtual void AnimateBracketOut(const checked_value<unsigned int>& group, int durationMs,
                                 const checked_value<unsigned int>& afterId);
  virtual void FadeCaptionIn(const checked_value<unsigned int>& group, int durationMs,
                             const checked_value<unsigned int>& afterId);
  virtual void FadeCaptionOut(const checked_value<unsigned int>& group, int durationMs,
                              const checked_value<unsigned int>& afterId);
};

} // namespace UI
