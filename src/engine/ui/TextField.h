#pragma once
// A one-line text entry. A press selects it (the event system's selected element) and turns the
// platform's text input on; while selected, typed and pasted text goes in at the caret, each
// character passed through CharacterFilter and the whole held to MaxLength characters; Left,
// Right, Home and End move the caret, Backspace and Delete remove (held, they repeat), Select all
// marks the whole text, Copy and Cut take the marked text to the clipboard and Paste puts the
// clipboard's in, typing over a marked text replaces it; Enter submits and Escape or a press
// elsewhere ends the editing. The label shows the text with a blinking caret and the marked part
// highlighted, or the placeholder while empty and not selected.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/ui/Widgets.h"

namespace engine {

class Label;

class TextField : public Selectable {
 public:
  Label* TextLabel = nullptr;  // null: the first Label among the children
  std::string Placeholder;
  glm::vec4 PlaceholderColor{1.0f, 1.0f, 1.0f, 0.45f};
  glm::vec4 SelectionColor{0.45f, 0.75f, 1.0f, 1.0f};  // the marked text
  size_t MaxLength = 0;  // characters; 0: no limit
  // What each typed character becomes (0: dropped); null keeps every character but line breaks.
  std::function<char32_t(char32_t)> CharacterFilter;
  UiEvent<const std::string&> OnValueChanged;
  UiEvent<const std::string&> OnSubmit;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<TextField>(*this); }

  const std::string& Text() const { return text_; }
  // Replaces the text (filtered and cut like typed text); the caret goes to its end.
  void SetText(const std::string& text, bool notify = false);
  // The caret, in characters from the start.
  size_t Caret() const { return caret_; }
  // The marked text, from..to in characters (from == to: nothing marked).
  std::pair<size_t, size_t> Selection() const;
  void SelectAll();
  bool IsEditing() const;
  // Selects the field as a press would; EndEdit lets it go.
  void BeginEdit();
  void EndEdit();

  void OnPointerDown(const PointerEventData& e) override;
  void Update() override;
  void OnDisable() override;
  void OnCloned(const CloneMap& map) override;

 private:
  // Inserts `typed` at the caret; true when the text changed.
  bool Insert(std::u32string& text, const std::string& typed);
  bool HasSelection() const { return anchor_ != NO_ANCHOR && anchor_ != caret_; }
  // Removes the marked text from `text`; true when there was some.
  bool EraseSelection(std::u32string& text);
  static constexpr size_t NO_ANCHOR = static_cast<size_t>(-1);
  size_t anchor_ = NO_ANCHOR;  // the other end of the marked text
  void Refresh();
  std::string text_;
  size_t caret_ = 0;
  bool wasEditing_ = false;
  float blink_ = 0;
  glm::vec4 textColor_{-1.0f};  // the label's own colour, kept while the placeholder shows
};

}  // namespace engine
