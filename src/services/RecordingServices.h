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

class RecordingServices : public AnalyticsSink,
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

  // Analytics records come in as "<service> <record as compact JSON>", e.g.
  // `event {"kind":"event","name":"gift_more","params":{}}`.
  void Write(const std::string& service, const nlohmann::ordered_json& record) override;
  // The analytics records of `service` whose JSON text contains every one of `parts`.
  std::vector<nlohmann::ordered_json> Records(const std::string& service,
                                              const std::vector<std::string>& parts = {}) const;
  // The user properties reported, as "name value", in order; only those named `name` when given.
  std::vector<std::string> UserProperties(const std::string& name = "") const;
  // The analytics manager the recorder installs while it lives.
  AnalyticsManager analytics;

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
