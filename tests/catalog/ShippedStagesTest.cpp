// The stage sets the game ships: they load, the catalog indexes them without a duplicate, and they
// hold what the game promises (themes in order, a rising curve, the tutorial's lessons, a daily set
// over every grade, legacy keys that land on current stages, blocks that all matter).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog/StageManager.h"
#include "catalog/StagePanel.h"
#include "catalog/StageSetFile.h"
#include "model/Log.h"
#include "model/Stage.h"
#include "model/StageSolver.h"

namespace jamgrid {
namespace {

class ShippedStages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    auto loaded = StageSetFile::ReadCatalog(StageSetFile::DefaultStagesDir(), &error);
    ASSERT_TRUE(loaded) << error;
    catalog = new StageCatalog(std::move(*loaded));
  }
  static void TearDownTestSuite() {
    delete catalog;
    catalog = nullptr;
  }
  static StageCatalog* catalog;
};
StageCatalog* ShippedStages::catalog = nullptr;

StageData Load(const StageAsset& a) {
  StageData d;
  d.Load(a.stage);
  return d;
}

int TargetAxis(const StageData& d) {
  for (const BlockData& b : d.blocks) {
    if (!b.isTarget) continue;
    const Int3 dir = b.positions[1] - b.positions[0];
    return dir.x ? 0 : dir.y ? 1 : 2;
  }
  return -1;
}

// Each set opens as a panel in the stage list, whose pools of rows and spacers must hold all of it.
TEST_F(ShippedStages, EveryListedSetFitsTheStageListsRowsAndSpacers) {
  std::vector<const StageSet*> sets{&catalog->TutorialSet};
  for (const StageSet& s : catalog->stageSets) sets.push_back(&s);
  for (const StageSet& s : catalog->stageSetLegacy) sets.push_back(&s);
  for (const StageSet* s : sets) {
    EXPECT_EQ(StagePanelFault(*s), "") << s->key;
    const StagePanelPlan plan = PlanStagePanel(int(s->stages.size()), s->skinRepeatCount);
    EXPECT_EQ(plan.rowCount * StageManager::StageInRow >= int(s->stages.size()), true) << s->key;
  }
}

TEST_F(ShippedStages, MainListHoldsTheFourteenThemesInOrderWithARisingCurve) {
  const std::vector<std::string> names = {"THE EARTH", "MARS",      "SATURN",     "MERCURY", "PLUTO",
                                          "LUNAR",     "SOLAR",     "ORION",      "CASSIOPEIA", "NEBULA",
                                          "ANDROMEDA", "BLACK HOLE", "BIG BANG", "SUPERNOVA"};
  ASSERT_EQ(catalog->stageSets.size(), names.size());
  std::set<int> axes;
  std::set<int> sides;
  int previousMedian = 0;
  for (size_t s = 0; s < names.size(); ++s) {
    const StageSet& set = catalog->stageSets[s];
    SCOPED_TRACE(set.key);
    EXPECT_EQ(set.shownName, names[s]);
    EXPECT_FALSE(set.languageKey.empty());
    EXPECT_FALSE(set.analyticsKey.empty());
    if (s > 0) {
      EXPECT_GE(set.difficulty, catalog->stageSets[s - 1].difficulty);
    }
    ASSERT_EQ(set.stages.size(), 30u);
    std::vector<int> moves;
    for (const StageAsset& a : set.stages) {
      moves.push_back(a.move);
      const StageData d = Load(a);
      axes.insert(TargetAxis(d));
      sides.insert(std::max({d.size.x, d.size.y, d.size.z}));
    }
    EXPECT_TRUE(std::is_sorted(moves.begin(), moves.end())) << "best moves rise within the set";
    std::vector<int> sorted = moves;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_GT(sorted[15], previousMedian) << "each set is harder than the one before";
    previousMedian = sorted[15];
  }
  EXPECT_GE(catalog->stageSets.front().stages.front().move, 2);
  EXPECT_LE(catalog->stageSets.front().stages.front().move, 4);
  EXPECT_GE(catalog->stageSets.back().stages.back().move, 50);
  EXPECT_EQ(axes, (std::set<int>{0, 1, 2})) << "targets run along all three axes";
  EXPECT_TRUE(sides.count(3) && sides.count(6)) << "boxes range from three to six cells";
  const Int3 first = Load(catalog->stageSets.front().stages.front()).size;
  EXPECT_EQ(first, Int3(3, 3, 3));
}

TEST_F(ShippedStages, CatalogIndexesEveryKeyOnceAndTranslatesLegacyKeys) {
  std::vector<std::string> errors;
  SetModelLogSink([&](LogLevel level, const std::string& text) {
    if (level == LogLevel::Error) errors.push_back(text);
  });
  StageManager manager(*catalog);
  manager.LoadStages();
  SetModelLogSink(nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(manager.GetBestMove(catalog->stageSets[0].stages[0].name), catalog->stageSets[0].stages[0].move);
  EXPECT_EQ(manager.GetStageCount("SUPERNOVA"), 30);

  ASSERT_FALSE(catalog->stageSetLegacy.empty());
  for (const StageSet& set : catalog->stageSetLegacy) {
    SCOPED_TRACE(set.key);
    size_t hits = 0;
    for (size_t i = 0; i < set.stages.size(); ++i) {
      const std::string& key = set.stages[i].name;
      EXPECT_TRUE(manager.IsLegacyStage(key));
      const std::string now = StageManager::newKeyFromLegacyKey(key);
      EXPECT_NE(now, key) << "a legacy key must change under the translation";
      if (manager.HasStage(now)) {
        ++hits;
        // Legacy stars are counted against the old stage's own best.
        EXPECT_EQ(manager.GetLegacyStar(key, set.stages[i].move), 3);
      }
    }
    // The old sets had at most as many stages as today's; any stages beyond find no new key.
    EXPECT_EQ(hits, std::min<size_t>(set.stages.size(), 30)) << "every legacy stage within the set lands";
  }
  // Each of the three legacy marks of THE EARTH and the MARS mark are present.
  std::set<std::string> marks;
  for (const StageSet& set : catalog->stageSetLegacy) {
    const std::string& key = set.stages[0].name;
    if (key.find("TheEarth") != std::string::npos) {
      marks.insert(key.find("v3") != std::string::npos   ? "earth-v3"
                   : key.find("v2") != std::string::npos ? "earth-v2"
                                                         : "earth-none");
    } else if (key.find("Mars") != std::string::npos && key.find("_v2") != std::string::npos) {
      marks.insert("mars-v2");
    }
  }
  EXPECT_EQ(marks, (std::set<std::string>{"earth-v3", "earth-v2", "earth-none", "mars-v2"}));
}

TEST_F(ShippedStages, TutorialTeachesDraggingTurningAndAThreeMoveHint) {
  const StageSet& t = catalog->TutorialSet;
  ASSERT_EQ(t.stages.size(), 3u);
  // Stage 0: the target alone, one slide from the goal.
  const StageData drag = Load(t.stages[0]);
  EXPECT_EQ(t.stages[0].move, 1);
  EXPECT_EQ(drag.blocks.size(), 1u);
  // Stage 1: the target runs along z, into the box and away from the camera, which starts in front
  // of the low-z face. The block in its way lies beyond it and can step aside only after others
  // have moved (the render flows show it is out of sight at the start).
  const StageData turn = Load(t.stages[1]);
  ASSERT_EQ(TargetAxis(turn), 2);
  int target = -1, blocker = -1;
  Int3 ahead{0, 0, -1};
  for (size_t i = 0; i < turn.blocks.size(); ++i) {
    if (!turn.blocks[i].isTarget) continue;
    target = static_cast<int>(i);
    for (const Int3& c : turn.blocks[i].positions) ahead = c.z >= ahead.z ? Int3{c.x, c.y, c.z + 1} : ahead;
  }
  for (size_t i = 0; i < turn.blocks.size(); ++i) {
    for (const Int3& c : turn.blocks[i].positions) blocker = c == ahead ? static_cast<int>(i) : blocker;
  }
  ASSERT_GE(blocker, 0) << "nothing stands in the target's way";
  const std::vector<Move>& way = t.stages[1].solution;
  ASSERT_GE(way.size(), 3u);
  EXPECT_NE(way.front().index, blocker);
  EXPECT_EQ(way.back().index, target);
  // Stage 2: exactly three moves.
  EXPECT_EQ(t.stages[2].move, 3);
}

TEST_F(ShippedStages, DailySetCoversEveryGradeMostlyTheMiddleOnesWithNoRepeat) {
  const StageSet& daily = catalog->DailyPuzzleSet;
  ASSERT_GE(daily.stages.size(), 366u);
  auto grade = [](int move) { return move <= 10 ? 0 : move <= 25 ? 1 : move <= 35 ? 2 : move <= 50 ? 3 : 4; };
  std::map<int, int> grades;
  std::set<std::string> boards;
  for (const StageAsset& a : daily.stages) {
    ++grades[grade(a.move)];
    EXPECT_TRUE(boards.insert(Load(a).Save()).second) << a.name << " repeats an earlier day";
  }
  for (int g = 0; g <= 4; ++g) EXPECT_GT(grades[g], 0) << "grade " << g;
  EXPECT_GT(grades[1] + grades[2] + grades[3], static_cast<int>(daily.stages.size()) / 2);
  EXPECT_GE(StageManager(*catalog).IdxForDailyPuzzle("20240101"), 0);
}

// Taking any block out makes a stage easier. Checked on a spread of stages, so it stays quick.
TEST_F(ShippedStages, EveryBlockMatters) {
  std::vector<const StageAsset*> picked;
  for (const StageSet& set : catalog->stageSets) {
    for (size_t i = 0; i < set.stages.size(); i += 7) picked.push_back(&set.stages[i]);
  }
  for (size_t i = 0; i < catalog->DailyPuzzleSet.stages.size(); i += 41) picked.push_back(&catalog->DailyPuzzleSet.stages[i]);
  picked.push_back(&catalog->TutorialSet.stages[1]);
  picked.push_back(&catalog->TutorialSet.stages[2]);
  for (const StageAsset* a : picked) {
    SCOPED_TRACE(a->name);
    const StageData full = Load(*a);
    for (size_t b = 0; b < full.blocks.size(); ++b) {
      if (full.blocks[b].isTarget) continue;
      StageData less = full;
      less.blocks.erase(less.blocks.begin() + static_cast<long>(b));
      const SolveResult r = StageSolver::SolveStage(less);
      ASSERT_TRUE(r.isClear);
      EXPECT_LT(r.moveCount, a->move) << "block " << b << " does not matter";
    }
  }
}

}  // namespace
}  // namespace jamgrid
