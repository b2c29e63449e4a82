#include "services/RecordingServices.h"

#include <sstream>

namespace jamgrid {

RecordingServices::RecordingServices() {
  AnalyticsManager::SetInstance(this);
  PlatformDependent::SetBackend(this);
  GameAchievementManager::SetBackend(this);
}

RecordingServices::~RecordingServices() {
  AnalyticsManager::SetInstance(nullptr);
  PlatformDependent::SetBackend(nullptr);
  GameAchievementManager::SetBackend(nullptr);
}

std::vector<std::string> RecordingServices::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  }
  return out;
}

void RecordingServices::EventAnalytics_UserProperties(const std::string& name,
                                                      const std::string& property) {
  calls.push_back("UserProperty " + name + " " + property);
}
void RecordingServices::SetFirstDailyState(int state) {
  calls.push_back("SetFirstDailyState " + std::to_string(state));
}
void RecordingServices::GiftOpenEvent(bool isOneMore, int hint, int undo,
                                      const std::string& rewardStr) {
  std::ostringstream s;
  s << "GiftOpenEvent " << (isOneMore ? "more" : "first") << " " << hint << " " << undo << " "
    << rewardStr;
  calls.push_back(s.str());
}
void RecordingServices::SkinPurchaseEvent(const std::string& name) {
  calls.push_back("SkinPurchaseEvent " + name);
}
void RecordingServices::GiftClickEvent(bool isFull) {
  calls.push_back(std::string("GiftClickEvent ") + (isFull ? "okay" : "nookay"));
}
void RecordingServices::GiftMoreEvent() { calls.push_back("GiftMoreEvent"); }
void RecordingServices::SkinEnterEvent() { calls.push_back("SkinEnterEvent"); }

void RecordingServices::Init() { calls.push_back("PlatformInit"); }
void RecordingServices::Login() { calls.push_back("Login"); }
void RecordingServices::Save(const std::string& data) {
  calls.push_back("CloudSave");
  lastCloudSave = data;
}
void RecordingServices::SendLeaderBoard(int64_t score, const std::string& board) {
  calls.push_back("SendLeaderBoard " + std::to_string(score) + " " + board);
}
void RecordingServices::ShowLeaderBoard() { calls.push_back("ShowLeaderBoard"); }
void RecordingServices::ShowAchievement() { calls.push_back("ShowAchievement"); }
void RecordingServices::CancelAllNotification() { calls.push_back("CancelAllNotification"); }
void RecordingServices::RegisterLocalNotification(const std::string& title,
                                                  const std::string& body, int64_t delay_sec) {
  calls.push_back("RegisterLocalNotification " + title + " " + body + " " +
                  std::to_string(delay_sec));
}

void RecordingServices::SendAchievement(const std::string& key, float progress) {
  std::ostringstream s;
  s << "SendAchievement " << key << " " << progress;
  calls.push_back(s.str());
}

}  // namespace jamgrid
