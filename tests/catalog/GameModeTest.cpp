// The per-mode table: a row out of place would give one mode another's screens and next stage.
#include <gtest/gtest.h>

#include "catalog/GameMode.h"

using namespace jamgrid;

TEST(ModeTable, EachModeFindsItsOwnRowAndItsStoredName) {
  struct Case {
    GameMode mode;
    const char* name;
    NextStage next;
  };
  for (Case c : {Case{GameMode::Tutorial, "Tutorial", NextStage::Tutorial}, Case{GameMode::Basic, "Basic", NextStage::Themes},
                 Case{GameMode::Challenge, "Challenge", NextStage::Themes}, Case{GameMode::Daily, "Daily", NextStage::None}}) {
    const ModeTable& row = ModeOf(c.mode);
    EXPECT_EQ(row.mode, c.mode) << c.name;
    EXPECT_STREQ(GameModeName(c.mode), c.name);
    EXPECT_EQ(GameModeFromName(c.name), c.mode);
    EXPECT_EQ(row.next, c.next) << c.name;
    // A list mode is a themed mode, and its toggle leads to the other themed mode.
    EXPECT_TRUE(ModeOf(row.listMode).themed) << c.name;
    EXPECT_TRUE(ModeOf(row.otherList).themed) << c.name;
    EXPECT_NE(ModeOf(ModeOf(row.listMode).otherList).mode, row.listMode) << c.name;
  }
  EXPECT_EQ(GameModeFromName("basic"), std::nullopt) << "names are exact";
  EXPECT_EQ(GameModeFromName(""), std::nullopt);
}
