#pragma once
// The coin counter: the balance, shown with the skins screen and when a clear pays coins, with the
// amount just earned rising over it while the balance counts up.
#include <set>
#include <string>

#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

namespace layout {
struct Builder;
}

// A small state machine driven by named triggers, as the counter's animator: a trigger stays set
// until a state takes it or it is reset.
class TriggerAnimator : public engine::Component {
 public:
  void SetTrigger(const std::string& name) { triggers.insert(name); }
  void ResetTrigger(const std::string& name) { triggers.erase(name); }
  bool IsSet(const std::string& name) const { return triggers.count(name) > 0; }
  // Takes a set trigger; false when it was not set.
  bool Take(const std::string& name) { return triggers.erase(name) > 0; }

 private:
  std::set<std::string> triggers;
};

class CoinUI : public BaseUI {
 public:
  static constexpr const char* ShowTrigger = "show";
  static constexpr const char* HideTrigger = "hide";
  static constexpr const char* EarnTrigger = "earn";
  static constexpr const char* ShowAnimName = "Coin_Show";
  static constexpr const char* HideAnimName = "Coin_Hide";
  static constexpr const char* EarnAnimName = "Coin_Earn";
  // How long the balance takes to count up to its new value during the earn animation.
  static constexpr float CountUpSeconds = 0.6f;
  static constexpr float CountUpDelay = 0.25f;

  engine::Label* coinText = nullptr;
  engine::Label* additionText = nullptr;
  TriggerAnimator* animator = nullptr;
  engine::Animation* anim = nullptr;

  void Show();
  void Hide();
  void EarnCoins(int prevAmount, int amount);
  // Shows the player's current balance.
  void UpdateCoin();

  // The counter is up (or coming up), whatever its clips are doing.
  bool IsShow() const override { return state != State::Hidden; }
  void ShowAnim() override { Show(); }
  void ShowImmediatly() override;
  void HideAnim() override { Hide(); }
  void HideImmediatly() override;
  bool IsEarning() const { return earning; }
  // The balance on screen now (counts up while earning).
  int Shown() const { return shown; }

  void Awake() override;
  void Update() override;

 private:
  enum class State { Hidden, Shown };
  void SetCoinText(int amount);
  engine::Task EarnTask(int from, int to);
  engine::Task HideTask();
  State state = State::Hidden;
  bool earning = false;
  int shown = 0;
  int earnFrom = 0, earnAmount = 0;
};

// The counter's widget, low in the centre column.
CoinUI* BuildCoinUI(layout::Builder& b, engine::SceneObject* column);

}  // namespace jamgrid::ui
