#pragma once
// Interactive interface controls: buttons, toggles, sliders and scroll views. The EventSystem
// sends them pointer events; each control lives on an object with a RectTransform and a Graphic
// that catches presses.
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class Graphic;
class RectTransform;

struct PointerEventData {
  glm::vec2 Position{0.0f};       // screen pixels, y up
  glm::vec2 PressPosition{0.0f};
  glm::vec2 Delta{0.0f};          // since the previous event
  int FingerId = -1;
  bool Dragging = false;
  float ScrollDelta = 0;          // OnScroll: wheel notches, positive away from the player
};

// Receives pointer events from the EventSystem. A press goes to the nearest handler at or above
// the element under the pointer; a drag, once the pointer travelled the drag threshold, to the
// nearest handler that takes drags.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool TakesDrags() const { return false; }
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  virtual void OnPointerClick(const PointerEventData&) {}
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}
  // The mouse wheel goes to the nearest handler under the pointer that takes it.
  virtual bool TakesScroll() const { return false; }
  virtual void OnScroll(const PointerEventData&) {}
};

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
  void RemoveAllListeners() { listeners_.clear(); }
  void Invoke(Args... args) {
    // A listener may add or remove listeners; call the ones present at the start.
    auto copy = listeners_;
    for (auto& l : copy) l(args...);
  }
  size_t Count() const { return listeners_.size(); }

 private:
  std::vector<Listener> listeners_;
};

// Base of controls that can be pressed and selected. While pressed its target graphic is drawn
// tinted by PressedTint; when not interactable by DisabledTint, and it takes no presses. The tint
// is the graphic's Tint, so the colour game code and clips set is never touched.
class Selectable : public Component, public PointerHandler {
 public:
  Selectable() = default;
  // A copy keeps what was designed, not what the original was doing: not pressed, and tinting
  // nothing until its first LateUpdate (the original's tinted graphic is not the copy's).
  Selectable(const Selectable& other);
  bool Interactable = true;
  Graphic* TargetGraphic = nullptr;  // null: the Graphic on the same object
  glm::vec4 PressedTint{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 DisabledTint{0.78f, 0.78f, 0.78f, 0.5f};

  bool IsPressed() const { return pressed_; }
  // Interactable and no CanvasGroup above forbids it.
  bool IsInteractable() const;
  void OnPointerDown(const PointerEventData&) override;
  void OnPointerUp(const PointerEventData&) override;
  void OnDisable() override;
  void LateUpdate() override;
  // References to objects of the copied tree point into the copy.
  void OnCloned(const CloneMap& map) override;

 protected:
  bool pressed_ = false;

 private:
  Graphic* tinted_ = nullptr;
};

class Button : public Selectable {
 public:
  UiEvent<> OnClick;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }
  void OnPointerClick(const PointerEventData&) override;
};

class Toggle : public Selectable {
 public:
  UiEvent<bool> OnValueChanged;
  // Shown while on (a check mark); may be null.
  SceneObject* Checkmark = nullptr;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Toggle>(*this); }

  bool IsOn() const { return isOn_; }
  // Sets the state; listeners hear of a change only when `notify`.
  void SetIsOn(bool on, bool notify = true);
  void Awake() override;
  void OnCloned(const CloneMap& map) override;
  void OnPointerClick(const PointerEventData&) override;

 private:
  bool isOn_ = false;
};

// A horizontal slider: pressing or dragging sets the value from the pointer's place along the
// rectangle. Fill (stretched from the left) and Handle (placed at the value) are optional.
class Slider : public Selectable {
 public:
  float MinValue = 0, MaxValue = 1;
  bool WholeNumbers = false;
  RectTransform* Fill = nullptr;
  RectTransform* Handle = nullptr;
  UiEvent<float> OnValueChanged;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Slider>(*this); }

  float Value() const { return value_; }
  float NormalizedValue() const;
  void SetValue(float v, bool notify = true);
  bool TakesDrags() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void Awake() override { UpdateVisuals(); }
  void OnCloned(const CloneMap& map) override;

 private:
  void SetFromPointer(glm::vec2 position);
  void UpdateVisuals();
  float value_ = 0;
};

// Moves its Content inside its Viewport (which clips) by drags, clamped to the content's edges,
// with a glide after release that slows by DecelerationRate per second.
class ScrollView : public Component, public PointerHandler {
 public:
  RectTransform* Viewport = nullptr;
  RectTransform* Content = nullptr;
  bool Horizontal = false;
  bool Vertical = true;
  bool Inertia = true;
  float DecelerationRate = 0.135f;
  float ScrollSensitivity = 120;  // canvas units the content moves per wheel notch
  UiEvent<glm::vec2> OnValueChanged;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<ScrollView>(*this); }

  // (0, 0) shows the bottom-left end of the content, (1, 1) the top-right; an axis whose content
  // fits in the viewport reads 0.
  glm::vec2 NormalizedPosition() const;
  void SetNormalizedPosition(glm::vec2 p);
  glm::vec2 Velocity() const { return velocity_; }
  void StopMovement() { velocity_ = glm::vec2(0.0f); }

  bool TakesDrags() const override { return true; }
  void OnPointerDown(const PointerEventData&) override { velocity_ = glm::vec2(0.0f); }
  void OnBeginDrag(const PointerEventData&) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData&) override { dragging_ = false; }
  bool TakesScroll() const override { return true; }
  void OnScroll(const PointerEventData& e) override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnCloned(const CloneMap& map) override;

 private:
  // How far the content may move on each axis (canvas units, >= 0), and its offset from the
  // position that shows its top-left corner.
  glm::vec2 Range() const;
  void Clamp();
  bool dragging_ = false;
  glm::vec2 velocity_{0.0f};
  glm::vec2 lastMove_{0.0f};
};

}  // namespace engine
