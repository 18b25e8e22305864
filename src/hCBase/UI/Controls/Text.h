#pragma once

#include "UI/Drawing/Size.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <boost/shared_ptr.hpp>

namespace UI {

class Canvas;
class DIBits;
class Font;

// One line of text in one of the canvas's fonts, in the window colour and alpha, optionally with a
// drop shadow, a background with a soft edge and a pre-rendered image that later paints copy. It
// normally sizes itself to its text. It starts disabled: mouse input arrives once its owner enables it.
class Text : public Window
{
public:
  Text(Frame* frame, Window* parent, const String& name, const String& text,
       checked_value<unsigned int> fontIndex = checked_value<unsigned int>(), int layoutMode = 0,
       checked_value<Point> position = checked_value<Point>(),
       checked_value<unsigned int> color = checked_value<unsigned int>(),
       checked_value<String> paletteColorKey = checked_value<String>(), bool autoSize = true);
  // The framework's form: a colour and a second colour where the position would be; the second colour
  // is not used and the window is not moved.
  Text(Frame* frame, Window* parent, const String& name, const String& text, checked_value<unsigned int> fontIndex,
       int layoutMode, checked_value<unsigned int> color, checked_value<unsigned int> secondColor,
       checked_value<String> paletteColorKey, bool autoSize);
  ~Text() override;

  // Nothing happens when the text equals the current one (null equals empty).
  void SetText(const String& text);
  const String& GetText() const { return m_text; }
  void SetFont(checked_value<unsigned int> fontIndex);
  const checked_value<unsigned int>& GetFontIndex() const { return m_fontIndex; }
  void SetAutoSize(bool autoSize);
  void SetPreRendered(bool preRendered);
  bool IsPreRendered() const { return m_bPreRendered; }
  // A shadow exactly when a colour is given.
  void SetShadow(checked_value<unsigned int> color, const Point& offset);
  // A background exactly when a colour is given; fade is the width of its soft edge in pixels.
  void SetBackgroundColor(checked_value<unsigned int> color, unsigned int fade);
  // Applies the auto-size rule now.
  void AutoSize();

  // The canvas font of this window's slot (font 0 for an absent or unknown slot).
  Font* GetFont() const;
  int GetTextWidth(const String& text) const;
  // The text's width and the font's line height.
  static Size MeasureText(Canvas* canvas, const String& text,
                          checked_value<unsigned int> fontIndex = checked_value<unsigned int>());
  // Where the text is drawn in the window: a shadow up or to the left moves it down or right.
  Point TextOrigin() const;
  // The character boundary nearest to x; absent for no text.
  checked_value<unsigned int> GetCharIndexAtX(int x) const;
  // The text, or the text shortened with "…" (mode 0 at the end, 1 in the middle) to fit maxWidth in
  // the font of textWindow.
  static String FitTextWithEllipsis(const Text& textWindow, const String& text, int maxWidth, int mode);

  void BuildPreRenderedImage();
  const boost::shared_ptr<DIBits>& GetPreRenderedImage() const { return m_pPreRendered; }

  // --- Window ---
  void Draw(DrawContext& dc) override;
  bool HasAccessibleChildren() override;
  bool FillAutomationInfo(TestAutomation::RPCReply& reply) override;
  void OnColorChanged() override;
  void OnAlphaChanged() override;
  void ApplyPalette() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftDblClk(const Point& local, unsigned int flags) override;
  bool OnRightDown(const Point& local, unsigned int flags) override;

  Signal<> m_clicked;
  Signal<> m_doubleClicked;
  Signal<const Point&> m_rightClicked;

  String m_text;
  checked_value<unsigned int> m_fontIndex;
  checked_value<String> m_paletteColorKey;
  bool m_bPreRendered = false;
  bool m_bAutoSize;
  unsigned int m_uShadowColor = 0;
  bool m_bShadow = false;
  unsigned int m_uBackgroundColor = 0;
  bool m_bBackground = false;
  Point m_shadowOffset;
  unsigned int m_nBackgroundFade = 0;
  boost::shared_ptr<DIBits> m_pPreRendered;

private:
  checked_value<int> m_measuredWidth;

  friend class MultiText;
  // As SetText, with the text's width already known in this window's font (the multi-line text has
  // measured its lines while breaking them), so that auto-sizing need not measure it again.
  void SetMeasuredText(const String& text, int width);

  void DropImage() { m_pPreRendered.reset(); }
  void DrawBackground(DrawContext& dc, int width, int height);
};

} // namespace UI
