#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "PlayerFixture.h"
#include "engine/platform/SqlitePreferenceStore.h"

namespace jamgrid::test {
namespace {

// Stages of the current catalog with a best move of 10. By the results below, up to 10 moves earn
// 3 stars, 11 to 15 earn 2, and 16 or more earn 1.
const std::string E0 = "TheEarth_v4_0", E1 = "TheEarth_v4_1", E2 = "TheEarth_v4_2", M0 = "Mars_0";

// Seconds since 1970 for a local time, taking off the zone's offset as it was at time 0. The
// offset in force on the date itself, such as summer time, does not enter. With an offset of 9
// hours, local noon becomes 03:00 UTC, which is 32,400 s less.
int64_t ExpectedTimestamp(LocalTime local) {
  const std::time_t zero = 0;
  std::tm tm{};
  localtime_r(&zero, &tm);
  return std::chrono::duration_cast<std::chrono::seconds>(local.time_since_epoch()).count() -
         tm.tm_gmtoff;
}

// Adds nothing to the fixture but the name. The test framework builds a new one for each test, so
// stores, logs and recorded calls never pass from one test to the next.
class UserDataTest : public PlayerWorld {};

TEST_F(UserDataTest, FirstRunStartsWithDefaultsAndSavesNothing) {
  auto record = Load();
  EXPECT_EQ(record->UndoCount, 5);
  EXPECT_EQ(record->HintCount, 5);
  EXPECT_EQ(record->RetryCount, 0);
  EXPECT_EQ(record->Coin, 0);
  EXPECT_EQ(record->Timestamp, 0);
  EXPECT_EQ(record->FirstDailyState, FirstDailyState::Not_Shown);
  EXPECT_EQ(record->PurchasedSkins, std::vector<std::string>{"Classic"});
  EXPECT_EQ(record->SelectedSkins, std::vector<std::string>{"Classic"});
  // A first run must leave no document behind. Its timestamp stays 0, so the first sign-in can
  // still take the coins and skins of a cloud copy, as the merge test further down shows.
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(Saves(), 0u);
  // Both counts are 5 here, yet they are reported as "inf": the reported value does not follow the
  // count.
  EXPECT_EQ(services.UserProperties(),
            (std::vector<std::string>{"first_daily not_shown", "num_hints inf", "num_undo inf", "cleared_daily 0000"}));
  EXPECT_TRUE(services.Calls("CloudSave").empty());
  EXPECT_NE(record->RewardBox, nullptr);
  // A negative remaining time means that the wait is already over.
  EXPECT_LT(record->RewardBox->RemainRewardTime().count(), 0) << "a new player's gift box is full";
}

// One clear step of a scenario; each scenario ends in the state it names.
struct Step {
  // The kind picks the method to call on the record; move is read for Challenge steps alone.
  enum Kind { Basic, Challenge, PlayBasic, PlayChallenge } kind;
  std::string key;
  int move = 0;
};
// The sets, moves and totals describe the record after all the steps, while the saves and board
// posts belong to the last step only. Earlier steps therefore just prepare the state that the last
// one is tested in.
struct InvariantCase {
  const char* name;
  std::vector<Step> steps;
  std::set<std::string> basic, basicAndChallenge, playedBasic, playedChallenge;
  std::map<std::string, int32_t> moves;
  int totalClear, totalStar;
  size_t savesOfLastStep;
  std::vector<std::string> boardPostsOfLastStep;
};

// A stage cleared in Basic alone is in BasicClear, one cleared in both modes is in
// BasicAndChallengeClear, and one cleared in Challenge alone has just its ChallengeMove entry.
// Whatever the order of clears, a stage counts once in TotalClear.
TEST_F(UserDataTest, ClearsKeepTheSetsApartInEveryOrder) {
  // A first Challenge clear posts both boards, a better one posts the star board alone, and a
  // Basic clear after a Challenge clear posts neither. For the star difference, 20, 15 and 9 moves
  // earn 1, 2 and 3 stars in turn, and the total ends at 3, not 6. The started sets are separate
  // for each mode: a Basic clear of E2 leaves it started in Challenge.
  const InvariantCase cases[] = {
      {"basic then challenge",
       {{Step::PlayBasic, E0}, {Step::Basic, E0}, {Step::Challenge, E0, 12}},
       {}, {E0}, {}, {}, {{E0, 12}}, 1, 2, 1,
       {"SendLeaderBoard 2 CHALLENGE_STAR_BOARD", "SendLeaderBoard 1 BASIC_CLEAR_BOARD"}},
      {"challenge then basic",
       {{Step::PlayChallenge, E0}, {Step::PlayBasic, E0}, {Step::Challenge, E0, 10}, {Step::Basic, E0}},
       {}, {E0}, {}, {}, {{E0, 10}}, 1, 3, 1, {}},
      {"basic twice changes nothing the second time",
       {{Step::Basic, E0}, {Step::Basic, E0}}, {E0}, {}, {}, {}, {}, 1, 0, 0, {}},
      {"challenge then basic twice saves once",
       {{Step::Challenge, E0, 10}, {Step::Basic, E0}, {Step::Basic, E0}},
       {}, {E0}, {}, {}, {{E0, 10}}, 1, 3, 0, {}},
      {"worse challenge changes nothing",
       {{Step::Challenge, E0, 11}, {Step::Challenge, E0, 20}}, {}, {}, {}, {}, {{E0, 11}}, 1, 2, 0, {}},
      {"equal challenge changes nothing",
       {{Step::Challenge, E0, 11}, {Step::Challenge, E0, 11}}, {}, {}, {}, {}, {{E0, 11}}, 1, 2, 0, {}},
      {"better challenge adds only the star difference",
       {{Step::Challenge, E0, 20}, {Step::Challenge, E0, 15}, {Step::Challenge, E0, 9}},
       {}, {}, {}, {}, {{E0, 9}}, 1, 3, 1, {"SendLeaderBoard 3 CHALLENGE_STAR_BOARD"}},
      {"better challenge within the same stars",
       {{Step::Challenge, E0, 15}, {Step::Challenge, E0, 12}}, {}, {}, {}, {}, {{E0, 12}}, 1, 2, 1,
       {"SendLeaderBoard 2 CHALLENGE_STAR_BOARD"}},
      {"started stages stay started until cleared in their mode",
       {{Step::PlayBasic, E1}, {Step::PlayChallenge, E1}, {Step::PlayChallenge, E2}, {Step::Basic, E2}},
       {E2}, {}, {E1}, {E1, E2}, {}, 1, 0, 1, {"SendLeaderBoard 1 BASIC_CLEAR_BOARD"}},
      {"a basic-cleared stage counts as played in basic", 
       {{Step::Basic, E1}, {Step::PlayBasic, E1}}, {E1}, {}, {}, {}, {}, 1, 0, 0, {}},
      {"two stages in two modes",
       {{Step::Basic, E1}, {Step::Challenge, M0, 30}}, {E1}, {}, {}, {}, {{M0, 30}}, 2, 1, 1,
       {"SendLeaderBoard 1 CHALLENGE_STAR_BOARD", "SendLeaderBoard 2 BASIC_CLEAR_BOARD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty store gives each case a new player. The recorded calls are not cleared, which is
    // why the counts below are differences.
    prefs = engine::MemoryPreferenceStore{};
    auto record = Load();
    size_t savesBefore = 0, callsBefore = 0;
    for (const auto& s : c.steps) {
      // Taken again before every step, so after the loop both hold the counts from just before the
      // last one.
      savesBefore = Saves();
      callsBefore = services.calls.size();
      switch (s.kind) {
        case Step::Basic: record->ClearBasic(s.key); break;
        case Step::Challenge: record->ClearChallenge(s.key, s.move); break;
        case Step::PlayBasic: record->PlayStageBasic(s.key); break;
        case Step::PlayChallenge: record->PlayStageChallenge(s.key); break;
      }
    }
    EXPECT_EQ(record->BasicClear, c.basic);
    EXPECT_EQ(record->BasicAndChallengeClear, c.basicAndChallenge);
    EXPECT_EQ(record->PlayedStagesBasic, c.playedBasic);
    EXPECT_EQ(record->PlayedStagesChallenge, c.playedChallenge);
    EXPECT_EQ(record->ChallengeMove, c.moves);
    EXPECT_EQ(record->TotalClear(), c.totalClear);
    EXPECT_EQ(record->TotalStar, c.totalStar);
    EXPECT_EQ(Saves() - savesBefore, c.savesOfLastStep);
    std::vector<std::string> posts;
    // Looks only at the calls of the last step and keeps the leaderboard posts in the order they
    // were sent.
    for (size_t i = callsBefore; i < services.calls.size(); ++i) {
      if (services.calls[i].rfind("SendLeaderBoard", 0) == 0) posts.push_back(services.calls[i]);
    }
    EXPECT_EQ(posts, c.boardPostsOfLastStep);
    // A Challenge result must take the stage out of the Basic-only set, or TotalClear would count
    // it twice.
    for (const auto& k : record->BasicClear) EXPECT_EQ(record->ChallengeMove.count(k), 0u) << k;
  }
}

TEST_F(UserDataTest, ClearsReportZeroPaddedUserProperties) {
  auto record = Load();
  // Loading reports properties of its own, which would otherwise come first in the list.
  services.calls.clear();
  record->ClearBasic(E1);
  record->ClearChallenge(E0, 10);
  record->ClearDailyPuzzle("20240301");
  record->ClearDailyPuzzle("20240301");
  // Stage and star counts are padded to five digits, the daily count to four. The Challenge clear
  // reports its stars before the new clear count, and the second clear of the same date reports
  // nothing.
  EXPECT_EQ(services.UserProperties(),
            (std::vector<std::string>{"cleared_stages 00001",
                                      "collected_stars 00003",
                                      "cleared_stages 00002",
                                      "cleared_daily 0001"}));
  EXPECT_EQ(record->DailyPuzzleClearCount(), 1);
}

TEST_F(UserDataTest, QueriesAndDerivedValues) {
  auto record = Load();
  // No Challenge entry reads as -1. The star rule has to turn that into 0 stars, though -1 is
  // below the best move of 10.
  EXPECT_EQ(record->GetChallengeMove(E0), -1);
  EXPECT_EQ(StageManager::ChallengeStar(10, record->GetChallengeMove(E0)), 0);
  EXPECT_FALSE(record->IsStagePlayedChallenge(E0));
  record->ClearBasic(E1);
  record->ClearChallenge(E0, 10);
  record->ClearBasic(E0);
  EXPECT_TRUE(record->GetBasicClear(E0)) << "a Challenge clear is a clear in any mode";
  EXPECT_TRUE(record->GetChallengeClear(E0));
  EXPECT_FALSE(record->GetChallengeClear(E1));
  EXPECT_TRUE(record->IsStagePlayedChallenge(E0));
  EXPECT_TRUE(record->IsStagePlayedBasic(E1));
  // E1 is cleared in Basic and E0 in both modes, so two stages count for Basic and one for
  // Challenge.
  EXPECT_EQ(record->BasicLevel(), 2);
  EXPECT_EQ(record->ChallengeLevel(), 1);
  EXPECT_EQ(record->LevelForAnalytics(), 2);
}

// With four entries each star moves the average by a quarter: 11 stars average 2.75 and give T1,
// 10 average 2.5 and give T2, down to 4 stars, average 1.0, at T8. Without entries there is
// nothing to divide by and the tier is "None".
TEST_F(UserDataTest, AverageStarTierByBounds) {
  const struct {
    int entries, stars;
    const char* tier;
  } cases[] = {{0, 0, "None"}, {4, 11, "T1"}, {4, 10, "T2"}, {4, 9, "T3"}, {4, 8, "T4"},
               {4, 7, "T5"},   {4, 6, "T6"},   {4, 5, "T7"},  {4, 4, "T8"}, {1, 3, "T1"}};
  for (const auto& c : cases) {
    auto record = Load();
    // The fields are set directly, not through clears, so the star total can differ from what the
    // moves would earn. Four clears in 10 moves would earn 12.
    for (int i = 0; i < c.entries; ++i) record->ChallengeMove["TheEarth_v4_" + std::to_string(i)] = 10;
    record->TotalStar = c.stars;
    EXPECT_EQ(record->AverageStarTier(), c.tier) << c.entries << " entries, " << c.stars << " stars";
  }
}

TEST_F(UserDataTest, CountersStepsAndSkinChoices) {
  auto record = Load();
  record->SetTutorialStep(5);
  // Read after the first step has been saved, so the difference below belongs to the refused lower
  // step.
  const size_t saves = Saves();
  record->SetTutorialStep(2);
  EXPECT_EQ(record->TutorialStep, 5) << "the tutorial step never goes down";
  EXPECT_EQ(Saves(), saves + 1) << "and still saves";
  record->ResetTutorial();
  EXPECT_EQ(record->TutorialStep, 0);

  record->HintCount = 0;
  // Called at zero on purpose: a count that was taken down here would become -1.
  record->UseHint();
  record->UseUndo();
  EXPECT_EQ(record->HintCount, 0) << "a hint consumes nothing";
  EXPECT_EQ(record->UndoCount, 5);

  // A stored start time stands for a running refill clock. Raising the count from 0 to 3 has to
  // end that clock, or a refill would still come on top.
  prefs.SetString(UserData::HintZeroTimeKey, "2024/03/01-10:00:00");
  services.calls.clear();
  record->AddHintCount(3);
  record->AddUndoCount(2);
  EXPECT_EQ(record->HintCount, 3);
  EXPECT_EQ(record->UndoCount, 7);
  EXPECT_FALSE(record->HasHintZeroTime());
  EXPECT_EQ(services.UserProperties(),
            (std::vector<std::string>{"num_hints inf", "num_undo inf"}));

  record->AddRetryCount(2);
  record->UseRetry();
  EXPECT_EQ(record->RetryCount, 1);

  record->UpdateCoins(50);
  record->UpdateCoins(-20);
  EXPECT_EQ(record->Coin, 30);

  // An entry placed by hand as a marker: it must outlive the calls that change nothing and vanish
  // with the first real change of choice.
  collection->skinHistory["earth_0"] = 1;
  const size_t before = Saves();
  // Classic is already selected and Wood is not, so both calls ask for the present state and
  // neither may save.
  record->UpdateSelectedSkin("Classic", true);
  record->UpdateSelectedSkin("Wood", false);
  EXPECT_EQ(Saves(), before) << "choosing what is already chosen does nothing";
  EXPECT_EQ(collection->skinHistory.size(), 1u) << "and keeps the stages' skins";
  record->UpdateSelectedSkin("Wood", true);
  EXPECT_EQ(record->SelectedSkins, (std::vector<std::string>{"Classic", "Wood"}));
  EXPECT_TRUE(collection->skinHistory.empty()) << "a new choice re-draws every stage";
  record->UpdatePurchasedSkin("Wood");
  // Buying the same skin again adds no second entry.
  record->UpdatePurchasedSkin("Wood");
  EXPECT_EQ(record->PurchasedSkins, (std::vector<std::string>{"Classic", "Wood"}));

  services.calls.clear();
  record->SetDaliyFirstState(FirstDailyState::Ignored);
  // The repeated state is neither reported nor saved again, which the two counts below confirm.
  record->SetDaliyFirstState(FirstDailyState::Ignored);
  EXPECT_EQ(services.UserProperties("first_daily"), std::vector<std::string>{"first_daily ignored"});
  EXPECT_EQ(services.Calls("CloudSave").size(), 1u);
}

// The Challenge flag and the daily resets go straight to preferences under keys of their own. They
// never enter the saved document, so they cause no cloud save and do not travel to another device.
TEST_F(UserDataTest, DeviceValuesStayOutOfTheDocument) {
  auto record = Load();
  EXPECT_FALSE(record->ChallengeOpened());
  record->SetChallengeOpened(true);
  EXPECT_TRUE(record->ChallengeOpened());
  EXPECT_EQ(prefs.GetInt(UserData::ChallengeOpenKey, 0), 1);

  EXPECT_FALSE(record->IsDailyReset("20240301"));
  // This call grants the reset for one date, in spite of its name; UseDailyReset below spends it.
  // The date is part of the preference key, so other dates are not affected.
  record->GetDailyReset("20240301");
  EXPECT_TRUE(record->IsDailyReset("20240301"));
  EXPECT_FALSE(record->IsDailyReset("20240302"));
  EXPECT_EQ(prefs.GetInt("DAILY_RESET_20240301", 0), 1);
  record->UseDailyReset("20240301");
  EXPECT_FALSE(record->IsDailyReset("20240301"));
  EXPECT_EQ(Saves(), 0u);
  EXPECT_EQ(Stored(), "");
}

TEST_F(UserDataTest, RefillClocksRunOnTheTrustedClockWhileACounterIsZero) {
  // The timestamp matters: a document without one is paid coins for its clears and stamped when it
  // loads, as a later test shows.
  Store(R"({"undoCount":0,"hintCount":0,"timestamp":100})");
  {
    // Not synchronized: no clock can start.
    auto record = Load();
    EXPECT_FALSE(record->HasHintZeroTime());
    // The "?" would come back if the key were missing, so this shows that the load wrote the key
    // but no start time.
    EXPECT_EQ(prefs.GetString(UserData::UndoZeroTimeKey, "?"), "");
  }
  trustedSynchronized = true;
  trustedNow = MakeLocalTime(2024, 3, 1, 10, 0, 0);
  // The same document is loaded again, now with a trusted clock, and both zero counts start their
  // clocks at that time.
  auto record = Load();
  EXPECT_EQ(prefs.GetString(UserData::HintZeroTimeKey, ""), "2024/03/01-10:00:00");
  EXPECT_EQ(prefs.GetString(UserData::UndoZeroTimeKey, ""), "2024/03/01-10:00:00");
  EXPECT_EQ(record->HintZeroTime, trustedNow);

  // 1,799 s after the start, one second short of the half hour an undo takes.
  trustedNow = MakeLocalTime(2024, 3, 1, 10, 29, 59);
  record->CheckRefillUndo();
  EXPECT_EQ(record->UndoCount, 0);
  // Exactly 1,800 s: the bound itself counts as elapsed. A hint needs 3,600 s and comes at 11:00.
  trustedNow = MakeLocalTime(2024, 3, 1, 10, 30, 0);
  record->CheckRefillUndo();
  record->CheckRefillHint();
  EXPECT_EQ(record->UndoCount, 1) << "half an hour at zero gives an undo";
  EXPECT_EQ(record->HintCount, 0) << "a hint takes an hour";
  // The count has left zero, so its clock is stopped and not restarted for a second undo.
  EXPECT_FALSE(record->HasUndoZeroTime());
  trustedNow = MakeLocalTime(2024, 3, 1, 11, 0, 0);
  record->CheckRefillHint();
  EXPECT_EQ(record->HintCount, 1);

  // A clock stored by an earlier run that already ran out refills at load.
  prefs.SetString(UserData::HintZeroTimeKey, "2024/03/01-08:00:00");
  Store(R"({"undoCount":4,"hintCount":0,"timestamp":100})");
  auto reloaded = Load();
  // The clock ran for three hours, from 08:00 to 11:00, but gives one hint, not three: a refill
  // only lifts the count off zero.
  EXPECT_EQ(reloaded->HintCount, 1);
  EXPECT_FALSE(reloaded->HasUndoZeroTime()) << "a counter above zero runs no clock";

  // Synchronization after a start without it starts the stopped clocks.
  trustedSynchronized = false;
  // A new store also removes the start times that the earlier records left behind.
  prefs = engine::MemoryPreferenceStore{};
  Store(R"({"undoCount":0,"hintCount":0,"timestamp":100})");
  auto late = Load();
  EXPECT_FALSE(late->HasHintZeroTime());
  trustedSynchronized = true;
  // The counts are still zero, so the synchronization only has to start the clocks; the earliest
  // refill is counted from here.
  late->TimeSync();
  EXPECT_TRUE(late->HasHintZeroTime());
  EXPECT_TRUE(late->HasUndoZeroTime());
}

// ---- the saved document ----

TEST_F(UserDataTest, SavedDocumentHasEveryMemberInOrder) {
  auto record = Load();
  // The fields are set directly so that nothing is saved on the way and the single SaveData below
  // writes them all.
  record->UndoCount = 7;
  record->HintCount = 6;
  record->RetryCount = 1;
  record->TutorialStep = 2;
  record->BasicClear = {E1};
  record->BasicAndChallengeClear = {E0};
  record->ChallengeMove = {{E0, 10}, {M0, 14}};
  record->ShowStageAds = {"earth_0"};
  record->DailyPuzzleClears = {"20240301"};
  record->PlayedStagesChallenge = {E2};
  record->PlayedStagesBasic = {"Mars_1"};
  record->FirstDailyState = FirstDailyState::Failed;
  record->Coin = 1234;
  record->PurchasedSkins = {"Classic", "Wood"};
  record->SelectedSkins = {"Wood"};
  record->SaveData();
  const int64_t t = ExpectedTimestamp(deviceNow);
  EXPECT_EQ(record->Timestamp, t);
  EXPECT_EQ(record->GetTimestamp(), t);
  // Compared character by character, so the order of the members is fixed. The clears and moves
  // sit in ordered containers, which puts Mars_0 before TheEarth_v4_0. PlayedStagesChallenge is
  // written as "played_stages", and no version member is written.
  const std::string expected =
      R"({"undoCount":7,"hintCount":6,"retryCount":1,"tutorialStep":2,)"
      R"("basic_clears":["TheEarth_v4_1"],"basic_and_challenge_clears":["TheEarth_v4_0"],)"
      R"("challenge_moves":[{"key":"Mars_0","move":14},{"key":"TheEarth_v4_0","move":10}],)"
      R"("show_stage_ads":["earth_0"],"daily_puzzle_clears":["20240301"],)"
      R"("played_stages":["TheEarth_v4_2"],"played_stages_basic":["Mars_1"],)"
      R"("firstDailyState":3,"coin":1234,"purchasedSkins":["Classic","Wood"],)"
      R"("selectedSkins":["Wood"],"timestamp":)" +
      std::to_string(t) + "}";
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(services.lastCloudSave, expected) << "the same text goes to the cloud slot";

  auto reloaded = Load();
  // Writing the reloaded record gives the same text again, so neither reading nor writing loses a
  // member.
  EXPECT_EQ(SerializableUserData::ToJson(reloaded->ToSerializable()), expected);
  // The star total is not in the document; loading works it out from the moves. Against a best of
  // 10, 10 moves earn 3 stars and 14 earn 2.
  EXPECT_EQ(reloaded->TotalStar, 3 + 2);
}

TEST_F(UserDataTest, VersionsOneAndTwoLoadTheSameWay) {
  const std::string body = R"("hintCount":9,"basic_clears":["TheEarth_v4_1"],"coin":5,"timestamp":77)";
  // The same body without a version, as version 1 and as version 2; all three must give the same
  // record.
  for (const std::string& doc :
       {"{" + body + "}", R"({"version":1,)" + body + "}", R"({"version":2,)" + body + "}"}) {
    SCOPED_TRACE(doc);
    Store(doc);
    auto record = Load();
    EXPECT_EQ(record->HintCount, 9);
    EXPECT_EQ(record->BasicClear, std::set<std::string>{E1});
    EXPECT_EQ(record->Coin, 5);
    EXPECT_EQ(record->Timestamp, 77);
  }
  // A missing version and a version of 0 both read as 1. Any other number is returned as it
  // stands, even 7, and it is Deserialize that refuses what it does not know.
  EXPECT_EQ(UserDataSerializer::GetUserDataVersion("{}"), 1);
  EXPECT_EQ(UserDataSerializer::GetUserDataVersion(R"({"version":0})"), 1);
  EXPECT_EQ(UserDataSerializer::GetUserDataVersion(R"({"version":7})"), 7);
  EXPECT_FALSE(UserDataSerializer::Deserialize(R"({"version":3})").has_value());

  // Version 2 writes clears and skins as named objects.
  Store(R"({"version":2,"basic_clears":[{"name":"TheEarth_v4_2","count":1}],)"
        R"("purchasedSkins":[{"name":"Wood","timestamp":5}],"timestamp":9})");
  // Only the names are kept from the objects; the count and the timestamp inside them have no
  // place in the record.
  auto v2 = Load();
  EXPECT_EQ(v2->BasicClear, std::set<std::string>{E2});
  EXPECT_EQ(v2->PurchasedSkins, std::vector<std::string>{"Wood"});
}

// A legacy result keeps its stars, not its moves: it becomes the fewest moves that earn the same
// stars on the current stage. Entries with 0 moves, with unknown keys, or for legacy stages
// without a current one are dropped. Where two entries end on one key, the lower move count stays.
TEST_F(UserDataTest, LoadFiltersAndTranslatesKeys) {
  // Legacy stages have best move 6: 6 moves earn 3 stars, 7..9 earn 2, 10 or more earn 1.
  Store(R"({"challenge_moves":[)"
        R"({"key":"TheEarth_v3_0","move":8},{"key":"TheEarth_v3_1","move":6},)"
        R"({"key":"TheEarth_v3_2","move":12},{"key":"Mars_v2_0","move":0},)"
        R"({"key":"TheEarth_v3_9","move":6},{"key":"Unknown","move":3},)"
        R"({"key":"TheEarth_v4_5","move":0},{"key":"Mars_1","move":12},{"key":"Mars_v2_1","move":6}],)"
        R"("basic_clears":["TheEarth_v4_5","Mars_v2_2","Gone","TheEarth_v4_3"],)"
        R"("basic_and_challenge_clears":["TheEarth_v3_0"],)"
        R"("played_stages":["TheEarth_v4_0","TheEarth_v4_6"],)"
        R"("played_stages_basic":["TheEarth_v4_3","Mars_v2_0","TheEarth_v4_7"],"timestamp":50})");
  auto record = Load();
  // Worked through: 8 moves earned 2 stars and become 11, 6 earned 3 and become 10, and 12 earned
  // 1 and become 16.
  const std::map<std::string, int32_t> moves = {
      {"TheEarth_v4_0", 11}, {"TheEarth_v4_1", 10}, {"TheEarth_v4_2", 16},
      {"Mars_1", 10}};  // the translated 3-star entry beats the stored 12 on the same key
  EXPECT_EQ(record->ChallengeMove, moves);
  // Counted after translation, in the order of the map: 11, 10, 16 and 10 moves against a best of
  // 10.
  EXPECT_EQ(record->TotalStar, 2 + 3 + 1 + 3);
  // TheEarth_v4_5 had a 0-move Challenge entry: the entry is dropped, and the Basic clear with it.
  EXPECT_EQ(record->BasicClear, (std::set<std::string>{"Mars_2", "TheEarth_v4_3"}));
  // The sets of clears are translated as well, here from TheEarth_v3_0.
  EXPECT_EQ(record->BasicAndChallengeClear, std::set<std::string>{"TheEarth_v4_0"});
  // A started stage that is cleared in the same mode is no longer listed as started. TheEarth_v4_0
  // has a Challenge result and goes; TheEarth_v4_6 stays.
  EXPECT_EQ(record->PlayedStagesChallenge, std::set<std::string>{"TheEarth_v4_6"});
  // The same rule for Basic: TheEarth_v4_3 is cleared and goes, while Mars_v2_0 is first
  // translated and then kept.
  EXPECT_EQ(record->PlayedStagesBasic, (std::set<std::string>{"Mars_0", "TheEarth_v4_7"}));
  EXPECT_TRUE(log.HasError("can't find new stage for legacy stage : TheEarth_v4_9"));

  // Translation saves at once, so the stored text holds current keys only.
  EXPECT_EQ(Saves(), 1u);
  EXPECT_EQ(Stored().find("_v3_"), std::string::npos);
  EXPECT_EQ(Stored().find("Mars_v2"), std::string::npos);
}

TEST_F(UserDataTest, OldDocumentWithoutTimestampPaysTwentyCoinsPerClear) {
  Store(R"({"coin":3,"challenge_moves":[{"key":"TheEarth_v4_0","move":10},)"
        R"({"key":"TheEarth_v4_1","move":12},{"key":"Mars_0","move":20}],)"
        R"("basic_clears":["TheEarth_v4_2","TheEarth_v4_3","TheEarth_v4_4","Mars_1"]})");
  auto record = Load();
  // Three Challenge and four Basic clears at 20 coins each make 140. The payment replaces the 3
  // coins in the document and is not added to them.
  EXPECT_EQ(record->Coin, 140);
  // Documents that carry a timestamp keep their coins, so stamping the record is what marks it as
  // paid.
  EXPECT_EQ(record->Timestamp, ExpectedTimestamp(deviceNow));
  // An old player whose document lacks the state gets Undefined, whereas a new player starts at
  // Not_Shown.
  EXPECT_EQ(record->FirstDailyState, FirstDailyState::Undefined);
  EXPECT_EQ(services.UserProperties("first_daily"), std::vector<std::string>{"first_daily undefined"});
  EXPECT_EQ(record->PurchasedSkins, std::vector<std::string>{"Classic"}) << "no skin list: the default";
}

// ---- unreadable documents ----

TEST_F(UserDataTest, UnreadableDocumentsAreKeptAsideAndSurviveLaterSaves) {
  // Text that cannot be parsed and a member of the wrong type are both logged as corrupted and
  // leave the state Undefined. A well-formed document of an unknown version has its own log line
  // and leaves Not_Shown.
  const struct {
    const char* name;
    std::string text;
    const char* logged;
    FirstDailyState state;
  } cases[] = {
      {"not JSON", R"({"coin":5,"basic_clears":["TheEarth_v4_1")", "user data corrupted",
       FirstDailyState::Undefined},
      {"wrong member type", R"({"coin":"many","timestamp":5})", "user data corrupted",
       FirstDailyState::Undefined},
      {"unknown version", R"({"version":3,"coins":{"gold":5}})", "unknown user data version 3",
       FirstDailyState::Not_Shown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the slots for unreadable text too; otherwise the text of the case before would still
    // hold the first one.
    prefs = engine::MemoryPreferenceStore{};
    log.errors.clear();
    Store(c.text);
    auto record = Load();
    EXPECT_TRUE(log.HasError(c.logged));
    EXPECT_EQ(prefs.GetString(UserDataSaveLoad::UnreadableKey, ""), c.text);
    EXPECT_EQ(record->FirstDailyState, c.state);
    EXPECT_EQ(record->PurchasedSkins, std::vector<std::string>{"Classic"});
    EXPECT_EQ(record->Timestamp, 0) << "a cloud copy must still win coins and skins";
    EXPECT_EQ(Stored(), c.text) << "loading alone replaces nothing";

    // This save overwrites the unreadable document under the main key, so from here on the copy
    // set aside is the only one left.
    record->ClearBasic(E0);
    EXPECT_NE(Stored(), c.text);
    EXPECT_EQ(prefs.GetString(UserDataSaveLoad::UnreadableKey, ""), c.text) << "the save left it alone";

    // The same text again is not kept twice; another one goes next to it.
    Store(c.text);
    Load();
    // The text is equal to the one already kept, so the next slot must not exist yet.
    EXPECT_FALSE(prefs.HasKey(UserDataSaveLoad::UnreadableKeyAt(1)));
    Store("garbage");
    // The temporary record lives to the end of this statement, long enough to save the clear over
    // the garbage. Both kept copies have to survive that save.
    Load()->ClearBasic(E1);
    EXPECT_EQ(prefs.GetString(UserDataSaveLoad::UnreadableKeyAt(1), ""), "garbage");
    EXPECT_EQ(prefs.GetString(UserDataSaveLoad::UnreadableKey, ""), c.text);
  }
}

// ---- merge ----

TEST_F(UserDataTest, MergeTakesMinimumMovesMaximumCountersAndUnions) {
  // The local copy is the later one, 100 against 50. Moves, counters and clears are merged without
  // regard to that; the timestamps decide only coins and skins.
  Store(R"({"undoCount":9,"hintCount":3,"retryCount":4,"tutorialStep":2,)"
        R"("challenge_moves":[{"key":"TheEarth_v4_0","move":12}],)"
        R"("basic_clears":["TheEarth_v4_3","TheEarth_v4_4"],"played_stages":["TheEarth_v4_5"],)"
        R"("played_stages_basic":["TheEarth_v4_6"],"daily_puzzle_clears":["20240101"],"timestamp":100})");
  auto record = Load();
  // Drops the calls made by the load, so that those below come from the merge alone.
  services.calls.clear();
  record->MergeData(
      R"({"undoCount":2,"hintCount":8,"retryCount":1,"tutorialStep":3,)"
      R"("challenge_moves":[{"key":"TheEarth_v4_0","move":10},{"key":"TheEarth_v4_1","move":7},)"
      R"({"key":"TheEarth_v4_3","move":15},{"key":"TheEarth_v4_5","move":11},)"
      R"({"key":"TheEarth_v3_2","move":6},{"key":"Nowhere","move":4}],)"
      R"("basic_clears":["TheEarth_v4_6","Mars_v2_1","Gone"],"show_stage_ads":["earth_1"],)"
      R"("daily_puzzle_clears":["20240101","20240102"],"timestamp":50})");
  // TheEarth_v4_0 takes the lower of 12 and 10. The legacy entry earned 3 stars with 6 moves and
  // arrives as 10 moves on TheEarth_v4_2, and the unknown key is dropped.
  EXPECT_EQ(record->ChallengeMove, (std::map<std::string, int32_t>{{"TheEarth_v4_0", 10},
                                                                   {"TheEarth_v4_1", 7},
                                                                   {"TheEarth_v4_2", 10},
                                                                   {"TheEarth_v4_3", 15},
                                                                   {"TheEarth_v4_5", 11}}));
  // Each counter takes the larger value by itself, so the result can mix both copies: the hints
  // come from the cloud, the undos and retries from the local record.
  EXPECT_EQ(record->HintCount, 8);
  EXPECT_EQ(record->UndoCount, 9);
  EXPECT_EQ(record->RetryCount, 4);
  EXPECT_EQ(record->TutorialStep, 3);
  // A local Basic clear that the cloud cleared in Challenge mode moves to the both-modes set.
  EXPECT_EQ(record->BasicClear, (std::set<std::string>{"Mars_1", "TheEarth_v4_4", "TheEarth_v4_6"}));
  EXPECT_EQ(record->BasicAndChallengeClear, std::set<std::string>{"TheEarth_v4_3"});
  // Started stages are checked against the merged clears. TheEarth_v4_5 was started here and
  // cleared in Challenge in the cloud copy; TheEarth_v4_6 was started here and cleared there in
  // Basic.
  EXPECT_TRUE(record->PlayedStagesChallenge.empty());
  EXPECT_TRUE(record->PlayedStagesBasic.empty());
  EXPECT_EQ(record->ShowStageAds, std::set<std::string>{"earth_1"});
  EXPECT_EQ(record->DailyPuzzleClearCount(), 2);
  // Counted anew from the merged moves 10, 7, 10, 15 and 11; adding the totals of the two copies
  // would count TheEarth_v4_0 twice.
  EXPECT_EQ(record->TotalStar, 3 + 3 + 3 + 2 + 2);
  // Only values that the merge changed are reported. The undo count stays at 9, so it has no
  // entry.
  EXPECT_EQ(services.UserProperties(),
            (std::vector<std::string>{"num_hints inf", "cleared_daily 0002"}));
  // The merged record is saved to both places.
  EXPECT_EQ(Saves(), 1u);
  EXPECT_EQ(services.lastCloudSave, Stored());
  auto reloaded = Load();
  EXPECT_EQ(reloaded->ChallengeMove, record->ChallengeMove);
}

TEST_F(UserDataTest, MergeNeverLetsAZeroEntryEraseAClear) {
  Store(R"({"challenge_moves":[{"key":"TheEarth_v4_0","move":12}],"timestamp":100})");
  auto record = Load();
  // Taking the lower of 12 and 0 would store 0, an entry that the next load drops along with the
  // clear. Entries with 0 moves therefore have to go before the values are compared, and they add
  // no new stage either.
  record->MergeData(R"({"challenge_moves":[{"key":"TheEarth_v4_0","move":0},)"
                    R"({"key":"TheEarth_v4_1","move":0}],"timestamp":50})");
  EXPECT_EQ(record->ChallengeMove, (std::map<std::string, int32_t>{{"TheEarth_v4_0", 12}}));
}

TEST_F(UserDataTest, MergeTakesCoinsAndSkinsFromTheLaterCopy) {
  const std::string local =
      R"({"coin":500,"purchasedSkins":["Classic","Wood"],"selectedSkins":["Wood"],)"
      R"("basic_clears":["TheEarth_v4_1"],"timestamp":1000})";
  // The cloud copy has to be strictly later to win: 1001 beats 1000, while 1000 and 999 do not.
  // Its coins then replace the local ones even when they are fewer. With a timestamp of 0 the
  // purse is worked out from the merged clears, one from each copy at 20 coins, which makes 40
  // instead of 500. The skins stay local in that case.
  const struct {
    const char* name;
    std::string cloud;
    int coin;
    std::vector<std::string> selected;
  } cases[] = {
      {"equal timestamps keep the local copy",
       R"({"coin":90,"selectedSkins":["Neon"],"purchasedSkins":["Neon"],"timestamp":1000})", 500,
       {"Wood"}},
      {"an older cloud copy loses", R"({"coin":900,"selectedSkins":["Neon"],"timestamp":999})", 500,
       {"Wood"}},
      {"a later cloud copy wins, also with fewer coins",
       R"({"coin":90,"selectedSkins":["Neon"],"purchasedSkins":["Classic","Neon"],"timestamp":1001})",
       90, {"Neon"}},
      {"a cloud copy from before coins pays for the clears",
       R"({"basic_clears":["TheEarth_v4_2"],"timestamp":0})", 40, {"Wood"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the local document back, since a merge writes its result over it.
    Store(local);
    auto record = Load();
    record->MergeData(c.cloud);
    EXPECT_EQ(record->Coin, c.coin);
    EXPECT_EQ(record->SelectedSkins, c.selected);
  }

  // A fresh install has never saved (timestamp 0): the first sign-in takes the cloud's purse.
  prefs = engine::MemoryPreferenceStore{};
  // Nothing is stored, so the record has timestamp 0 and even a cloud copy stamped 5 is later.
  auto fresh = Load();
  fresh->MergeData(R"({"coin":300,"purchasedSkins":["Classic","Wood"],"selectedSkins":["Wood"],"timestamp":5})");
  EXPECT_EQ(fresh->Coin, 300);
  EXPECT_EQ(fresh->PurchasedSkins, (std::vector<std::string>{"Classic", "Wood"}));
}

TEST_F(UserDataTest, SaveTimesPast2038KeepTheirSecondsAndTheMergeStillTakesTheLaterCopy) {
  // One second past the last 32-bit time, and a day in 2100.
  const LocalTime after2038 = MakeLocalTime(2038, 1, 19, 3, 14, 8);
  const LocalTime in2100 = MakeLocalTime(2100, 6, 1, 12, 0, 0);
  for (LocalTime now : {after2038, in2100}) {
    prefs = engine::MemoryPreferenceStore{};
    deviceNow = now;
    auto record = Load();
    record->UpdateCoins(10);
    const int64_t t = ExpectedTimestamp(now);
    // The day of slack allows for the time zone: the expected value has the zone's offset taken
    // off, so 03:14:08 local time can fall some hours below the 32-bit limit.
    EXPECT_GT(t, int64_t{2147483647} - 86400);
    EXPECT_EQ(record->Timestamp, t);
    // The closing brace is part of the search, so a number with further digits after it would not
    // match.
    EXPECT_NE(Stored().find("\"timestamp\":" + std::to_string(t) + "}"), std::string::npos) << Stored();
    EXPECT_EQ(Load()->Timestamp, t) << "it reads back whole";
  }

  // A copy saved by a 32-bit writer (held at its largest value after 2038) against one saved in
  // 2100: the later copy's coins and skins win, either way round.
  const std::string held32 = R"({"coin":100,"selectedSkins":["Wood"],"purchasedSkins":["Classic","Wood"],"timestamp":2147483647})";
  // The timestamp is computed, not written out, because it depends on the zone the test runs in.
  const std::string saved2100 = R"({"coin":7,"selectedSkins":["Neon"],"purchasedSkins":["Classic","Neon"],"timestamp":)" +
                                std::to_string(ExpectedTimestamp(in2100)) + "}";
  Store(held32);
  auto record = Load();
  EXPECT_EQ(record->Timestamp, 2147483647) << "a 32-bit save time loads as it was";
  record->MergeData(saved2100);
  EXPECT_EQ(record->Coin, 7);
  EXPECT_EQ(record->SelectedSkins, std::vector<std::string>{"Neon"});
  // The same two copies with their roles exchanged: the later one is now local and has to keep its
  // purse.
  Store(saved2100);
  record = Load();
  record->MergeData(held32);
  EXPECT_EQ(record->Coin, 7) << "the 2100 copy is the later one";
  // A cloud copy from a 32-bit writer before 2038 still loses to a local 2100 save, and one that
  // is past any 64-bit number is refused whole.
  EXPECT_EQ(record->Timestamp, ExpectedTimestamp(deviceNow));
  record->MergeData(R"({"coin":999,"timestamp":1700000000})");
  EXPECT_EQ(record->Coin, 7);
  // This is 2^64 - 1, too large for a signed 64-bit value. The coins stay at 7, so the number was
  // not clipped into a very late save time.
  record->MergeData(R"({"coin":999,"timestamp":18446744073709551615})");
  EXPECT_EQ(record->Coin, 7);
}

TEST_F(UserDataTest, MergeFirstDailyStateOnlyReplacesNotShown) {
  // The cloud state is taken only where the local one is 1. States 2 and 3 stay as they are,
  // whatever the cloud copy holds.
  const struct {
    int local, cloud, expected;
  } cases[] = {{1, 4, 4}, {1, 2, 2}, {2, 4, 2}, {3, 1, 3}, {1, 1, 1}};
  for (const auto& c : cases) {
    Store(R"({"firstDailyState":)" + std::to_string(c.local) + R"(,"timestamp":9})");
    auto record = Load();
    // Loading reports the state as well, and the count below is meant for the merge alone.
    services.calls.clear();
    record->MergeData(R"({"firstDailyState":)" + std::to_string(c.cloud) + R"(,"timestamp":8})");
    EXPECT_EQ(static_cast<int>(record->FirstDailyState), c.expected) << c.local << " + " << c.cloud;
    // A property is sent only if the merge really changed the state, so the pair 1 and 1 sends
    // none.
    EXPECT_EQ(services.UserProperties("first_daily").size(), c.expected != c.local ? 1u : 0u);
  }
}

TEST_F(UserDataTest, UnusableCloudTextChangesNothing) {
  Store(R"({"coin":5,"basic_clears":["TheEarth_v4_1"],"timestamp":100})");
  auto record = Load();
  const std::string before = Stored();
  record->MergeData("");
  record->MergeData("<html>503</html>");
  EXPECT_EQ(Stored(), before);
  // Not even an unchanged record is written back, so a failed download does not give the local
  // copy a new timestamp.
  EXPECT_EQ(Saves(), 0u);
  EXPECT_EQ(record->Coin, 5);
  EXPECT_TRUE(log.HasError("cloud user data corrupted"));
  // Unreadable cloud text goes to the same slot as an unreadable local document.
  EXPECT_EQ(prefs.GetString(UserDataSaveLoad::UnreadableKey, ""), "<html>503</html>");
}

// Does without the fixture, because the shared instance builds and loads its own record from the
// environment it was given.
TEST(UserDataInstance, FirstAccessLoadsOnceAndAttachesToTheCatalog) {
  RecordingServices services;
  engine::MemoryPreferenceStore prefs;
  StageManager catalog(SmallCatalog());
  catalog.LoadStages();
  CollectionManager collection(*LoadSkinCollection(DefaultSkinCollectionPath(), nullptr), nullptr);
  prefs.SetString("USER_DATA", R"({"tutorialStep":1,"timestamp":5})");
  UserDataEnvironment env;
  env.prefs = &prefs;
  UserData::SetEnvironment(env);
  // Setting the environment loads nothing; the first call of Instance does.
  ASSERT_FALSE(UserData::HasInstance());
  UserData& record = UserData::Instance();
  EXPECT_EQ(&UserData::Instance(), &record);
  EXPECT_EQ(record.TutorialStep, 1);
  // The catalog reads this record: with the tutorial unfinished, the game resumes there.
  auto current = catalog.FindCurrentStage();
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->mode, GameMode::Tutorial);
  // The tutorial of this catalog has two stages, and step 1 points to the second of them.
  EXPECT_EQ(current->StageIdx, 1);
  // The record works on a store that is local to this test, so it has to be dropped before that
  // store goes out of scope.
  UserData::ResetInstance();
  EXPECT_FALSE(UserData::HasInstance());
}

}  // namespace
}  // namespace jamgrid::test

namespace jamgrid::test {
namespace {

// The whole path a player's progress takes: saved to the SQLite store, read back by the next run,
// merged with a cloud copy from another device, and read back again.
TEST_F(UserDataTest, RecordRoundTripsThroughTheDiskStoreAndACloudMerge) {
  // mkdtemp replaces the six X characters in place, which is why the path is a string that can be
  // written to; afterwards it names the new folder.
  std::string folder = (std::filesystem::temp_directory_path() / "jamgrid-record-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  // Does the work of the fixture's Load on a store passed in, but sets no trusted clock and no
  // random source. The store must outlive the record, so the blocks below declare it first.
  auto withDisk = [&](engine::PreferenceStore& store) {
    UserDataEnvironment env;
    env.prefs = &store;
    env.catalog = &catalog;
    env.collection = collection.get();
    env.deviceNow = [this] { return deviceNow; };
    auto record = std::make_unique<UserData>(std::move(env));
    collection->SetUserData(record.get());
    record->InitData();
    return record;
  };
  std::string cloud;
  {
    // The other device.
    Store("");
    // The second device is played by the in-memory store, and its saved text becomes the cloud
    // copy.
    auto other = Load();
    other->ClearChallenge(M0, 10);
    other->ClearDailyPuzzle("20240301");
    cloud = Stored();
  }
  {
    // The store is closed at the end of the block, so the next one has to read what really reached
    // the disk.
    engine::SqlitePreferenceStore disk(folder);
    auto record = withDisk(disk);
    record->ClearBasic(E1);
    record->ClearChallenge(E0, 11);
    record->UpdateCoins(40);
  }
  std::string merged;
  {
    engine::SqlitePreferenceStore disk(folder);
    auto record = withDisk(disk);
    EXPECT_EQ(record->BasicClear, std::set<std::string>{E1});
    EXPECT_EQ(record->ChallengeMove, (std::map<std::string, int32_t>{{E0, 11}}));
    EXPECT_EQ(record->Coin, 40);
    record->MergeData(cloud);
    // Read from the store and not from the record, to show that the merge itself saved its result.
    merged = disk.GetString(UserDataSaveLoad::UserDataKey);
  }
  engine::SqlitePreferenceStore disk(folder);
  auto record = withDisk(disk);
  // The third run reads the merged document and writes the same text again, timestamp included.
  EXPECT_EQ(SerializableUserData::ToJson(record->ToSerializable()), merged);
  EXPECT_EQ(record->ChallengeMove, (std::map<std::string, int32_t>{{E0, 11}, {M0, 10}}));
  EXPECT_EQ(record->DailyPuzzleClears, std::set<std::string>{"20240301"});
  // The local 11 moves earn 2 stars and the 10 moves from the other device earn 3.
  EXPECT_EQ(record->TotalStar, 2 + 3);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace jamgrid::test

namespace jamgrid::test {
namespace {

// A document cut short anywhere (a torn cloud download, a truncated copy) never throws out of the
// loader or the merge, never costs the local record anything, and is always recoverable.
TEST_F(UserDataTest, DocumentsCutAnywhereAreKeptOrRead) {
  const std::string full =
      R"({"undoCount":7,"hintCount":6,"retryCount":1,"tutorialStep":2,)"
      R"("basic_clears":["TheEarth_v4_1"],"basic_and_challenge_clears":["TheEarth_v4_0"],)"
      R"("challenge_moves":[{"key":"Mars_0","move":14},{"key":"TheEarth_v4_0","move":10}],)"
      R"("show_stage_ads":["earth_0"],"daily_puzzle_clears":["20240301"],"played_stages":[],)"
      R"("played_stages_basic":[],"firstDailyState":3,"coin":1234,"purchasedSkins":["Classic"],)"
      R"("selectedSkins":["Classic"],"timestamp":99})";
  // Stops one short of the full length, so even the longest piece lacks its closing brace and none
  // of them is a valid document.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    const std::string text = full.substr(0, cut);
    SCOPED_TRACE(text);
    prefs = engine::MemoryPreferenceStore{};
    Store(text);
    std::unique_ptr<UserData> record;
    ASSERT_NO_THROW(record = Load());
    // The empty piece counts as no document, so there is nothing to set aside.
    if (!text.empty()) {
      EXPECT_EQ(prefs.GetString(UserDataSaveLoad::UnreadableKey, ""), text);
    }

    // The second half starts from a new store holding the whole document and uses the piece as the
    // cloud copy.
    prefs = engine::MemoryPreferenceStore{};
    Store(full);
    auto local = Load();
    ASSERT_NO_THROW(local->MergeData(text));
    // The moves, the coins and the clear must all be as they were in the whole document.
    EXPECT_EQ(local->ChallengeMove.size(), 2u);
    EXPECT_EQ(local->Coin, 1234);
    EXPECT_EQ(local->BasicClear.size(), 1u);
  }
}

}  // namespace
}  // namespace jamgrid::test

namespace jamgrid::test {
namespace {

// The byte 0xff cannot occur in UTF-8, and the JSON library throws by default when it has to write
// such a string. The writer has to cope with it, or one bad name would keep the whole record from
// being saved.
TEST_F(UserDataTest, NamesThatAreNotUtf8StillSave) {
  auto record = Load();
  record->UpdatePurchasedSkin("Wood\xff");
  const std::string stored = Stored();
  ASSERT_FALSE(stored.empty());
  EXPECT_TRUE(nlohmann::json::accept(stored));
  // Classic and the odd name both come back. Only their number is checked, since the name itself
  // need not return byte for byte.
  EXPECT_EQ(Load()->PurchasedSkins.size(), 2u);
}

}  // namespace
}  // namespace jamgrid::test
