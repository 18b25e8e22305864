#pragma once

#include "UI/CanvasUICodeToken.h"

// The application's token, shared by every canvas. The application needs nothing at the first entry
// or the last exit, so both hooks do nothing.
class ApplicationUICodeToken : public UI::CanvasUICodeToken
{
public:
  ApplicationUICodeToken();
  ~ApplicationUICodeToken() override;

  int GetPlatformValue() override;
  void OnFirstEnter() override;
  void OnLastLeave() override;
};
