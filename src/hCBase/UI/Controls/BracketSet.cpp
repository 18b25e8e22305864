#include "UI/Controls/BracketSet.h"

namespace UI {

BracketSet::BracketSet(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
{
}

void BracketSet::AnimateBracketIn(const checked_value<unsigned int>&, int, const checked_value<unsigned int>&) {}
void BracketSet::AnimateBracketOut(const checked_value<unsigned int>&, int, const checked_value<unsigned int>&) {}
void BracketSet::FadeCaptionIn(const checked_value<unsigned int>&, int, const checked_value<unsigned int>&) {}
void BracketSet::FadeCaptionOut(const checked_value<unsigned int>&, int, const checked_value<unsigned int>&) {}

} // namespace UI
