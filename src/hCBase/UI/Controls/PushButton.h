#pragma once

#include "UI/Controls/Button.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace UI {

class DIBits;
class MultiText;

// The command button: a filled, outlined box with a centred caption, optionally a normal and a pressed
// image, and a multi-line label above it. The label is a sibling made under the button's parent;
// caption, label and their offsets are window properties, so layouts and the designer can set them.
class PushButton : public Button
{
public:
  PushButton(Frame* frame, Window* parent, const String& name,
             checked_value<String> caption = checked_value<String>(),
             checked_value<String> label = checked_value<String>(),
             checked_value<uint32_t> outlineColor = checked_value<uint32_t>(),
             checked_value<uint32_t> fillColor = checked_value<uint32_t>());
  ~PushButton() override;

  String GetCaptionText() const;
  String GetLabelText() const;
  Point GetCaptionOffset() const;
  Point GetLabelOffset() const;
  bool IsPrerenderedCaptionEnabled() const;

  void SetFont(unsigned int fontIndex);
  void SetImage(const boost::shared_ptr<DIBits>& image);
  void SetImages(const boost::shared_ptr<DIBits>& normal, const boost::shared_ptr<DIBits>& pressed,
                 const Point& normalOffset, const Point& pressedOffset);
  void SetImageOffset(const Point& offset);
  void SetLabelAlignment(int alignment);
  void SetLabelFont(unsigned int fontIndex);
  int GetLabelWidth() const;
  // Null without a label, and once the label window is gone.
  MultiText* GetLabel() const;
  const boost::shared_ptr<DIBits>& GetPrerenderedCaption() const { return m_pPrerenderedCaption; }

  // --- Window ---
  void Draw(DrawContext& dc) override;
  String GetWindowType() override;
  bool HasAccessibleChildren() override;
  bool FillAutomationInfo(TestAutomation::RPCReply& reply) override;
  void OnShow() override;
  void OnHide() override;
  void OnEnabledChanged(bool enabled) override;
  void OnRectChanged() override;
  void ApplyPalette() override;

  // --- its own operations ---
  virtual void DrawCaption(DrawContext& dc);
  virtual void DrawImage(DrawContext& dc);
  virtual uint8_t GetImageAlpha();

  Signal<const String&> m_statusTextChanged;
  uint32_t m_uCaptionColor = 0xFFFFFFFFu;
  uint32_t m_uLabelColor = 0xFFFFFFFFu;
  String m_statusText;
  boost::shared_ptr<DIBits> m_pPrerenderedCaption;
  boost::shared_ptr<DIBits> m_pNormalImage;
  boost::shared_ptr<DIBits> m_pPressedImage;
  MultiText* m_pLabel = nullptr;
  int m_nLabelAlignment = 0;
  Point m_normalImageOffset;
  Point m_pressedImageOffset;
  unsigned int m_uFontIndex = 0;
  uint32_t m_uOutlineColor;
  uint32_t m_uFillColor;

protected:
  void UpdatePrerenderedCaption();

private:
  void OnPropertyChanged(const String& name);
  void OnReleased();
  void CreateLabel(const String& text);
  void FitLabel();
  void PlaceLabel();

  // Expires when the label window is destroyed (by its parent, for one).
  boost::weak_ptr<void> m_labelAlive;
};

} // namespace UI
