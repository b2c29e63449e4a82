/*
 * Turns service calls into lines of text in one shared list, so their order across services is
 * kept. The constructor puts the object behind the analytics, platform and achievement facades,
 * and the overrides append to the list as calls arrive. The query methods filter that list
 * afterwards, parsing analytics lines back into JSON.
 */
#include "services/RecordingServices.h"

#include <sstream>

namespace jamgrid {

RecordingServices::RecordingServices() {
  analytics.AddSink(this);
  AnalyticsManager::SetInstance(&analytics);
  PlatformDependent::SetBackend(this);
  GameAchievementManager::SetBackend(this);
}

// Passes nullptr instead of putting back what was installed before, so a second recorder that ends
// first also unhooks the one still alive.
RecordingServices::~RecordingServices() {
  AnalyticsManager::SetInstance(nullptr);
  PlatformDependent::SetBackend(nullptr);
  GameAchievementManager::SetBackend(nullptr);
}

std::vector<std::string> RecordingServices::Calls(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    // A plain text prefix, not a whole name: "Show" finds both ShowLeaderBoard and
    // ShowAchievement, and an empty prefix finds every line.
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  }
  return out;
}

void RecordingServices::Write(const std::string& service, const nlohmann::ordered_json& record) {
  calls.push_back(service + " " + record.dump());
}

std::vector<nlohmann::ordered_json> RecordingServices::Records(const std::string& service,
                                                               const std::vector<std::string>& parts) const {
  std::vector<nlohmann::ordered_json> out;
  // The space stops "event" from matching a longer service name and makes the substr below start
  // exactly at the JSON.
  const std::string prefix = service + " ";
  for (const auto& c : calls) {
    if (c.compare(0, prefix.size(), prefix) != 0) continue;
    bool all = true;
    // With no parts the flag stays true, so every record of the service is returned.
    for (const auto& p : parts) all = all && c.find(p) != std::string::npos;
    if (all) out.push_back(nlohmann::ordered_json::parse(c.substr(prefix.size())));
  }
  return out;
}

std::vector<std::string> RecordingServices::UserProperties(const std::string& name) const {
  std::vector<std::string> out;
  // The quoted text may match anywhere in the record; a record without a name or value yields an
  // empty string for it.
  for (const auto& r : Records(AnalyticsManager::EventService, {"\"user_property\""})) {
    const std::string n = r.value("name", "");
    if (name.empty() || n == name) out.push_back(n + " " + r.value("value", ""));
  }
  return out;
}

void RecordingServices::Init() { calls.push_back("PlatformInit"); }
void RecordingServices::Login() { calls.push_back("Login"); }
void RecordingServices::Save(const std::string& data) {
  // The line holds no payload; only the latest one is kept, in lastCloudSave.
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
  // A stream writes the float in short form, 100 rather than the 100.000000 that std::to_string
  // gives.
  std::ostringstream s;
  s << "SendAchievement " << key << " " << progress;
  calls.push_back(s.str());
}

}  // namespace jamgrid
