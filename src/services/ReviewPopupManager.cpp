/*
 * Decides at a stage start whether to ask for a rating, shows the dialog through the installed
 * function and handles the answer. CheckShowPopup matches the clear total to a milestone,
 * ShowPopup reports and opens the dialog, and Answered stores a final answer and restores the
 * reported screen. The finish flag and one flag per milestone live in the preference store, while
 * the play count lasts only for the run.
 */
#include "services/ReviewPopupManager.h"

#include "engine/platform/PreferenceStore.h"
#include "services/AnalyticsManager.h"

namespace jamgrid {

namespace {
struct ReviewSetup {
  engine::PreferenceStore* prefs = nullptr;
  ReviewPopupManager::TotalClear totalClear;
  ReviewPopupManager::Texts texts;
};
ReviewSetup setup;
int playCount = 0;
ReviewPopupManager::ShowDialog showDialog;

std::string ReviewText(const char* key) { return setup.texts ? setup.texts(key) : std::string(key); }
}  // namespace

// The installed dialog function survives this call; only the setup and the play count are
// replaced.
void ReviewPopupManager::Configure(engine::PreferenceStore* prefs, TotalClear totalClear, Texts texts) {
  setup = ReviewSetup{prefs, std::move(totalClear), std::move(texts)};
  playCount = 0;
}

void ReviewPopupManager::SetShowDialog(ShowDialog show) { showDialog = std::move(show); }

void ReviewPopupManager::IncreasePlayCount() { ++playCount; }
int ReviewPopupManager::PlayCount() { return playCount; }

bool ReviewPopupManager::IsPopupFinish() { return setup.prefs && setup.prefs->GetInt(PopupFinishKey, 0) > 0; }

void ReviewPopupManager::SetPopupFinish(bool finished) {
  if (setup.prefs) setup.prefs->SetInt(PopupFinishKey, finished ? 1 : 0);
}

// The key uses the milestone's index, not its stage total: a total of 18 is index 1, so
// "REVIEW_POPUP_1".
std::string ReviewPopupManager::ShowKey(int idx) { return "REVIEW_POPUP_" + std::to_string(idx); }

bool ReviewPopupManager::IsShowPopup(int idx) {
  // The comparison is strict: five finished stages still refuse, the sixth allows.
  if (playCount <= reviewThreshold || !setup.prefs) return false;
  return setup.prefs->GetInt(ShowKey(idx), 0) == 0;
}

void ReviewPopupManager::SetShowPopup(int idx) {
  if (setup.prefs) setup.prefs->SetInt(ShowKey(idx), 1);
}

void ReviewPopupManager::CheckShowPopup() {
  if (!setup.prefs || !showDialog || IsPopupFinish()) return;
  const int total = setup.totalClear ? setup.totalClear() : 0;
  for (int i = 0; i < static_cast<int>(showPopupStages.size()); ++i) {
    // Only an exact match counts, so a milestone that the total jumps over is not asked later.
    if (showPopupStages[i] != total) continue;
    if (IsShowPopup(i)) {
      ShowPopup();
      // Marked only when the dialog was shown. If too few stages were finished, the milestone
      // stays open for another start at the same total.
      SetShowPopup(i);
    }
    return;
  }
}

void ReviewPopupManager::ShowPopup() {
  if (!showDialog) return;
  Dialog d{ReviewText(TitleKey), ReviewText(BodyKey), ReviewText(OkKey), ReviewText(NoKey), ReviewText(LaterKey), androidAppURL};
  // Reported before it shows, so an answer that comes at once still pops what was pushed.
  AnalyticsManager& analytics = AnalyticsManager::Instance();
  analytics.StackCurrentScreen();
  analytics.ScreenEvent("review_top", true);
  analytics.ReviewAppearEvent();
  // The callback captures nothing, so it may run long after this returns. It must run once per
  // dialog, because each answer pops one screen.
  showDialog(d, [](Answer a) { Answered(a); });
}

const char* ReviewPopupManager::AnswerName(Answer answer) {
  switch (answer) {
    case Answer::Rate:
      return "yes";
    case Answer::No:
      return "no";
    case Answer::Later:
      return "later";
    case Answer::Dismiss:
      break;
  }
  // Dismiss lands here, as would a value outside the enum.
  return "dismiss";
}

void ReviewPopupManager::Answered(Answer answer) {
  if (answer == Answer::Rate || answer == Answer::No) SetPopupFinish(true);
  AnalyticsManager& analytics = AnalyticsManager::Instance();
  analytics.ReviewPopupButtonEvent(AnswerName(answer));
  // The screen under the dialog is reported again.
  analytics.PopScreenStack();
}

}  // namespace jamgrid
