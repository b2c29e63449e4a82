#include "stages/Generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "stages/Cluster.h"

namespace jamgrid::stages {
namespace {

struct Occupancy {
  explicit Occupancy(const Layout& l) : size(l.size), cells(216, 0) {
    for (const GenBlock& b : l.blocks) Mark(b, 1);
  }
  void Mark(const GenBlock& b, int v) {
    for (int t = b.pos; t < b.pos + b.len; ++t) cells[Index(b.Cell(t))] = static_cast<uint8_t>(v);
  }
  bool Fits(const GenBlock& b) const {
    if (b.pos < 0 || b.pos + b.len > size[b.axis]) return false;
    for (int t = b.pos; t < b.pos + b.len; ++t) {
      if (cells[Index(b.Cell(t))]) return false;
    }
    return true;
  }
  static int Index(Int3 c) { return c.x + 6 * (c.y + 6 * c.z); }
  Int3 size;
  std::vector<uint8_t> cells;
};

void OtherSides(Int3 size, int axis, int& su, int& sv) {
  su = axis == 0 ? size.y : size.x;
  sv = axis == 2 ? size.y : size.z;
}

bool HasRoom(const Layout& layout, const StageRequest& r) {
  if (r.maxBlocks > 0 && static_cast<int>(layout.blocks.size()) >= r.maxBlocks) return false;
  return layout.RoomForBlock();
}

GenBlock RandomBlock(const Layout& layout, const StageRequest& r, Rng& rng) {
  const Int3 area = r.core.x > 0 ? r.core : layout.size;
  GenBlock b;
  const double* w = r.axisWeight;
  const double pick = rng.Unit() * (w[0] + w[1] + w[2]);
  b.axis = pick < w[0] ? 0 : pick < w[0] + w[1] ? 1 : 2;
  const int side = area[b.axis];
  b.len = (side >= 3 && rng.Unit() < r.longShare) ? 3 : 2;
  if (b.len > side) b.len = 2;
  int su, sv;
  OtherSides(area, b.axis, su, sv);
  b.u = rng.Below(su);
  b.v = rng.Below(sv);
  b.pos = rng.Below(std::max(side - b.len + 1, 1));
  return b;
}

bool AddRandomBlock(Layout& layout, const StageRequest& r, Rng& rng, int tries) {
  if (!HasRoom(layout, r)) return false;
  Occupancy occ(layout);
  for (int k = 0; k < tries; ++k) {
    GenBlock b = RandomBlock(layout, r, rng);
    if (b.len > layout.size[b.axis] || !occ.Fits(b)) continue;
    layout.blocks.push_back(b);
    return true;
  }
  return false;
}

// A block on the line of a block already there: lines holding two blocks leave each little play,
// which is what keeps large boxes from falling apart into huge clusters.
bool AddOnSameLine(Layout& layout, const StageRequest& r, Rng& rng, int tries) {
  if (!HasRoom(layout, r) || layout.blocks.empty()) return false;
  Occupancy occ(layout);
  for (int k = 0; k < tries; ++k) {
    GenBlock b = layout.blocks[static_cast<size_t>(rng.Below(static_cast<int>(layout.blocks.size())))];
    const int side = layout.size[b.axis];
    b.target = false;
    b.len = (side >= 3 && rng.Unit() < r.longShare) ? 3 : 2;
    if (b.len >= side) continue;
    b.pos = rng.Below(side - b.len + 1);
    if (!occ.Fits(b)) continue;
    layout.blocks.push_back(b);
    return true;
  }
  return false;
}

bool AddBlock(Layout& layout, const StageRequest& r, Rng& rng) {
  if (rng.Unit() < r.sameLineShare && AddOnSameLine(layout, r, rng, 20)) return true;
  return AddRandomBlock(layout, r, rng, 40);
}

int RandomOther(const Layout& layout, Rng& rng) {
  const int n = static_cast<int>(layout.blocks.size());
  if (n < 2) return -1;
  const int t = layout.TargetIndex();
  int i = rng.Below(n - 1);
  if (i >= t) ++i;
  return i;
}

bool RemoveRandomBlock(Layout& layout, Rng& rng) {
  const int i = RandomOther(layout, rng);
  if (i < 0) return false;
  layout.blocks.erase(layout.blocks.begin() + i);
  return true;
}

// Moves a block elsewhere along its own line (possibly into another cluster of the same blocks).
bool ShiftRandomBlock(Layout& layout, Rng& rng) {
  const int i = rng.Below(static_cast<int>(layout.blocks.size()));
  GenBlock b = layout.blocks[i];
  Layout rest = layout;
  rest.blocks.erase(rest.blocks.begin() + i);
  Occupancy occ(rest);
  const int side = layout.size[b.axis];
  for (int k = 0; k < 8; ++k) {
    b.pos = rng.Below(side - b.len + 1);
    if (b.pos != layout.blocks[i].pos && occ.Fits(b)) {
      layout.blocks[i] = b;
      return true;
    }
  }
  return false;
}

Layout InitialLayout(const StageRequest& r, Rng& rng) {
  Layout layout;
  layout.size = r.size;
  GenBlock target;
  target.axis = r.targetAxis;
  target.len = r.targetLen;
  target.target = true;
  int su, sv;
  OtherSides(r.core.x > 0 ? r.core : r.size, r.targetAxis, su, sv);
  target.u = rng.Below(su);
  target.v = rng.Below(sv);
  target.pos = 0;
  layout.blocks.push_back(target);
  const int cells = r.size.x * r.size.y * r.size.z;
  int covered = target.len;
  while (covered < r.fill * cells && AddBlock(layout, r, rng)) covered += layout.blocks.back().len;
  return layout;
}

void MoveToBoard(Layout& layout, const Cluster& cluster, uint64_t board) {
  int digits[64];
  cluster.Decode(board, digits);
  for (size_t i = 0; i < layout.blocks.size(); ++i) layout.blocks[i].pos = digits[i];
}

constexpr int kTooLarge = -2;
constexpr int kUnsolvable = -1;

// Higher is better; overshooting the wanted range counts against a candidate.
double Fitness(int d, const StageRequest& r) {
  if (d < 0) return -1000;
  if (d > r.maxMove) return r.maxMove - 2.0 * (d - r.maxMove);
  return d;
}

struct Scored {
  Layout layout;
  int move = kUnsolvable;
  size_t size = 0;
  std::shared_ptr<const Cluster> cluster;  // the explored cluster of `layout`, when it was not too large
};

// The same blocks on the same lines, wherever they stand along them.
bool SameBlocks(const Layout& a, const Layout& b) {
  if (a.size != b.size || a.blocks.size() != b.blocks.size()) return false;
  for (size_t i = 0; i < a.blocks.size(); ++i) {
    const GenBlock& x = a.blocks[i];
    const GenBlock& y = b.blocks[i];
    if (x.axis != y.axis || x.len != y.len || x.u != y.u || x.v != y.v || x.target != y.target) return false;
  }
  return true;
}

// Scores a candidate and moves its blocks to one of the hardest boards of its cluster. A candidate
// that only stands elsewhere in `from`'s cluster (a block slid along its line to a board of the
// same cluster, or a step that changed nothing) has that very cluster, so it is not explored again.
Scored Score(Layout layout, Rng& rng, size_t limit, const Scored* from = nullptr) {
  Scored s;
  std::shared_ptr<const Cluster> cluster;
  if (from && from->cluster && from->cluster->Size() <= limit && SameBlocks(layout, from->layout) &&
      from->cluster->Contains(from->cluster->Encode(layout))) {
    cluster = from->cluster;
  } else {
    auto fresh = std::make_shared<Cluster>(layout);
    if (fresh->Explore(fresh->Encode(layout), limit)) cluster = std::move(fresh);
  }
  if (!cluster) {
    s.move = kTooLarge;
  } else {
    s.move = cluster->MaxDistance();
    s.size = cluster->Size();
    if (s.move > 0) {
      const auto& hardest = cluster->Hardest();
      MoveToBoard(layout, *cluster, hardest[rng.Below(static_cast<int>(hardest.size()))]);
    }
  }
  s.layout = std::move(layout);
  s.cluster = std::move(cluster);
  return s;
}

Layout Mutate(const Scored& current, const StageRequest& r, Rng& rng) {
  Layout c = current.layout;
  if (current.move == kTooLarge) {
    // Too much freedom: another block, or a block that stands somewhere else.
    if (!AddBlock(c, r, rng)) {
      RemoveRandomBlock(c, rng);
      AddBlock(c, r, rng);
    }
    return c;
  }
  if (current.move == kUnsolvable || current.move == 0) {
    if (rng.Below(2)) RemoveRandomBlock(c, rng);
    else ShiftRandomBlock(c, rng);
    return c;
  }
  const int op = rng.Below(20);
  if (op < 6) {
    AddBlock(c, r, rng);
  } else if (op < 10) {
    RemoveRandomBlock(c, rng);
  } else if (op < 17) {
    RemoveRandomBlock(c, rng);
    AddBlock(c, r, rng);
  } else {
    ShiftRandomBlock(c, rng);
  }
  return c;
}

}  // namespace

int MovesWithout(const Layout& layout, int removed, size_t maxBoards) {
  Layout less = layout;
  less.blocks.erase(less.blocks.begin() + removed);
  Cluster cluster(less);
  const int d = cluster.SolveDistance(cluster.Encode(less), maxBoards);
  if (d >= 0) return d;
  if (d == -1) return 1 << 20;  // cannot happen: taking a block away never blocks the target
  return -d - 2;                // searched that deep without reaching the goal
}

bool Clean(Layout& layout, size_t maxBoards, bool moveStart) {
  // A block taken out frees the blocks it held, so what is left may have a larger cluster than the
  // limit the candidate was chosen under; it is still the same puzzle, one block leaner.
  size_t limit = maxBoards;
  for (;;) {
    Cluster cluster(layout);
    const uint64_t start = cluster.Encode(layout);
    if (!cluster.Explore(start, limit) || cluster.MaxDistance() <= 0) return false;
    if (moveStart) MoveToBoard(layout, cluster, cluster.Hardest().front());
    const int d = moveStart ? cluster.MaxDistance() : cluster.Distance(start);
    if (d <= 0) return false;
    bool removed = false;
    for (size_t i = 0; i < layout.blocks.size() && !removed; ++i) {
      if (layout.blocks[i].target) continue;
      if (MovesWithout(layout, static_cast<int>(i), CleanedLimit(maxBoards)) >= d) {
        layout.blocks.erase(layout.blocks.begin() + static_cast<long>(i));
        removed = true;
        limit = CleanedLimit(maxBoards);
      }
    }
    if (!removed) return true;
  }
}

bool FinishStage(GeneratedStage& stage, size_t maxBoards, int otherStates) {
  stage.layout = Canonical(stage.layout);
  Cluster cluster(stage.layout);
  stage.start = cluster.Encode(stage.layout);
  if (!cluster.Explore(stage.start, maxBoards)) return false;
  stage.move = cluster.Distance(stage.start);
  if (stage.move <= 0) return false;
  stage.clusterSize = cluster.Size();
  stage.solution = cluster.ShortestPath(stage.start);

  // Boards one move off the stored way, spread along it, each with its own shortest way.
  std::vector<uint64_t> path{stage.start};
  for (const Move& m : stage.solution) path.push_back(cluster.Apply(path.back(), m));
  std::vector<uint64_t> onPath = path;
  std::sort(onPath.begin(), onPath.end());
  std::vector<uint64_t> candidates;
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    for (const Move& m : cluster.MovesOf(path[k])) {
      const uint64_t b = cluster.Apply(path[k], m);
      if (std::binary_search(onPath.begin(), onPath.end(), b)) continue;
      if (cluster.Distance(b) <= 0) continue;
      if (std::find(candidates.begin(), candidates.end(), b) == candidates.end()) candidates.push_back(b);
    }
  }
  stage.otherStates.clear();
  const size_t want = std::min(candidates.size(), static_cast<size_t>(std::max(otherStates, 0)));
  for (size_t j = 0; j < want; ++j) {
    const uint64_t b = candidates[j * candidates.size() / want];
    stage.otherStates.push_back({b, cluster.ShortestPath(b)});
  }
  return true;
}

GeneratedStage GenerateStage(const StageRequest& r) {
  Rng rng(r.seed);
  const auto inRange = [&](int d) { return d >= r.minMove && d <= r.maxMove; };
  Scored best;
  best.move = kUnsolvable;
  int iterations = 0;
  const bool trace = std::getenv("JAMGRID_STAGES_TRACE") != nullptr;
  // Chains restart from a fresh placement when they stall, so one bad start cannot eat the budget.
  const int stallLimit = std::clamp(r.maxIterations / 6, 300, 3000);
  while (iterations < r.maxIterations && !inRange(best.move)) {
    Scored current = Score(InitialLayout(r, rng), rng, r.maxBoards);
    double chainBest = Fitness(current.move, r);
    int sinceGain = 0;
    for (; iterations < r.maxIterations && sinceGain < stallLimit; ++iterations, ++sinceGain) {
      // A step that multiplies the cluster is almost never a better puzzle, and refusing it early
      // keeps each step about as cheap as the current cluster.
      const size_t limit = current.move == kTooLarge ? r.maxBoards : std::clamp<size_t>(current.size * 6, 4000, r.maxBoards);
      Scored s = Score(Mutate(current, r, rng), rng, limit, &current);
      const double progress = static_cast<double>(iterations) / r.maxIterations;
      const double temperature = 0.8 * (1.0 - progress) + 0.15;
      const double delta = Fitness(s.move, r) - Fitness(current.move, r);
      if (delta >= 0 || rng.Unit() < std::exp(delta / temperature)) current = std::move(s);
      if (Fitness(current.move, r) > chainBest) {
        chainBest = Fitness(current.move, r);
        sinceGain = 0;
      }
      if (Fitness(current.move, r) > Fitness(best.move, r)) {
        best = current;
        best.cluster.reset();  // only the chain's current cluster is ever reused
      }
      if (trace) {
        std::fprintf(stderr, "it %d cur %d size %zu blocks %zu best %d\n", iterations, current.move, current.size,
                     current.layout.blocks.size(), best.move);
      }
      if (inRange(best.move)) break;
    }
  }
  GeneratedStage out;
  out.iterations = iterations;
  out.layout = best.layout;
  if (best.move <= 0) return out;
  Layout moved = best.layout;
  if (Clean(moved, r.maxBoards, true) &&
      FinishStage((out.layout = moved, out), CleanedLimit(r.maxBoards), r.otherStates) &&
      (inRange(out.move) || !inRange(best.move))) {
    return out;
  }
  // Moving the start overshot the range: clean around the chosen start instead.
  out = GeneratedStage{};
  out.iterations = iterations;
  out.layout = best.layout;
  if (Clean(out.layout, r.maxBoards, false)) FinishStage(out, CleanedLimit(r.maxBoards), r.otherStates);
  return out;
}

}  // namespace jamgrid::stages
