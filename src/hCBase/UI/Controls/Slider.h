#pragma once

#include "UI/LifeFlag.h"
#include "UI/Controls/PressRepeatTimer.h"
#include "UI/Orientation.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <utility>
#include <vector>

namespace UI {

class Text;

// The abstract track-and-thumb control under the value controls. It turns presses, drags, keys and
// double clicks into integer pixel positions along the track (0 at the left or bottom end, the track
// length - 2 at the other) and into signals, and keeps a readout text that the user may edit in place.
// It knows no values: its owner maps positions, steps and edits to values and sets the position back.
// Drawing, the step buttons and the readout areas belong to a concrete subclass.
class Slider : public Window
{
public:
  // What a held left button is doing: a track press and a step-button press wait out the repeat delay,
  // then repeat at the repeat interval until the release.
  enum class PressState
  {
    Idle,
    Dragging,
    TrackWaiting,
    TrackRepeating,
    StepWaiting,
    StepRepeating,
  };

  Slider(Frame* frame, Window* parent, const String& name, Orientation orientation);
  ~Slider() override;

  void SetPosition(int position);
  // Sets the position as a user's move: the position the slider then holds is emitted through
  // m_userMoved, unless a slot of m_positionChanged destroyed the slider.
  void SetPositionAsUser(int position);
  void MoveToPoint(const Point& point);
  void EditReadout();
  void SetReadoutText(const String& text);
  const String& GetReadoutText() const;
  void ShowReadout(bool show);
  bool IsReadoutVisible() const;
  void SetReadoutColor(unsigned int argb);
  void SetReadoutOffsetX(int offset);
  void SetReadoutOffsetY(int offset);
  void SetVerticalReadoutMode(int mode);
  bool HitTestTrackOrReadout(const Point& point);
  int GetReadoutWidth() const;
  void ShowSnapText();
  void SwitchToDrag();
  void AddIgnoredKey(int key);
  int GetPixelOffset(const Point& point, int n);
  Text* GetReadout() const { return m_pReadout; }

  // The characters the readout editor refuses: blanks, letters, punctuation and symbols of Latin-1,
  // except ',', '-' and '.'.
  static std::vector<uint8_t> RefusedEditorCharacters();

  // --- its own operations, in this order ---
  virtual void SetReadoutWidth(checked_value<int> width);
  virtual Point GetMouseCoordFromValue(float value);
  virtual float GetValue();
  virtual bool IgnoresShiftClicks();
  virtual void SetIgnoreShiftClicks(bool ignore);
  virtual void UpdateTrackLength();
  virtual bool HandlePress(const Point& point);
  virtual Rect GetTrackRect();
  virtual Rect GetTrackHitRect();
  virtual void GetThumbExtent(int& before, int& after);
  virtual bool IsOnThumb(const Point& point);
  virtual Rect GetDecrementButtonRect();
  virtual Rect GetIncrementButtonRect();
  virtual Rect GetReadoutRectHorizontal();
  virtual Rect GetReadoutRectVertical();
  virtual void GetReadoutEditorPlacement(int& width, Point& centre);
  virtual int PositionFromPoint(const Point& point, bool clamp);
  virtual void LayoutReadoutVertical();
  virtual void LayoutReadoutHorizontal();
  virtual void LayoutReadout();
  virtual int GetDisabledOpacity();

  // --- Window ---
  void Draw(DrawContext& dc) override = 0;
  Rect GetFocusRect() override;
  String GetWindowType() override;
  String GetBoundParameterName() override;
  bool HasAccessibleChildren() override;
  bool HandleAutomationRequest(const String& method, TestAutomation::RPCRequest& request,
                               TestAutomation::RPCReply& reply) override;
  void OnEnabledChanged(bool enabled) override;
  void OnRectChanged() override;
  void OnAlphaChanged() override;
  void OnFocusGained() override;
  void OnFocusLost() override;
  void OnTimer(int timerId) override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnLeftDblClk(const Point& local, unsigned int flags) override;
  bool OnRightDown(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  bool OnKeyPress(unsigned int key, unsigned int flags, bool repeat) override;
  bool OnKeyRelease(unsigned int key, unsigned int flags) override;

  Signal<int> m_positionChanged;
  Signal<int> m_userMoved;
  Signal<int, int> m_fineDrag;
  Signal<> m_released;
  Signal<> m_editRequested;
  Signal<const String&> m_readoutTextEntered;
  Signal<> m_gestureBegan;
  Signal<> m_gestureEnded;
  Signal<> m_rightPressed;
  Signal<bool, int, bool> m_stepButtonPressed;
  Signal<bool, int, bool> m_trackPaging;
  Signal<bool, const checked_value<int>&, bool> m_keyStep;
  Signal<> m_keyReleased;
  Signal<> m_doubleClicked;
  Signal<> m_resetRequested;
  Signal<> m_focusRequested;
  Signal<> m_focusGained;
  Signal<> m_focusLost;
  Signal<> m_pressed;
  Signal<> m_pressHandled;

  Orientation m_orientation;
  int m_nVerticalReadoutMode = 1;
  bool m_bTakesFocus = true;
  Text* m_pReadout = nullptr;
  checked_value<int> m_readoutEditorAlignment;
  bool m_bReadoutEditable = true;
  bool m_bHomeEndReversed;
  bool m_bTrackClickPages = false;
  bool m_bDoubleClickActions = true;
  bool m_bRightClickJumps = false;
  bool m_bClaimsAllPresses = true;
  bool m_bIgnoreShiftClicks = false;
  std::pair<int, int> m_readoutSize = std::make_pair(1, 1);
  checked_value<int> m_readoutWidth;
  checked_value<int> m_horizontalReadoutHeight;
  checked_value<int> m_verticalReadoutHeight;
  int m_nReadoutOffsetX = 0;
  int m_nReadoutOffsetY = 0;
  PressState m_nPressState = PressState::Idle;
  checked_value<int> m_dragOffset;
  int m_nPosition = 0;
  int m_nMaxPosition = 1;
  checked_value<int> m_pressPosition;
  checked_value<int> m_referenceMarker;
  int m_markerSwitch = 0;
  std::vector<int> m_snapPositions;
  std::vector<String> m_snapTexts;
  std::vector<int> m_ignoredKeys;

protected:
  LifeFlag m_life;

  bool IsVertical() const { return m_orientation == 1; }
  // Takes the keyboard focus, or asks for it when the slider does not take it itself.
  void TakeFocus();
  // False once a slot has destroyed the slider.
  template <class S, class... A>
  bool Fire(S& signal, A&&... args)
  {
    const std::shared_ptr<const bool> alive = m_life.Watch();
    signal.Emit(std::forward<A>(args)...);
    return *alive;
  }

private:
  // The release of a press, also when the capture was taken from the slider mid-press.
  void EndPress(bool releaseCapture);
  bool IsRepeatingPress() const { return m_nPressState >= PressState::TrackWaiting; }
  int CapPosition(int position) const;
  int AlongPointer(const Point& point);

  // Where the pointer was along the track when the press position was last set: fine drags measure
  // their travel from there.
  checked_value<int> m_pressPointer;
  // The repeat of a track or step-button press.
  PressRepeatTimer m_repeat;
};

} // namespace UI
