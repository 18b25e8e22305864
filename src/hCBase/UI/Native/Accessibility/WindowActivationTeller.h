#pragma once

namespace UI::Native {

// The toolkit's bridge to assistive technology starts listening to the accessible objects only once it
// has learnt, over two round trips with the registry, that some client wants their events; what they
// told before is lost. A window that takes the keys as it maps, early in the process's life (as ours do
// without a window manager), may so become active unheard, and a screen reader then never reads it.
// Once the bridge listens for window activations, each window already active tells it again: that it
// is active, and which element has the focus.
class WindowActivationTeller
{
public:
  // Watches the bridge from now on; once per process, later calls do nothing.
  static void Install();
};

} // namespace UI::Native
