/*
 * Searches the boards reachable from a start by sliding blocks, each board packed into one 64-bit
 * number with a digit per block. The constructor turns the layout into bit masks, from which
 * ForEachNeighbour lists the boards one slide away. Explore fills boards_ breadth-first, then
 * sweeps back from the solved boards to set dist_; Distance, ShortestPath and BoardsAt read that,
 * so it has to succeed before them. SolveDistance just looks for the nearest solved board, and
 * wipes Explore's results because it uses the same tables.
 */
#include "stages/Cluster.h"

#include <algorithm>
#include <bit>

namespace jamgrid::stages {
namespace {
constexpr uint64_t kHashMul = 0x9E3779B97F4A7C15ull;
// With at most 6 cells a side, 216 bits fit the four words of a Mask. Cell (1, 2, 3) is bit 121:
// word 1, bit 57.
int CellBit(Int3 c) { return c.x + 6 * (c.y + 6 * c.z); }

// Calls f with the base as a compile-time constant.
template <class F>
decltype(auto) WithBase(uint64_t base, F&& f) {
  // A constant base lets the compiler replace the divisions in the hot loops. Anything but 2, 3 or
  // 4 runs as base 5, so base_ must lie between 2 and 5.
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

Cluster::Cluster(const Layout& layout) {
  n_ = static_cast<int>(layout.blocks.size());
  base_ = static_cast<uint64_t>(std::max(layout.Base(), 2));
  target_ = layout.TargetIndex();
  lines_.resize(n_);
  masks_.assign(static_cast<size_t>(n_) * 6, Mask{});
  uint64_t pow = 1;
  for (int i = 0; i < n_; ++i) {
    const GenBlock& b = layout.blocks[i];
    Line& line = lines_[i];
    line.len = b.len;
    line.lineLen = layout.Side(b.axis);
    // Block i's digit is worth base_ to the power i. The whole number must fit 64 bits, which in
    // base 5 holds for up to 27 blocks.
    line.pow = pow;
    pow *= base_;
    for (int t = 0; t < line.lineLen; ++t) line.bit[t] = static_cast<uint8_t>(CellBit(b.Cell(t)));
    // A block has at most lineLen - len other positions, so the sum bounds the neighbours of any
    // board. The buffer in ExploreImpl and the early answer in SolveDistanceImpl rely on it.
    maxMoves_ += static_cast<size_t>(line.lineLen - b.len);
    for (int p = 0; p + b.len <= line.lineLen; ++p) {
      Mask& m = masks_[static_cast<size_t>(i) * 6 + p];
      for (int t = p; t < p + b.len; ++t) m[line.bit[t] >> 6] |= uint64_t{1} << (line.bit[t] & 63);
    }
  }
  // Lines that blocks slide on, numbered in order of first use; axis and the other two
  // coordinates name a line.
  auto lineKey = [](int axis, Int3 c) { return axis * 36 + (axis == 0 ? c.y + 6 * c.z : axis == 1 ? c.x + 6 * c.z : c.x + 6 * c.y); };
  std::vector<int> lineOf(3 * 36, -1);
  std::vector<int> lineLengths;
  for (int i = 0; i < n_; ++i) {
    const GenBlock& b = layout.blocks[i];
    if (lines_[i].lineLen == b.len) continue;
    int& line = lineOf[lineKey(b.axis, b.Cell(0))];
    if (line < 0) {
      line = static_cast<int>(lineLengths.size());
      lineLengths.push_back(lines_[i].lineLen);
    }
  }
  // Each line takes 8 bits, so 32 lines fill the 256 bits of a Mask. With more, ForEachNeighbour
  // uses the cell masks instead.
  byLines_ = lineLengths.size() <= 32;
  if (!byLines_) {
    Reset();
    return;
  }
  auto setBit = [](Mask& bits, int bit) { bits[static_cast<size_t>(bit >> 6)] |= uint64_t{1} << (bit & 63); };
  auto markCell = [&](Mask& bits, Int3 c) {
    // A cell lies on three lines, one for each axis, and is marked on each numbered one, so that
    // blocks crossing there stop each other.
    for (int axis = 0; axis < 3; ++axis) {
      const int line = lineOf[lineKey(axis, c)];
      if (line >= 0) setBit(bits, 8 * line + c[axis]);
    }
  };
  for (size_t line = 0; line < lineLengths.size(); ++line) {
    // Bits past the end of a line count as occupied, a wall that ends the search for free cells; a
    // 6-cell line has bits 6 and 7 set.
    for (int t = lineLengths[line]; t < 8; ++t) setBit(fixedLines_, static_cast<int>(8 * line) + t);
  }
  lineMasks_.assign(static_cast<size_t>(n_) * 6, Mask{});
  for (int i = 0; i < n_; ++i) {
    const GenBlock& b = layout.blocks[i];
    Line& line = lines_[i];
    if (line.lineLen == b.len) {
      for (int t = 0; t < b.len; ++t) markCell(fixedLines_, b.Cell(t));
      continue;
    }
    const int at = 8 * lineOf[lineKey(b.axis, b.Cell(0))];
    line.word = at >> 6;
    line.shift = at & 63;
    for (int p = 0; p + b.len <= line.lineLen; ++p) {
      for (int t = p; t < p + b.len; ++t) markCell(lineMasks_[static_cast<size_t>(i) * 6 + p], b.Cell(t));
    }
  }
  Reset();
}

// The layout must list the same blocks in the same order as the constructor's. In base 5,
// positions 3 and 2 give 3 + 2 * 5 = 13.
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

// The target must touch the far end of its line: length 2 in a 6-cell line is solved at digit 4.
// Without a target no board is solved.
bool Cluster::IsSolved(const int* digits) const {
  return target_ >= 0 && digits[target_] + lines_[target_].len == lines_[target_].lineLen;
}

template <uint64_t B, class F>
void Cluster::ForEachNeighbour(uint64_t s, F&& f) const {
  if (byLines_) {
    int digits[64];
    uint64_t rest = s;
    Mask lines = fixedLines_;
    for (int i = 0; i < n_; ++i) {
      const uint64_t q = rest / B;
      digits[i] = static_cast<int>(rest - q * B);
      rest = q;
      const Mask& m = lineMasks_[static_cast<size_t>(i) * 6 + digits[i]];
      lines[0] |= m[0];
      lines[1] |= m[1];
      lines[2] |= m[2];
      lines[3] |= m[3];
    }
    for (int i = 0; i < n_; ++i) {
      const Line& b = lines_[i];
      if (b.lineLen == b.len) continue;
      const int p = digits[i];
      const unsigned line = static_cast<unsigned>(lines[static_cast<size_t>(b.word)] >> b.shift) & 0xFFu;
      // Counts free cells up to the next occupied bit; the wall bits keep the value from being
      // zero. For a block of 2 at p = 1 with cell 5 taken, `line` is 0xE6; shifted by 3 it is
      // 0b11100, so ahead = 2, and behind = 1.
      const int ahead = std::countr_zero(line >> (p + b.len));
      const int behind = p - std::bit_width(line & ((1u << p) - 1));
      for (int d = 1; d <= ahead; ++d) f(s + static_cast<uint64_t>(d) * b.pow, i, d);
      for (int d = 1; d <= behind; ++d) f(s - static_cast<uint64_t>(d) * b.pow, i, -d);
    }
    return;
  }
  int digits[64];
  uint64_t rest = s;
  Mask occ{};
  for (int i = 0; i < n_; ++i) {
    const uint64_t q = rest / B;
    digits[i] = static_cast<int>(rest - q * B);
    rest = q;
    const Mask& m = masks_[static_cast<size_t>(i) * 6 + digits[i]];
    occ[0] |= m[0];
    occ[1] |= m[1];
    occ[2] |= m[2];
    occ[3] |= m[3];
  }
  auto isFree = [&occ](uint8_t bit) { return !((occ[bit >> 6] >> (bit & 63)) & 1u); };
  for (int i = 0; i < n_; ++i) {
    const Line& b = lines_[i];
    const int p = digits[i];
    for (int t = p + b.len; t < b.lineLen && isFree(b.bit[t]); ++t) {
      const int d = t - p - b.len + 1;
      f(s + static_cast<uint64_t>(d) * b.pow, i, d);
    }
    for (int t = p - 1; t >= 0 && isFree(b.bit[t]); --t) {
      const int d = t - p;
      f(s - static_cast<uint64_t>(-d) * b.pow, i, d);
    }
  }
}

template <class F>
void Cluster::ForEachNeighbourAny(uint64_t s, F&& f) const {
  WithBase(base_, [&](auto b) { ForEachNeighbour<decltype(b)::value>(s, f); });
}

std::vector<Move> Cluster::MovesOf(uint64_t board) const {
  std::vector<Move> moves;
  ForEachNeighbourAny(board, [&](uint64_t, int i, int d) { moves.emplace_back(i, d); });
  return moves;
}

// Does not test whether the way is free. A negative delta wraps in unsigned arithmetic and so
// subtracts: 13 with delta -2 on the block worth 5 gives 3.
uint64_t Cluster::Apply(uint64_t board, const Move& m) const {
  return board + static_cast<uint64_t>(static_cast<int64_t>(m.delta)) * lines_[m.index].pow;
}

void Cluster::Reset() {
  boards_.clear();
  dist_.clear();
  hardest_.clear();
  maxDistance_ = -1;
  // 1,024 slots take the top 10 bits of the hash, hence the shift of 54. Size, mask and shift must
  // change together, as they do in Insert.
  table_.assign(1024, 0);
  tableMask_ = 1023;
  tableShift_ = 54;
}

// Returns the index in boards_ plus one, or 0 when absent, because 0 marks an empty slot. Insert
// keeps the table at most 60% full, so probing ends.
uint32_t Cluster::Find(uint64_t board) const {
  uint32_t slot = static_cast<uint32_t>((board * kHashMul) >> tableShift_);
  for (;;) {
    const uint32_t v = table_[slot];
    if (v == 0 || boards_[v - 1] == board) return v;
    slot = (slot + 1) & tableMask_;
  }
}

// The caller must know that the board is new, as duplicates are not looked for. The 615th board
// passes 60% of 1,024 slots and doubles the table; that rebuild already covers the board just
// pushed, hence the early return.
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
    // adj_ holds the neighbour lists end to end: board i's runs from adjStart_[i] to adjStart_[i +
    // 1], which is why one last end is added after the loop.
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
      // Tested only for a new board, so a cluster of exactly maxBoards still succeeds.
      if (boards_.size() >= maxBoards) {
        full = true;
        break;
      }
      Insert(next);
      adj_.push_back(static_cast<uint32_t>(boards_.size() - 1));
    }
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
    // Without a solved board each distance stays -1, so maxDistance_ stays -1 and hardest_ empty.
    if (dist_[i] > maxDistance_) {
      maxDistance_ = dist_[i];
      hardest_.clear();
    }
    if (dist_[i] == maxDistance_ && maxDistance_ >= 0) hardest_.push_back(boards_[i]);
  }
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
    // The board is passed by value, so changing it in the callback does not upset the walk. The
    // walk cannot be stopped, so `stepped` makes it ignore everything after the first neighbour
    // that is one move closer.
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

// Needs a successful Explore, since dist_ must have an entry for each board.
std::vector<uint64_t> Cluster::BoardsAt(int d) const {
  std::vector<uint64_t> out;
  for (size_t i = 0; i < boards_.size(); ++i) {
    if (dist_[i] == d) out.push_back(boards_[i]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Returns the distance, -1 when the reachable boards ran out with none solved, or -depth - 2 when
// the limit was hit: -5 means it stopped while expanding a board at depth 3.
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
      // Only a slide of the target can solve an unsolved board, so its digit alone is tested,
      // without a full Decode.
      if (goalIndex == 0 && i == target_ && static_cast<int>((next / target.pow) % B) == goal) {
        goalIndex = boards_.size() - 1;
      }
    });
    if (full) return -depth[head] - 2;
    // The boards expanded before the goal could each add maxMoves_ more. With 1,000 boards, head
    // 400, goal 900 and 20 moves the bound is 11,000; if maxBoards allows that, the limit cannot
    // strike first.
    if (goalIndex != 0 && boards_.size() + (goalIndex - head) * maxMoves_ <= maxBoards) return depth[goalIndex];
  }
  return -1;
}

}  // namespace jamgrid::stages
