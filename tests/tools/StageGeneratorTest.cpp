// The stage generator's cleaning step: every block left must matter, even when taking a block out
// lets the rest of the box loosen up.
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

}  // namespace
