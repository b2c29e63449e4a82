/*
 * Pins the exact results of the grid vector, block geometry, colour and line helpers with small
 * hand-checkable values. Each test builds its own inputs and shares no state, so they can run in
 * any order. Several expectations fix edge behaviour, such as division by zero or a hue of 360,
 * that callers could come to rely on.
 */
#include <gtest/gtest.h>

#include "model/Block.h"
#include "model/Int3.h"

using namespace jamgrid;

TEST(Int3, RoundsHalvesToEven) {
  EXPECT_EQ(Int3(Vec3f{2.5f, -1.5f, 0.49f}), Int3(2, -2, 0));
  EXPECT_EQ(Int3(Vec3f{3.5f, -0.5f, 0.51f}), Int3(4, 0, 1));
}

TEST(Int3, ArithmeticAndComparisons) {
  EXPECT_EQ(Int3(7, -7, 3) / 2, Int3(3, -3, 1));
  // Dividing by zero yields the zero vector instead of trapping.
  EXPECT_EQ(Int3(7, -7, 3) / 0, Int3::Zero);
  EXPECT_EQ(Int3(1, 2, 3) * Int3(2, 0, -1), Int3(2, 0, -3));
  EXPECT_TRUE(Int3(1, 2, 3) <= Int3(1, 5, 3));
  EXPECT_FALSE(Int3(1, 2, 3) <= Int3(0, 5, 9));
  // The order is partial: a comparison holds only if it holds on every axis, so here both <= and
  // >= are false.
  EXPECT_FALSE(Int3(1, 0, 0) <= Int3(0, 1, 0));
  EXPECT_FALSE(Int3(1, 0, 0) >= Int3(0, 1, 0));
  EXPECT_FALSE(Int3(1, 0, 0).Equals(std::string("[1,0,0]")));
  EXPECT_EQ(Int3::Clamp({-3, 4, 9}, {0, 0, 0}, {5, 5, 5}), Int3(0, 4, 5));
  EXPECT_EQ(Int3::Sign({-3, 0, 9}), Int3(-1, 0, 1));
  EXPECT_EQ(Int3::Manhattan({1, 2, 3}, {-1, 2, 7}), 6);
}

TEST(Int3, RotateAboutVertical) {
  struct Case { int rot; Int3 want; };
  // One turn maps (x, y, z) to (z, y, -x), and turns count modulo 4 with negatives allowed: 5 acts
  // as 1, and -6 as 2.
  for (const Case& c : {Case{1, {3, 2, -1}}, Case{-1, {-3, 2, 1}}, Case{3, {-3, 2, 1}}, Case{4, {1, 2, 3}},
                        Case{2, {-1, 2, -3}}, Case{5, {3, 2, -1}}, Case{-6, {-1, 2, -3}}})
    EXPECT_EQ(Int3::Rotate({1, 2, 3}, c.rot), c.want) << c.rot;
}

TEST(Int3, HashAndText) {
  // x is shifted by 22 bits and y by 11, with z in the lowest bits.
  EXPECT_EQ(Int3(1, 0, 0).GetHashCode(), 4194304);
  EXPECT_EQ(Int3(0, 1, 0).GetHashCode(), 2048);
  EXPECT_EQ(Int3(0, 0, 1).GetHashCode(), 1);
  // Bits shifted past 32 are lost.
  EXPECT_EQ(Int3(1024, 0, 0).GetHashCode(), 0);
  EXPECT_EQ(Int3(-1, 0, 12).ToString(), "[-1,0,12]");
}

TEST(BlockHelper, CellsAndBoxSpace) {
  // The box is centred on the origin: six cells of 0.2 span -0.6 to 0.6, so the centre of cell 0
  // is at -0.5.
  Vec3f p = BlockHelper::blockPosToWorldPos({6, 6, 6}, Int3{0, 0, 0}, 0.2f);
  EXPECT_FLOAT_EQ(p.x, -0.5f);
  EXPECT_FLOAT_EQ(p.z, -0.5f);
  Vec3f c = BlockHelper::blockPosToWorldPos({5, 5, 5}, Int3{2, 2, 2}, 0.2f);
  EXPECT_NEAR(c.x, 0, 1e-6);
  EXPECT_EQ(BlockHelper::WorldPosToblockpos({5, 5, 5}, c, 0.2f), Int3(2, 2, 2));
  for (Int3 cell : {Int3{0, 0, 0}, Int3{5, 3, 1}, Int3{2, 4, 5}})
    EXPECT_EQ(BlockHelper::WorldPosToblockpos({6, 5, 6}, BlockHelper::blockPosToWorldPos({6, 5, 6}, cell, 0.2f), 0.2f),
              cell);
  int visits = 0;
  Int3 lastCell;
  BlockHelper::sizeForeach({2, 3, 4}, [&](Int3 cell) { ++visits; lastCell = cell; });
  EXPECT_EQ(visits, 24);
  // The last cell visited is size minus one on each axis.
  EXPECT_EQ(lastCell, Int3(1, 2, 3));
}

TEST(BlockData, DirectionFollowsListOrder) {
  BlockData b({{2, 1, 0}, {1, 1, 0}}, false);
  // Second position minus first: (1,1,0) - (2,1,0).
  EXPECT_EQ(b.Direction(), Int3(-1, 0, 0));
  BlockData copy(b);
  copy.positions[0] = {0, 0, 0};
  EXPECT_EQ(b.positions[0], Int3(2, 1, 0));
}

TEST(BlockHelper, Colours) {
  Color target = BlockHelper::randomBlockColor(true, [](int) { return 3; });
  Color want;
  ASSERT_TRUE(ParseHtmlColor("#c56f82", want));
  EXPECT_EQ(target, want);
  Color other = BlockHelper::randomBlockColor(false, [](int n) { return n - 1; });
  ASSERT_TRUE(ParseHtmlColor("#54687a", want));
  EXPECT_EQ(other, want);
  Color g = BlockHelper::HSVToColor(120, 1, 1);
  EXPECT_FLOAT_EQ(g.g, 1);
  EXPECT_FLOAT_EQ(g.r, 0);
  // Hue 360 does not wrap round to red; it gives black.
  Color k = BlockHelper::HSVToColor(360, 1, 1);
  EXPECT_FLOAT_EQ(k.r + k.g + k.b, 0);
  Color mid = BlockHelper::HSVToColor(30, 1, 1);  // orange: X = 0.5
  EXPECT_FLOAT_EQ(mid.g, 0.5f);
}

TEST(LineConfig, CountsTextAndCrossing) {
  EXPECT_EQ(LineConfig::BlockCount(BlockConfig::TWO), 1);
  EXPECT_EQ(LineConfig::BlockCount(BlockConfig::GOAL), 1);
  EXPECT_EQ(LineConfig::BlockCount(BlockConfig::TWO_TWO), 0);
  // An axis holding -1 is free and is left out of the text.
  EXPECT_EQ(LineConfig(BlockConfig::TWO, {1, -1, 3}).ToString(), "[TWO] x=1 z=3 ");
  // Both lines fix z at 3 and each leaves free an axis the other fixes, so they meet at (1, 2, 3).
  EXPECT_TRUE(LineConfig::IsLineCross({1, -1, 3}, {-1, 2, 3}));
  EXPECT_FALSE(LineConfig::IsLineCross({1, -1, 3}, {-1, 2, 4}));
  EXPECT_FALSE(LineConfig::IsLineCross({1, -1, 3}, {2, -1, 3}));
}
