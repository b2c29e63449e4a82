#pragma once
// What the online clients ask of the screens and the flow above them. Declared here, implemented
// above (the game's screens) and passed in, each with a default that does without them.
#include <functional>
#include <string>

namespace jamgrid {

// The trusted clock's call up when the day changed: whether the main menu allows resetting the
// daily state now, and the reset itself.
class DailyResetGate {
 public:
  virtual ~DailyResetGate() = default;
  virtual bool IsPossibleResetDaily() const { return false; }
  // By default the daily rules' own reset.
  virtual void ResetDaily();
};

// The common popups the daily rules use.
class DailyPopups {
 public:
  virtual ~DailyPopups() = default;
  // Whether there is anywhere to ask; without it a retry is not offered and the chain gives up.
  virtual bool CanAsk() const { return false; }
  // Text, confirm, cancel.
  virtual void ShowTwoButtonPopup(const std::string& /*text*/, std::function<void()> /*confirm*/,
                                  std::function<void()> cancel) {
    if (cancel) cancel();
  }
  // The one-button popup with a plain text.
  virtual void ShowMessagePopup(const std::string& /*text*/) {}
};

// What the leaderboard and achievement buttons open.
class GameServiceScreens {
 public:
  virtual ~GameServiceScreens() = default;
  virtual void OpenLeaderBoardScreen() {}
  virtual void OpenAchievementScreen() {}
};

}  // namespace jamgrid
