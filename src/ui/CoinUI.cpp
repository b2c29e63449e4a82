/*
 * Shows the coin balance and animates what is earned. Show, Hide and EarnCoins set the text and
 * raise named triggers; Update takes the triggers, changes `state` and starts the clips or tasks.
 * The immediate variants bypass the triggers and set the state themselves.
 */
#include "ui/CoinUI.h"

#include "engine/ui/Label.h"
#include "player/Currency.h"
#include "player/UserData.h"
#include "ui/ScreenBuilder.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

namespace {
int Balance() { return UserData::HasInstance() ? UserData::Instance().Coin : 0; }
std::string Available(int amount) { return Currency::GetText(amount, Currency::CurrencyType::AVAILABLE); }
}  // namespace

void CoinUI::Awake() {
  if (!animator) animator = GetComponent<TriggerAnimator>();
  if (!anim) anim = GetComponent<engine::Animation>();
  BaseUI::Awake();
}

void CoinUI::SetCoinText(int amount) {
  shown = amount;
  if (coinText) SetLabelText(coinText, Available(amount));
}

void CoinUI::Show() {
  SetCoinText(Balance());
  if (!animator) return;
  // Update looks at the hide trigger first, so a stale one would beat this show.
  animator->ResetTrigger(HideTrigger);
  animator->SetTrigger(ShowTrigger);
  Object().SetActive(true);
}

void CoinUI::Hide() {
  if (!animator) return;
  animator->ResetTrigger(EarnTrigger);
  animator->ResetTrigger(ShowTrigger);
  animator->SetTrigger(HideTrigger);
}

// Starts from the old balance and leaves the counting to EarnTask. With 100 and 50 the counter
// reads 100, the addition 50, and the count runs to 150.
void CoinUI::EarnCoins(int prevAmount, int amount) {
  SetCoinText(prevAmount);
  if (additionText) SetLabelText(additionText, "+ " + Available(amount));
  earnFrom = prevAmount;
  earnAmount = amount;
  if (!animator) return;
  animator->ResetTrigger(HideTrigger);
  animator->SetTrigger(EarnTrigger);
  Object().SetActive(true);
}

void CoinUI::UpdateCoin() { SetCoinText(Balance()); }

void CoinUI::ShowImmediatly() {
  Object().SetActive(true);
  state = State::Shown;
  UpdateCoin();
  if (anim) anim->SampleEnd(ShowAnimName);
}

void CoinUI::HideImmediatly() {
  StopAllTasks();
  earning = false;
  state = State::Hidden;
  if (animator) {
    animator->ResetTrigger(ShowTrigger);
    animator->ResetTrigger(EarnTrigger);
    animator->ResetTrigger(HideTrigger);
  }
  Object().SetActive(false);
}

// The animator's transitions: hidden --show/earn--> shown; shown --earn--> earning --> shown;
// any --hide--> hidden.
void CoinUI::Update() {
  if (!animator) return;
  // Hide wins over the other triggers and ends this frame's work.
  if (animator->Take(HideTrigger)) {
    if (state != State::Hidden) {
      state = State::Hidden;
      // Cleared by hand, because the stopped earn task never reaches its own last line.
      earning = false;
      StopAllTasks();
      StartTask(HideTask());
    }
    return;
  }
  // Only tested here, not taken, so an earn that arrives during a count waits until that one ends.
  if (animator->IsSet(EarnTrigger) && !earning) {
    animator->Take(EarnTrigger);
    animator->ResetTrigger(ShowTrigger);
    if (state == State::Hidden && anim) anim->Play(ShowAnimName);
    state = State::Shown;
    StartTask(EarnTask(earnFrom, earnFrom + earnAmount));
    return;
  }
  // The trigger is taken even when the counter is already up, where it has no further effect.
  if (animator->Take(ShowTrigger) && state == State::Hidden) {
    state = State::Shown;
    if (anim) anim->Play(ShowAnimName);
  }
}

engine::Task CoinUI::EarnTask(int from, int to) {
  earning = true;
  if (anim) {
    co_await WaitClip(anim);
    anim->Play(EarnAnimName);
  }
  co_await engine::Seconds(CountUpDelay);
  // The balance counts up while the earned amount rises over it.
  float t = 0;
  while (t < CountUpSeconds) {
    t += static_cast<float>(GetEngine().GetTime().DeltaTime);
    const float f = std::min(1.0f, t / CountUpSeconds);
    // Halfway through, at 0.3 of 0.6 seconds, a count from 100 to 150 reads 125.
    SetCoinText(from + static_cast<int>((to - from) * f));
    co_await engine::NextFrame();
  }
  // Ends on the recorded balance, whatever the count arrived at.
  UpdateCoin();
  if (anim) co_await WaitClip(anim);
  earning = false;
}

engine::Task CoinUI::HideTask() {
  if (anim) {
    anim->Play(HideAnimName);
    co_await WaitClip(anim);
  }
  // A show may have arrived during the hide clip; the counter then stays active.
  if (state == State::Hidden) Object().SetActive(false);
}

using namespace layout;

CoinUI* BuildCoinUI(Builder& b, SceneObject* column) {
  SceneObject* root = b.Node(column, "CoinUI", {0.5f, 0}, {0.5f, 0}, {0, 335}, {420, 100});
  b.Clips(root, {CoinUI::ShowAnimName, CoinUI::HideAnimName, CoinUI::EarnAnimName});
  // Placed on the root because Awake looks there for animator and clips.
  root->AddComponent<TriggerAnimator>();
  auto* c = root->AddComponent<CoinUI>();
  SceneObject* counter = b.Fill(root, "Counter");
  b.Rounded(counter, PANEL, PANEL, 50);
  c->coinText = b.Text(b.Fill(counter, "Text", {28, 6}), "", 54, WHITE, true);
  SceneObject* addition = b.Node(root, "Addition", {0.5f, 1}, {0.5f, 1}, {0, 50}, {400, 80});
  c->additionText = b.Text(addition, "", 52, GOLD, true);
  GroupOf(*addition).Alpha = 0;
  root->SetActive(false);
  return c;
}

}  // namespace jamgrid::ui
