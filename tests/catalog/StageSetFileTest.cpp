/*
 * Tests reading and writing stage sets as JSON, first on text alone and then on a directory.
 * WriteSet and ParseSet are checked as inverses on a sample that fills the optional members too,
 * and faulty texts must give no set and a message naming file and place. The CatalogDir tests
 * write a whole catalog, in which catalog.json lists the set files, and then damage single files
 * to see which one ReadCatalog blames.
 */
#include "catalog/StageSetFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace jamgrid {
namespace {

namespace fs = std::filesystem;

// Name is left unset, so the names seen after reading are filled in by the reader and not carried
// over. The colour parts are binary fractions, which lets the tests compare them exactly after the
// trip through text.
StageSet SampleSet() {
  StageSet set;
  set.key = "Sample";
  set.shownName = "SAMPLE";
  set.languageKey = "THEME_SAMPLE";
  set.analyticsKey = "99sample";
  set.difficulty = StageSetDifficulty::Expert;
  set.skinRepeatCount = 9;
  set.ThemeUILeftColor = {0.25f, 0.5f, 0.75f, 1};
  set.ThemeUIRightColor = {1, 0.125f, 0, 0.5f};
  StageAsset a;
  a.name = "Sample_01";
  a.stage = "aa. ... ...\n**b ..b ...\n";
  a.move = 2;
  a.solution = {{1, 1}, {0, 1}};
  // A double would round this hash to 18446744073709551616, so the format keeps it as a decimal
  // string and refuses a JSON number in its place.
  a.otherStates.push_back({18446744073709551557ull, {{2, -1}, {0, 1}}});  // beyond 2^53
  set.stages.push_back(a);
  return set;
}

TEST(StageSetFile, RoundTripKeepsEveryFieldAndFull64BitNumbers) {
  StageSet set = SampleSet();
  std::string error;
  auto back = StageSetFile::ParseSet(StageSetFile::WriteSet(set), "Sample.json", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->name, "Sample");
  EXPECT_EQ(back->key, set.key);
  EXPECT_EQ(back->shownName, set.shownName);
  EXPECT_EQ(back->languageKey, set.languageKey);
  EXPECT_EQ(back->analyticsKey, set.analyticsKey);
  EXPECT_EQ(back->difficulty, StageSetDifficulty::Expert);
  EXPECT_EQ(back->skinRepeatCount, 9);
  EXPECT_EQ(back->ThemeUILeftColor, set.ThemeUILeftColor);
  EXPECT_EQ(back->ThemeUIRightColor, set.ThemeUIRightColor);
  ASSERT_EQ(back->stages.size(), 1u);
  const StageAsset& a = back->stages[0];
  EXPECT_EQ(a.name, "Sample_01");
  EXPECT_EQ(a.stage, set.stages[0].stage);
  EXPECT_EQ(a.move, 2);
  EXPECT_EQ(a.solution, set.stages[0].solution);
  ASSERT_EQ(a.otherStates.size(), 1u);
  EXPECT_EQ(a.otherStates[0].stateHash, 18446744073709551557ull);
  EXPECT_EQ(a.otherStates[0].solution, set.stages[0].otherStates[0].solution);
}

TEST(StageSetFile, OptionalMembersTakeTheirDefaults) {
  std::string error;
  auto set = StageSetFile::ParseSet(
      R"({"key":"K","shownName":"S","languageKey":"L","analyticsKey":"A","difficulty":"Easy",
          "stages":[{"name":"n","stage":"**.","move":1,"solution":[[0,1]]}]})",
      "K.json", &error);
  ASSERT_TRUE(set) << error;
  // An absent repeat count becomes 1 and absent colours become opaque white, while absent
  // otherStates give an empty list.
  EXPECT_EQ(set->skinRepeatCount, 1);
  EXPECT_EQ(set->ThemeUILeftColor, (Color{1, 1, 1, 1}));
  EXPECT_TRUE(set->stages[0].otherStates.empty());
}

TEST(StageSetFile, MalformedTextIsAnErrorNamingTheFileAndThePlace) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  // From the unknown difficulty on, each text has a single fault for the message to point at. The
  // hash 12 is refused because it is a number and not a string, and 18446744073709551616 is one
  // more than 64 bits can hold.
  const Case cases[] = {
      {"{ not json", "parse"},
      {"[]", "expected an object"},
      {R"({"key":"K"})", "missing \"shownName\""},
      {R"({"key":"K","shownName":"S","languageKey":"L","analyticsKey":"A","difficulty":"Insane","stages":[]})",
       "unknown difficulty"},
      {R"({"key":"K","shownName":"S","languageKey":"L","analyticsKey":"A","difficulty":"Easy",
           "stages":[{"name":"n","stage":"**.","move":"3","solution":[]}]})",
       "stages[0].move"},
      {R"({"key":"K","shownName":"S","languageKey":"L","analyticsKey":"A","difficulty":"Easy",
           "stages":[{"name":"n","stage":"**.","move":1,"solution":[[0]]}]})",
       "stages[0].solution[0]"},
      {R"({"key":"K","shownName":"S","languageKey":"L","analyticsKey":"A","difficulty":"Easy",
           "stages":[{"name":"n","stage":"**.","move":1,"solution":[],
                      "otherStates":[{"stateHash":12,"solution":[]}]}]})",
       "otherStates[0].stateHash"},
      {R"({"key":"K","shownName":"S","languageKey":"L","analyticsKey":"A","difficulty":"Easy",
           "stages":[{"name":"n","stage":"**.","move":1,"solution":[],
                      "otherStates":[{"stateHash":"18446744073709551616","solution":[]}]}]})",
       "not a 64-bit decimal number"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case keeps an earlier message from satisfying the checks.
    std::string error;
    EXPECT_FALSE(StageSetFile::ParseSet(c.text, "dir/Broken.json", &error)) << c.text;
    EXPECT_NE(error.find("dir/Broken.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

class CatalogDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps the fixture's tests in separate directories, and the removal clears what
    // a stopped run left behind. The directory is not created here, so WriteCatalog has to do
    // that.
    dir = fs::temp_directory_path() / ("jamgrid_catalog_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(CatalogDir, WrittenCatalogReadsBack) {
  StageCatalog catalog;
  catalog.stageSets.push_back(SampleSet());
  // The copies are otherwise equal, so distinct keys let the checks tell them apart after reading.
  // A key also shows up as a file name: the Tutorial set lies in Tutorial.json.
  StageSet second = SampleSet();
  second.key = "Second";
  catalog.stageSets.push_back(second);
  catalog.TutorialSet = SampleSet();
  catalog.TutorialSet.key = "Tutorial";
  catalog.DailyPuzzleSet = SampleSet();
  catalog.DailyPuzzleSet.key = "DailyPuzzles";
  StageSet old = SampleSet();
  old.key = "Old";
  catalog.stageSetLegacy.push_back(old);
  std::string error;
  ASSERT_TRUE(StageSetFile::WriteCatalog(dir, catalog, &error)) << error;
  auto back = StageSetFile::ReadCatalog(dir, &error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->stageSets.size(), 2u);
  EXPECT_EQ(back->stageSets[1].key, "Second");
  EXPECT_EQ(back->stageSets[1].name, "Second");
  EXPECT_EQ(back->stageSetLegacy.at(0).key, "Old");
  EXPECT_EQ(back->TutorialSet.key, "Tutorial");
  EXPECT_EQ(back->DailyPuzzleSet.key, "DailyPuzzles");
  // Temporary files must be gone once writing has succeeded.
  for (const auto& entry : fs::directory_iterator(dir)) EXPECT_NE(entry.path().extension(), ".tmp");
}

TEST_F(CatalogDir, MissingOrBrokenFilesAreNamedInTheError) {
  StageCatalog catalog;
  catalog.stageSets.push_back(SampleSet());
  catalog.TutorialSet = SampleSet();
  catalog.TutorialSet.key = "Tutorial";
  catalog.DailyPuzzleSet = SampleSet();
  catalog.DailyPuzzleSet.key = "DailyPuzzles";
  std::string error;
  ASSERT_TRUE(StageSetFile::WriteCatalog(dir, catalog, &error)) << error;

  fs::remove(dir / "Tutorial.json");
  EXPECT_FALSE(StageSetFile::ReadCatalog(dir, &error));
  EXPECT_NE(error.find("Tutorial.json"), std::string::npos) << error;

  // The unnamed stream closes at the end of the statement, so the cut-off text is on disk before
  // ReadCatalog runs.
  std::ofstream(dir / "Tutorial.json") << R"({"key": "Tutorial", )";
  EXPECT_FALSE(StageSetFile::ReadCatalog(dir, &error));
  EXPECT_NE(error.find("Tutorial.json"), std::string::npos) << error;

  // This replaces the written index. A set name with a folder part is refused, and the blame falls
  // on catalog.json and not on a set file.
  std::ofstream(dir / "catalog.json") << R"({"main": ["../Sample.json"], "legacy": [], "tutorial": "T", "daily": "D"})";
  EXPECT_FALSE(StageSetFile::ReadCatalog(dir, &error));
  EXPECT_NE(error.find("catalog.json"), std::string::npos) << error;
  EXPECT_NE(error.find("not a plain file name"), std::string::npos) << error;

  fs::remove(dir / "catalog.json");
  EXPECT_FALSE(StageSetFile::ReadCatalog(dir, &error));
  EXPECT_NE(error.find("catalog.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace jamgrid
