/*
 * Calls the operations of the analytics manager and compares, as text, the records that the
 * recording services receive. Expected lists give the records in the order they are sent, so a
 * missing, extra or reordered one fails as clearly as a wrong field. The fixture fixes the common
 * fields, and taking the recorded calls also empties them, so each comparison covers just what
 * happened since the last one. Further tests cover the screen stack, the stored first version and
 * a manager with no sinks.
 */
#include "services/AnalyticsManager.h"

#include <gtest/gtest.h>

#include "engine/platform/PreferenceStore.h"
#include "services/RecordingServices.h"

namespace jamgrid {
namespace {

using Report = AnalyticsManager::StageReport;

struct AnalyticsWorld : ::testing::Test {
  RecordingServices services;
  // Refers into services, so it must stay declared after it: members are initialised in the order
  // of declaration.
  AnalyticsManager& a = services.analytics;
  void SetUp() override {
    // Three different values, so that each can be recognised in the records: 12 and 5 come out as
    // hit metrics 3 and 4, and 17 ends the id of the review answer.
    a.SetCommonFields([] { return AnalyticsManager::CommonFields{12, 5, 17}; });
  }
  // Hands over the calls recorded so far and clears them. Call it without using the result to drop
  // records made while preparing a step.
  std::vector<std::string> Take() {
    std::vector<std::string> out = services.calls;
    services.calls.clear();
    return out;
  }
};

// Stage 7 with 12 moves and 33.9 s. The fraction shows that times are cut and not rounded: the
// undo case, which passes no separate time, reports 33.
const Report earth7{"THE EARTH", "01earth", 7, 12, 33.9f, true};

TEST_F(AnalyticsWorld, EachOperationReachesEachServiceInItsOwnForm) {
  const struct {
    const char* what;
    std::function<void(AnalyticsManager&)> call;
    // The full list in sending order, compared character by character, including key order and
    // spelling. The same stage takes several forms here: stage_007 for progression, 01earth/007 in
    // the hit label and a plain 7 in the event's params. The theme is theme_the_earth, with _basic
    // added in basic mode. A tutorial stage goes into the event name itself, as in
    // tutorial2_start.
    std::vector<std::string> records;
  } cases[] = {
      {"basic start", [](AnalyticsManager& m) { m.StageStartBasicEvent(earth7); },
       {R"(progression {"kind":"progression","status":"start","level1":"theme_the_earth_basic","level2":"stage_007"})",
        R"(hit {"kind":"event","category":"stage_basic","action":"play","label":"01earth/007","dimensions":{"7":"false"},"metrics":{"3":12,"4":5}})",
        R"(event {"kind":"event","name":"stage_start_basic","params":{"id":7,"theme_name":"01earth"}})"}},
      {"tutorial start", [](AnalyticsManager& m) { m.StageStartTutorialEvent(Report{"", "tuto", 2, 0, 0, false}); },
       {R"(progression {"kind":"design","id":"tutorial:stage_002:start"})",
        R"(hit {"kind":"event","category":"stage","action":"play","label":"tuto/002","dimensions":{"7":"false"},"metrics":{"3":12,"4":5}})",
        R"(event {"kind":"event","name":"tutorial2_start","params":{}})"}},
      // The restart names are crossed between the modes.
      {"basic restart", [](AnalyticsManager& m) { m.StageRestartBasicEvent(earth7); },
       {R"(event {"kind":"event","name":"stage_restart","params":{"id":7,"theme_name":"01earth"}})"}},
      {"challenge restart", [](AnalyticsManager& m) { m.StageRestartChallengeEvent(earth7); },
       {R"(event {"kind":"event","name":"stage_restart_basic","params":{"id":7,"theme_name":"01earth"}})"}},
      {"challenge clear", [](AnalyticsManager& m) { m.StageCompleteChallengeEvent(earth7, 1, 3, 33); },
       {R"(progression {"kind":"progression","status":"complete","level1":"theme_the_earth","level2":"stage_007","score":33})",
        R"(hit {"kind":"event","category":"in-stage","action":"complete","value":33,"dimensions":{"3":"true","4":"1","5":"3","7":"false"},"metrics":{"1":12,"2":3,"3":12,"4":5}})",
        R"(event {"kind":"event","name":"stage_complete","params":{"id":7,"theme_name":"01earth","move":12,"value":33}})",
        R"(social {"kind":"app_event","name":"AchievedLevel","value":1,"params":{"mode":"star","theme_name":"THE EARTH","id":7,"move":12}})"}},
      // A daily clear goes out under the start's name, with four parameters.
      {"daily clear", [](AnalyticsManager& m) { m.StageCompleteDailyEvent(Report{"DAILY", "daily", 1, 9, 61.5f, false}, "20261224", 8, 61); },
       {R"(progression {"kind":"design","id":"daily:stage_001:complete","value":61})",
        R"(hit {"kind":"event","category":"in-daily","action":"complete","value":61,"dimensions":{"7":"false"},"metrics":{"1":9,"3":12,"4":5}})",
        R"(event {"kind":"event","name":"daily_start","params":{"date":"20261224","difficulty":8,"move":9,"value":61}})",
        R"(social {"kind":"app_event","name":"AchievedLevel","value":1,"params":{"mode":"daily","theme_name":"DAILY","id":1,"move":9}})"}},
      {"undo in challenge", [](AnalyticsManager& m) { m.StageUndoOkay(false, earth7); },
       {R"(hit {"kind":"event","category":"in-stage","action":"undo","label":"okay","value":33,"dimensions":{"3":"true","7":"false"},"metrics":{"3":12,"4":5}})",
        R"(event {"kind":"event","name":"stage_undo","params":{"id":7,"theme_name":"01earth","move":12,"value":33}})"}},
      {"stage list", [](AnalyticsManager& m) { m.StageListEvent(); },
       {R"(hit {"kind":"event","category":"ui","action":"stage_list","metrics":{"3":12,"4":5}})"}},
      {"full gift", [](AnalyticsManager& m) { m.GiftClickEvent(true); },
       {R"(hit {"kind":"event","category":"gift","action":"click","label":"okay","dimensions":{"7":"false"},"metrics":{"3":12,"4":5}})",
        R"(event {"kind":"event","name":"gift_popup","params":{}})", R"(event {"kind":"event","name":"gift_available","params":{}})"}},
      {"review answer", [](AnalyticsManager& m) { m.ReviewPopupButtonEvent("later"); },
       {R"(progression {"kind":"design","id":"reivew_popup:later:17"})",
        R"(hit {"kind":"event","category":"review","action":"later","dimensions":{"7":"false"},"metrics":{"3":12,"4":5}})",
        R"(event {"kind":"event","name":"review_later","params":{}})"}},
      {"first daily failed", [](AnalyticsManager& m) { m.SetFirstDailyState(3); },
       {R"(hit {"kind":"event","category":"set_dimension","action":"null","dimensions":{"2":"false"}})",
        R"(event {"kind":"user_property","name":"first_daily","value":"failed"})"}},
      {"loading screen", [](AnalyticsManager& m) { m.ScreenEvent("loading", false); },
       {R"(event {"kind":"screen","screen_name":"null","screen_class":"loading"})", R"(hit {"kind":"screenview","screen":"/loading"})"}},
  };
  // All cases share one manager; emptying the record list after each call keeps one case's output
  // out of the next.
  for (const auto& c : cases) {
    c.call(a);
    EXPECT_EQ(Take(), c.records) << c.what;
  }
}

TEST_F(AnalyticsWorld, APoppedScreenIsSentAgainOnlyToTheServicesWhoseScreenChanged) {
  a.ScreenEvent("stage_top", "01earth", "");
  // Saves the screen now showing, so that the popup's screen can replace it and the pop can bring
  // it back.
  a.StackCurrentScreen();
  a.ScreenEvent("review_top", true);
  // Drops the records of getting here, so the next check sees what the pop alone sends.
  Take();
  a.PopScreenStack();
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        R"(event {"kind":"screen","screen_name":"01earth","screen_class":"stage_top"})",
                        R"(hit {"kind":"screenview","screen":"/stage_top","dimensions":{"7":"false"},"metrics":{"3":12,"4":5}})"}));
  // The first pair is the class and name for the event service, the second the screen for the hit
  // service. They are kept apart because either can move without the other.
  EXPECT_EQ(a.CurrentScreen(), (AnalyticsManager::ScreenState{"stage_top", "01earth", "stage_top", ""}));

  // Only the event service's screen moved while the popup showed.
  a.StackCurrentScreen();
  // Changes the event half alone. On the pop the hit half still equals the saved one, so nothing
  // is sent to that service again.
  a.ScreenEventAnalytics("daily_unlocked", "");
  Take();
  a.PopScreenStack();
  EXPECT_EQ(Take(), std::vector<std::string>{R"(event {"kind":"screen","screen_name":"01earth","screen_class":"stage_top"})"});
  // Both saved screens have been used up by now; a further pop must be harmless.
  a.PopScreenStack();  // empty: nothing
  EXPECT_TRUE(Take().empty());
}

TEST_F(AnalyticsWorld, TheFirstVersionIsWrittenOnceAndOldForAnEarlierPlayer) {
  const struct {
    const char* what;
    bool record, stored;
    const char* expected;
  } cases[] = {{"a first start", false, false, "1.2.0"},
               {"an update from a build without the key", true, false, "old"},
               {"a later start", true, true, "0.9.0"}};
  for (const auto& c : cases) {
    // A new store for each case, so a version written by one cannot be found by the next.
    engine::MemoryPreferenceStore prefs;
    // Saved player data is what marks an earlier player. With it and no stored version the result
    // is "old"; without it the running version is written; a version already stored is kept in
    // either case.
    if (c.record) prefs.SetString("USER_DATA", "{}");
    if (c.stored) prefs.SetString("FIRST_VERSION", "0.9.0");
    Take();
    a.Start(prefs, "1.2.0", "KEYKEYKEYKEYKEYKEYKEYK");
    EXPECT_EQ(prefs.GetString("FIRST_VERSION", ""), c.expected) << c.what;
    // Dimension 8 carries the running version and dimension 9 the first one. For the later start
    // these are 1.2.0 and 0.9.0, so swapping them would show.
    EXPECT_EQ(Take(), std::vector<std::string>{R"(hit {"kind":"event","category":"set_dimension","action":"null","dimensions":{"8":"1.2.0","9":")" +
                                               std::string(c.expected) + R"("}})"})
        << c.what;
  }
  for (const auto& line : services.calls) EXPECT_EQ(line.find("KEYKEY"), std::string::npos) << "the key is never reported";
}

TEST(AnalyticsSilent, WithoutSinksNothingHappensAndTheStackStillWorks) {
  // A bare manager without the fixture: no services and no common fields are set.
  AnalyticsManager m;
  m.ScreenEvent("gift_top", true);
  m.StackCurrentScreen();
  m.ScreenEvent("review_top", true);
  m.PopScreenStack();
  // The screen and its stack live in the manager itself, so going back works with nobody
  // listening.
  EXPECT_EQ(m.CurrentScreen().screen_event, "gift_top");
  // Letters become lower case and each space turns into its own underscore, so two spaces give two
  // underscores.
  EXPECT_EQ(AnalyticsManager::ThemeName("THE  Big Bang"), "the__big_bang");
}

}  // namespace
}  // namespace jamgrid
