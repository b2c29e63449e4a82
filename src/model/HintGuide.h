#pragma once
// A per-stage table that tells, for every board the player can reach, how many moves it is from the
// nearest board where the hint search stops (a stored board or a solved one). With it the hint
// search only follows moves that get one closer, and still returns exactly the hint the full
// breadth-first search returns:
//  - the full search first meets a stopping board at depth D = distance(start), so a board at
//    depth j is at least D - j from one;
//  - a board at depth k and distance D - k has all its parents (neighbours at depth k - 1) at
//    distance D - k + 1, so the boards kept are closed under "parent": within a layer they keep
//    their relative discovery order, the first stopping board found is the same one, and so is
//    the path read back through first parents.
// Neighbouring boards differ in distance by at most one, so the table stores distance modulo 3.
// Building it sweeps the stage's whole cluster twice, which is too slow for a frame: the game
// builds it off the frame and hands it over when it is ready.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/BoardTable.h"
#include "model/LineMoves.h"
#include "model/StageData.h"

namespace jamgrid {

namespace detail {

// The stored way from a board: which list and from which of its moves on.
struct StoredWay {
  int list;  // -1 for the main solution, otherwise the index into otherStates
  int from;
};

// The boards of a stage's stored solution and other states that the hint search joins, with the
// way on from each; empty when the stored solution is not the length the record says.
std::unordered_map<uint64_t, StoredWay> StoredWays(const StageAsset& asset);
// The same with the record's stage already read.
std::unordered_map<uint64_t, StoredWay> StoredWays(const StageAsset& asset, const StageData& start);

}  // namespace detail

class HintGuide {
 public:
  // A phone can spare this much for one stage's table while it is built (and less once it is).
  static constexpr size_t kDefaultMaxBytes = size_t{32} << 20;

  enum class Outcome { Built, TooLarge, Stopped, Invalid, Unsolvable };
  struct BuildInfo {
    Outcome outcome = Outcome::Invalid;
    size_t boards = 0;     // boards of the cluster (so far, when it stopped)
    size_t peakBytes = 0;  // the most the build held at once
    size_t bytes = 0;      // what the finished table keeps
  };

  // Builds the table for the stage of `asset`, from its start board. Null when the stage is not
  // valid or cannot be solved, when the build would hold more than `maxBytes`, or when `stop` was
  // raised (checked often, so a build ends soon after).
  static std::shared_ptr<const HintGuide> Build(const StageAsset& asset, size_t maxBytes = kDefaultMaxBytes,
                                                const std::atomic<bool>* stop = nullptr, BuildInfo* info = nullptr);
  // The same with the record's stage already read (`start`, as read from asset.stage): this one
  // reads no text and logs nothing, so it may run on any thread.
  static std::shared_ptr<const HintGuide> Build(const StageData& start, const StageAsset& asset, size_t maxBytes,
                                                const std::atomic<bool>* stop, BuildInfo* info);

  // Whether this table serves a hint search from `board` with `asset`: the same blocks on the same
  // lines and the same stored ways as it was built for.
  bool Fits(const StageData& board, const StageAsset* asset) const;
  // 0 for a board outside the cluster; otherwise 1 + its distance modulo 3.
  int Mark(uint64_t board) const;
  size_t Boards() const { return boards_; }
  size_t Bytes() const;
  // The fingerprint of what a table depends on; equal for a board and the asset it was built from.
  static uint64_t Fingerprint(const StageData& board, const StageAsset* asset);

 private:
  HintGuide() = default;
  template <typename E>
  int MarkIn(const detail::BoardTable<E>& t, uint64_t board) const;
  uint64_t fingerprint_ = 0;
  size_t boards_ = 0;
  int entryBits_ = 64;
  detail::KeyMixer mix_;
  detail::BoardTable<uint16_t> table16_;
  detail::BoardTable<uint32_t> table32_;
  detail::BoardTable<uint64_t> table64_;
};

}  // namespace jamgrid
