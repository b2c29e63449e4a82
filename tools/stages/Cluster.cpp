/*
 * Holds a sliding-block layout's boards as single numbers, one digit per block, and searches them
 * breadth first. Explore collects the boards reachable from a start, then sweeps back from the
 * solved ones to give each its distance, which the path and distance queries read afterwards.
 * SolveDistance looks for the nearest goal alone and can stop early. Both searches use boards_ as
 * the list of found boards and the queue at once, with a hash table over it, so running either one
 * discards the other's results.
 */
#include "stages/Cluster.h"

#include <algorithm>
#include <bit>

namespace jamgrid::stages {
namespace {
constexpr uint64_t kHashMul = 0x9E3779B97F4A7C15ull;

// Calls f with the base as a compile-time constant.
template <class F>
decltype(auto) WithBase(uint64_t base, F&& f) {
  switch (base) {
    case 2:
      return f(std::integral_constant<uint64_t, 2>{});
    case 3:
      return f(std::integral_constant<uint64_t, 3>{});
    case 4:
      return f(std::integral_constant<uint64_t, 4>{});
    default:
      return f(std::integral_constant<uint64_t, 5>{});
  }
}
}  // namespace

Cluster::Cluster(const Layout& layout) : moves_(layout.ToStageData()) {
  n_ = static_cast<int>(layout.blocks.size());
  base_ = static_cast<uint64_t>(std::max(layout.Base(), 2));
  target_ = layout.TargetIndex();
  lines_.resize(n_);
  uint64_t pow = 1;
  for (int i = 0; i < n_; ++i) {
    const GenBlock& b = layout.blocks[i];
    Line& line = lines_[i];
    line.len = b.len;
    line.lineLen = layout.Side(b.axis);
    // A block's place value: in base 4, blocks 0, 1 and 2 weigh 1, 4 and 16, so positions 2, 0, 3
    // make board 2 + 0 + 48 = 50.
    line.pow = pow;
    pow *= base_;
  }
  maxMoves_ = static_cast<size_t>(moves_.MaxMoves());
  Reset();
}

uint64_t Cluster::Encode(const Layout& layout) const {
  uint64_t s = 0;
  for (int i = 0; i < n_; ++i) s += static_cast<uint64_t>(layout.blocks[i].pos) * lines_[i].pow;
  return s;
}

void Cluster::Decode(uint64_t s, int* digits) const {
  for (int i = 0; i < n_; ++i) {
    const uint64_t q = s / base_;
    digits[i] = static_cast<int>(s - q * base_);
    s = q;
  }
}

// Solved means the target's far end touches the end of its line: length 2 on a line of 6 is solved
// at position 4. Without a target no board is solved.
bool Cluster::IsSolved(const int* digits) const {
  return target_ >= 0 && digits[target_] + lines_[target_].len == lines_[target_].lineLen;
}

template <uint64_t B, class F>
void Cluster::ForEachNeighbour(uint64_t s, F&& f) const {
  moves_.ForEachNeighbour<B>(s, [&](uint64_t next, const Move& m) { f(next, m.index, m.delta); });
}

template <class F>
void Cluster::ForEachNeighbourAny(uint64_t s, F&& f) const {
  WithBase(base_, [&](auto b) { ForEachNeighbour<decltype(b)::value>(s, f); });
}

std::vector<Move> Cluster::MovesOf(uint64_t board) const { return moves_.MovesOf(board); }

uint64_t Cluster::Apply(uint64_t board, const Move& m) const {
  // A negative delta wraps in unsigned arithmetic and still lands right: board 50 with delta -1 at
  // weight 16 gives 34.
  return board + static_cast<uint64_t>(static_cast<int64_t>(m.delta)) * lines_[m.index].pow;
}

void Cluster::Reset() {
  boards_.clear();
  dist_.clear();
  hardest_.clear();
  maxDistance_ = -1;
  // Size, mask and shift must agree: 1024 slots, mask 1023, and a shift of 64 - 10 so that the
  // hash's top 10 bits pick the slot.
  table_.assign(1024, 0);
  tableMask_ = 1023;
  tableShift_ = 54;
}

// Returns the board's index + 1, or 0 when it is absent. The probing ends because Insert keeps at
// least 40% of the slots empty.
uint32_t Cluster::Find(uint64_t board) const {
  uint32_t slot = static_cast<uint32_t>((board * kHashMul) >> tableShift_);
  for (;;) {
    const uint32_t v = table_[slot];
    if (v == 0 || boards_[v - 1] == board) return v;
    slot = (slot + 1) & tableMask_;
  }
}

// The board must not be in the table yet; callers look it up first. The 615th board outgrows 1024
// slots (6150 > 6144), and as it is already in boards_, the rebuild places it too.
void Cluster::Insert(uint64_t board) {
  boards_.push_back(board);
  if (boards_.size() * 10 > table_.size() * 6) {
    table_.assign(table_.size() * 2, 0);
    tableMask_ = static_cast<uint32_t>(table_.size() - 1);
    --tableShift_;
    for (size_t i = 0; i < boards_.size(); ++i) {
      uint32_t slot = static_cast<uint32_t>((boards_[i] * kHashMul) >> tableShift_);
      while (table_[slot]) slot = (slot + 1) & tableMask_;
      table_[slot] = static_cast<uint32_t>(i + 1);
    }
    return;
  }
  uint32_t slot = static_cast<uint32_t>((board * kHashMul) >> tableShift_);
  while (table_[slot]) slot = (slot + 1) & tableMask_;
  table_[slot] = static_cast<uint32_t>(boards_.size());
}

bool Cluster::Explore(uint64_t start, size_t maxBoards) {
  return WithBase(base_, [&](auto b) { return ExploreImpl<decltype(b)::value>(start, maxBoards); });
}

template <uint64_t B>
bool Cluster::ExploreImpl(uint64_t start, size_t maxBoards) {
  Reset();
  adj_.clear();
  adjStart_.clear();
  Insert(start);
  std::vector<uint64_t> near(maxMoves_ + 1);
  for (size_t head = 0; head < boards_.size(); ++head) {
    bool full = false;
    adjStart_.push_back(static_cast<uint32_t>(adj_.size()));
    // The lookups of one board's neighbours are independent: fetch all their slots, then the
    // boards those slots name, before the first lookup waits on memory.
    size_t count = 0;
    ForEachNeighbour<B>(boards_[head], [&](uint64_t next, int, int) { near[count++] = next; });
    for (size_t k = 0; k < count; ++k) __builtin_prefetch(&table_[static_cast<uint32_t>((near[k] * kHashMul) >> tableShift_)]);
    for (size_t k = 0; k < count; ++k) {
      const uint32_t v = table_[static_cast<uint32_t>((near[k] * kHashMul) >> tableShift_)];
      if (v) __builtin_prefetch(&boards_[v - 1]);
    }
    for (size_t k = 0; k < count && !full; ++k) {
      const uint64_t next = near[k];
      if (const uint32_t v = Find(next)) {
        adj_.push_back(v - 1);
        continue;
      }
      // Tested just for boards not seen before, so a cluster of exactly maxBoards still succeeds.
      if (boards_.size() >= maxBoards) {
        full = true;
        break;
      }
      Insert(next);
      adj_.push_back(static_cast<uint32_t>(boards_.size() - 1));
    }
    // dist_ stays empty here, which is how Distance and Contains know there is no result.
    if (full) {
      adj_.clear();
      adj_.shrink_to_fit();
      adjStart_.clear();
      adjStart_.shrink_to_fit();
      return false;
    }
  }
  adjStart_.push_back(static_cast<uint32_t>(adj_.size()));
  // Distances: a breadth-first sweep outwards from every solved board (moves are reversible).
  dist_.assign(boards_.size(), -1);
  std::vector<uint32_t> queue;
  queue.reserve(boards_.size());
  int digits[64];
  for (size_t i = 0; i < boards_.size(); ++i) {
    Decode(boards_[i], digits);
    if (IsSolved(digits)) {
      dist_[i] = 0;
      queue.push_back(static_cast<uint32_t>(i));
    }
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t index = queue[head];
    const int16_t next = static_cast<int16_t>(dist_[index] + 1);
    for (uint32_t k = adjStart_[index]; k < adjStart_[index + 1]; ++k) {
      const uint32_t v = adj_[k];
      if (dist_[v] < 0) {
        dist_[v] = next;
        queue.push_back(v);
      }
    }
  }
  // Only the sweep needs the moves.
  adj_.clear();
  adj_.shrink_to_fit();
  adjStart_.clear();
  adjStart_.shrink_to_fit();
  for (size_t i = 0; i < boards_.size(); ++i) {
    if (dist_[i] > maxDistance_) {
      maxDistance_ = dist_[i];
      hardest_.clear();
    }
    if (dist_[i] == maxDistance_ && maxDistance_ >= 0) hardest_.push_back(boards_[i]);
  }
  // Discovery order depends on the start; sorted, the list is the same from whichever board the
  // cluster was explored.
  std::sort(hardest_.begin(), hardest_.end());
  return true;
}

int Cluster::Distance(uint64_t board) const {
  if (dist_.empty()) return -1;
  const uint32_t v = Find(board);
  return v ? dist_[v - 1] : -1;
}

std::vector<Move> Cluster::ShortestPath(uint64_t board) const {
  std::vector<Move> path;
  int d = Distance(board);
  while (d > 0) {
    bool stepped = false;
    // The board goes in by value, so changing it inside does not disturb the enumeration;
    // `stepped` makes the old board's remaining neighbours pass unused.
    ForEachNeighbourAny(board, [&](uint64_t next, int i, int delta) {
      if (stepped || Distance(next) != d - 1) return;
      path.emplace_back(i, delta);
      board = next;
      stepped = true;
    });
    --d;
  }
  return path;
}

std::vector<uint64_t> Cluster::BoardsAt(int d) const {
  std::vector<uint64_t> out;
  for (size_t i = 0; i < boards_.size(); ++i) {
    if (dist_[i] == d) out.push_back(boards_[i]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

int Cluster::SolveDistance(uint64_t start, size_t maxBoards) {
  return WithBase(base_, [&](auto b) { return SolveDistanceImpl<decltype(b)::value>(start, maxBoards); });
}

template <uint64_t B>
int Cluster::SolveDistanceImpl(uint64_t start, size_t maxBoards) {
  Reset();
  Insert(start);
  std::vector<int16_t> depth{0};
  int digits[64];
  // A solved board is the first dequeued once it is found, so its depth is the answer as soon as
  // it is found, unless the boards still to expand before it could fill the limit (then the plain
  // way decides, so the answer is the same either way).
  const Line& target = lines_[target_ >= 0 ? target_ : 0];
  const int goal = target.lineLen - target.len;
  size_t goalIndex = 0;  // 0: none found yet (the start is tested when dequeued)
  for (size_t head = 0; head < boards_.size(); ++head) {
    Decode(boards_[head], digits);
    if (IsSolved(digits)) return depth[head];
    bool full = false;
    ForEachNeighbour<B>(boards_[head], [&](uint64_t next, int i, int) {
      if (full || Find(next)) return;
      if (boards_.size() >= maxBoards) {
        full = true;
        return;
      }
      Insert(next);
      depth.push_back(static_cast<int16_t>(depth[head] + 1));
      // Just a move of the target can solve an unsolved board. Dividing by its weight and taking
      // the remainder reads its digit: board 50 at weight 16 in base 4 gives 3.
      if (goalIndex == 0 && i == target_ && static_cast<int>((next / target.pow) % B) == goal) {
        goalIndex = boards_.size() - 1;
      }
    });
    // Boards of this depth may still be waiting in the queue, so the depth is a lower bound.
    // Starting at -2 keeps it apart from -1, no way to the goal: depth 5 gives -7.
    if (full) return -depth[head] - 2;
    // At most goalIndex - head boards are expanded before the goal comes up, each adding maxMoves_
    // at most: with 900 boards, 10 to go and 20 moves, 1100 must fit in maxBoards.
    if (goalIndex != 0 && boards_.size() + (goalIndex - head) * maxMoves_ <= maxBoards) return depth[goalIndex];
  }
  return -1;
}

}  // namespace jamgrid::stages
