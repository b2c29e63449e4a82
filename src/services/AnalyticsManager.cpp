/*
 * Translates each game event into up to four service-specific records and passes them to the
 * registered sinks. The public operations build names, labels and a Hit with the common fields,
 * then call the private senders, which drop the report when there are no sinks and otherwise wrap
 * it as JSON for Send. Screen operations also remember what each of the two screen-showing
 * services saw last, so that StackCurrentScreen before a popup and PopScreenStack after it can
 * restore the view. Reports go out synchronously, in the order of the calls.
 */
#include "services/AnalyticsManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/platform/PreferenceStore.h"

namespace jamgrid {

namespace {
// Fallback for Instance(), so callers need no null check. It is an ordinary manager: it is silent
// because it has no sinks, and a sink added through Instance() while nothing is installed would
// land here.
AnalyticsManager silentManager;
AnalyticsManager* installed = nullptr;

// Three digits is a minimum width: 7 gives "007", while 1234 stays "1234".
std::string Padded3(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}
std::string StageLevel(const AnalyticsManager::StageReport& r) { return "stage_" + Padded3(r.stageNumber); }
std::string Label(const AnalyticsManager::StageReport& r) { return r.analyticsKey + "/" + Padded3(r.stageNumber); }
// Drops the fraction: 12.9 seconds are reported as 12.
int Seconds(const AnalyticsManager::StageReport& r) { return static_cast<int>(r.elapsedTime); }
std::string Flag(bool b) { return b ? "true" : "false"; }
}  // namespace

AnalyticsManager& AnalyticsManager::Instance() { return installed ? *installed : silentManager; }
// Destroying a manager does not clear this pointer, so the owner must pass nullptr before the
// installed manager goes away.
void AnalyticsManager::SetInstance(AnalyticsManager* manager) { installed = manager; }
bool AnalyticsManager::HasInstance() { return installed != nullptr; }

void AnalyticsManager::AddSink(AnalyticsSink* sink) {
  // Null is ignored, and so is a sink already in the list, which would otherwise receive each
  // record twice.
  if (sink && std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) sinks.push_back(sink);
}
void AnalyticsManager::RemoveSink(AnalyticsSink* sink) { std::erase(sinks, sink); }
void AnalyticsManager::SetCommonFields(std::function<CommonFields()> source) { commonSource = std::move(source); }

std::string AnalyticsManager::ThemeName(const std::string& setName) {
  std::string out = setName;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  for (char& c : out) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ---- the four services' forms ----

void AnalyticsManager::Send(const char* service, Json record) {
  // Sinks are called in the order they were added. A sink must not add or remove sinks from inside
  // Write, since that would change the vector being walked.
  for (AnalyticsSink* s : sinks) s->Write(service, record);
}

AnalyticsManager::Hit AnalyticsManager::Common(bool withDimension) const {
  // Asks the source afresh for each hit, so the levels are those of the moment; without a source
  // they are 0. Callers build the Hit before the sender tests Silent(), so the source is called
  // even when no sink is present.
  const CommonFields f = commonSource ? commonSource() : CommonFields{};
  Hit h;
  h.metrics[3] = f.BasicLevel;
  h.metrics[4] = f.ChallengeLevel;
  if (withDimension) h.dimensions[7] = "false";
  return h;
}

namespace {
// Adds the indexed extras under string keys in ascending index order. An empty map adds no key at
// all, so a record never carries an empty "dimensions" or "metrics" object.
void PutExtras(nlohmann::ordered_json& j, const std::map<int, std::string>* dims,
               const std::map<int, nlohmann::ordered_json>* metrics) {
  if (dims && !dims->empty()) {
    // The reference is used only inside this block: ordered_json keeps its members in a vector, so
    // inserting "metrics" below may move them.
    auto& d = j["dimensions"] = nlohmann::ordered_json::object();
    for (const auto& [k, v] : *dims) d[std::to_string(k)] = v;
  }
  if (metrics && !metrics->empty()) {
    auto& m = j["metrics"] = nlohmann::ordered_json::object();
    for (const auto& [k, v] : *metrics) m[std::to_string(k)] = v;
  }
}
}  // namespace

void AnalyticsManager::EventLog(const std::string& name, Json params) {
  if (Silent()) return;
  Send(EventService, Json{{"kind", "event"}, {"name", name}, {"params", std::move(params)}});
}

void AnalyticsManager::EventScreen(const std::string& name, const std::string& screenClass) {
  if (Silent()) return;
  Send(EventService, Json{{"kind", "screen"}, {"screen_name", name}, {"screen_class", screenClass}});
}

void AnalyticsManager::HitScreen(const std::string& path, const Hit* extras) {
  if (Silent()) return;
  Json j{{"kind", "screenview"}, {"screen", path}};
  if (extras) PutExtras(j, &extras->dimensions, &extras->metrics);
  Send(HitService, std::move(j));
}

void AnalyticsManager::HitEvent(const std::string& category, const std::string& action,
                                const std::optional<std::string>& label, std::optional<int> value,
                                const Hit* extras) {
  if (Silent()) return;
  Json j{{"kind", "event"}, {"category", category}, {"action", action}};
  // Absent label and value leave their keys out, which keeps a real value of 0 distinct from no
  // value.
  if (label) j["label"] = *label;
  if (value) j["value"] = *value;
  if (extras) PutExtras(j, &extras->dimensions, &extras->metrics);
  Send(HitService, std::move(j));
}

void AnalyticsManager::Design(const std::string& id, std::optional<int> value) {
  if (Silent()) return;
  Json j{{"kind", "design"}, {"id", id}};
  if (value) j["value"] = *value;
  Send(ProgressionService, std::move(j));
}

void AnalyticsManager::Progression(const std::string& status, const std::string& level1, const std::string& level2,
                                   std::optional<int> score) {
  if (Silent()) return;
  Json j{{"kind", "progression"}, {"status", status}, {"level1", level1}, {"level2", level2}};
  // The start events pass no score; the complete events pass the clear time here.
  if (score) j["score"] = *score;
  Send(ProgressionService, std::move(j));
}

void AnalyticsManager::SocialEvent(const std::string& name, int value, Json params) {
  if (Silent()) return;
  Send(SocialService, Json{{"kind", "app_event"}, {"name", name}, {"value", value}, {"params", std::move(params)}});
}

AnalyticsManager::Json AnalyticsManager::StageParams(const StageReport& r, bool withMoves) const {
  Json p{{"id", r.stageNumber}, {"theme_name", r.analyticsKey}};
  if (withMoves) {
    p["move"] = r.moveCount;
    // The report's own elapsed time. The complete events overwrite this key with the time they are
    // given, while reset, undo and hint keep it.
    p["value"] = Seconds(r);
  }
  return p;
}

// ---- start-up ----

void AnalyticsManager::Start(engine::PreferenceStore& prefs, const std::string& appVersion,
                             const std::string& key) {
  attributionKey = key;
  // Has to run before the first player record is saved, or a new install would be taken for an old
  // one. A fresh install at "1.2.0" stores "1.2.0", and later versions read that back unchanged.
  if (prefs.HasKey(FirstVersionKey)) {
    firstVersion = prefs.GetString(FirstVersionKey, "");
  } else {
    // A record from a build that did not write the key yet: this is not the first version.
    firstVersion = prefs.HasKey(UserDataKey) ? "old" : appVersion;
    prefs.SetString(FirstVersionKey, firstVersion);
  }
  // Starts from a bare Hit, so only the two version dimensions go out. The preference is written
  // even with no sink, but this hit is lost unless a sink was added before Start.
  Hit h;
  h.dimensions[8] = appVersion;
  h.dimensions[9] = firstVersion;
  HitEvent("set_dimension", "null", std::nullopt, std::nullopt, &h);
}

// ---- screens ----

void AnalyticsManager::ScreenEvent(const std::string& screen, bool usingMetric) {
  // The event service receives the detail as the screen name and the screen as its class; "null"
  // stands for no detail.
  EventScreen("null", screen);
  Hit h = Common();
  // Without usingMetric the hit carries no extras at all, dimension 7 included.
  HitScreen("/" + screen, usingMetric ? &h : nullptr);
  // Both services now show `screen` with no detail, so a popup closed over it gives it back.
  currentScreen = ScreenState{screen, "", screen, ""};
}

void AnalyticsManager::ScreenEvent(const std::string& screen, const std::string& detail_event,
                                   const std::string& detail_hit) {
  EventScreen(detail_event.empty() ? "null" : detail_event, screen);
  Hit h = Common();
  // The detail is joined to the path as it is, so it must bring its own separator: "home" with
  // "/gift" gives "/home/gift".
  HitScreen("/" + screen + detail_hit, &h);
  currentScreen = ScreenState{screen, detail_event, screen, detail_hit};
}

// Changes the event service's half of the state only; the hit service still counts as showing its
// previous screen.
void AnalyticsManager::ScreenEventAnalytics(const std::string& screen, const std::string& detail_event) {
  EventScreen(detail_event.empty() ? "null" : detail_event, screen);
  currentScreen.screen_event = screen;
  currentScreen.detail_event = detail_event;
}

// The counterpart for the hit service: the event half of the state is left as it was.
void AnalyticsManager::ScreenEventHit(const std::string& screen, const std::string& detail_hit) {
  Hit h = Common();
  HitScreen("/" + screen + detail_hit, &h);
  currentScreen.screen_hit = screen;
  currentScreen.detail_hit = detail_hit;
}

void AnalyticsManager::ScreenEventHitWithDimension(const std::string& screen, const std::string& detail_hit,
                                                   int dimension_id, const std::string& dimension_desc) {
  Hit h = Common();
  // Set after the common fields, so passing index 7 would replace the common value. The dimension
  // is not kept in ScreenState, so a pop back to this path sends the common fields alone.
  h.dimensions[dimension_id] = dimension_desc;
  HitScreen("/" + screen + detail_hit, &h);
  currentScreen.screen_hit = screen;
  currentScreen.detail_hit = detail_hit;
}

// Stores a copy, so call it before reporting the popup's screen. Calls nest, and each needs its
// own PopScreenStack.
void AnalyticsManager::StackCurrentScreen() { screenStack.push_back(currentScreen); }

void AnalyticsManager::PopScreenStack() {
  if (screenStack.empty()) return;
  const ScreenState back = screenStack.back();
  screenStack.pop_back();
  // Each service is compared on its own, so one that never left the stacked screen gets no second
  // view. If a popup changed only the hit path from "/home" to "/home/gift", the pop sends one
  // screenview for "/home" and nothing to the event service.
  if (back.screen_event != currentScreen.screen_event || back.detail_event != currentScreen.detail_event)
    EventScreen(back.detail_event.empty() ? "null" : back.detail_event, back.screen_event);
  if (back.screen_hit != currentScreen.screen_hit || back.detail_hit != currentScreen.detail_hit) {
    Hit h = Common();
    HitScreen("/" + back.screen_hit + back.detail_hit, &h);
  }
  // The state is tracked even while reports are dropped for lack of sinks.
  currentScreen = back;
}

// ---- stages ----

void AnalyticsManager::StageStartTutorialEvent(const StageReport& r) {
  // The design id has the padded number and the event name the plain one: stage 1 gives
  // "tutorial:stage_001:start" and "tutorial1_start".
  Design("tutorial:" + StageLevel(r) + ":start");
  Hit h = Common();
  HitEvent("stage", "play", Label(r), std::nullopt, &h);
  EventLog("tutorial" + std::to_string(r.stageNumber) + "_start");
}

void AnalyticsManager::StageStartBasicEvent(const StageReport& r) {
  // Basic and challenge stages share their theme and number, so the suffix keeps them apart:
  // "theme_the_earth_basic" here, "theme_the_earth" for the challenge. The hit's label is built
  // from the analytics key, not from the set name.
  Progression("start", "theme_" + ThemeName(r.setName) + "_basic", StageLevel(r));
  Hit h = Common();
  HitEvent("stage_basic", "play", Label(r), std::nullopt, &h);
  EventLog("stage_start_basic", StageParams(r, false));
}

void AnalyticsManager::StageStartChallengeEvent(const StageReport& r) {
  Progression("start", "theme_" + ThemeName(r.setName), StageLevel(r));
  Hit h = Common();
  HitEvent("stage", "play", Label(r), std::nullopt, &h);
  EventLog("stage_start", StageParams(r, false));
}

// The two restart names are crossed on purpose: the reports already collected use them this way.
void AnalyticsManager::StageRestartBasicEvent(const StageReport& r) { EventLog("stage_restart", StageParams(r, false)); }
// A restart reaches the event service only, with no new play hit or progression start.
void AnalyticsManager::StageRestartChallengeEvent(const StageReport& r) {
  EventLog("stage_restart_basic", StageParams(r, false));
}

void AnalyticsManager::StageStartDailyEvent(const StageReport& r, const std::string& date, int difficulty) {
  Design("daily:" + StageLevel(r) + ":start");
  Hit h = Common();
  // The date is the label here; the stage number appears only in the design id.
  HitEvent("daily", "play", date, std::nullopt, &h);
  EventLog("daily_start", Json{{"date", date}, {"difficulty", difficulty}});
}

void AnalyticsManager::StageCompleteTutorialEvent(const StageReport& r, int numRotate, int time) {
  Design("tutorial:" + StageLevel(r) + ":complete");
  Hit h = Common();
  HitEvent("in-stage", "complete", std::nullopt, time, &h);
  // Only the first two tutorial stages have a named completion event, and only the second reports
  // rotations. Other stage numbers still send the design event and the hit.
  if (r.stageNumber == 1) EventLog("tutorial1_complete", Json{{"value", time}});
  if (r.stageNumber == 2) EventLog("tutorial2_complete", Json{{"num_rotate", numRotate}, {"value", time}});
}

void AnalyticsManager::StageCompleteBasicEvent(const StageReport& r, int time) {
  Progression("complete", "theme_" + ThemeName(r.setName) + "_basic", StageLevel(r), time);
  Hit h = Common();
  h.dimensions[3] = Flag(r.isFirstPlay);
  h.metrics[1] = r.moveCount;
  HitEvent("in-stage_basic", "complete", std::nullopt, time, &h);
  Json p = StageParams(r, true);
  // Replaces the seconds taken from the report, so the event, the hit and the progression score
  // agree on the same time.
  p["value"] = time;
  EventLog("stage_complete_basic", std::move(p));
  SocialEvent("AchievedLevel", 1,
              Json{{"mode", "classic"}, {"theme_name", r.setName}, {"id", r.stageNumber}, {"move", r.moveCount}});
}

void AnalyticsManager::StageCompleteChallengeEvent(const StageReport& r, int starsBefore, int starsNow, int time) {
  Progression("complete", "theme_" + ThemeName(r.setName), StageLevel(r), time);
  Hit h = Common();
  h.dimensions[3] = Flag(r.isFirstPlay);
  // Stars go out as text before and after the clear, and the new count again as a number in metric
  // 2: going from 1 to 3 sends "1", "3" and 3.
  h.dimensions[4] = std::to_string(starsBefore);
  h.dimensions[5] = std::to_string(starsNow);
  h.metrics[1] = r.moveCount;
  h.metrics[2] = starsNow;
  HitEvent("in-stage", "complete", std::nullopt, time, &h);
  Json p = StageParams(r, true);
  p["value"] = time;
  EventLog("stage_complete", std::move(p));
  SocialEvent("AchievedLevel", 1,
              Json{{"mode", "star"}, {"theme_name", r.setName}, {"id", r.stageNumber}, {"move", r.moveCount}});
}

// The clear goes out under the start's name again, now with the move count and the time: the
// daily reports already collected read it that way.
void AnalyticsManager::StageCompleteDailyEvent(const StageReport& r, const std::string& date, int difficulty,
                                               int time) {
  // Unlike the tutorial's completion, this design event carries the time as its value.
  Design("daily:" + StageLevel(r) + ":complete", time);
  Hit h = Common();
  h.metrics[1] = r.moveCount;
  HitEvent("in-daily", "complete", std::nullopt, time, &h);
  EventLog("daily_start", Json{{"date", date}, {"difficulty", difficulty}, {"move", r.moveCount}, {"value", time}});
  SocialEvent("AchievedLevel", 1,
              Json{{"mode", "daily"}, {"theme_name", r.setName}, {"id", r.stageNumber}, {"move", r.moveCount}});
}

void AnalyticsManager::StageResetBasicEvent(const StageReport& r) {
  Hit h = Common();
  h.dimensions[3] = Flag(r.isFirstPlay);
  // No time is passed in, so the hit and the event both use the report's elapsed time in whole
  // seconds.
  HitEvent("in-stage_basic", "reset", std::nullopt, Seconds(r), &h);
  EventLog("stage_reset_basic", StageParams(r, true));
}

void AnalyticsManager::StageResetChallengeEvent(const StageReport& r) {
  Hit h = Common();
  h.dimensions[3] = Flag(r.isFirstPlay);
  HitEvent("in-stage", "reset", std::nullopt, Seconds(r), &h);
  EventLog("stage_reset", StageParams(r, true));
}

// One method serves both modes: isBasic picks the hit category and the event name, and the rest is
// the same. StageHintOkay follows the same pattern.
void AnalyticsManager::StageUndoOkay(bool isBasic, const StageReport& r) {
  Hit h = Common();
  h.dimensions[3] = Flag(r.isFirstPlay);
  HitEvent(isBasic ? "in-stage_basic" : "in-stage", "undo", "okay", Seconds(r), &h);
  EventLog(isBasic ? "stage_undo_basic" : "stage_undo", StageParams(r, true));
}

void AnalyticsManager::StageHintOkay(bool isBasic, const StageReport& r) {
  Hit h = Common();
  h.dimensions[3] = Flag(r.isFirstPlay);
  HitEvent(isBasic ? "in-stage_basic" : "in-stage", "hint", "okay", Seconds(r), &h);
  EventLog(isBasic ? "stage_hint_basic" : "stage_hint", StageParams(r, true));
}

void AnalyticsManager::CoinEarnEvent(int coinBalance) {
  Hit h = Common();
  // The value is the balance as passed in; no difference is worked out here.
  HitEvent("in-stage", "complete_coin", std::nullopt, coinBalance, &h);
}

void AnalyticsManager::DesignEvent(const std::string& id) { Design(id); }

// ---- daily and the other screens ----

void AnalyticsManager::DailyShowEvent(const std::string& date, int difficulty) {
  Design("ui:daily:show");
  EventLog("daily_screen", Json{{"date", date}, {"difficulty", difficulty}});
}

void AnalyticsManager::DailyGiveupEvent(const std::string& dateStr, int difficulty, int time) {
  Hit h = Common();
  // The time goes only to the named event; this hit has no value.
  HitEvent("in-daily", "giveup", std::nullopt, std::nullopt, &h);
  EventLog("daily_giveup", Json{{"date", dateStr}, {"difficulty", difficulty}, {"value", time}});
}

void AnalyticsManager::DailyResetEvent(const std::string& dateStr, int difficulty) {
  EventLog("daily_reset", Json{{"date", dateStr}, {"difficulty", difficulty}});
}

void AnalyticsManager::DailyUnlockedEvent() { EventLog("daily_unlocked"); }

void AnalyticsManager::OpenDailyInfoEvent(const std::string& dateStr, int difficulty) {
  Design("ui:daily:info");
  Hit h = Common();
  HitEvent("daily", "expand", "info", std::nullopt, &h);
  EventLog("daily_info", Json{{"date", dateStr}, {"difficulty", difficulty}});
}

void AnalyticsManager::CloseDailyInfoEvent() {
  Hit h = Common();
  HitEvent("daily", "collapse", "info", std::nullopt, &h);
}

void AnalyticsManager::StageListEvent() {
  // The one hit that asks for the common fields without dimension 7.
  Hit h = Common(false);
  HitEvent("ui", "stage_list", std::nullopt, std::nullopt, &h);
}

void AnalyticsManager::GiftClickEvent(bool isFull) {
  Hit h = Common();
  HitEvent("gift", "click", isFull ? "okay" : "nookay", std::nullopt, &h);
  EventLog("gift_popup");
  // A click on a full gift sends both named events, so "gift_popup" counts all clicks and
  // "gift_available" the full ones.
  if (isFull) EventLog("gift_available");
}

void AnalyticsManager::GiftOpenEvent(bool isOneMore, int hint, int undo, const std::string& rewardStr) {
  // A repeated gift skips only the design event; the claim hit and "gift_open" still go out. The
  // event's value is the sum, so 2 hints and 1 undo give 3.
  if (!isOneMore) Design("ui:gift:open");
  Hit h = Common();
  HitEvent("gift", "claim", rewardStr, std::nullopt, &h);
  EventLog("gift_open", Json{{"hint", hint}, {"undo", undo}, {"value", hint + undo}});
}

void AnalyticsManager::GiftMoreEvent() { EventLog("gift_more"); }

void AnalyticsManager::SkinEnterEvent() {
  Hit h = Common();
  HitEvent("skin", "enter", std::nullopt, std::nullopt, &h);
}

void AnalyticsManager::SkinPurchaseEvent(const std::string& name) {
  Hit h = Common();
  HitEvent("skin", "purchase", name, std::nullopt, &h);
}

void AnalyticsManager::ReviewAppearEvent() { EventLog("review_appear"); }

// "reivew" is the identifier the collected reports already carry.
void AnalyticsManager::ReviewPopupButtonEvent(const std::string& answer) {
  // The total becomes part of the id itself: "yes" after 12 clears gives "reivew_popup:yes:12".
  // Without a source it is 0.
  const int total = commonSource ? commonSource().TotalClear : 0;
  Design("reivew_popup:" + answer + ":" + std::to_string(total));
  Hit h = Common();
  HitEvent("review", answer, std::nullopt, std::nullopt, &h);
  EventLog("review_" + answer);
}

// ---- user properties ----

void AnalyticsManager::EventAnalytics_UserProperties(const std::string& name, const std::string& property) {
  if (Silent()) return;
  Send(EventService, Json{{"kind", "user_property"}, {"name", name}, {"value", property}});
}

void AnalyticsManager::SetFirstDailyState(int state) {
  static const char* const dimension[] = {"undefined", "null", "null", "false", "true"};
  static const char* const property[] = {"undefined", "not_shown", "ignored", "failed", "cleared"};
  // Runs before either table is indexed, so an out-of-range state is reported as "undefined". Both
  // tables need one entry per state, in the same order.
  if (state < 0 || state > 4) state = 0;
  Hit h;
  // States 1 and 2 both give "null" here; only the user property tells "not_shown" from "ignored".
  h.dimensions[2] = dimension[state];
  HitEvent("set_dimension", "null", std::nullopt, std::nullopt, &h);
  EventAnalytics_UserProperties("first_daily", property[state]);
}

}  // namespace jamgrid
