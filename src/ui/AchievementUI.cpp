/*
 * Fills a fixed list of achievement rows in two passes. Refresh writes the names at once and asks
 * the game services for progress; the answer comes back through a callback, which either fills
 * percentages, bars and check marks or puts an unavailable notice in the summary. Rows and the
 * platform's achievement list are matched by index, so both must keep the same order. Stage counts
 * from this device are added to the server's figures for stage sets.
 */
#include "ui/AchievementUI.h"

#include "ui/MainUI.h"
#include "ui/TitleUI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "catalog/StageManager.h"
#include "player/UserData.h"
#include "services/PlatformDependent.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Turns a constant into text keys by its shape: ACHIEVEMENT_X_CLEAR gives ACH_SET_CLEAR with
// THEME_X as the argument. A name that fits no pattern is returned whole as its own key.
AchievementUI::NameText AchievementUI::NameOf(const std::string& name) {
  const std::string prefix = "ACHIEVEMENT_";
  if (name.rfind(prefix, 0) != 0) return {name, ""};
  const std::string rest = name.substr(prefix.size());
  // Tested before the set endings, because TUTORIAL_CLEAR also ends in _CLEAR and would be read as
  // a stage set called TUTORIAL.
  if (rest.rfind("DAILY_", 0) == 0 || rest == "TUTORIAL_CLEAR") {
    // The fifth daily clear's constant carries an old misspelling; its text key does not.
    return {"ACH_" + (rest == "DAILY_CLAER_5TH" ? std::string("DAILY_CLEAR_5TH") : rest), ""};
  }
  for (const char* kind : {"_CLEAR", "_PERFECT"}) {
    if (EndsWith(rest, kind)) {
      const std::string set = rest.substr(0, rest.size() - std::string(kind).size());
      return {std::string("ACH_SET") + kind, "THEME_" + set};
    }
  }
  return {name, ""};
}

std::string AchievementUI::DisplayName(const std::string& constantName) {
  const NameText n = NameOf(constantName);
  return n.SetKey.empty() ? Text(n.Key) : Format(Text(n.Key), Text(n.SetKey));
}

void AchievementUI::ShowAnim() {
  if (isAnim || IsShow()) return;
  Object().SetActive(true);
  if (List) List->SetNormalizedPosition({0, 1});
  StartTask(PlayShowHide(true, isAnim));
  Refresh();
}

void AchievementUI::HideAnim() {
  if (isAnim || !IsShow()) return;
  StartTask(PlayShowHide(false, isAnim));
}

void AchievementUI::Refresh() {
  const std::vector<PlatformDependent::Identifier> ids = PlatformDependent::Achievements();
  for (size_t i = 0; i < Rows.size() && i < ids.size(); ++i) {
    const std::string name = ids[i].Name;
    // The name is captured by value, since the list it comes from is local to this call.
    ShowLanguageText(Rows[i].Name, [name] { return DisplayName(name); });
  }
  ShowLanguageText(Summary, [] { return Text("LOADING"); });
  // Numbers each request so that only the newest answer is shown: if the screen is refreshed again
  // while request 1 is pending, the counter is 2 and the answer to 1 is dropped.
  const int mine = ++request;
  std::weak_ptr<int> life = alive;
  GameServiceManager::LoadAchievements([this, life, mine](bool ok, const std::vector<AchievementView>& list) {
    // The lifetime check must stay first, as reading the request counter already goes through this
    // object.
    if (life.expired() || mine != request) return;
    if (ok) {
      ShowProgress(list);
    } else {
      ShowUnavailable();
    }
  });
}

std::string AchievementUI::LocalProgress(const std::string& id) {
  // The services report a set's achievement as 0 or 100 only; the stages done on this device
  // say how far along it is.
  const StageManager* sm = StageManager::Instance();
  if (!sm || id.empty() || !UserData::HasInstance()) return "";
  for (const StageSet& set : sm->Sets()) {
    const int count = static_cast<int>(set.stages.size());
    if (StageManager::GetAchievementClearKey(set) == id) {
      return std::to_string(sm->GetClearCount(set)) + " / " + std::to_string(count);
    }
    if (StageManager::GetAchievementPerfectKey(set) == id) {
      // A stage counts for three stars here, so a set of 10 stages is measured out of 30.
      return std::to_string(sm->GetStarCount(set)) + " / " + std::to_string(3 * count);
    }
  }
  return "";
}

void AchievementUI::ShowUnavailable() { ShowLanguageText(Summary, [] { return Text("GAME_SERVICES_UNAVAILABLE"); }); }

void AchievementUI::ShowProgress(const std::vector<AchievementView>& list) {
  const std::vector<PlatformDependent::Identifier> ids = PlatformDependent::Achievements();
  int unlocked = 0;
  for (size_t i = 0; i < Rows.size() && i < ids.size(); ++i) {
    // An achievement the answer does not mention stays at 0 percent and locked.
    double progress = 0;
    bool done = false;
    for (const AchievementView& a : list) {
      if (a.Id != *ids[i].Value) continue;
      progress = std::clamp(a.Progress, 0.0, 100.0);
      done = a.Unlocked;
    }
    unlocked += done ? 1 : 0;
    Row& row = Rows[i];
    const std::string local = ids[i].Value ? LocalProgress(*ids[i].Value) : "";
    // Rounded down, so 99.9 reads 99% and 100% appears only at full progress.
    const std::string percent = std::to_string(static_cast<int>(std::floor(progress))) + "%";
    // A locked set achievement shows both figures, such as "3 / 10 · 0%"; once unlocked, the
    // percentage stands alone.
    SetLabelText(row.Percent, local.empty() || done ? percent : local + " \u00b7 " + percent);
    // The right anchor is a fraction of the parent's width: progress 45 puts it at 0.45.
    if (row.Bar) row.Bar->AnchorMax.x = static_cast<float>(progress / 100.0);
    if (row.Check) row.Check->SetActive(done);
  }
  const std::string count = std::to_string(unlocked), total = std::to_string(ids.size());
  ShowLanguageText(Summary, [count, total] { return Format(Text("ACHIEVEMENT_UNLOCKED_COUNT"), count, total); });
}

bool AchievementUI::AnswerBack(MainUI& ui) {
  if (!IsShow()) return false;
  // Takes the key without acting on it. HideAnim does nothing during an animation, so going on
  // would bring back the title's buttons while this screen stayed open.
  if (IsAnim()) return true;
  if (ui.Title) ui.Title->ShowListbutton();
  HideAnim();
  ui.AfterHideScreenUI(0.5f);
  return true;
}

}  // namespace jamgrid::ui
