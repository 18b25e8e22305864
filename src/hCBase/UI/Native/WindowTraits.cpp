/*
 * Maps a host window style to window-manager hints in one pass, keeping no state between calls.
 * The kind is chosen first, the Motif function bits are then added flag by flag, and the kind
 * finally decides the type hint and the decorations. Fields that a branch leaves alone keep the
 * defaults declared in the struct.
 */
#include "UI/Native/WindowTraits.h"

#include "UI/HostWindow.h"
#include "UI/Native/PlatformSupportFactoryCocoa.h"

#include <gdk/gdk.h>

namespace UI::Native {

WindowTraits WindowTraits::FromStyle(const HostWindowStyle& style)
{
  WindowTraits traits;
  traits.styleMask = GetStyleMask(style);
  traits.bResizable = style.m_bResizable;
  // Borderless wins when both flags are set, so a borderless utility window is treated as a popup.
  traits.kind = style.m_bBorderless ? WindowKind::Borderless : style.m_bUtility ? WindowKind::Utility : WindowKind::Normal;

  traits.motifFunctions = kMotifFunctionMove;
  if (style.m_bResizable)
    traits.motifFunctions |= kMotifFunctionResize;
  if (style.m_bMinimizeBox)
    traits.motifFunctions |= kMotifFunctionMinimize;
  // Maximizing needs a resizable style as well: a fixed-size window with close and zoom boxes gets
  // 4 | 32 = 36.
  if (style.m_bZoomBox && style.m_bResizable)
    traits.motifFunctions |= kMotifFunctionMaximize;
  if (style.m_bCloseBox)
    traits.motifFunctions |= kMotifFunctionClose;

  switch (traits.kind)
  {
  case WindowKind::Borderless:
    // A borderless window is a popup: above the others, and taking no focus until it is made one.
    traits.bDecorated = false;
    traits.typeHint = GDK_WINDOW_TYPE_HINT_POPUP_MENU;
    traits.bKeepAbove = true;
    traits.bAcceptFocus = false;
    traits.motifDecorations = 0;
    break;
  case WindowKind::Utility:
    traits.typeHint = GDK_WINDOW_TYPE_HINT_UTILITY;
    break;
  case WindowKind::Normal:
    traits.typeHint = GDK_WINDOW_TYPE_HINT_NORMAL;
    break;
  }
  if (traits.kind != WindowKind::Borderless)
  {
    const bool bNoButtons = !style.m_bCloseBox && !style.m_bMinimizeBox && !style.m_bZoomBox;
    // In the Motif convention bits set beside the All bit are taken away, so the reduced case
    // lists 2 | 8 = 10 without it.
    traits.motifDecorations = style.m_bHideTitleButtons && bNoButtons
                                ? (kMotifDecorationBorder | kMotifDecorationTitle)
                                : kMotifDecorationAll;
  }
  return traits;
}

} // namespace UI::Native
