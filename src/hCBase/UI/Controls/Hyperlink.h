#pragma once

#include "UI/LifeFlag.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <boost/shared_ptr.hpp>

namespace UI {

class DIBits;
class Font;

// A clickable line of text (or a picture) that emits a signal and opens its URL in the browser. Only
// web addresses are opened: the URL may come from a server.
class Hyperlink : public Window
{
public:
  Hyperlink(Frame* frame, Window* parent, const String& name, const String& text, const String& url,
            const String& colorKey, checked_value<unsigned int> fontIndex = checked_value<unsigned int>(),
            int layoutMode = 0, bool rightAligned = false);
  ~Hyperlink() override;

  void SetText(const String& text);
  const String& GetText() const { return m_text; }
  void SetImage(const boost::shared_ptr<DIBits>& image);
  void SetTextColor(uint32_t argb);

  void Draw(DrawContext& dc) override;
  void ApplyPalette() override;
  void OnTimer(int timerId) override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;
  bool OnChar(unsigned int character, unsigned int flags, bool repeat) override;
  // One element for assistive technology, whatever it draws.
  bool HasAccessibleChildren() override;
  // What a click and the activate key do: the signal, then the URL opened.
  void Activate();

  Signal<> m_clicked;
  String m_text;
  String m_url;
  uint32_t m_uTextColor = 0xFF0000FFu;
  String m_colorKey;
  int m_fontIndex;
  bool m_bReturnActivates = false;
  boost::shared_ptr<DIBits> m_pImage;
  bool m_bRightAligned;

  // The font the words are drawn in.
  Font* GetFont() const;

private:
  void FitSize();

  LifeFlag m_life;
};

} // namespace UI
