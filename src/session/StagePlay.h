#pragma once
// The play of one stage apart from its picture: the board as it stands, the move stack and undo,
// the hint being followed, the clocks and the finish. It sees the model and the catalog only, so
// every rule of a play is tested here without a scene; GamePlayer shows it and asks it. (The move
// stack, GameStatus, needs the model only.)
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "model/Stage.h"
#include "model/StageData.h"
#include "model/StageSolver.h"
#include "session/GameStatus.h"

namespace jamgrid {

// The hint being followed.
struct HintState {
  int remainCount = 0;
  std::shared_ptr<SolveResult> result;
  // Keeps the result; the last move goes one cell further, out through the goal.
  HintState(std::shared_ptr<SolveResult> r, int count);
};

// The figures a clear reports.
struct PlayFigures {
  int moveCount = 0;
  float clearTime = 0;  // seconds of play
  int rotateCount = 0;
};

class StagePlay {
 public:
  // Seconds without a move before the hint button shines in a measured mode.
  static constexpr float HintShineAfter = 15;

  // A fresh play of `data`: the board as given, no moves, no hint, the clocks at zero.
  void Load(const StageData& data);
  // Nothing loaded.
  void Reset();
  bool Loaded() const { return board != nullptr; }
  // The stage as loaded; the pointer stays valid until the next Load or Reset.
  const StageData* Data() const { return data.get(); }
  const Stage* Board() const { return board.get(); }
  // Sets the box's size while no stage is loaded.
  void SetSize(Int3 size);
  // The filled cells as the board has them.
  const std::unordered_set<Int3>& FilledPositions() const { return filled; }

  // ---- Moves
  int FreeRun(int index, int sign) const { return board ? board->FreeRun(index, sign) : 0; }
  // Slides a block on the board; only the target may end past the box, and only through the goal.
  // False (and no change) for a move the board refuses, or once the play is finished.
  bool Slide(const Move& move);
  // Counts a drop on the move stack and restarts the idle clock.
  void Count(const Move& move);
  int MoveCount() const { return gameStatus.MoveCount(); }
  const std::vector<Move>& Moves() const { return gameStatus.Moves(); }
  // A move to take back, no hint being followed, not finished.
  bool CanUndo() const { return board && !finished && !hint && gameStatus.MoveCount() > 0; }
  // Takes the last counted move off the stack and back on the board: the move taken back, or
  // none if there was nothing to take back or the board refused.
  std::optional<Move> Undo();
  // The board as it stands in the loaded data's form, with or without the target.
  StageData Current(bool withTarget) const;

  // ---- Hints
  bool Hinting() const { return hint != nullptr; }
  const HintState* Hint() const { return hint.get(); }
  void StartHint(SolveResult result, int count);
  // Whether a drop of block `index` moved by `whole` cells goes the way of the hint's next move.
  bool FollowsHint(int index, int whole) const;
  // The hint's next move was played and leaves the hint: the count of hinted moves left, at which
  // the hint ends when it or the solution runs out; none (and the hint ends) if it had no move.
  std::optional<int> HintStepped();
  void EndHint() { hint.reset(); }

  // ---- Clocks
  // A play (re)starts: the play clock and the turn count from zero, the idle clock too.
  void StartClocks();
  void RestartIdle() { lastMoveTime = 0; }
  // Time passes in play: the play clock unless it is held (a question over the board), the idle
  // clock only in a measured mode.
  void Tick(float seconds, bool measured, bool playClockHeld = false);
  void Turned() { ++RotateCount; }
  float LastMoveTime() const { return lastMoveTime; }
  bool HintShine() const { return !hint && lastMoveTime > HintShineAfter; }
  float ElapsedTime = 0;
  int RotateCount = 0;

  // ---- The finish
  // The target is at the goal wall, or through it.
  bool IsClear() const { return board && board->IsClear(); }
  bool Finished() const { return finished; }
  // Ends the play: no more slides or undo.
  void Finish() { finished = true; }
  // The figures of the play so far (of the clear, once finished).
  PlayFigures Figures() const { return PlayFigures{MoveCount(), ElapsedTime, RotateCount}; }

 private:
  void RefreshFilled();

  std::unique_ptr<StageData> data;
  std::unique_ptr<Stage> board;
  std::unordered_set<Int3> filled;
  GameStatus gameStatus;
  std::unique_ptr<HintState> hint;
  float lastMoveTime = 0;
  bool finished = false;
};

}  // namespace jamgrid
