/*
 * Runs the result screen after a cleared stage. ShowResult picks a path by the mode's result kind:
 * the tutorial path shows its button at once, while the others run as tasks that play the banner
 * and then pass through Buttons to ShowButtonsNow. HideAnim takes the screen down, and
 * ShowAnimEnum brings the banner and buttons back without a new result. isAnim blocks the restart
 * and next clicks while a result plays, and lastClearShow tells tasks that resume after a wait
 * whether the banner is still wanted.
 */
#include "ui/ResultUI.h"

#include <cstdio>

#include "catalog/StageManager.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Label.h"
#include "i18n/LanguageManager.h"
#include "player/UserData.h"
#include "session/GameManager.h"
#include "session/FlowServices.h"
#include "services/AudioManager.h"
#include "ui/MainUI.h"
#include "ui/UITextLanguage.h"
#include "ui/TitleUI.h"
#include "ui/TitleTextUI.h"
#include "ui/SeparatorUI.h"
#include "ui/BasicUI.h"
#include "ui/CommonButtonsUI.h"
#include "ui/CommonPopupUI.h"
#include "ui/IndicatorUI.h"
#include "ui/LeftRightUI.h"

namespace jamgrid::ui {

namespace {
void PlaySound(const char* name) {
  AudioManager* a = AudioManager::Instance();
  if (!a || !a->IsSFXOn()) return;
  a->PlaySE(a->LoadSound(name), glm::vec3(0.0f), AudioManager::SEVolume);
}
// One sound per star, indexes 0 to 2; another index stays silent.
void PlayStarSound(int idx) {
  if (idx >= 0 && idx <= 2) PlaySound(AudioManager::STAR_SOUNDS[idx]);
}
}  // namespace

void ResultUI::Start() {
  // Range leaves out its upper bound, so hi + 1 keeps hi reachable, as Random promises.
  if (!Random) Random = [](int lo, int hi) { return engine::Random::Shared().Range(lo, hi + 1); };
  if (LanguageManager* m = LanguageManager::Instance)
    languageToken = m->LanguageChangeEvent.Subscribe([this] { RefreshTexts(); });
  if (!bound) {
    bound = true;
    if (RestartButton) RestartButton->SetDel([this] { OnClickedRestart(); });
    if (NextButton) NextButton->SetDel([this] { OnClickedNext(); });
    if (TutoNextButton) TutoNextButton->SetDel([this] { OnClickedTutoNext(); });
  }
}

void ResultUI::OnDestroy() {
  if (languageToken && LanguageManager::Instance) LanguageManager::Instance->LanguageChangeEvent.Unsubscribe(languageToken);
  languageToken = 0;
}

// The banner's active state is the only record of being shown, so the screen still counts as shown
// while the hide clip plays.
bool ResultUI::IsShow() const { return ClearUI && ClearUI->Object().ActiveSelf(); }

int ResultUI::StarsShown() const {
  int n = 0;
  for (engine::Animation* s : StarAnims)
    if (s->Object().ActiveSelf()) ++n;
  return n;
}

// Keeps the key as well as setting the text, so that RefreshTexts can write the title again when
// the language changes.
void ResultUI::SetTitleKey(const std::string& key) {
  clearKey = key;
  SetLabelText(ClearText, ClearTitleText(key));
}

void ResultUI::RefreshTexts() {
  if (!clearKey.empty()) SetLabelText(ClearText, ClearTitleText(clearKey));
  SetLabelText(TextNext, Text(nextTheme ? NextThemeKey : NextPuzzleKey));
}

void ResultUI::ActivateBanner() {
  if (!ClearUI) return;
  ClearUI->Object().SetActive(true);
  ClearUI->Play("Clear_Show");
}

// Stops running tasks first, so an earlier result or hide cannot go on changing the same widgets.
// Random is filled in here as well because this may run before Start, and calling an empty
// function would throw.
void ResultUI::ShowResult(const StageInfo& info, int /*fromStar*/, int moveCount, ResultCallback callback) {
  if (!Random) Random = [](int lo, int hi) { return engine::Random::Shared().Range(lo, hi + 1); };
  StopAllTasks();
  shownInfo = info;
  stageName = info.stage.name;
  saved = false;
  processNow = false;
  nextTheme = false;
  // The box steps back (to its size before play) to make room for the result.
  if (GameManager* gm = GameManager::Instance) gm->ZoomOut(0.5f);
  switch (ModeOf(info.mode).result) {
    // This path starts no task and does not call the callback; the next button appears together
    // with the banner.
    case ResultScreen::TutorialNext:
      if (TextChallenge) TextChallenge->SetActive(false);
      ActivateBanner();
      SetTitleKey(DefaultClearKey);
      if (TutoNextButton) {
        TutoNextButton->ShowAnim();
        TutoNextButton->SetShine(true);
      }
      IsTuto = true;
      IsBasic = false;
      if (AudioManager* a = AudioManager::Instance()) a->PlayBGMAfter(false, GameMode::Tutorial, 1.5f);
      break;
    case ResultScreen::Clear:
      StartTask(BasicTask(info, std::move(callback)));
      break;
    case ResultScreen::Stars:
    case ResultScreen::Daily:
      StartTask(ChallengeTask(info, moveCount, std::move(callback)));
      break;
  }
}

// The stage info and callback are taken by value because the task lives on past its waits, when
// the caller's own objects may be gone.
engine::Task ResultUI::BasicTask(StageInfo info, ResultCallback callback) {
  IsTuto = false;
  IsBasic = true;
  isAnim = true;
  // Never the same title twice in a row.
  const int a = Random(0, 5);
  // Draws from six numbers and steps over the last title: after index 3, a draw of 2 stays 2 and a
  // draw of 3 becomes 4. The highest result is 6, the last of the seven keys.
  const int index = a >= currentGeniusIdx ? a + 1 : a;
  currentGeniusIdx = index;
  genius = true;
  if (TextChallenge) TextChallenge->SetActive(false);
  SetTitleKey(basicClearKeys[index]);
  ActivateBanner();
  co_await WaitClip(ClearUI);
  Buttons(info, std::move(callback));
}

engine::Task ResultUI::ChallengeTask(StageInfo info, int moveCount, ResultCallback callback) {
  IsTuto = false;
  IsBasic = false;
  isAnim = true;
  const int best = info.stage.move;
  const int toStar = StageManager::ChallengeStar(best, moveCount);
  genius = moveCount == best;
  SetTitleKey(genius ? challengeGeniusClearKey : DefaultClearKey);
  // Stars left from an earlier result are hidden before the banner appears, so StarsShown counts
  // from zero.
  for (engine::Animation* s : StarAnims) s->Object().SetActive(false);
  if (TextChallenge) TextChallenge->SetActive(true);
  SetLabelText(MoveText, std::to_string(moveCount), false);
  SetLabelText(PerfectMoveText, std::to_string(best), false);
  ActivateBanner();
  co_await WaitClip(ClearUI);
  if (ClearUI) ClearUI->Play("Clear_Change");
  co_await engine::Seconds(0.6);
  // Stars are counted from 1 but indexed from 0: with toStar at 2, stars 0 and 1 appear 0.45 s
  // apart and the all-star step below is skipped.
  for (int i = 1; i <= toStar; ++i) {
    GetStar(i - 1);
    co_await engine::Seconds(0.45);
  }
  co_await engine::Seconds(0.05);
  if (toStar >= 3) {
    if (AllStarAnim) AllStarAnim->Play("Clear_AllStar");
    PlaySound(AudioManager::ALL_STAR_SOUND);
    co_await engine::Seconds(0.3);
  }
  Buttons(info, std::move(callback));
}

void ResultUI::GetStar(int idx) {
  if (idx < 0 || idx >= static_cast<int>(StarAnims.size())) return;
  engine::Animation* star = StarAnims[static_cast<size_t>(idx)];
  star->Object().SetActive(true);
  star->Play("Challenge_Star_Get");
  PlayStarSound(idx);
}

// With a callback, the buttons wait until it calls the function it is given, and isAnim stays true
// until then. The stage info is captured by copy so that function can run after the task has
// ended.
void ResultUI::Buttons(const StageInfo& info, ResultCallback callback) {
  if (callback) callback([this, info] { ShowButtonsNow(info); });
  else ShowButtonsNow(info);
}

void ResultUI::ShowButtonsNow(const StageInfo& info) {
  if (RestartButton) RestartButton->ShowAnim();
  if (NextButton) NextButton->ShowAnim();
  const StageManager* sm = StageManager::Instance();
  // The next button names a new theme when the set ends here, whether or not the catalog goes
  // straight on into the next set.
  const std::optional<StageInfo> next = sm ? sm->FindNextStage(&info) : std::nullopt;
  // The text names a new theme when no stage follows, or when a themed mode's next stage belongs
  // to another set. In a mode that is not themed, a change of set still reads as the next puzzle.
  nextTheme = !next || (ModeOf(info.mode).themed && next->SetName != info.SetName);
  SetLabelText(TextNext, Text(nextTheme ? NextThemeKey : NextPuzzleKey));
  if (MainUI* m = MainUI::Instance) {
    m->AddUIAnimation(m->CommonButtons, 0.2f, true, true);
    m->AddUIAnimation(m->Separator, 0.2f, true, true);
  }
  if (AudioManager* a = AudioManager::Instance()) a->PlayBGMAfter(false, GameMode::Basic, 1.5f);
  // Restart and next clicks count only from here on.
  isAnim = false;
}

void ResultUI::OnClickedRestart() {
  if (isAnim) return;
  HideAnim();
  if (GameManager* gm = GameManager::Instance) gm->RestartGame();
}

void ResultUI::OnClickedNext() {
  if (isAnim) return;
  HideAnim();
  if (GameManager* gm = GameManager::Instance) gm->NextStage();
}

void ResultUI::OnClickedTutoNext() {
  HideAnim();
  char name[64];
  const int step = UserData::HasInstance() ? UserData::Instance().GetTutorialStep() : 0;
  // The step is padded to three digits, so step 4 gives "tutorial:stage_004:next". It is read
  // before NextStage is called.
  std::snprintf(name, sizeof name, "tutorial:stage_%03d:next", step);
  AnalyticsManager::Instance().DesignEvent(name);
  if (GameManager* gm = GameManager::Instance) gm->NextStage();
}

// onHide and the button hiding happen even when the banner is off; only the banner's own clip
// depends on IsShow. The clip is chosen from IsTuto and IsBasic here, before HideTask clears
// IsTuto.
void ResultUI::HideAnim() {
  if (onHide) onHide();
  for (ButtonUI* b : {TutoNextButton, RestartButton, NextButton})
    if (b) b->HideAnim();
  lastClearShow = false;
  isAnim = false;
  if (!IsShow()) return;
  StopAllTasks();
  StartTask(HideTask(IsTuto || IsBasic));
}

engine::Task ResultUI::HideTask(bool tutorialOrBasic) {
  ClearUI->Play(tutorialOrBasic ? "Clear_Tutorial_Hide" : "Clear_Hide");
  IsTuto = false;
  co_await WaitClip(ClearUI);
  // The banner is switched off only after its clip has ended, and stays on if a new show has set
  // the flag meanwhile.
  if (!lastClearShow) ClearUI->Object().SetActive(false);
}

void ResultUI::ShowAnimEnum(const StageInfo& info, float delay) {
  StopAllTasks();
  StartTask(ShowAnimEnumTask(info, delay));
}

engine::Task ResultUI::ShowAnimEnumTask(StageInfo info, float delay) {
  lastClearShow = true;
  if (MainUI* m = MainUI::Instance) {
    // Queued before the wait below, so the delay is added to the usual 0.2.
    m->AddUIAnimation(m->CommonButtons, delay + 0.2f, true, true);
    m->AddUIAnimation(m->Separator, delay + 0.2f, true, true);
  }
  if (delay > 0) co_await engine::Seconds(delay);
  if (ModeOf(info.mode).result == ResultScreen::TutorialNext) {
    if (TutoNextButton) TutoNextButton->ShowAnim();
  } else {
    if (RestartButton) RestartButton->ShowAnim();
    if (NextButton) NextButton->ShowAnim();
  }
  co_await engine::Seconds(0.5);
  // HideAnim does not stop this task while the banner is still off, so the cleared flag is what
  // keeps the banner from appearing after a hide.
  if (!lastClearShow || !ClearUI) co_return;
  ClearUI->Object().SetActive(true);
  if (ModeOf(info.mode).stars) {
    // Jumps to the end pose of the first clip, so the second starts from where ChallengeTask would
    // have it without replaying the entrance.
    ClearUI->SampleEnd("Clear_Show");
    ClearUI->Play("Clear_Change");
  } else {
    ClearUI->Play("Clear_Show");
  }
}

// Returning false while hidden leaves the back key for others to answer.
bool ResultUI::AnswerBack(MainUI& ui) {
  if (!IsShow()) return false;
  ui.AskQuit();
  return true;
}

}  // namespace jamgrid::ui
