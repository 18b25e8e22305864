/*
 * Reports 0 as the platform value and leaves both hooks empty, holding no state.
 */
#include "UI/ApplicationUICodeToken.h"

ApplicationUICodeToken::ApplicationUICodeToken() = default;

ApplicationUICodeToken::~ApplicationUICodeToken() = default;

int ApplicationUICodeToken::GetPlatformValue()
{
  return 0;
}

void ApplicationUICodeToken::OnFirstEnter() {}

void ApplicationUICodeToken::OnLastLeave() {}
