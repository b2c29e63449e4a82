/*
 * Edits a line kept as UTF-8 while the caret counts code points, so edits go through UTF-32 and
 * back. Whether the field is being edited follows from the event system's selection; Update
 * compares that with wasEditing_ to switch the platform's text input and restart the blink. Update
 * then applies typed text, keys and submit in that order, and Refresh writes the label from the
 * text, caret and blink time.
 */
#include "engine/ui/TextField.h"

#include "engine/core/Engine.h"
#include "engine/text/Utf8.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Label.h"

namespace engine {

namespace {

constexpr float BLINK_SECONDS = 0.53f;

}  // namespace

bool TextField::IsEditing() const {
  return IsInteractable() && Object().ActiveInHierarchy() && GetEngine().GetEventSystem().CurrentSelected() == &Object();
}

void TextField::BeginEdit() {
  if (!IsInteractable()) return;
  // Only the selection changes here; the next Update notices it and turns text input on.
  GetEngine().GetEventSystem().SetSelected(&Object());
}

void TextField::EndEdit() {
  // The check keeps a late call from clearing a selection that has moved to another element.
  if (GetEngine().GetEventSystem().CurrentSelected() == &Object()) GetEngine().GetEventSystem().SetSelected(nullptr);
}

void TextField::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  blink_ = 0;  // the caret shows at once where the player looks
}

bool TextField::Insert(const std::string& typed) {
  std::u32string text = Utf8ToUtf32(text_);
  bool changed = false;
  for (char32_t c : Utf8ToUtf32(typed)) {
    if (c == U'\n' || c == U'\r') continue;  // one line: a pasted paragraph joins up
    if (CharacterFilter) c = CharacterFilter(c);
    if (c == 0) continue;
    // Stops rather than skips, so the front of a paste survives. With MaxLength 5, "abc" and the
    // caret at 1, pasting "XYZ" gives "aXYbc".
    if (MaxLength > 0 && text.size() >= MaxLength) break;
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(caret_), c);
    ++caret_;
    changed = true;
  }
  if (changed) text_ = Utf32ToUtf8(text);
  return changed;
}

void TextField::SetText(const std::string& text, bool notify) {
  const std::string before = text_;
  text_.clear();
  // Must be reset before Insert, which would otherwise insert past the end of the emptied text.
  caret_ = 0;
  Insert(text);
  Refresh();
  // Compared after Insert, since filtering and cutting may lead back to the old text.
  if (notify && text_ != before) OnValueChanged.Invoke(text_);
}

void TextField::Update() {
  const bool editing = IsEditing();
  if (editing != wasEditing_) {
    wasEditing_ = editing;
    GetEngine().GetInput().SetTextInputActive(editing);
    blink_ = 0;
  }
  if (editing) {
    const Input& in = GetEngine().GetInput();
    bool changed = !in.TextTyped().empty() && Insert(in.TextTyped());
    // Decoded after Insert, so the keys below act on the characters typed in this same frame.
    std::u32string text = Utf8ToUtf32(text_);
    if (in.GetKeyDown(Key::Backspace) && caret_ > 0) {
      text.erase(--caret_, 1);
      changed = true;
    }
    if (in.GetKeyDown(Key::Delete) && caret_ < text.size()) {
      text.erase(caret_, 1);
      changed = true;
    }
    if (in.GetKeyDown(Key::Left) && caret_ > 0) --caret_;
    if (in.GetKeyDown(Key::Right) && caret_ < text.size()) ++caret_;
    if (in.GetKeyDown(Key::Home)) caret_ = 0;
    if (in.GetKeyDown(Key::End)) caret_ = text.size();
    // Written back before the listeners run, so they see the finished edit.
    if (in.GetKeyDown(Key::Backspace) || in.GetKeyDown(Key::Delete)) text_ = Utf32ToUtf8(text);
    if (!in.TextTyped().empty() || in.GetKeyDown(Key::Left) || in.GetKeyDown(Key::Right)) blink_ = 0;
    blink_ += static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime);
    if (changed) OnValueChanged.Invoke(text_);
    if (in.GetKeyDown(Key::Enter)) {
      // Submit runs while the field is still selected. wasEditing_ stays set until the next
      // Update, which then turns text input off.
      OnSubmit.Invoke(text_);
      EndEdit();
    } else if (in.GetKeyDown(Key::Escape)) {
      EndEdit();
    }
    // The caret blinks: keep frames coming while the field waits for the player.
    GetEngine().RequestFrame();
  }
  Refresh();
}

void TextField::Refresh() {
  if (!TextLabel) TextLabel = Object().GetComponentInChildren<Label>(true);
  if (!TextLabel) return;
  // A negative red means the colour has not been read yet. It must be taken before the placeholder
  // colour overwrites it on the label.
  if (textColor_.x < 0) textColor_ = TextLabel->Color;
  const bool editing = wasEditing_;
  if (text_.empty() && !editing) {
    TextLabel->RichText = false;
    TextLabel->Color = PlaceholderColor;
    TextLabel->SetText(Placeholder);
    return;
  }
  TextLabel->Color = textColor_;
  if (!editing) {
    TextLabel->RichText = false;
    TextLabel->SetText(text_);
    return;
  }
  const std::u32string text = Utf8ToUtf32(text_);
  const std::string before = Utf32ToUtf8(text.substr(0, caret_));
  const std::string after = Utf32ToUtf8(text.substr(caret_));
  // Even phases show the caret: at 0.6 seconds the quotient is 1 and it is hidden, at 1.2 it is 2
  // and visible.
  const bool caretOn = static_cast<int>(blink_ / BLINK_SECONDS) % 2 == 0;
  if (text_.find('<') != std::string::npos) {
    // Markup typed by the player is shown as typed: no rich text, a caret that stays on.
    TextLabel->RichText = false;
    TextLabel->SetText(before + "|" + after);
    return;
  }
  // A hidden caret keeps its width, so the text does not shift as it blinks.
  TextLabel->RichText = true;
  TextLabel->SetText(before + (caretOn ? "|" : "<color=#00000000>|</color>") + after);
}

void TextField::OnDisable() {
  Selectable::OnDisable();
  // Does the switch-off here instead of leaving it to a later Update, so text input does not stay
  // on for a disabled field.
  if (wasEditing_) {
    wasEditing_ = false;
    EndEdit();
    GetEngine().GetInput().SetTextInputActive(false);
  }
}

void TextField::OnCloned(const CloneMap& map) {
  Selectable::OnCloned(map);
  // The copied pointer still aims at the original's label. A label outside the copied tree becomes
  // null, and Refresh then looks among the copy's children.
  if (TextLabel) {
    auto it = map.find(&TextLabel->Object());
    TextLabel = it != map.end() ? it->second->GetComponent<Label>() : nullptr;
  }
  // Left true, the copy's first Update would see an edit ending and turn off text input that the
  // original may be using.
  wasEditing_ = false;
}

}  // namespace engine
