/*
 * Drives a panel that either asks the online service for a link code and shows it, or sends a
 * typed code to join another account. Both requests share one busy flag, so a press made while
 * either is outstanding is ignored. Replies come back through callbacks that first test a weak
 * reference to the panel's token and touch nothing once it has expired. The outcome of each action
 * is shown as a text key in the status line.
 */
#include "ui/LinkDeviceUI.h"

#include "ui/MainUI.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextField.h"
#include "online/GameServiceManager.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

char32_t LinkDeviceUI::CodeCharacter(char32_t c) {
  if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  // The letters and digits codes are made of (no 0/O, 1/I/L), so a mistyped look-alike is refused
  // as it is typed, not by the server.
  static const std::u32string alphabet = U"ABCDEFGHJKMNPQRSTUVWXYZ23456789";
  // Zero means the character is refused: 'k' comes back as 'K', while '0', '-' and a space all
  // give 0.
  return alphabet.find(c) != std::u32string::npos ? c : 0;
}

std::string LinkDeviceUI::Grouped(const std::string& code) {
  if (code.size() != CodeLength) return code;
  std::string out;
  for (size_t i = 0; i < code.size(); ++i) {
    // For 15 characters the spaces go in before indexes 5 and 10; testing i > 0 avoids a leading
    // one.
    if (i > 0 && i % CodeGroup == 0) out += ' ';
    out += code[i];
  }
  return out;
}

void LinkDeviceUI::Start() {
  if (bound) return;
  bound = true;
  if (NewCodeButton) NewCodeButton->SetDel([this] { OnClickedNewCode(); });
  if (JoinButton) JoinButton->SetDel([this] { OnClickedJoin(); });
  if (CloseButton) CloseButton->SetDel([this] { HideAnim(); });
  if (CodeField) {
    CodeField->MaxLength = CodeLength;
    CodeField->CharacterFilter = CodeCharacter;
    CodeField->OnSubmit.AddListener([this](const std::string&) { OnClickedJoin(); });
  }
}

void LinkDeviceUI::ShowAnim() {
  if (isAnim || IsShow()) return;
  Object().SetActive(true);
  // One dash a character, in the code's groups: the shape of what will come.
  if (Code) SetLabelText(Code, Grouped(std::string(CodeLength, '-')));
  if (CodeField) {
    CodeField->Placeholder = Text("LINK_CODE_PLACEHOLDER");
    if (CodeField->TextLabel) CodeField->TextLabel->LanguageCode = CurrentLanguageCode();
    CodeField->SetText("");
  }
  SetStatus(GameServiceManager::LinkedThisRun()  ? "LINK_DONE"
            : GameServiceManager::IsSignedIn() ? ""
                                               : "LINK_OFFLINE");
  StartTask(PlayShowHide(true, isAnim));
}

void LinkDeviceUI::HideAnim() {
  if (isAnim || !IsShow()) return;
  if (CodeField) CodeField->EndEdit();
  StartTask(PlayShowHide(false, isAnim));
}

void LinkDeviceUI::SetStatus(const std::string& key) {
  if (!Status) return;
  if (auto* lang = Status->Object().GetComponent<UITextLanguage>(); lang && LanguageManager::Instance) {
    lang->SetKey(key);
    return;
  }
  SetLabelText(Status, key.empty() ? "" : Text(key));
}

void LinkDeviceUI::OnClickedNewCode() {
  if (busy) return;
  if (!GameServiceManager::IsSignedIn()) {
    SetStatus("LINK_OFFLINE");
    return;
  }
  busy = true;
  // The callback holds a raw this, so the weak token tells it whether the panel still exists.
  std::weak_ptr<int> life = alive;
  GameServiceManager::RequestLinkCode([this, life](bool ok, const std::string& codeOrWhy) {
    if (life.expired()) return;
    busy = false;
    if (!ok) {
      SetStatus("GAME_SERVICES_UNAVAILABLE");
      return;
    }
    // Groups of five read out more easily from one screen to another.
    SetLabelText(Code, Grouped(codeOrWhy));
    // The description above the code already says how long and how often it works.
    SetStatus("");
  });
}

void LinkDeviceUI::OnClickedJoin() {
  if (busy || !CodeField) return;
  // Tested before the service, so a short code is reported even when offline.
  if (CodeField->Text().size() != CodeLength) {
    SetStatus("LINK_CODE_SHORT");
    return;
  }
  // Joining needs only an initialised service, whereas asking for a code needs a signed-in
  // account.
  if (!GameServiceManager::IsInit()) {
    SetStatus("LINK_OFFLINE");
    return;
  }
  busy = true;
  CodeField->EndEdit();
  std::weak_ptr<int> life = alive;
  GameServiceManager::LinkWithCode(CodeField->Text(), [this, life](bool ok, bool refused, const std::string&) {
    if (life.expired()) return;
    busy = false;
    SetStatus(ok ? "LINK_DONE" : refused ? "LINK_FAILED" : "GAME_SERVICES_UNAVAILABLE");
  });
}

bool LinkDeviceUI::AnswerBack(MainUI&) {
  // A panel still in motion also takes the key, although HideAnim then returns at once, so the
  // press does not reach the screens below.
  if (!IsShow() && !IsAnim()) return false;
  HideAnim();
  return true;
}

}  // namespace jamgrid::ui
