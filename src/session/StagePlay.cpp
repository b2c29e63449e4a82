/*
 * Holds a stage twice: the data as loaded, which sliding leaves alone, and the board, which Slide
 * changes. The set of filled cells is derived from the board and rebuilt after a successful slide.
 * Sliding and counting are separate steps, so a slide alone never reaches the move stack, and Undo
 * pops a counted move and slides it back. A hint is a shrinking list of moves whose front is the
 * next one.
 */
#include "session/StagePlay.h"

namespace jamgrid {

HintState::HintState(std::shared_ptr<SolveResult> r, int count) : remainCount(count), result(std::move(r)) {
  if (result && !result->solution.empty()) result->solution.back().delta += 1;
}

void StagePlay::Load(const StageData& stage) {
  data = std::make_unique<StageData>(stage);
  board = std::make_unique<Stage>(*data);
  gameStatus.Clear();
  hint.reset();
  finished = false;
  ElapsedTime = 0;
  RotateCount = 0;
  lastMoveTime = 0;
  RefreshFilled();
}

// The clocks and the turn count keep their values here; Load and StartClocks are what zero them.
void StagePlay::Reset() {
  data.reset();
  board.reset();
  filled.clear();
  gameStatus.Clear();
  hint.reset();
  finished = false;
}

void StagePlay::SetSize(Int3 size) {
  if (!data) data = std::make_unique<StageData>();
  data->size = size;
}

void StagePlay::RefreshFilled() {
  filled.clear();
  if (!board) return;
  for (const BlockData& b : board->blocks)
    for (Int3 p : b.positions) filled.insert(p);
}

bool StagePlay::Slide(const Move& move) {
  if (!board || finished || move.delta == 0) return false;
  if (move.index < 0 || move.index >= int(board->blocks.size())) return false;
  // An ordinary slide is tried first, and the way out through the goal only when that is refused.
  if (!board->TryApply(move) && !board->TryExit(move)) return false;
  RefreshFilled();
  return true;
}

void StagePlay::Count(const Move& move) {
  gameStatus.PushMove(move);
  lastMoveTime = 0;
}

std::optional<Move> StagePlay::Undo() {
  if (!CanUndo()) return std::nullopt;
  const Move m = gameStatus.PopMove();
  // A counted move of block 2 by 3 is taken back by sliding block 2 by -3. Slide pushes nothing,
  // so the undo is not itself a move.
  if (!Slide(Move(m.index, -m.delta))) return std::nullopt;
  return m;
}

StageData StagePlay::Current(bool withTarget) const {
  StageData out;
  if (!data) return out;
  out.size = data->size;
  for (size_t i = 0; i < data->blocks.size(); ++i) {
    const BlockData& src = data->blocks[i];
    // Board and data blocks are paired by index, so the target is skipped in the loop and never
    // shifts the others.
    if (src.isTarget && !withTarget) continue;
    BlockData copy = src;
    if (board && i < board->blocks.size() && !src.positions.empty()) {
      // The board keeps each block's cells from its low end; the loaded data may list them the
      // other way round.
      const Int3 low = src.positions.size() >= 2 && Int3::Dot(src.positions.front(), Int3(1, 1, 1)) >
                                                        Int3::Dot(src.positions[1], Int3(1, 1, 1))
                           ? src.positions.back()
                           : src.positions.front();
      // With cells listed as (3,0,0), (2,0,0), the low end is (2,0,0). If the board has it at
      // (4,0,0), the offset is (2,0,0) and the copy reads (5,0,0), (4,0,0), still in the loaded
      // order.
      const Int3 offset = board->blocks[i].positions.front() - low;
      for (Int3& p : copy.positions) p += offset;
    }
    out.blocks.push_back(std::move(copy));
  }
  out.BestMove = 0;
  return out;
}

void StagePlay::StartHint(SolveResult result, int count) {
  hint = std::make_unique<HintState>(std::make_shared<SolveResult>(std::move(result)), count);
}

bool StagePlay::FollowsHint(int index, int whole) const {
  if (!hint || hint->result->solution.empty()) return false;
  const Move& next = hint->result->solution.front();
  // Only block and direction count, not distance: for a next move of 3, a drop of 1 follows the
  // hint and a drop of -1 does not.
  return next.index == index && whole != 0 && (whole > 0) == (next.delta > 0);
}

std::optional<int> StagePlay::HintStepped() {
  if (!hint) return std::nullopt;
  auto& sol = hint->result->solution;
  if (sol.empty()) {
    hint.reset();
    return std::nullopt;
  }
  sol.erase(sol.begin());
  // Copied out because the reset below destroys the counter. A count of 2 on a longer solution
  // returns 1, then 0 as the hint ends.
  const int remain = --hint->remainCount;
  if (remain <= 0 || sol.empty()) hint.reset();
  return remain;
}

void StagePlay::StartClocks() {
  ElapsedTime = 0;
  RotateCount = 0;
  lastMoveTime = 0;
}

void StagePlay::Tick(float seconds, bool measured, bool playClockHeld) {
  if (!playClockHeld) ElapsedTime += seconds;
  if (measured) lastMoveTime += seconds;
}

}  // namespace jamgrid
