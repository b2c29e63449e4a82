// Tidying of a joined hint list: the path found by the search is glued to a stored solution, which
// leaves moves of one block that can be merged and moves the target never needed.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "model/Log.h"
#include "model/Stage.h"
#include "model/StageSolver.h"

namespace jamgrid {

namespace {

struct MoveCells {
  std::vector<Int3> sweep;  // vacated cells first, then passed cells, in sweep order
  size_t vacated = 0;
  std::vector<Int3> entered;
};

MoveCells CellsOf(const std::vector<Int3>& base, Int3 offset, Int3 dir, int delta) {
  MoveCells mc;
  if (delta == 0 || base.empty()) return mc;
  const int n = std::abs(delta);
  const int len = static_cast<int>(base.size());
  const Int3 first = base.front() + offset, last = base.back() + offset;
  for (int i = 0; i < n; ++i) mc.sweep.push_back(delta > 0 ? first + dir * i : last - dir * i);
  mc.vacated = static_cast<size_t>(std::min(n, len));
  for (int i = 1; i <= n; ++i) mc.entered.push_back(delta > 0 ? last + dir * i : first - dir * i);
  return mc;
}

bool Contains(const std::vector<Int3>& cells, Int3 c) { return std::find(cells.begin(), cells.end(), c) != cells.end(); }

bool IsLegalWay(const StageData& data, const std::vector<Move>& moves) {
  Stage stage(data);
  for (const Move& m : moves)
    if (!stage.TryApply(m)) return false;
  return stage.IsClear();
}

class Tidier {
 public:
  explicit Tidier(const StageData& data) {
    Stage stage(data);  // cells in increasing order along each block's axis
    for (size_t i = 0; i < stage.blocks.size(); ++i) {
      cells_.push_back(stage.blocks[i].positions);
      dirs_.push_back(stage.blockMovableDirection[i]);
    }
  }

  // One pass; returns true when it changed the list.
  bool Pass(std::vector<Move>& L) {
    const size_t n = L.size();
    std::vector<Int3> offset(cells_.size(), Int3::Zero);
    std::vector<int> required(n, 0);
    std::vector<std::vector<char>> order(n, std::vector<char>(n, 0)), need(n, std::vector<char>(n, 0));
    std::vector<MoveCells> mc(n);

    // Phase 1: merging.
    for (size_t k = 0; k < n; ++k) {
      const int b = L[k].index;
      if (b < 0 || b >= static_cast<int>(cells_.size())) return false;
      mc[k] = CellsOf(cells_[b], offset[b], dirs_[b], L[k].delta);
      for (size_t j = 0; j < k; ++j) {
        if (L[j].index == b) continue;
        const MoveCells& mj = mc[j];
        bool passedHit = false, vacatedHit = false;
        for (size_t p = mj.sweep.size(); p-- > mj.vacated;) {
          if (Contains(mc[k].entered, mj.sweep[p])) {
            required[j] = std::max(required[j], static_cast<int>(p) + 1);
            passedHit = true;
            break;
          }
        }
        for (size_t p = mj.vacated; p-- > 0;) {
          if (Contains(mc[k].entered, mj.sweep[p])) {
            required[j] = std::max(required[j], static_cast<int>(p) + 1);
            vacatedHit = true;
            break;
          }
        }
        if (passedHit || vacatedHit) {
          order[k][j] = 1;
          for (size_t i = 0; i < j; ++i)
            if (order[j][i]) order[k][i] = 1;
        }
        if (vacatedHit) {
          need[k][j] = 1;
          for (size_t i = 0; i < j; ++i)
            if (need[j][i]) need[k][i] = 1;
        }
      }
      for (size_t j = k; j-- > 0;) {
        if (L[j].index != b || order[k][j]) continue;
        std::vector<Move> merged(L.begin(), L.begin() + j);
        for (size_t m = j + 1; m < k; ++m)
          if (order[k][m]) merged.push_back(L[m]);
        const int sum = L[j].delta + L[k].delta;
        if (sum != 0) merged.emplace_back(b, sum);
        if (k + 1 < n) {
          for (size_t m = j + 1; m < k; ++m)
            if (!order[k][m]) merged.push_back(L[m]);
          merged.insert(merged.end(), L.begin() + k + 1, L.end());
        }
        L = std::move(merged);
        return true;
      }
      offset[b] += dirs_[b] * L[k].delta;
    }

    // Phase 2: pruning, over the positions of the list as it stood at the start of the phase.
    if (n < 2) return false;
    const size_t last = n - 1;
    std::vector<int> delta(n);
    std::vector<char> removed(n, 0);
    for (size_t i = 0; i < n; ++i) delta[i] = L[i].delta;
    auto nextOfBlock = [&](size_t i) -> size_t {
      for (size_t m = i + 1; m < n; ++m)
        if (!removed[m] && L[m].index == L[i].index) return m;
      return n;
    };
    bool changed = false;
    for (size_t i = last; i-- > 0;) {
      if (removed[i]) continue;
      if (!need[last][i]) {
        bool keep = false;
        for (size_t m = i; m < n; ++m)
          if (!removed[m] && L[m].index == L[i].index && std::abs(delta[i] + delta[m]) == 4) keep = true;
        if (keep) {
          need[last][i] = 1;
          for (size_t x = 0; x < i; ++x)
            if (need[i][x]) need[last][x] = 1;
          continue;
        }
        const size_t next = nextOfBlock(i);
        removed[i] = 1;
        if (next < n) {
          const int sum = delta[i] + delta[next];
          delta[next] = sum;
          if (sum == 0) removed[next] = 1;
          if (delta[i] * sum >= 1) {
            for (size_t x = 0; x < i; ++x)
              if (need[i][x]) need[last][x] = 1;
          }
        }
        changed = true;
      } else if (required[i] < std::abs(delta[i])) {
        const int old = delta[i];
        const int now = old > 0 ? required[i] : -required[i];
        delta[i] = now;
        if (now == 0) removed[i] = 1;
        const size_t next = nextOfBlock(i);
        if (next < n) {
          delta[next] += old - now;
          if (delta[next] == 0) removed[next] = 1;
        }
        changed = true;
      }
    }
    if (changed) {
      std::vector<Move> pruned;
      for (size_t i = 0; i < n; ++i)
        if (!removed[i]) pruned.emplace_back(L[i].index, delta[i]);
      L = std::move(pruned);
    }
    return changed;
  }

 private:
  std::vector<std::vector<Int3>> cells_;
  std::vector<Int3> dirs_;
};

}  // namespace

std::vector<Move> StageSolver::TidyJoinedList(const StageData& data, std::vector<Move> list) {
  // Passes repeat until one changes nothing. Nothing guarantees that point is reached, so a list
  // seen before (a cycle) or a generous bound ends the tidying too; and since a pass can in
  // principle break the way to the goal, the answer is the last list that is still a legal way.
  Tidier tidier(data);
  std::vector<Move> lastLegal = list;
  const bool startLegal = IsLegalWay(data, list);
  std::set<std::vector<std::pair<int, int>>> seen;
  auto key = [](const std::vector<Move>& l) {
    std::vector<std::pair<int, int>> k;
    for (const Move& m : l) k.emplace_back(m.index, m.delta);
    return k;
  };
  const size_t bound = 64 + 8 * list.size();
  seen.insert(key(list));
  for (size_t pass = 0; pass < bound; ++pass) {
    if (!tidier.Pass(list)) break;
    if (!seen.insert(key(list)).second) break;
    if (!startLegal || IsLegalWay(data, list)) lastLegal = list;
  }
  if (startLegal && !IsLegalWay(data, list)) {
    ModelLog(LogLevel::Info, "hint: tidying gave an illegal list; keeping the last legal one");
    return lastLegal;
  }
  return list;
}

}  // namespace jamgrid
