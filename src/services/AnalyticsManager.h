#pragma once
// The one place through which the game reports what the player does. Each operation fans one game
// event out to the four analytics services in each one's own form:
//   "event"       named events with typed parameters, user properties and the current screen;
//   "hit"         screen views and events (category, action, label, value) with custom
//                 dimensions and metrics by index;
//   "progression" design events and progression start/complete events;
//   "social"      app events with a value to sum and a parameter table.
// A service is a sink of records (see AnalyticsSink); with no sink installed every report is
// dropped, so every part of the game runs without them. Reports are fire-and-forget.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class PreferenceStore;
}

namespace jamgrid {

// Receives every record of every service, as one JSON object each.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void Write(const std::string& service, const nlohmann::ordered_json& record) = 0;
};

class AnalyticsManager {
 public:
  static constexpr const char* FirstVersionKey = "FIRST_VERSION";
  static constexpr const char* UserDataKey = "USER_DATA";
  static constexpr const char* EventService = "event";
  static constexpr const char* HitService = "hit";
  static constexpr const char* ProgressionService = "progression";
  static constexpr const char* SocialService = "social";

  // The screen last given to each service.
  struct ScreenState {
    std::string screen_event, detail_event, screen_hit, detail_hit;
    bool operator==(const ScreenState&) const = default;
  };
  // What most hits carry: metric 3, metric 4 and dimension 7 = "false"; TotalClear feeds the
  // review answer's design event.
  struct CommonFields {
    int BasicLevel = 0;
    int ChallengeLevel = 0;
    int TotalClear = 0;
  };
  // One stage as the play reports it.
  struct StageReport {
    std::string setName;       // the set's name ("THE EARTH")
    std::string analyticsKey;  // the set's analytics key
    int stageNumber = 0;       // 1-based index in its set
    int moveCount = 0;
    float elapsedTime = 0;
    bool isFirstPlay = false;
  };

  AnalyticsManager() = default;
  AnalyticsManager(const AnalyticsManager&) = delete;
  AnalyticsManager& operator=(const AnalyticsManager&) = delete;

  // The live manager, or a silent one when none is installed.
  static AnalyticsManager& Instance();
  // Installs `manager` (not owned); nullptr restores the silent one.
  static void SetInstance(AnalyticsManager* manager);
  static bool HasInstance();

  // Sinks are not owned and must outlive the manager or be removed first.
  void AddSink(AnalyticsSink* sink);
  void RemoveSink(AnalyticsSink* sink);
  void SetCommonFields(std::function<CommonFields()> source);

  // Start-up: hands the attribution service its key (kept, never reported or logged), then the
  // version check: "FIRST_VERSION" is read, or written once ("old" when a player record already
  // exists, else `appVersion`), and dimensions 8 and 9 report both versions.
  void Start(engine::PreferenceStore& prefs, const std::string& appVersion, const std::string& attributionKey);
  const std::string& FirstVersion() const { return firstVersion; }
  bool HasAttributionKey() const { return !attributionKey.empty(); }

  // Screens.
  void ScreenEvent(const std::string& screen, bool usingMetric);
  void ScreenEvent(const std::string& screen, const std::string& detail_event, const std::string& detail_hit);
  void ScreenEventAnalytics(const std::string& screen, const std::string& detail_event);
  void ScreenEventHit(const std::string& screen, const std::string& detail_hit);
  void ScreenEventHitWithDimension(const std::string& screen, const std::string& detail_hit, int dimension_id,
                                   const std::string& dimension_desc);
  void StackCurrentScreen();
  void PopScreenStack();
  const ScreenState& CurrentScreen() const { return currentScreen; }

  // Stages.
  void StageStartTutorialEvent(const StageReport& r);
  void StageStartBasicEvent(const StageReport& r);
  void StageStartChallengeEvent(const StageReport& r);
  void StageRestartBasicEvent(const StageReport& r);
  void StageRestartChallengeEvent(const StageReport& r);
  void StageStartDailyEvent(const StageReport& r, const std::string& date, int difficulty);
  void StageCompleteTutorialEvent(const StageReport& r, int numRotate, int time);
  void StageCompleteBasicEvent(const StageReport& r, int time);
  void StageCompleteChallengeEvent(const StageReport& r, int starsBefore, int starsNow, int time);
  void StageCompleteDailyEvent(const StageReport& r, const std::string& date, int difficulty, int time);
  void StageResetBasicEvent(const StageReport& r);
  void StageResetChallengeEvent(const StageReport& r);
  void StageUndoOkay(bool isBasic, const StageReport& r);
  void StageHintOkay(bool isBasic, const StageReport& r);
  void CoinEarnEvent(int coinBalance);
  // A design event of the progression service, such as "tutorial:stage_001:load".
  void DesignEvent(const std::string& id);

  // Daily puzzle and the other screens.
  void DailyShowEvent(const std::string& date, int difficulty);
  void DailyGiveupEvent(const std::string& dateStr, int difficulty, int time);
  void DailyResetEvent(const std::string& dateStr, int difficulty);
  void DailyUnlockedEvent();
  void OpenDailyInfoEvent(const std::string& dateStr, int difficulty);
  void CloseDailyInfoEvent();
  void StageListEvent();
  void GiftClickEvent(bool isFull);
  void GiftOpenEvent(bool isOneMore, int hint, int undo, const std::string& rewardStr);
  void GiftMoreEvent();
  void SkinEnterEvent();
  void SkinPurchaseEvent(const std::string& name);
  void ReviewAppearEvent();
  // `answer`: "yes", "no", "later" or "dismiss".
  void ReviewPopupButtonEvent(const std::string& answer);

  // User properties and dimensions.
  void EventAnalytics_UserProperties(const std::string& name, const std::string& property);
  // The first-daily state as its number (Undefined 0 .. Cleared 4).
  void SetFirstDailyState(int state);

  // "theme_the_earth" style part of a set name: lower case, spaces as underscores.
  static std::string ThemeName(const std::string& setName);

 private:
  using Json = nlohmann::ordered_json;
  struct Hit {
    std::map<int, std::string> dimensions;
    std::map<int, Json> metrics;
  };
  bool Silent() const { return sinks.empty(); }
  void Send(const char* service, Json record);
  Hit Common(bool withDimension = true) const;
  void EventLog(const std::string& name, Json params = Json::object());
  void EventScreen(const std::string& name, const std::string& screenClass);
  void HitScreen(const std::string& path, const Hit* extras);
  void HitEvent(const std::string& category, const std::string& action, const std::optional<std::string>& label,
                std::optional<int> value, const Hit* extras);
  void Design(const std::string& id, std::optional<int> value = std::nullopt);
  void Progression(const std::string& status, const std::string& level1, const std::string& level2,
                   std::optional<int> score = std::nullopt);
  void SocialEvent(const std::string& name, int value, Json params);
  Json StageParams(const StageReport& r, bool withMoves) const;

  std::vector<AnalyticsSink*> sinks;
  std::function<CommonFields()> commonSource;
  ScreenState currentScreen;
  std::vector<ScreenState> screenStack;
  std::string firstVersion;
  std::string attributionKey;
};

}  // namespace jamgrid
