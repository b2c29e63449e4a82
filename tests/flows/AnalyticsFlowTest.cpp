// One whole headless session — the tutorial, a Basic clear, a Challenge clear with stars, an undo,
// a hint, a gift, a purchase and a daily play — read back from the analytics files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "player/GiftReward.h"
#include "player/RewardBox.h"
#include "services/AnalyticsFileSink.h"
#include "session/GameRuntime.h"
#include "support/GameWorld.h"

namespace jamgrid::testing {
namespace {

using namespace std::chrono;

// A synchronized clock on 2026-12-23 and a leaderboard that takes every score.
struct SyncedFlow : FlowServices {
  // The fixed date ends up in the daily reports as "20261223", which lets the expected texts below
  // spell it out.
  bool IsTimeSync() const override { return true; }
  LocalTime TrustedNow() const override { return local_days{year{2026} / December / 23} + hours{10}; }
  bool DailyPuzzlePossible(const std::string&) const override { return true; }
  // Success is reported before the call returns and the failure callback is ignored, so no frames
  // have to pass for a score to count as sent.
  void SendRankAndUpdateRank(int, int, std::function<void()> success, std::function<void()>) override { success(); }
  // The object registers itself as the global instance and withdraws on destruction, so it has to
  // be constructed before the world that looks it up and outlive it.
  SyncedFlow() { FlowServices::SetInstance(this); }
  ~SyncedFlow() override { FlowServices::SetInstance(nullptr); }
};

struct Scratch {
  std::filesystem::path path;
  Scratch() {
    // mkdtemp replaces the X characters in place, which needs a writable array rather than a
    // pointer to a literal.
    char pattern[] = "/tmp/jamgrid-session-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Scratch() {
    // With an error code the removal reports failure instead of throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A file that can't be opened gives an empty list, so a missing report file shows up as unmatched
// expectations.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(AnalyticsFlow, AWholeSessionLeavesEveryReportInItsServicesFile) {
  // Locals are destroyed in reverse order: the sink goes first, then the world, the flow services
  // and last the directory. The directory therefore outlasts whatever writes into it.
  Scratch dir;
  SyncedFlow flow;
  GameWorld w({.withGameManager = true, .withMainUI = true});
  AnalyticsFileSink files(dir.path);
  w.services.analytics.AddSink(&files);
  InstallCommonFields(w.services.analytics);

  // The tutorial's first stage.
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay(); }, 600));
  w.TapBox();
  w.DragBlock(0, 2);
  ASSERT_TRUE(w.Game().IsFinish());
  w.Settle(2.5);
  // A Basic clear.
  w.Start(GameMode::Basic, 0, 0);
  w.PlayMoves(w.catalog->stageSets[0].stages[0].solution);
  ASSERT_TRUE(w.Game().IsFinish());
  w.Settle(2.5);
  // A Challenge clear at the best count, after a move taken back.
  const StageAsset& earth2 = w.catalog->stageSets[0].stages[2];
  // Stages are indexed from zero here but reported from one: index 2 is read back as "id":3 and
  // "stage_003".
  w.Start(GameMode::Challenge, 0, 2);
  // One move is made and taken back, so the full solution then starts from the untouched box. The
  // undo report carries "move":1, while the clear must report the stage's own best count, with the
  // undone move left out.
  w.PlayMoves({earth2.solution[0]});
  w.Game().UndoBlock();
  w.PlayMoves(earth2.solution);
  ASSERT_TRUE(w.Game().IsFinish());
  w.Settle(2.5);
  // A hint.
  w.Start(GameMode::Basic, 0, 1);
  w.Game().Hint();
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsHintNow(); }, 600));
  // A gift and a purchase.
  CreditReward(w.Record(), w.Record().RewardBox->RewardForDraw(2), false);
  // Coins are credited before the purchase so that the skin can be paid for.
  w.Record().UpdateCoins(1000);
  w.collection->PurchaseSkin(w.collection->Skins()[w.collection->GetSkinIndex("Wood")]);
  // A daily play.
  ASSERT_TRUE(w.parts.manager->LoadDaily());
  // The mode is checked as well because the state before play says nothing about which stage is
  // loaded; without it, another mode's stage could satisfy the wait.
  ASSERT_TRUE(w.h.StepUntil([&] { return w.Game().IsBeforePlay() && w.Game().GetStageInfo()->mode == GameMode::Daily; }, 900));
  w.parts.manager->PlayDaily(nullptr);
  ASSERT_TRUE(w.Game().IsPlay());
  w.PlayMoves(w.catalog->DailyPuzzleSet.stages[0].solution);
  ASSERT_TRUE(w.Game().IsFinish());
  w.Settle(0.5);

  // The stored solution is played unchanged, so this one number serves both as the reported
  // difficulty and as the reported move count.
  const int dailyBest = w.catalog->DailyPuzzleSet.stages[0].move;
  const std::string earth2Moves = std::to_string(earth2.move);
  // Each row names a service and the fragments that must all occur in one line of its file.
  // Fragments stop before values that vary, such as times. The closing "}}" in the first
  // "daily_start" row matters: with a best count of 7 it demands "difficulty":7}}, which the
  // clear's line can't match because ,"move": follows the number there.
  const struct {
    const char* service;
    std::vector<std::string> parts;
  } expected[] = {
      {"progression", {R"("kind":"design","id":"tutorial:stage_001:load")"}},
      {"progression", {R"("kind":"design","id":"tutorial:stage_001:start")"}},
      {"event", {R"("name":"tutorial1_start","params":{})"}},
      {"hit", {R"("category":"in-stage","action":"complete")", R"("metrics":{"3":0,"4":0})"}},
      {"event", {R"("name":"tutorial1_complete","params":{"value":)"}},
      {"event", {R"("kind":"screen","screen_name":"01earth","screen_class":"stage_play_basic")"}},
      {"hit", {R"("screen":"/stage_basic/01earth/001","dimensions":{"3":"True","7":"false"})"}},
      {"progression", {R"("status":"start","level1":"theme_the_earth_basic","level2":"stage_001")"}},
      {"event", {R"("name":"stage_start_basic","params":{"id":1,"theme_name":"01earth"})"}},
      {"event", {R"("name":"stage_complete_basic","params":{"id":1,"theme_name":"01earth","move":)"}},
      {"social", {R"("name":"AchievedLevel","value":1,"params":{"mode":"classic","theme_name":"THE EARTH","id":1)"}},
      {"hit", {R"("category":"in-stage","action":"complete_coin","value":)"}},
      {"event", {R"("kind":"user_property","name":"cleared_stages","value":"00001")"}},
      {"progression", {R"("status":"start","level1":"theme_the_earth","level2":"stage_003")"}},
      {"event", {R"("name":"stage_start","params":{"id":3,"theme_name":"01earth"})"}},
      {"event", {R"("name":"stage_undo","params":{"id":3,"theme_name":"01earth","move":1,)"}},
      {"hit", {R"("category":"in-stage","action":"undo","label":"okay")", R"("3":"true")"}},
      // Stars before and now, the moves and stars as metrics, the levels including this clear.
      {"hit", {R"("category":"in-stage","action":"complete")", R"("4":"0","5":"3")", R"("metrics":{"1":)" + earth2Moves + R"(,"2":3,"3":1,"4":1})"}},
      {"event", {R"("name":"stage_complete","params":{"id":3,"theme_name":"01earth","move":)" + earth2Moves}},
      {"social", {R"("mode":"star")"}},
      {"event", {R"("kind":"user_property","name":"collected_stars","value":"00003")"}},
      {"event", {R"("name":"stage_hint_basic","params":{"id":2,"theme_name":"01earth","move":0,)"}},
      {"hit", {R"("category":"in-stage_basic","action":"hint","label":"okay")"}},
      {"progression", {R"("kind":"design","id":"ui:gift:open")"}},
      {"hit", {R"("category":"gift","action":"claim","label":")"}},
      {"event", {R"("name":"gift_open","params":{"hint":)"}},
      {"hit", {R"("category":"skin","action":"purchase","label":"Wood")"}},
      {"progression", {R"("kind":"design","id":"daily:stage_001:load")"}},
      {"progression", {R"("kind":"design","id":"daily:stage_001:start")"}},
      {"event", {R"("name":"daily_start","params":{"date":"20261223","difficulty":)" + std::to_string(dailyBest) + "}}"}},
      {"hit", {R"("screen":"/daily/20261223")"}},
      {"event", {R"("kind":"user_property","name":"first_daily","value":"failed")"}},
      // The clear goes out as "daily_start" again, with the moves and the time.
      {"event", {R"("name":"daily_start","params":{"date":"20261223","difficulty":)" + std::to_string(dailyBest) +
                 R"(,"move":)" + std::to_string(dailyBest) + R"(,"value":)"}},
      {"hit", {R"("category":"in-daily","action":"complete")"}},
      {"social", {R"("mode":"daily")"}},
      {"event", {R"("kind":"user_property","name":"first_daily","value":"cleared")"}},
  };
  std::map<std::string, std::vector<std::string>> files_;
  // The files are read while the sink is still attached, so the records have to be on disk without
  // the sink being closed first.
  for (const char* s : {"event", "hit", "progression", "social"}) files_[s] = Lines(AnalyticsFileSink::FileOf(dir.path, s, 0));
  for (const auto& e : expected) {
    size_t found = 0;
    for (const std::string& line : files_[e.service]) {
      // rfind with position 0 is a prefix test: a line counts as a match when it begins with the
      // time field and holds all the fragments. The fragments may stand in any order within the
      // line.
      bool all = line.rfind("{\"time\":\"", 0) == 0;
      for (const std::string& p : e.parts) all = all && line.find(p) != std::string::npos;
      // Adding a bool counts one for a match and zero otherwise.
      found += all;
    }
    // At least one match is enough, so repeated reports pass, and the order of reports across the
    // session is not checked. A failure prints just the first fragment of the row.
    EXPECT_GE(found, 1u) << e.service << ": " << e.parts.front();
  }
  // The sink is a local declared after the world and is destroyed before it, so it is detached
  // here while both still exist.
  w.services.analytics.RemoveSink(&files);
}

}  // namespace
}  // namespace jamgrid::testing
