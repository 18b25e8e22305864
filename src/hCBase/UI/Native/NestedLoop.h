#pragma once

#include "Platform/MainLoop.h"

namespace UI::Native {

// The one way the GTK layer runs a nested event loop: a loop on the process's single stack of running
// loops, shared with the application's own loop.
using NestedLoop = Platform::MainLoop::Loop;

} // namespace UI::Native
