#pragma once
// A stage in memory, its text form, and the stored record of a catalogued stage.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Block.h"
#include "model/Int3.h"

namespace jamgrid {

// One block slid by a signed number of cells along its own positive axis; any length is one move.
struct Move {
  int32_t index = 0;
  int32_t delta = 0;
  Move() = default;
  Move(int32_t i, int32_t d) : index(i), delta(d) {}
  friend bool operator==(const Move&, const Move&) = default;
};

inline constexpr const char* STAGE_EMPTY = ".";
inline constexpr const char* STAGE_TARGET = "*";

class StageData {
 public:
  Int3 size;
  std::vector<BlockData> blocks;
  int32_t BestMove = 0;

  StageData() = default;

  void FromData(Int3 size, const std::vector<BlockData>& blocks);
  // Replaces size and blocks with the stage read from text; BestMove is left unchanged.
  void Load(const std::string& text);
  std::string Save() const;
  // "a".."z" for 0..25, "A".."Z" for 26..51; otherwise logs "Too Many Blocks" and gives "!".
  static std::string blockChar(int index);
};

struct StateForHint {
  uint64_t stateHash = 0;
  std::vector<Move> solution;
};

struct StageAsset {
  std::string name;
  std::string stage;
  int32_t move = 0;
  std::vector<Move> solution;
  std::vector<StateForHint> otherStates;
};

// Why a stage cannot be solved faithfully (a block not two or three cells in a straight line, a cell
// outside the box or beyond 5, overlapping blocks, no single target, or more blocks than the
// board-state number can tell apart). Empty when the stage is sound.
std::optional<std::string> ValidateStage(const StageData& data);

// Puts the blocks of `board` (read back from text, so numbered by reading order) into the block
// order of `stage`: a block never leaves its line along its axis, and blocks on one line keep their
// order along it. Gives nothing, with a reason, when the board cannot be a position of that stage.
std::optional<StageData> AlignToStageOrder(const StageData& board, const StageData& stage,
                                           std::string* whyNot = nullptr);

}  // namespace jamgrid
