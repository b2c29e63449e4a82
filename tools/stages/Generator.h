#pragma once
// Searches for one hard, clean stage: simulated annealing over block placements, each candidate
// scored by the distance of the hardest board of its cluster; the winner starts from that board and
// keeps only blocks that matter.
#include <cstdint>
#include <vector>

#include "model/StageData.h"
#include "stages/Layout.h"

namespace jamgrid::stages {

struct StageRequest {
  Int3 size{3, 3, 3};
  int targetAxis = 0;
  int targetLen = 2;
  int minMove = 1;  // the search stops once the best move count lies in [minMove, maxMove]
  int maxMove = 99;
  int maxIterations = 4000;
  size_t maxBoards = 200000;  // larger clusters are refused (they make slow hints and checks)
  int maxBlocks = 0;          // 0: as many as the board-state number allows
  double fill = 0.5;          // share of the cells the first placement tries to cover
  double longShare = 0.34;    // share of new blocks three cells long (where the line allows)
  double sameLineShare = 0.0; // share of new blocks put on the line of a block already there
  Int3 core{0, 0, 0};
  double axisWeight[3] = {1, 1, 1};  // how often new blocks run along x, y and z         // when set, new blocks are placed inside this corner of the box only
  uint64_t seed = 1;
  int otherStates = 6;  // boards just off the solution stored with their ways
};

struct GeneratedStage {
  Layout layout;  // blocks in reading order, standing at the start board
  uint64_t start = 0;
  int move = 0;
  std::vector<Move> solution;
  std::vector<StateForHint> otherStates;
  size_t clusterSize = 0;
  int iterations = 0;
};

// Deterministic for a request. The result's move is 0 when nothing solvable was found.
GeneratedStage GenerateStage(const StageRequest& request);

// Stores the solution and other states for a finished layout at its start board (used for stages
// drawn by hand too). False when the layout cannot be solved.
bool FinishStage(GeneratedStage& stage, size_t maxBoards, int otherStates);

// Fewest moves from the layout's board with block `removed` taken out; a lower bound when the
// search hit `maxBoards`.
int MovesWithout(const Layout& layout, int removed, size_t maxBoards);

// Takes out every block whose removal leaves the start's best move count as it is, so each block
// left makes the stage harder. With `moveStart`, the start then moves to the hardest board of what
// is left (the count may rise). The layout's cluster must fit `maxBoards`; once a block is out,
// what is left may grow up to CleanedLimit(maxBoards). False when the layout cannot be solved.
bool Clean(Layout& layout, size_t maxBoards, bool moveStart);

// The cluster size a cleaned stage may reach: a generous limit, since a block that does not matter
// leaves a search as deep as the stage.
constexpr size_t CleanedLimit(size_t maxBoards) { return maxBoards * 10; }

// Small, fixed generator so a seed means the same stages on every platform and library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t state_;
};

}  // namespace jamgrid::stages
