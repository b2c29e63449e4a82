/*
 * Checks StageManager's arithmetic and lookups on small catalogs built by hand. Star rating,
 * legacy key conversion and the daily hash are static calls on plain values; the StageIndex tests
 * fill a manager's public set lists, index them with LoadStages and then ask by key or shown name.
 * Duplicate keys show up as log lines and not as a return value, so LogCapture takes over the
 * model log sink for the length of a test.
 */
#include "catalog/StageManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Log.h"

namespace jamgrid {
namespace {

// Collects what the catalog logs while a test runs.
class LogCapture {
 public:
  // The sink holds this object's address, so the capture must stay where it was made, and the
  // destructor detaches it before errors goes away.
  LogCapture() {
    SetModelLogSink([this](LogLevel level, const std::string& text) {
      if (level == LogLevel::Error) errors.push_back(text);
    });
  }
  ~LogCapture() { SetModelLogSink(nullptr); }
  std::vector<std::string> errors;
};

StageAsset Asset(const std::string& name, int move) {
  StageAsset a;
  a.name = name;
  a.stage = "**.";
  a.move = move;
  return a;
}

StageSet Set(const std::string& name, const std::string& shownName, std::vector<StageAsset> stages) {
  StageSet s;
  s.name = name;
  s.key = name;
  s.shownName = shownName;
  s.stages = std::move(stages);
  return s;
}

TEST(ChallengeStar, Table) {
  struct Case {
    int best, move, star;
  };
  // Three stars need at most best moves, two reach up to one and a half times best rounded up, and
  // anything longer earns one. Best 7 gives 10.5, so 11 moves still earn two stars and 12 drop to
  // one. Zero or negative moves earn none.
  const Case cases[] = {
      {10, 10, 3}, {10, 11, 2}, {10, 15, 2}, {10, 16, 1}, {10, 0, 0}, {10, -1, 0}, {10, 3, 3},
      {7, 8, 2},   {7, 11, 2},  {7, 12, 1},  {1, 1, 3},   {1, 2, 2},  {1, 3, 1},   {0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StageManager::ChallengeStar(c.best, c.move), c.star) << "best " << c.best << " move " << c.move;
  }
}

TEST(ChallengeStar, MinMoveIsTheExactThresholdOfEveryStar) {
  for (int best = 1; best <= 60; ++best) {
    for (int star = 1; star <= 3; ++star) {
      // For three stars the answer is best itself, although fewer moves earn three as well (best
      // 10 with 3 moves), which is why the one-fewer check below stops at two stars.
      int min = StageManager::GetMinMoveForStar(star, best);
      EXPECT_EQ(StageManager::ChallengeStar(best, min), star) << "best " << best << " star " << star;
      // One move fewer must earn more stars, or the threshold is not the smallest.
      if (star < 3) {
        EXPECT_GT(StageManager::ChallengeStar(best, min - 1), star) << "best " << best;
      }
    }
  }
  EXPECT_EQ(StageManager::GetMinMoveForStar(1, 10), 16);
  EXPECT_EQ(StageManager::GetMinMoveForStar(2, 10), 11);
  EXPECT_EQ(StageManager::GetMinMoveForStar(3, 10), 10);
  EXPECT_EQ(StageManager::GetMinMoveForStar(0, 10), 0);
  EXPECT_EQ(StageManager::GetMinMoveForStar(4, 10), 0);
}

TEST(LegacyKey, Table) {
  struct Case {
    const char* legacy;
    const char* current;
  };
  // A TheEarth key has every _v3 raised to _v4; without a _v3, _v2 becomes _v4; with neither, _v4
  // is appended. A Mars key drops each _v2, and the other keys shown pass through.
  const Case cases[] = {
      {"TheEarth_01_v3", "TheEarth_01_v4"},
      {"TheEarth_01_v2", "TheEarth_01_v4"},
      {"TheEarth_01", "TheEarth_01_v4"},
      {"TheEarth_v3_v2", "TheEarth_v4_v2"},     // only the v3 parts change
      {"TheEarth_v3_v3", "TheEarth_v4_v4"},     // every occurrence
      {"TheEarth_Mars_v2", "TheEarth_Mars_v4"},  // the TheEarth rule comes first
      {"Mars_07_v2", "Mars_07"},
      {"Mars_v2_07_v2", "Mars_07"},
      {"Marsv2_07", "Marsv2_07"},  // no underscore before v2: unchanged
      {"Saturn_03_v2", "Saturn_03_v2"},
      {"theearth_01", "theearth_01"},  // case-sensitive
  };
  for (const Case& c : cases) EXPECT_EQ(StageManager::newKeyFromLegacyKey(c.legacy), c.current) << c.legacy;
}

TEST(DailyPuzzle, HashVectorsAndIndex) {
  EXPECT_EQ(StageManager::DailyPuzzleHash(std::string_view("20240101")), 1278563658);
  EXPECT_EQ(StageManager::DailyPuzzleHash(std::string_view("20200229")), -1777890547);
  // Odd length: the last unit goes into the first half only.
  EXPECT_EQ(StageManager::DailyPuzzleHash(std::u16string_view(u"a")),
            static_cast<int32_t>(((5381u * 33u) ^ 'a') + 5381u * 1566083941u));
  // A zero unit ends the text.
  EXPECT_EQ(StageManager::DailyPuzzleHash(std::u16string_view(u"2024\0xyz", 8)),
            StageManager::DailyPuzzleHash(std::u16string_view(u"2024")));
  // Text outside ASCII is hashed over its UTF-16 units.
  EXPECT_EQ(StageManager::DailyPuzzleHash(std::string_view("\xC3\xA9\xF0\x9F\x98\x80")),
            StageManager::DailyPuzzleHash(std::u16string_view(u"\u00E9\U0001F600")));

  StageManager manager;
  for (int i = 0; i < 100; ++i) manager.DailyPuzzleSet.stages.push_back(Asset(std::string("d").append(std::to_string(i)), 5));
  EXPECT_EQ(manager.IdxForDailyPuzzle("20240101"), 58);
  // A negative hash is made positive before the remainder, so -1777890547 gives 47 and not a
  // negative index.
  EXPECT_EQ(manager.IdxForDailyPuzzle("20200229"), 1777890547 % 100);
  EXPECT_EQ(manager.GetDailyPuzzleStage("20240101")->name, "d58");
  manager.DailyPuzzleSet.stages.clear();
  EXPECT_EQ(manager.IdxForDailyPuzzle("20240101"), -1);
  EXPECT_EQ(manager.GetDailyPuzzleStage("20240101"), nullptr);
}

TEST(StageIndex, DuplicateKeysAreLoggedAndTheFirstWins) {
  LogCapture log;
  StageManager manager;
  manager.stageSets.push_back(Set("SetA", "A", {Asset("k1", 4), Asset("k2", 6)}));
  manager.stageSets.push_back(Set("SetB", "B", {Asset("k3", 8), Asset("k1", 9)}));
  manager.stageSetLegacy.push_back(Set("OldA", "OldA", {Asset("k1", 11), Asset("k1", 12)}));
  manager.LoadStages();

  ASSERT_EQ(log.errors.size(), 2u);
  // After key and set come the index within the set and a number that matches the position across
  // the whole list: SetA's two stages plus 1 make 3. The legacy list starts from zero again.
  EXPECT_EQ(log.errors[0], "duplicate stage exist : k1,SetB,1,3");
  EXPECT_EQ(log.errors[1], "duplicate legacy stage exist : k1,OldA,1,1");
  EXPECT_EQ(manager.GetBestMove("k1"), 4);
  EXPECT_EQ(manager.GetBestMove("k3"), 8);
  EXPECT_TRUE(manager.HasStage("k1"));
  EXPECT_TRUE(manager.IsLegacyStage("k1"));
  EXPECT_FALSE(manager.IsLegacyStage("k2"));
  // Legacy stars use the legacy record's own best move.
  EXPECT_EQ(manager.GetStar("k1", 5), 2);
  EXPECT_EQ(manager.GetLegacyStar("k1", 5), 3);
}

TEST(StageIndex, UnknownKeysAndNamesGiveNeutralValues) {
  StageManager manager;
  manager.stageSets.push_back(Set("TheEarth", "THE EARTH", {Asset("e1", 3)}));
  manager.LoadStages();
  EXPECT_FALSE(manager.HasStage("nope"));
  EXPECT_EQ(manager.GetBestMove("nope"), 0);
  EXPECT_EQ(manager.GetStar("nope", 3), 0);
  EXPECT_EQ(manager.GetLegacyStar("e1", 3), 0);
  EXPECT_EQ(manager.GetStageCount("THE EARTH"), 1);
  EXPECT_EQ(manager.GetStageCount("the earth"), -1);
  EXPECT_EQ(manager.GetStageSet("the earth"), nullptr);
  EXPECT_EQ(manager.GetTutorialStage(0), nullptr);
  EXPECT_EQ(manager.GetSkin(manager.stageSets[0], 0), nullptr);
}

TEST(StageIndex, SkinsComeFromTheInstalledCollection) {
  StageManager manager;
  manager.stageSets.push_back(Set("TheEarth", "THE EARTH", {Asset("e1", 3)}));
  StageSkin skin;
  skin.name = "Wood";
  std::string askedKey;
  int askedIdx = -1;
  manager.SetSkinProvider([&](const std::string& key, int idx) {
    askedKey = key;
    askedIdx = idx;
    return &skin;
  });
  // Index 7 lies past the set's single stage, which shows that it reaches the provider unchanged,
  // neither checked nor wrapped.
  EXPECT_EQ(manager.GetSkin(manager.stageSets[0], 7), &skin);
  EXPECT_EQ(askedKey, "TheEarth");
  EXPECT_EQ(askedIdx, 7);
}

TEST(StageIndex, InstanceFollowsTheLiveManager) {
  {
    StageManager manager;
    EXPECT_EQ(StageManager::Instance(), &manager);
  }
  EXPECT_EQ(StageManager::Instance(), nullptr);
}

}  // namespace
}  // namespace jamgrid
