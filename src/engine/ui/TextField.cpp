/*
 * Edits one line of text from keyboard input and rewrites a label to show the result. The event
 * system's selection decides whether the field is being edited; Update compares that with
 * wasEditing_, the state it last saw, to switch platform text input on or off. Edits run on a
 * UTF-32 copy of text_, because caret_ and anchor_ count characters and not bytes, and the copy is
 * encoded back once the frame's keys are handled. Refresh then builds the label's string from
 * text_, the caret and the blink timer.
 */
#include "engine/ui/TextField.h"

#include <algorithm>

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
  GetEngine().GetEventSystem().SetSelected(&Object());
}

// Clears the selection only when this field holds it, so another element's selection survives.
// Platform text input goes off when Update or OnDisable notices the change.
void TextField::EndEdit() {
  if (GetEngine().GetEventSystem().CurrentSelected() == &Object()) GetEngine().GetEventSystem().SetSelected(nullptr);
}

void TextField::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  anchor_ = NO_ANCHOR;
  blink_ = 0;  // the caret shows at once where the player looks
}

std::pair<size_t, size_t> TextField::Selection() const {
  if (!HasSelection()) return {caret_, caret_};
  return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

// On an empty text both ends are 0, which HasSelection reads as nothing marked.
void TextField::SelectAll() {
  anchor_ = 0;
  caret_ = Utf8ToUtf32(text_).size();
}

// Changes the caller's decoded copy and the caret, not text_, so the caller must encode the copy
// back.
bool TextField::EraseSelection(std::u32string& text) {
  if (!HasSelection()) return false;
  const auto [from, to] = Selection();
  text.erase(from, to - from);
  caret_ = from;
  anchor_ = NO_ANCHOR;
  return true;
}

// Filters before erasing, so input that is dropped entirely leaves the marked text alone. The
// limit is checked after erasing, so a replacement can use the freed room: with MaxLength 5,
// typing "wxyz" over the marked "bcd" of "abcde" gives "awxye" and drops the z.
bool TextField::Insert(std::u32string& text, const std::string& typed) {
  std::u32string kept;
  for (char32_t c : Utf8ToUtf32(typed)) {
    if (c == U'\n' || c == U'\r') continue;  // one line: a pasted paragraph joins up
    if (CharacterFilter) c = CharacterFilter(c);
    if (c != 0) kept += c;
  }
  if (kept.empty()) return false;  // nothing that fits: a marked text stays
  bool changed = EraseSelection(text);
  for (char32_t c : kept) {
    if (MaxLength > 0 && text.size() >= MaxLength) break;
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(caret_), c);
    ++caret_;
    changed = true;
  }
  return changed;
}

void TextField::SetText(const std::string& text, bool notify) {
  const std::string before = text_;
  std::u32string t;
  // Insert works at caret_ and erases a marked range, so both must be reset to suit the empty
  // buffer first.
  caret_ = 0;
  anchor_ = NO_ANCHOR;
  Insert(t, text);
  text_ = Utf32ToUtf8(t);
  Refresh();
  if (notify && text_ != before) OnValueChanged.Invoke(text_);
}

void TextField::Update() {
  const bool editing = IsEditing();
  if (editing != wasEditing_) {
    wasEditing_ = editing;
    GetEngine().GetInput().SetTextInputActive(editing);
    anchor_ = NO_ANCHOR;
    blink_ = 0;
  }
  if (editing) {
    Input& in = GetEngine().GetInput();
    std::u32string text = Utf8ToUtf32(text_);
    caret_ = std::min(caret_, text.size());
    bool changed = false, moved = false;
    if (in.GetKeyPressed(Key::SelectAll)) {
      SelectAll();
      moved = true;
    }
    if ((in.GetKeyPressed(Key::Copy) || in.GetKeyPressed(Key::Cut)) && HasSelection()) {
      const auto [from, to] = Selection();
      in.SetClipboardText(Utf32ToUtf8(text.substr(from, to - from)));
      if (in.GetKeyPressed(Key::Cut)) changed = EraseSelection(text);
    }
    std::string typed = in.TextTyped();
    for (int i = 0; i < in.KeyPresses(Key::Paste); ++i) typed += in.GetClipboardText();
    // Insert stands left of the || so that an earlier cut cannot short-circuit it away.
    if (!typed.empty()) changed = Insert(text, typed) || changed;
    // Several presses can arrive in one frame: with "bcd" marked in "abcde", the first leaves "ae"
    // and the second removes the a.
    for (int i = 0; i < in.KeyPresses(Key::Backspace); ++i) {
      if (EraseSelection(text)) {
        changed = true;
      } else if (caret_ > 0) {
        text.erase(--caret_, 1);
        changed = true;
      }
    }
    for (int i = 0; i < in.KeyPresses(Key::Delete); ++i) {
      if (EraseSelection(text)) {
        changed = true;
      } else if (caret_ < text.size()) {
        text.erase(caret_, 1);
        changed = true;
      }
    }
    // A caret key on a marked text goes to that end of it, as editors do.
    for (int i = 0; i < in.KeyPresses(Key::Left); ++i) {
      if (HasSelection()) caret_ = Selection().first;
      else if (caret_ > 0) --caret_;
      anchor_ = NO_ANCHOR;
      moved = true;
    }
    for (int i = 0; i < in.KeyPresses(Key::Right); ++i) {
      if (HasSelection()) caret_ = Selection().second;
      else if (caret_ < text.size()) ++caret_;
      anchor_ = NO_ANCHOR;
      moved = true;
    }
    if (in.GetKeyPressed(Key::Home)) {
      caret_ = 0;
      anchor_ = NO_ANCHOR;
      moved = true;
    }
    if (in.GetKeyPressed(Key::End)) {
      caret_ = text.size();
      anchor_ = NO_ANCHOR;
      moved = true;
    }
    // Stored before the listeners run, so they and a submit in the same frame see the new text.
    if (changed) text_ = Utf32ToUtf8(text);
    if (changed || moved || !typed.empty()) blink_ = 0;
    blink_ += static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime);
    if (changed) OnValueChanged.Invoke(text_);
    if (in.GetKeyDown(Key::Enter)) {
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
  // A negative red means the label's colour has not been read yet; it must be taken before the
  // placeholder colour overwrites it.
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
  const auto [from, to] = Selection();
  const std::string before = Utf32ToUtf8(text.substr(0, caret_));
  const std::string after = Utf32ToUtf8(text.substr(caret_));
  // Even phases show the caret: 0.6 s falls in phase 1, hidden, and 1.1 s in phase 2, shown.
  const bool caretOn = static_cast<int>(blink_ / BLINK_SECONDS) % 2 == 0;
  if (text_.find('<') != std::string::npos) {
    // Markup typed by the player is shown as typed: no rich text, a caret that stays on.
    TextLabel->RichText = false;
    TextLabel->SetText(before + "|" + after);
    return;
  }
  TextLabel->RichText = true;
  if (from != to) {
    // The marked text in its own colour; the caret stays on so the player sees which end moves.
    auto hex = [](float v) {
      static const char* digits = "0123456789abcdef";
      const int i = static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
      return std::string{digits[i / 16], digits[i % 16]};
    };
    const std::string colour =
        std::string("#").append(hex(SelectionColor.r)).append(hex(SelectionColor.g)).append(hex(SelectionColor.b));
    const std::string marked = "<color=" + colour + ">" + Utf32ToUtf8(text.substr(from, to - from)) + "</color>";
    const std::string head = Utf32ToUtf8(text.substr(0, from)), tail = Utf32ToUtf8(text.substr(to));
    TextLabel->SetText(caret_ == from ? head + "|" + marked + tail : head + marked + "|" + tail);
    return;
  }
  // A hidden caret keeps its width, so the text does not shift as it blinks.
  TextLabel->SetText(before + (caretOn ? "|" : "<color=#00000000>|</color>") + after);
}

// Tests wasEditing_ because IsEditing is already false on an inactive object. A field that was not
// editing leaves text input as it is.
void TextField::OnDisable() {
  Selectable::OnDisable();
  if (wasEditing_) {
    wasEditing_ = false;
    EndEdit();
    GetEngine().GetInput().SetTextInputActive(false);
  }
}

void TextField::OnCloned(const CloneMap& map) {
  Selectable::OnCloned(map);
  if (TextLabel) {
    auto it = map.find(&TextLabel->Object());
    // A label outside the copied tree becomes null, and Refresh then searches the copy's own
    // children.
    TextLabel = it != map.end() ? it->second->GetComponent<Label>() : nullptr;
  }
  // Were the flag copied as true, the copy's first Update would see editing end and turn text
  // input off under the original.
  wasEditing_ = false;
}

}  // namespace engine
