#pragma once
// A deliberately plain breadth-first search written straight from the rules with standard
// containers: a set of free cells rebuilt per board, std::unordered_map "from" and "by" maps and a
// move vector per expansion. The fast solver must agree with it move for move.
#include <algorithm>
#include <cstdint>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/StageData.h"

namespace literal {

using jamgrid::BlockData;
using jamgrid::Int3;
using jamgrid::Move;
using jamgrid::StageData;

struct Board {
  std::vector<BlockData> blocks;
  std::vector<Int3> dirs;
  std::unordered_set<Int3> free;
  int target = -1;
  Int3 size;
  int base = 0;

  explicit Board(const StageData& d) : size(d.size) {
    base = std::max({size.x, size.y, size.z}) - 1;
    for (size_t i = 0; i < d.blocks.size(); ++i) {
      BlockData b = d.blocks[i];
      if (b.isTarget) target = static_cast<int>(i);
      Int3 a = b.positions[0], c = b.positions[1];
      if (a.x + a.y + a.z > c.x + c.y + c.z) std::reverse(b.positions.begin(), b.positions.end());
      dirs.push_back(b.positions[1] - b.positions[0]);
      blocks.push_back(b);
    }
  }
  void Rebuild() {
    free.clear();
    for (int x = 0; x < size.x; ++x)
      for (int y = 0; y < size.y; ++y)
        for (int z = 0; z < size.z; ++z) free.insert({x, y, z});
    for (auto& b : blocks)
      for (auto& c : b.positions) free.erase(c);
  }
  uint64_t Hash() const {
    uint64_t n = 0, f = 1;
    for (size_t i = 0; i < blocks.size(); ++i) {
      n += static_cast<uint64_t>(Int3::Dot(dirs[i], blocks[i].positions[0])) * f;
      f *= static_cast<uint64_t>(base);
    }
    return n;
  }
  void Set(uint64_t n) {
    for (size_t i = 0; i < blocks.size(); ++i) {
      uint64_t q = n / base;
      int digit = static_cast<int>(n - q * base);
      int cur = Int3::Dot(dirs[i], blocks[i].positions[0]);
      for (auto& c : blocks[i].positions) c = c + dirs[i] * (digit - cur);
      n = q;
    }
    Rebuild();
  }
  bool Clear() const {
    if (target < 0) return false;
    return Int3::Dot(size, dirs[target]) == Int3::Dot(blocks[target].positions.back(), dirs[target]) + 1;
  }
  std::vector<Move> Moves() const {
    std::vector<Move> m;
    for (size_t i = 0; i < blocks.size(); ++i) {
      for (int d = 1; free.count(blocks[i].positions.back() + dirs[i] * d); ++d) m.emplace_back(int(i), d);
      for (int d = -1; free.count(blocks[i].positions.front() + dirs[i] * d); --d) m.emplace_back(int(i), d);
    }
    return m;
  }
};

struct Result {
  bool solved = false;
  std::vector<Move> solution;
  size_t seen = 0;
  // Boards seen when the first solved board was entered: all that a search which tests each board
  // as it finds it needs to see (the first solved board found is the first dequeued).
  size_t seenAtFirstGoal = 0;
  bool joined = false;  // ended on a board of the join set
  uint64_t end = 0;     // the finishing or joining board
};

// With `join`, a dequeued board in it ends the search as joined before the goal test, as the
// in-game hint search does; `solution` is then the way to it.
inline Result Solve(const StageData& d, const std::unordered_set<uint64_t>* join = nullptr) {
  Board board(d);
  std::unordered_map<uint64_t, uint64_t> from;
  std::unordered_map<uint64_t, Move> by;
  std::queue<uint64_t> queue;
  const uint64_t start = board.Hash();
  const uint64_t none = ~uint64_t{0};
  from[start] = none;
  queue.push(start);
  Result r;
  board.Set(start);
  if (board.Clear()) r.seenAtFirstGoal = 1;
  while (!queue.empty()) {
    uint64_t s = queue.front();
    queue.pop();
    board.Set(s);
    if (join && join->count(s)) {
      r.joined = true;
      r.end = s;
      for (uint64_t t = s; from[t] != none; t = from[t]) r.solution.push_back(by[t]);
      std::reverse(r.solution.begin(), r.solution.end());
      break;
    }
    if (board.Clear()) {
      r.end = s;
      r.solved = true;
      for (uint64_t t = s; from[t] != none; t = from[t]) r.solution.push_back(by[t]);
      std::reverse(r.solution.begin(), r.solution.end());
      break;
    }
    uint64_t pw = 1;
    std::vector<uint64_t> pows;
    for (size_t i = 0; i < board.blocks.size(); ++i, pw *= board.base) pows.push_back(pw);
    for (const Move& m : board.Moves()) {
      uint64_t s2 = s + pows[m.index] * static_cast<uint64_t>(static_cast<int64_t>(m.delta));
      if (from.count(s2)) continue;
      from[s2] = s;
      by[s2] = m;
      queue.push(s2);
      const int t = board.target;
      if (r.seenAtFirstGoal == 0 && m.index == t &&
          Int3::Dot(board.size, board.dirs[t]) == Int3::Dot(board.blocks[t].positions.back(), board.dirs[t]) + m.delta + 1)
        r.seenAtFirstGoal = from.size();
    }
  }
  r.seen = from.size();
  return r;
}

}  // namespace literal
