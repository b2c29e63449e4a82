// Boards in and out of the search: a board's key from its number and back, the join boards, a
// board's moves, the path rebuilt from the layers, and the memory the search holds.
#include <algorithm>
#include <vector>

#include "model/SearchCrew.h"
#include "model/SolverCore.h"

namespace jamgrid::detail {

// Replaces any earlier join set with an open-addressed hash set of search keys. It is at most a
// quarter full, so a probe always meets an empty slot: 5 boards need 20 slots and get 32.
void Search::SetJoinBoards(const std::vector<uint64_t>& boards) {
  joinZero_ = false;
  joinSet_.clear();
  size_t slots = 16;
  while (slots < 4 * boards.size()) slots *= 2;
  joinSet_.assign(slots, 0);
  // The top bits of the hash product choose the slot: 16 slots give a shift of 60, which leaves
  // indexes 0 to 15.
  joinShift_ = 64 - std::countr_zero(slots);
  for (const uint64_t board : boards) {
    uint64_t b = 0;
    if (!KeyOf(board, b)) continue;  // not a board of this stage: never reached
    // Zero marks an empty slot, so key 0 can't be stored in the set and has its own flag.
    if (b == 0) {
      joinZero_ = true;
      continue;
    }
    size_t i = (b * 0x9E3779B97F4A7C15ull) >> joinShift_;
    while (joinSet_[i] != 0 && joinSet_[i] != b) i = (i + 1) & (slots - 1);
    joinSet_[i] = b;
  }
}

// Turns a board number, with one base for all blocks, into a key that holds only the movers'
// digits, each in its own radix. On false, `key` may be untouched or half built.
bool Search::KeyOf(uint64_t board, uint64_t& key) const {
  std::vector<int> digits(static_cast<size_t>(layout_.blocks) + 1);
  const uint64_t base = static_cast<uint64_t>(layout_.base);
  uint64_t rest = board;
  for (int i = 0; i < layout_.blocks; ++i) {
    // With base 4, board 27 gives digits 3, 2, 1, lowest block first.
    const uint64_t q = base ? rest / base : 0;
    digits[static_cast<size_t>(i)] = static_cast<int>(rest - q * base);
    rest = q;
  }
  if (rest != 0) return false;
  key = 0;
  size_t m = 0;
  for (int i = 0; i < layout_.blocks; ++i) {
    const int d = digits[static_cast<size_t>(i)];
    // One pass is enough only because movers_ is in increasing block order.
    if (m < movers_.size() && movers_[m].block == i) {
      if (static_cast<uint64_t>(d) >= movers_[m].radix) return false;
      // Radixes 3 and 4 have places 1 and 3, so digits 2 and 1 make key 5.
      key += static_cast<uint64_t>(d) * movers_[m].place;
      ++m;
    } else if (d != 0) {
      return false;  // a block that cannot slide stands at its only place
    }
  }
  return true;
}

uint64_t Search::BoardOf(uint64_t key) const {
  int digits[64] = {};
  DecodeKey(key, digits);
  uint64_t board = 0;
  // Blocks that cannot slide have digit 0 and add nothing to the number.
  for (const Mover& m : movers_) board += static_cast<uint64_t>(digits[m.block]) * m.pow;
  return board;
}

std::vector<Move> Search::MovesOf(uint64_t board) const {
  std::vector<Move> moves;
  uint64_t key = 0;
  if (!KeyOf(board, key)) return moves;
  int digits[64] = {};
  LineBits lines;
  DecodeLines(key, digits, lines);
  // Neighbours writes kMaxSlide entries each way before it knows how many count, hence the spare
  // room.
  std::vector<uint64_t> near(static_cast<size_t>(layout_.maxMoves) + 2 * kMaxSlide);
  std::vector<uint8_t> by(near.size());
  const int count = Neighbours(key, digits, lines, 0, near.data(), by.data());
  for (int k = 0; k < count; ++k) {
    const Mover& m = movers_[by[static_cast<size_t>(k)]];
    // A backward slide wraps the unsigned difference, and the cast makes it negative again: with
    // place 5, a change of -10 is a move of -2.
    const int64_t change = static_cast<int64_t>(near[static_cast<size_t>(k)] - key);
    moves.emplace_back(m.block, static_cast<int32_t>(change / static_cast<int64_t>(m.place)));
  }
  return moves;
}

// No parent links are stored, so the path is found backwards, one layer at a time. This works
// because each slide can be undone.
std::vector<Move> Search::PathToEnd() const {
  std::vector<Move> path;
  if (count_ == 0) return path;
  size_t index = endIndex_;
  // With layer starts 0, 1, 4, index 2 falls in layer 1.
  size_t layer = static_cast<size_t>(std::upper_bound(layerStart_.begin(), layerStart_.end(), index) - layerStart_.begin()) - 1;
  std::vector<int> child(layout_.blocks), parent(layout_.blocks);
  std::vector<uint64_t> near(static_cast<size_t>(layout_.maxMoves) + 2 * kMaxSlide);
  std::vector<uint8_t> by(near.size());
  while (layer > 0) {
    // The board this one was first reached from: the earliest discovered neighbour one layer up.
    const uint64_t board = QueueAt(index);
    DecodeKey(board, child.data());
    LineBits lines;
    LinesOf(child.data(), lines);
    const int count = Neighbours(board, child.data(), lines, 0, near.data(), by.data());
    // Sorting breaks the pairing with `by`, which isn't read here.
    std::sort(near.begin(), near.begin() + count);
    size_t found = layerStart_[layer];
    for (size_t i = layerStart_[layer - 1]; i < layerStart_[layer]; ++i) {
      if (std::binary_search(near.begin(), near.begin() + count, QueueAt(i))) {
        found = i;
        break;
      }
    }
    if (found == layerStart_[layer]) break;  // cannot happen: every board was reached from one
    DecodeKey(QueueAt(found), parent.data());
    for (int i = 0; i < layout_.blocks; ++i) {
      if (child[i] != parent[i]) {
        // Parent digit 1 and child digit 3 give the forward move +2.
        path.emplace_back(i, child[i] - parent[i]);
        break;
      }
    }
    index = found;
    --layer;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

size_t Search::MemoryBytes() const {
  size_t lanes = 0;
  for (const auto& share : shares_) lanes += share->bytes();
  // Chunks count at full size, even a partly filled last one.
  return chunks_.size() * kChunkSize * sizeof(uint64_t) + layerStart_.capacity() * sizeof(size_t) +
         table16_.bytes() + table32_.bytes() + table64_.bytes() + layout_.masks.capacity() * sizeof(LineBits) +
         (batchNext_.capacity() + batchMixed_.capacity()) * sizeof(uint64_t) + batchBy_.capacity() + lanes;
}

}  // namespace jamgrid::detail
