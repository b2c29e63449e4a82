// The stage generator's cleaning step: every block left must matter, even when taking a block out
// lets the rest of the box loosen up. And a cluster is one and the same from any of its boards,
// which the search relies on when a step only moves blocks to another board of the same cluster.
#include <gtest/gtest.h>

#include "stages/Cluster.h"
#include "stages/Generator.h"

namespace {

using namespace jamgrid;
using namespace jamgrid::stages;

GenBlock Block(int axis, int u, int v, int pos, bool target = false) {
  GenBlock b;
  b.axis = axis;
  b.u = u;
  b.v = v;
  b.pos = pos;
  b.target = target;
  return b;
}

// On the floor of a 6 x 6 x 2 box the target needs one block lifted out of its row: two moves.
// Along the back wall a post standing through both layers jams four blocks that have nothing to
// do with the target; without the post they slide freely and the cluster grows ninefold.
Layout JammedCorner() {
  Layout l;
  l.size = {6, 6, 2};
  l.blocks = {
      Block(0, 0, 0, 0, true),  // target along x on the floor
      Block(1, 3, 0, 0),        // in its row, lifted out along y
      Block(2, 2, 5, 0),        // the post: as tall as the box, never moves
      Block(0, 5, 1, 0), Block(0, 5, 1, 3), Block(0, 5, 0, 0), Block(0, 5, 0, 3),
  };
  return l;
}

TEST(StageGenerator, CleaningKeepsOnlyBlocksThatMatterEvenWhenTheClusterGrows) {
  Layout layout = JammedCorner();
  Cluster before(layout);
  ASSERT_TRUE(before.Explore(before.Encode(layout), 1u << 20));
  const size_t size = before.Size();
  ASSERT_EQ(before.Distance(before.Encode(layout)), 2);

  // Taking the post out first loosens the four blocks beyond the limit the layout was found under;
  // that must not make the stage count as unsolvable.
  ASSERT_TRUE(Clean(layout, size, false));
  ASSERT_EQ(layout.blocks.size(), 2u);
  EXPECT_TRUE(layout.blocks[0].target);
  EXPECT_EQ(layout.blocks[1].axis, 1);

  Cluster after(layout);
  ASSERT_TRUE(after.Explore(after.Encode(layout), 1u << 20));
  EXPECT_EQ(after.Distance(after.Encode(layout)), 2);
}

TEST(StageGenerator, AClusterIsTheSameFromEveryBoardInIt) {
  const Layout layout = JammedCorner();
  Cluster first(layout);
  ASSERT_TRUE(first.Explore(first.Encode(layout), 1u << 20));
  ASSERT_GT(first.Size(), 50u);
  const int far = first.MaxDistance();
  ASSERT_GE(far, 2);
  std::vector<uint64_t> boards = {first.BoardsAt(0).back(), first.BoardsAt(1).front(), first.Hardest().back()};
  for (uint64_t from : boards) {
    SCOPED_TRACE(from);
    ASSERT_TRUE(first.Contains(from));
    Cluster again(layout);
    ASSERT_TRUE(again.Explore(from, 1u << 20));
    EXPECT_EQ(again.Size(), first.Size());
    EXPECT_EQ(again.MaxDistance(), far);
    EXPECT_EQ(again.Hardest(), first.Hardest());
    for (int d = 0; d <= far; ++d) EXPECT_EQ(again.BoardsAt(d).size(), first.BoardsAt(d).size()) << d;
  }
  // The target pushed into the block that stands in its row: no board of the cluster.
  Layout overlapping = layout;
  overlapping.blocks[0].pos = 2;
  EXPECT_FALSE(first.Contains(first.Encode(overlapping)));
}

}  // namespace
