#pragma once
// A stand-in for every service facade that writes each call down as one line of text, so tests and
// headless runs can check what the game reported, in order. Installs itself while it lives.
#include <cstdint>
#include <string>
#include <vector>

#include "services/AnalyticsManager.h"
#include "services/GameAchievementManager.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

class RecordingServices : public AnalyticsManager,
                          public PlatformDependent::Backend,
                          public GameAchievementManager::Backend {
 public:
  RecordingServices();
  ~RecordingServices() override;
  RecordingServices(const RecordingServices&) = delete;
  RecordingServices& operator=(const RecordingServices&) = delete;

  // Every call so far, e.g. "SendLeaderBoard 3 BASIC_CLEAR_BOARD".
  std::vector<std::string> calls;
  // The calls whose line starts with `prefix` (a call name such as "SendAchievement").
  std::vector<std::string> Calls(const std::string& prefix) const;
  // The text of the last cloud save, "" when there was none.
  std::string lastCloudSave;

  void EventAnalytics_UserProperties(const std::string& name, const std::string& property) override;
  void SetFirstDailyState(int state) override;
  void GiftOpenEvent(bool isOneMore, int hint, int undo, const std::string& rewardStr) override;
  void SkinPurchaseEvent(const std::string& name) override;
  void GiftClickEvent(bool isFull) override;
  void GiftMoreEvent() override;
  void SkinEnterEvent() override;

  void Init() override;
  void Login() override;
  void Save(const std::string& data) override;
  void SendLeaderBoard(int64_t score, const std::string& board) override;
  void ShowLeaderBoard() override;
  void ShowAchievement() override;
  void CancelAllNotification() override;
  void RegisterLocalNotification(const std::string& title, const std::string& body,
                                 int64_t delay_sec) override;

  void SendAchievement(const std::string& key, float progress) override;
};

}  // namespace jamgrid
