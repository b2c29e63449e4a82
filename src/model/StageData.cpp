/*
 * Converts stages between text and block lists, checks them against the solver's limits, and
 * matches a board's blocks to a stage's numbering. Load numbers blocks by where their characters
 * first turn up, so a board read from text may list the same blocks in another order than its
 * stage. AlignToStageOrder undoes that by comparing the blocks line by line. Load and Save do not
 * judge a stage; ValidateStage does, and it should pass before a Stage or Search is built from the
 * data.
 */
#include "model/StageData.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "model/Log.h"

namespace jamgrid {

// Blocks are appended to those already held, not put in their place.
void StageData::FromData(Int3 s, const std::vector<BlockData>& b) {
  size = s;
  for (const auto& block : b) blocks.push_back(BlockData(block));
}

namespace {
// Empty pieces are dropped, so "\r\n" and blank lines act as a single break, and repeated spaces
// or tabs do not shift the cells after them.
std::vector<std::string> Split(const std::string& text, const char* seps) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    // strchr also finds the terminating NUL: a NUL byte is a cell character, not a separator.
    if (c != '\0' && std::strchr(seps, c)) {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}
}  // namespace

void StageData::Load(const std::string& text) {
  // Editors on some systems start a UTF-8 file with a byte-order mark; it is no part of the stage.
  const std::string_view bom = "\xEF\xBB\xBF";
  const bool marked = text.compare(0, bom.size(), bom) == 0;
  std::vector<std::string> lines = Split(marked ? text.substr(bom.size()) : text, "\n\r");
  std::vector<BlockData> found;
  std::unordered_map<char, size_t> byChar;
  int sx = 0, sy = 0;
  int k = 0;
  // The last line is layer z = 0, so reading runs backwards; tokens on a line are y and characters
  // in a token are x. For "aa\tcc\nbb\tdd" the size is 2 x 2 x 2 and the blocks come out as b, d,
  // a, c, with b on (0, 0, 0) and (1, 0, 0).
  for (auto line = lines.rbegin(); line != lines.rend(); ++line, ++k) {
    std::vector<std::string> tokens = Split(*line, " \t");
    sy = std::max(sy, static_cast<int>(tokens.size()));
    for (int j = 0; j < static_cast<int>(tokens.size()); ++j) {
      const std::string& token = tokens[j];
      sx = std::max(sx, static_cast<int>(token.size()));
      for (int i = 0; i < static_cast<int>(token.size()); ++i) {
        // Such a cell is logged but still stored and counted in the size; ValidateStage then
        // refuses the box.
        if (k > 5 || j > 5 || i > 5) ModelLog(LogLevel::Error, "error");
        char c = token[i];
        if (c == STAGE_EMPTY[0]) continue;
        auto it = byChar.find(c);
        if (it != byChar.end()) {
          found[it->second].positions.push_back({i, j, k});
        } else {
          BlockData b;
          b.positions.push_back({i, j, k});
          b.isTarget = (c == STAGE_TARGET[0]);
          byChar.emplace(c, found.size());
          found.push_back(std::move(b));
        }
      }
    }
  }
  // The longest token and the fullest line set the sides; places that shorter ones lack simply
  // belong to no block. Empty text gives a box of size 0.
  size = {sx, sy, static_cast<int>(lines.size())};
  blocks = std::move(found);
}

// Index 27 gives 'B'. Past 51 the letters run out: an error is logged and the result is "!".
std::string StageData::blockChar(int index) {
  if (index >= 0 && index <= 25) return std::string(1, static_cast<char>('a' + index));
  if (index >= 26 && index <= 51) return std::string(1, static_cast<char>('A' + index - 26));
  ModelLog(LogLevel::Error, "Too Many Blocks");
  return "!";
}

// Layers go out from the highest z down, the order Load expects. Cells outside the box are
// skipped, such as those of a target that has left through the goal.
std::string StageData::Save() const {
  const int sx = std::max(size.x, 0), sy = std::max(size.y, 0), sz = std::max(size.z, 0);
  std::vector<char> grid(static_cast<size_t>(sx) * sy * sz, STAGE_EMPTY[0]);
  auto at = [&](Int3 c) -> char* {
    if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= sx || c.y >= sy || c.z >= sz) return nullptr;
    return &grid[(static_cast<size_t>(c.z) * sy + c.y) * sx + c.x];
  };
  for (size_t index = 0; index < blocks.size(); ++index) {
    const BlockData& b = blocks[index];
    char ch = b.isTarget ? STAGE_TARGET[0] : blockChar(static_cast<int>(index))[0];
    for (const Int3& c : b.positions) {
      if (char* p = at(c)) *p = ch;
    }
  }
  std::string out;
  for (int z = sz - 1; z >= 0; --z) {
    for (int y = 0; y < sy; ++y) {
      for (int x = 0; x < sx; ++x) out.push_back(*at({x, y, z}));
      // The tab after the last token is harmless, since Split drops empty pieces.
      out.push_back('\t');
    }
    out.push_back('\n');
  }
  return out;
}

namespace {

// A block's cells, ordered increasing along its axis, with the axis index; false when not a straight
// run of consecutive cells.
bool StraightRun(const BlockData& b, std::vector<Int3>& cells, int& axis) {
  cells = b.positions;
  if (cells.size() < 2) return false;
  // Sorting by x, then y, then z puts a straight run in ascending order whatever order it was
  // listed in.
  std::sort(cells.begin(), cells.end(),
            [](Int3 a, Int3 c) { return std::tie(a.x, a.y, a.z) < std::tie(c.x, c.y, c.z); });
  Int3 d = cells[1] - cells[0];
  // The first two cells must differ by one step on one axis, which also rules out a repeated cell.
  // The loop then wants the same step throughout: (0,0,0), (1,0,0), (1,1,0) fails at its second
  // step.
  if (Int3::Dot(Int3::Abs(d), Int3::One) != 1 || d.x < 0 || d.y < 0 || d.z < 0) return false;
  for (size_t i = 1; i < cells.size(); ++i) {
    if (cells[i] - cells[i - 1] != d) return false;
  }
  axis = d.x ? 0 : d.y ? 1 : 2;
  return true;
}

// Needs at least two cells, which StraightRun has ensured by the time ValidateStage calls it.
// Cells listed at 0, 2, 1 pass StraightRun, which sorts them, but fail here with steps 2 and -1;
// Stage takes the direction from the first two cells alone and would get a wrong one.
bool ListedInOrder(const BlockData& b) {
  // The solver reverses a list whose first cell lies above its second; either way the cells must
  // then follow each other along the axis.
  std::vector<Int3> cells = b.positions;
  Int3 a = cells[0], c = cells[1];
  if (a.x + a.y + a.z > c.x + c.y + c.z) std::reverse(cells.begin(), cells.end());
  Int3 d = cells[1] - cells[0];
  for (size_t i = 1; i < cells.size(); ++i) {
    if (cells[i] - cells[i - 1] != d) return false;
  }
  return true;
}

}  // namespace

// Returns the first problem found as a message, or nullopt for a valid stage. A stage without a
// target passes; only a second one is refused.
std::optional<std::string> ValidateStage(const StageData& data) {
  const Int3 s = data.size;
  if (s.x < 0 || s.y < 0 || s.z < 0) return "the box size " + s.ToString() + " is negative";
  if (s.x > 6 || s.y > 6 || s.z > 6) return "the box " + s.ToString() + " is larger than 6 cells on a side";
  if (s.x == 0 || s.y == 0 || s.z == 0) return "the box " + s.ToString() + " has no cells";
  int targets = 0;
  std::set<std::tuple<int, int, int>> used;
  for (size_t i = 0; i < data.blocks.size(); ++i) {
    const BlockData& b = data.blocks[i];
    const std::string name = "block " + std::to_string(i) + (b.isTarget ? " (the target)" : "");
    if (b.positions.size() < 2 || b.positions.size() > 3)
      return name + " has " + std::to_string(b.positions.size()) + " cells; a block has two or three";
    std::vector<Int3> cells;
    int axis = 0;
    if (!StraightRun(b, cells, axis) || !ListedInOrder(b))
      return name + " is not a straight line of neighbouring cells";
    for (const Int3& c : b.positions) {
      if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= s.x || c.y >= s.y || c.z >= s.z)
        return name + " has the cell " + c.ToString() + " outside the box " + s.ToString();
      // StraightRun has already refused repeats within a block, so a cell that is taken here
      // belongs to an earlier block.
      if (!used.insert({c.x, c.y, c.z}).second) return name + " overlaps another block at " + c.ToString();
    }
    if (b.isTarget) ++targets;
  }
  if (targets > 1) return "the stage has " + std::to_string(targets) + " target blocks; it needs one";
  // The board-state number is positional in base (largest side - 1); it is unique only while
  // base^blocks stays below 2^64.
  const uint64_t base = static_cast<uint64_t>(std::max({s.x, s.y, s.z, 1}) - 1);
  // Bases 0 and 1 are skipped because their powers never grow. Testing after each factor keeps p
  // well inside 128 bits. In base 5, 27 blocks fit, as 5^27 is about 7.5e18, while 28 exceed 2^64,
  // about 1.8e19.
  if (base >= 2) {
    unsigned __int128 p = 1;
    for (size_t i = 0; i < data.blocks.size(); ++i) {
      p *= base;
      if (p >= (static_cast<unsigned __int128>(1) << 64))
        return "the stage has " + std::to_string(data.blocks.size()) +
               " blocks, too many for a unique board number in this box (base " + std::to_string(base) + ")";
    }
  }
  return std::nullopt;
}

// Slides keep a block on its line and blocks cannot pass each other, so the n-th block on a line
// of the board is the n-th on that line of the stage. The result has the board's positions and
// BestMove under the stage's indexes, which state numbers depend on. On failure the reason goes to
// whyNot unless it is null.
std::optional<StageData> AlignToStageOrder(const StageData& board, const StageData& stage, std::string* whyNot) {
  auto fail = [&](const std::string& why) -> std::optional<StageData> {
    if (whyNot) *whyNot = why;
    return std::nullopt;
  };
  if (board.size != stage.size)
    return fail("the board's box " + board.size.ToString() + " differs from the stage's " + stage.size.ToString());
  if (board.blocks.size() != stage.blocks.size())
    return fail("the board has " + std::to_string(board.blocks.size()) + " blocks, the stage " +
                std::to_string(stage.blocks.size()));

  // A line is the axis and the two fixed coordinates; along it, blocks keep their order.
  struct Placed {
    size_t index;
    int along;
    size_t length;
    bool target;
    std::vector<Int3> cells;
  };
  using LineKey = std::tuple<int, int, int>;
  auto group = [](const StageData& d, std::map<LineKey, std::vector<Placed>>& lines, std::string& why) {
    for (size_t i = 0; i < d.blocks.size(); ++i) {
      std::vector<Int3> cells;
      int axis = 0;
      if (!StraightRun(d.blocks[i], cells, axis)) {
        why = "block " + std::to_string(i) + " is not a straight line of cells";
        return false;
      }
      Int3 c = cells[0];
      // The cells (2,3,4), (3,3,4) give the key (0, 3, 4) and along = 2. The axis is part of the
      // key, so blocks that cross do not share a line.
      int fixedA = axis == 0 ? c.y : c.x;
      int fixedB = axis == 2 ? c.y : c.z;
      lines[{axis, fixedA, fixedB}].push_back({i, c[axis], cells.size(), d.blocks[i].isTarget, cells});
    }
    for (auto& [key, list] : lines)
      std::sort(list.begin(), list.end(), [](const Placed& a, const Placed& b) { return a.along < b.along; });
    return true;
  };
  std::map<LineKey, std::vector<Placed>> stageLines, boardLines;
  std::string why;
  if (!group(stage, stageLines, why)) return fail("the stage: " + why);
  if (!group(board, boardLines, why)) return fail("the board: " + why);

  StageData out;
  out.size = stage.size;
  out.BestMove = board.BestMove;
  out.blocks.resize(stage.blocks.size());
  for (const auto& [key, slist] : stageLines) {
    auto it = boardLines.find(key);
    if (it == boardLines.end() || it->second.size() != slist.size())
      return fail("the blocks on one line of the stage do not match the board");
    for (size_t n = 0; n < slist.size(); ++n) {
      const Placed& sp = slist[n];
      const Placed& bp = it->second[n];
      // Length and target flag are all that can tell two blocks on a line apart; a difference
      // means the board did not come from this stage by slides.
      if (sp.length != bp.length || sp.target != bp.target)
        return fail("block " + std::to_string(sp.index) + " of the stage has no matching block on its line");
      out.blocks[sp.index] = BlockData(bp.cells, bp.target);
    }
  }
  if (boardLines.size() != stageLines.size()) return fail("the board has blocks on lines the stage does not use");
  return out;
}

}  // namespace jamgrid
