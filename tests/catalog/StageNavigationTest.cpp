/*
 * Exercises moving between stages, resuming, progress, achievements and titles over one small
 * catalog of two main sets, a tutorial and a daily set. The fixture gives StageManager a
 * FakeProgress and an in-memory preference store, and the tests change these before asking for a
 * stage. Clears and move counts in the record steer what FindNextStage and the FindLast calls
 * choose, while SetLastStage writes preferences that FindCurrentStage reads back. Results pass
 * through Where as short text, so a failure shows mode, set and index together.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "catalog/JamgridHelper.h"
#include "catalog/StageManager.h"
#include "engine/platform/PreferenceStore.h"
#include "i18n/LanguageManager.h"
#include "model/Log.h"
#include "services/RecordingServices.h"

namespace jamgrid {
namespace {

// The part of a player record the progress rules read, filled in by each test.
class FakeProgress : public StageProgress {
 public:
  std::set<std::string> basic;
  // An entry of zero or less is present but is not a clear; SetProgressAndAchievements uses that
  // for its five unfinished stages.
  std::map<std::string, int> moves;
  // Index of the tutorial stage to resume; the tutorial counts as finished once this reaches its
  // stage count, 3 here.
  int tutorialStep = 0;
  bool GetBasicClear(const std::string& key) const override {
    // A Challenge clear also counts as a Basic clear, so a test that fills moves alone gets
    // progress in both modes.
    return basic.count(key) || GetChallengeClear(key);
  }
  bool GetChallengeClear(const std::string& key) const override {
    auto it = moves.find(key);
    return it != moves.end() && it->second > 0;
  }
  int GetChallengeMove(const std::string& key) const override {
    auto it = moves.find(key);
    return it == moves.end() ? -1 : it->second;
  }
  int GetTutorialStep() const override { return tutorialStep; }
};

// Every stage has a best of 10 moves, so the 10 used in the tests earns three stars, and 12 or 14
// earn two. Stage names carry the set key, which keeps them distinct across sets.
StageSet MakeSet(const std::string& key, const std::string& shownName, int count) {
  StageSet s;
  s.name = s.key = key;
  s.shownName = shownName;
  s.languageKey = "THEME_" + shownName;
  for (int i = 0; i < count; ++i) {
    StageAsset a;
    a.name = key + "_" + std::to_string(i);
    a.stage = "**.";
    a.move = 10;
    s.stages.push_back(a);
  }
  return s;
}

class StageNavigationTest : public ::testing::Test {
 protected:
  StageNavigationTest() {
    StageCatalog c;
    c.stageSets = {MakeSet("earth", "THE EARTH", 9), MakeSet("mars", "MARS", 10)};
    c.TutorialSet = MakeSet("tutorial", "Tutorial", 3);
    c.DailyPuzzleSet = MakeSet("daily", "DailyPuzzles", 4);
    manager = std::make_unique<StageManager>(std::move(c));
    manager->LoadStages();
    manager->SetProgress(&record);
    manager->SetPreferences(&prefs);
    // These pointers are taken after the catalog has moved into the manager, and they stay valid
    // as long as stageSets is not resized.
    earth = &manager->stageSets[0];
    mars = &manager->stageSets[1];
  }
  StageInfo At(GameMode mode, const StageSet* set, int idx) {
    auto info = StageInfo::CreateStageInfo(*manager, mode, set, idx);
    EXPECT_TRUE(info.has_value());
    return info ? *info : StageInfo{};
  }
  static std::string Where(const std::optional<StageInfo>& info) {
    if (!info) return "none";
    return std::string(GameModeName(info->mode)) + " " + info->SetName + " " +
           std::to_string(info->StageIdx);
  }
  std::string Key(const StageSet* set, int idx) { return set->stages[idx].name; }

  FakeProgress record;
  engine::MemoryPreferenceStore prefs;
  // Declared after record and prefs so that it is destroyed before them, since it is given their
  // addresses.
  std::unique_ptr<StageManager> manager;
  const StageSet* earth = nullptr;
  const StageSet* mars = nullptr;
};

TEST_F(StageNavigationTest, NextStageByMode) {
  // Basic: the first later stage not cleared in any mode.
  record.basic = {Key(earth, 3), Key(earth, 4)};
  StageInfo current = At(GameMode::Basic, earth, 2);
  EXPECT_EQ(Where(manager->FindNextStage(&current)), "Basic THE EARTH 5");
  // Every later stage cleared: simply the next one.
  for (int i = 3; i < 9; ++i) record.basic.insert(Key(earth, i));
  EXPECT_EQ(Where(manager->FindNextStage(&current)), "Basic THE EARTH 3");
  // The last stage runs on into the next set; the last set ends there.
  StageInfo lastEarth = At(GameMode::Basic, earth, 8);
  EXPECT_EQ(Where(manager->FindNextStage(&lastEarth)), "Basic MARS 0");
  StageInfo lastMars = At(GameMode::Basic, mars, 9);
  EXPECT_EQ(Where(manager->FindNextStage(&lastMars)), "none");
  // With the flag off the same last stage ends the run; it is switched back on for the checks that
  // follow.
  manager->nextThemeStageImmediatly = false;
  EXPECT_EQ(Where(manager->FindNextStage(&lastEarth)), "none");
  manager->nextThemeStageImmediatly = true;

  // Challenge: uncleared first, then the first one short of three stars.
  record.basic.clear();
  for (int i = 0; i < 10; ++i) record.moves[Key(mars, i)] = 10;
  record.moves[Key(mars, 7)] = 12;
  StageInfo challenge = At(GameMode::Challenge, mars, 2);
  // All later stages are cleared, so the choice turns to stars: stage 7 took 12 moves against a
  // best of 10 and has two.
  EXPECT_EQ(Where(manager->FindNextStage(&challenge)), "Challenge MARS 7");
  record.moves.erase(Key(mars, 8));
  // Stage 8 is now uncleared and wins over the nearer stage 7, as missing clears come before
  // missing stars.
  EXPECT_EQ(Where(manager->FindNextStage(&challenge)), "Challenge MARS 8");
  StageInfo afterSeven = At(GameMode::Challenge, mars, 8);
  record.moves[Key(mars, 8)] = 10;
  EXPECT_EQ(Where(manager->FindNextStage(&afterSeven)), "Challenge MARS 9") << "earlier stages never";

  // Tutorial: on through the tutorial, then the first Basic stage.
  auto tutorial = StageInfo::CreateTutorialStageInfo(*manager, 1);
  EXPECT_EQ(Where(manager->FindNextStage(&*tutorial)), "Tutorial Tutorial 2");
  auto lastTutorial = StageInfo::CreateTutorialStageInfo(*manager, 2);
  EXPECT_EQ(Where(manager->FindNextStage(&*lastTutorial)), "Basic THE EARTH 0");

  auto daily = StageInfo::CreateDailyStageInfo(*manager, "20240101", {});
  EXPECT_EQ(Where(manager->FindNextStage(&*daily)), "none");
  EXPECT_EQ(Where(manager->FindNextStage(nullptr)), "none");
}

TEST_F(StageNavigationTest, LeftRightAndRestart) {
  StageInfo first = At(GameMode::Challenge, earth, 0);
  StageInfo last = At(GameMode::Basic, earth, 8);
  EXPECT_EQ(Where(manager->LeftStage(&first)), "none");
  EXPECT_EQ(Where(manager->RightStage(&first)), "Challenge THE EARTH 1");
  EXPECT_EQ(Where(manager->LeftStage(&last)), "Basic THE EARTH 7");
  // Unlike FindNextStage, which goes on from this stage to MARS 0, stepping right stops at the
  // edge of the set.
  EXPECT_EQ(Where(manager->RightStage(&last)), "none");
  auto daily = StageInfo::CreateDailyStageInfo(*manager, "20240101", {});
  EXPECT_EQ(Where(manager->LeftStage(&*daily)), "none");
  EXPECT_EQ(Where(manager->RightStage(&*daily)), "none");
  EXPECT_EQ(Where(manager->RestartStage(&last)), "Basic THE EARTH 8");
  auto tutorial = StageInfo::CreateTutorialStageInfo(*manager, 0);
  EXPECT_EQ(Where(manager->RestartStage(&*tutorial)), "none") << "only catalog sets are found by name";
}

TEST_F(StageNavigationTest, ResumingWhereThePlayerLeftOff) {
  // The tutorial unfinished wins over any stored stage.
  manager->SetLastStage(At(GameMode::Challenge, mars, 4));
  record.tutorialStep = 1;
  EXPECT_EQ(Where(manager->FindCurrentStage()), "Tutorial Tutorial 1");
  record.tutorialStep = 3;
  EXPECT_EQ(Where(manager->FindCurrentStage()), "Challenge MARS 4");
  // The set is stored by its shown name, not its key, and Challenge has set and index entries of
  // its own beside the general last stage.
  EXPECT_EQ(prefs.GetString(StageManager::LAST_CHALLENGE_SET), "MARS");
  EXPECT_EQ(prefs.GetInt(StageManager::LAST_CHALLENGE_INDEX, -1), 4);
  EXPECT_EQ(prefs.GetInt(StageManager::LAST_BASIC_INDEX, -1), -1) << "a Challenge stage is not a Basic one";

  // A replayed tutorial stage opens the first Basic stage.
  manager->SetLastStage(*StageInfo::CreateTutorialStageInfo(*manager, 2));
  EXPECT_EQ(prefs.GetString(StageManager::LAST_STAGE_MODE), "Tutorial");
  EXPECT_EQ(prefs.GetString(StageManager::LAST_STAGE_SET), "Tutorial");
  EXPECT_EQ(Where(manager->FindCurrentStage()), "Basic THE EARTH 0");

  // Daily stages are not remembered; a stored index outside its set gives none.
  manager->SetLastStage(*StageInfo::CreateDailyStageInfo(*manager, "20240101", {}));
  EXPECT_EQ(prefs.GetString(StageManager::LAST_STAGE_MODE), "Tutorial");
  // This overload stores what it is given. MARS ends at index 9, so 10 is noticed on reading and
  // gives no stage, whereas the unknown set name below falls back to the first Basic stage.
  manager->SetLastStage(GameMode::Basic, "MARS", 10);
  EXPECT_EQ(Where(manager->FindCurrentStage()), "none");
  manager->SetLastStage(GameMode::Basic, "PLUTO", 3);
  EXPECT_EQ(Where(manager->FindCurrentStage()), "Basic THE EARTH 0") << "a set that is gone";
}

TEST_F(StageNavigationTest, ResumingAModeWithNothingStored) {
  EXPECT_EQ(Where(manager->FindLastChallengeStage()), "Challenge THE EARTH 0");
  EXPECT_EQ(Where(manager->FindLastBasicStage()), "Basic THE EARTH 0");
  // The first stage not cleared in that mode; a Challenge clear counts for Basic too.
  for (int i = 0; i < 9; ++i) record.basic.insert(Key(earth, i));
  // With earth cleared in Basic and MARS 0 cleared through Challenge, the Basic search lands on
  // MARS 1. The Challenge search ignores Basic clears and still starts at THE EARTH 0.
  record.moves[Key(mars, 0)] = 14;
  EXPECT_EQ(Where(manager->FindLastBasicStage()), "Basic MARS 1");
  EXPECT_EQ(Where(manager->FindLastChallengeStage()), "Challenge THE EARTH 0");
  manager->SetLastStage(At(GameMode::Basic, mars, 6));
  EXPECT_EQ(Where(manager->FindLastBasicStage()), "Basic MARS 6");
  EXPECT_EQ(Where(manager->FindLastChallengeStage()), "Challenge THE EARTH 0");
}

TEST_F(StageNavigationTest, SetProgressAndAchievements) {
  for (int i = 0; i < 10; ++i) record.moves[Key(mars, i)] = i < 5 ? 10 : 0;  // 5 stages at 3 stars
  EXPECT_EQ(manager->GetStarCount(*mars), 15);
  EXPECT_FLOAT_EQ(manager->GetChallengeProgress(*mars), 0.5f);
  EXPECT_FLOAT_EQ(manager->GetBasicProgress(*mars), 0.5f);

  // The recorder is not handed to the manager; creating it is enough for achievement calls to land
  // in calls.
  RecordingServices services;
  // Twelve moves on the last stage leave the set fully cleared but one star short, so CLEAR is
  // sent without PERFECT.
  for (int i = 0; i < 10; ++i) record.moves[Key(mars, i)] = i == 9 ? 12 : 10;
  manager->CheckAchievement(At(GameMode::Challenge, mars, 0));
  EXPECT_EQ(services.calls, std::vector<std::string>{"SendAchievement ACHIEVEMENT_MARS_CLEAR 100"});
  services.calls.clear();
  record.moves[Key(mars, 9)] = 10;
  // CLEAR goes out a second time, so an achievement sent by an earlier check is not held back.
  manager->CheckAchievement(At(GameMode::Challenge, mars, 0));
  EXPECT_EQ(services.calls, (std::vector<std::string>{"SendAchievement ACHIEVEMENT_MARS_CLEAR 100",
                                                      "SendAchievement ACHIEVEMENT_MARS_PERFECT 100"}));

  // A tutorial stage sends a fixed list that includes themes absent from this catalog, with zero
  // for MARS even though all its stages have three stars by now. Comparing whole vectors makes the
  // order part of the test.
  const std::vector<std::string> tutorialProgress = {
      "SendAchievement ACHIEVEMENT_MERCURY_CLEAR 0", "SendAchievement ACHIEVEMENT_ORION_CLEAR 0",
      "SendAchievement ACHIEVEMENT_SOLAR_CLEAR 0",   "SendAchievement ACHIEVEMENT_LUNAR_CLEAR 0",
      "SendAchievement ACHIEVEMENT_SATURN_CLEAR 0",  "SendAchievement ACHIEVEMENT_MARS_CLEAR 0",
      "SendAchievement ACHIEVEMENT_THE_EARTH_CLEAR 0"};
  services.calls.clear();
  manager->CheckAchievement(*StageInfo::CreateTutorialStageInfo(*manager, 0));
  EXPECT_EQ(services.calls, tutorialProgress);
  services.calls.clear();
  manager->CheckAchievement(*StageInfo::CreateTutorialStageInfo(*manager, 1));
  std::vector<std::string> withTutorial = {"SendAchievement ACHIEVEMENT_TUTORIAL_CLEAR 100"};
  withTutorial.insert(withTutorial.end(), tutorialProgress.begin(), tutorialProgress.end());
  EXPECT_EQ(services.calls, withTutorial);
}

TEST_F(StageNavigationTest, FactoriesRefuseStagesThatDoNotExist) {
  EXPECT_FALSE(StageInfo::CreateStageInfo(*manager, GameMode::Basic, earth, 9));
  EXPECT_FALSE(StageInfo::CreateStageInfo(*manager, GameMode::Basic, earth, -1));
  EXPECT_FALSE(StageInfo::CreateStageInfo(*manager, GameMode::Basic, nullptr, 0));
  EXPECT_FALSE(StageInfo::CreateTutorialStageInfo(*manager, manager->TutorialMax()));
  EXPECT_FALSE(StageInfo::CreateTutorialStageInfo(*manager, -1));
  auto daily = StageInfo::CreateDailyStageInfo(*manager, "20240101", {});
  ASSERT_TRUE(daily);
  EXPECT_EQ(daily->SetName, "DailyPuzzles");
  // The daily set has four stages, so the hash 1278563658 leaves a remainder of 2.
  EXPECT_EQ(daily->StageIdx, 1278563658 % 4);
  EXPECT_EQ(daily->dateStr, "20240101");
}

TEST_F(StageNavigationTest, TitlesInEnglishAndArabic) {
  std::string error;
  LanguageDataLoad table = LoadLanguageDataFile(DefaultLanguageDataPath());
  ASSERT_TRUE(table.ok) << table.error;
  engine::MemoryPreferenceStore languagePrefs;
  // The language manager gets its own preferences and a fixed list of locales, so neither the
  // machine's settings nor the fixture's prefs affect the titles.
  LanguageManager languages(languagePrefs, table.table, [] { return std::vector<std::string>{"en_US"}; });
  languages.Init();
  // Builds the value anew for each title, because the Arabic flag is read when the value is made
  // and would be stale after ChangeLanguage.
  auto titleLanguage = [&] {
    return TitleLanguage{[&](const std::string& key) { return languages.GetText(key); },
                         languages.Language() == Language::AR_XA};
  };
  const StageInfo marsFive = At(GameMode::Basic, mars, 4);
  ASSERT_EQ(languages.GetText("THEME_MARS"), "MARS");
  EXPECT_EQ(marsFive.GetTitleStr(*manager, titleLanguage()), "MARS 5");
  EXPECT_EQ(StageInfo::CreateTutorialStageInfo(*manager, 0)->GetTitleStr(*manager, titleLanguage()),
            "Tutorial 1");
  EXPECT_EQ(StageInfo::CreateDailyStageInfo(*manager, "20240101", {})->GetTitleStr(*manager, titleLanguage()),
            "Daily Puzzle");
  StageInfo gone = marsFive;
  gone.SetName = "PLUTO";
  EXPECT_EQ(gone.GetTitleStr(*manager, titleLanguage()), " 5") << "no such set: no name";

  languages.ChangeLanguage(Language::AR_XA);
  const std::string arabicMars = languages.GetText("THEME_MARS");
  // These two guards make sure the Arabic name differs from the English one, so the title check
  // below cannot pass on a fallback to MARS.
  ASSERT_FALSE(arabicMars.empty());
  ASSERT_NE(arabicMars, "MARS");
  EXPECT_EQ(marsFive.GetTitleStr(*manager, titleLanguage()), "5 " + arabicMars);
  EXPECT_EQ(StageInfo::CreateDailyStageInfo(*manager, "20240101", {})->GetTitleStr(*manager, titleLanguage()),
            "Daily Puzzle");
}

TEST(JamgridHelper, Utilities) {
  EXPECT_EQ(JamgridHelper::HintMoveCount(3), 5);
  EXPECT_EQ(JamgridHelper::HintMoveCount(40), 5);
  EXPECT_FALSE(JamgridHelper::isPlatformMobile()) << "the desktop build";
  // Each channel is the weighted sum of both colours: alpha is 1 * 0.25 + 0.5 * 0.75 = 0.625. The
  // values are binary fractions, so exact comparison holds.
  const Color mixed = JamgridHelper::MixColor({1, 0.5f, 0, 1}, {0, 0.5f, 1, 0.5f}, 0.25f, 0.75f);
  EXPECT_EQ(mixed, (Color{0.25f, 0.5f, 0.75f, 0.625f}));
  engine::Screen screen;
  screen.Resize(1080, 2340);
  EXPECT_FALSE(JamgridHelper::IsIphoneX(screen));
  // Cutting the safe area to 2200 of the screen's 2340 rows is the sole change between the two
  // checks, and it turns the answer true.
  screen.SafeArea.Height = 2200;
  EXPECT_TRUE(JamgridHelper::IsIphoneX(screen));
}

}  // namespace
}  // namespace jamgrid
