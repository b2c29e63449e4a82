/*
 * Builds and reads a table of how far each board of a stage's cluster lies from the nearest board
 * where the hint search stops. StoredWays numbers the boards along the stored ways, and LineMoves
 * turns a board number into the numbers one slide away. Build floods the cluster from the start
 * and collects goal and stored boards as sources, floods back from those to set the marks, then
 * copies the table into slots as narrow as will do. Mark reads that copy through the same mixer.
 * Fingerprint ties a guide to its blocks and asset, so a caller asks Fits before relying on Mark.
 */
#include "model/HintGuide.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_set>

#include "model/Stage.h"
#include "model/StageSolver.h"

namespace jamgrid {

namespace detail {

std::unordered_map<uint64_t, StoredWay> StoredWays(const StageAsset& asset) {
  // Tested before Load, so a mismatched record costs no reading of its stage. A negative move
  // count converts to a huge size and so never matches.
  if (asset.solution.size() != static_cast<size_t>(asset.move)) return {};
  StageData start;
  start.Load(asset.stage);
  return StoredWays(asset, start);
}

std::unordered_map<uint64_t, StoredWay> StoredWays(const StageAsset& asset, const StageData& start) {
  std::unordered_map<uint64_t, StoredWay> stored;
  if (asset.solution.size() != static_cast<size_t>(asset.move)) return stored;
  Stage startStage(start);
  const int base = startStage.HASH_BASE;
  uint64_t b = startStage.GetStateHash();
  stored[b] = {-1, 0};
  // Stops before the last move, so the board the solution ends on gets no entry: three moves store
  // the boards before moves 0, 1 and 2. Plain assignment means that a board met twice keeps the
  // later index, which is the shorter way on.
  for (size_t k = 1; k < asset.solution.size(); ++k) {
    b = StageSolver::HashMove(b, asset.solution[k - 1], base);
    stored[b] = {-1, static_cast<int>(k)};
  }
  for (size_t n = 0; n < asset.otherStates.size(); ++n) {
    const StateForHint& e = asset.otherStates[n];
    uint64_t s = e.stateHash;
    // try_emplace leaves an existing entry alone, so the main solution wins over otherStates and
    // an earlier list wins over a later one.
    stored.try_emplace(s, StoredWay{static_cast<int>(n), 0});
    for (size_t k = 1; k < e.solution.size(); ++k) {
      s = StageSolver::HashMove(s, e.solution[k - 1], base);
      stored.try_emplace(s, StoredWay{static_cast<int>(n), static_cast<int>(k)});
    }
  }
  return stored;
}

LineMoves::LineMoves(const StageData& data) {
  const LineLayout layout{Stage(data)};
  n_ = layout.blocks;
  base_ = layout.base;
  target_ = layout.target;
  targetPow_ = layout.targetPow;
  targetGoal_ = layout.targetGoal;
  movers_ = layout.movers;
  masks_ = layout.masks;
  fixedLines_ = layout.fixedLines;
  maxMoves_ = layout.maxMoves;
  keyBits_ = layout.keyBits;
}

bool LineMoves::IsGoal(uint64_t s) const {
  // Reads the target's digit out of the number: with base 5, targetPow_ 25 and s = 115, 115 / 25 =
  // 4 and 4 % 5 = 4. The test of target_ must come first, because without a target targetPow_
  // stays 0 and the division would be by zero.
  return target_ >= 0 && static_cast<int>((s / targetPow_) % static_cast<uint64_t>(base_)) == targetGoal_;
}

template <int B>
int LineMoves::NeighboursB(uint64_t s, uint64_t* out, Move* moves) const {
  int digits[64];
  // With B above 0 the base is a compile-time constant, so the divisions below need no divide
  // instruction; B = 0 falls back to the base held at run time.
  const uint64_t base = B > 0 ? static_cast<uint64_t>(B) : static_cast<uint64_t>(base_);
  uint64_t rest = s;
  for (int i = 0; i < n_; ++i) {
    const uint64_t q = rest / base;
    digits[i] = static_cast<int>(rest - q * base);
    rest = q;
  }
  // Occupancy is rebuilt from the digits: the cells that never change, plus each mover's mask for
  // the place its digit names.
  LineBits lines = fixedLines_;
  for (const Mover& m : movers_) {
    const LineBits& bits = masks_[static_cast<size_t>(m.masks + digits[m.block])];
    for (size_t w = 0; w < lines.size(); ++w) lines[w] |= bits[w];
  }
  int made = 0;
  if (!moves) {
    // Boards alone: every slide a block could make is written and as many kept as there are free
    // cells, so the number of free cells decides no branch (out has room for 2 * kMaxSlide more).
    for (const Mover& m : movers_) {
      const int p = digits[m.block];
      const unsigned line = static_cast<unsigned>(lines[static_cast<size_t>(m.word)] >> m.shift) & 0xFFu;
      // The free cells on each side of the block. Take a block of length 2 at p = 1 on a line of 6
      // with cell 5 taken: the byte is 11100110, since bits 6 and 7 lie past the end and count as
      // taken. Shifted by 3 it is 11100, so ahead = 2; nothing is set below bit 1, so behind = 1.
      const int ahead = std::countr_zero(line >> (p + m.len));
      const int behind = p - std::bit_width(line & ((1u << p) - 1));
      // Adding k times pow raises this block's digit by k and leaves the others alone. made then
      // advances by the real count only, so surplus entries are overwritten by the next writes or
      // lie past the returned count.
      for (int k = 0; k < kMaxSlide; ++k) out[made + k] = s + m.pow * static_cast<uint64_t>(k + 1);
      made += ahead;
      for (int k = 0; k < kMaxSlide; ++k) out[made + k] = s - m.pow * static_cast<uint64_t>(k + 1);
      made += behind;
    }
    return made;
  }
  // Gives the boards in the same order as the branch above (ahead before behind, nearest first),
  // with moves[i] leading to out[i].
  for (const Mover& m : movers_) {
    const int p = digits[m.block];
    const unsigned line = static_cast<unsigned>(lines[static_cast<size_t>(m.word)] >> m.shift) & 0xFFu;
    const int ahead = std::countr_zero(line >> (p + m.len));
    const int behind = p - std::bit_width(line & ((1u << p) - 1));
    for (int k = 1; k <= ahead; ++k) {
      if (moves) moves[made] = Move(m.block, k);
      out[made++] = s + m.pow * static_cast<uint64_t>(k);
    }
    for (int k = 1; k <= behind; ++k) {
      if (moves) moves[made] = Move(m.block, -k);
      out[made++] = s - m.pow * static_cast<uint64_t>(k);
    }
  }
  return made;
}

int LineMoves::Neighbours(uint64_t s, uint64_t* out, Move* moves) const {
  switch (base_) {
    case 2: return NeighboursB<2>(s, out, moves);
    case 3: return NeighboursB<3>(s, out, moves);
    case 4: return NeighboursB<4>(s, out, moves);
    case 5: return NeighboursB<5>(s, out, moves);
    default: return NeighboursB<0>(s, out, moves);
  }
}

}  // namespace detail

namespace {

// FNV-1a over the words that make up what a table depends on.
struct Fnv {
  uint64_t h = 0xcbf29ce484222325ull;
  void Add(uint64_t v) {
    // All eight bytes go in, lowest first, even for small values, so each word has a fixed width
    // in the hash.
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ull;
    }
  }
};

using detail::BoardTable;

}  // namespace

uint64_t HintGuide::Fingerprint(const StageData& board, const StageAsset* asset) {
  Fnv f;
  // The blocks' lines: a board number means the same board exactly when these agree.
  f.Add(static_cast<uint64_t>(board.size.x) | static_cast<uint64_t>(board.size.y) << 8 |
        static_cast<uint64_t>(board.size.z) << 16);
  f.Add(board.blocks.size());
  for (const BlockData& b : board.blocks) {
    f.Add(b.isTarget);
    f.Add(b.positions.size());
    // A block of fewer than two cells shows no direction, so only its target flag and size are
    // hashed.
    if (b.positions.size() < 2) continue;
    Int3 dir = b.positions[1] - b.positions[0];
    const int axis = dir.x ? 0 : dir.y ? 1 : 2;
    Int3 line = b.positions[0];
    // Clearing the coordinate along the axis makes the hash ignore where the block stands on its
    // line, so a board met in mid-play still fits. Cells (2,3,0) and (3,3,0) give axis 0 and line
    // (0,3,0), wherever the block slides.
    if (axis == 0) line.x = 0; else if (axis == 1) line.y = 0; else line.z = 0;
    f.Add(static_cast<uint64_t>(axis) | static_cast<uint64_t>(line.x) << 8 | static_cast<uint64_t>(line.y) << 16 |
          static_cast<uint64_t>(line.z) << 24);
  }
  if (!asset) return f.h;
  // The start board (its cluster) and the stored ways (the boards the search stops at).
  for (char c : asset->stage) f.Add(static_cast<unsigned char>(c));
  f.Add(static_cast<uint64_t>(static_cast<int64_t>(asset->move)));
  auto addMoves = [&](const std::vector<Move>& moves) {
    f.Add(moves.size());
    // delta passes through uint32_t so that a negative one fills just the upper half; sign
    // extension to 64 bits is avoided before the shift.
    for (const Move& m : moves) f.Add(static_cast<uint32_t>(m.index) | static_cast<uint64_t>(static_cast<uint32_t>(m.delta)) << 32);
  };
  addMoves(asset->solution);
  f.Add(asset->otherStates.size());
  for (const StateForHint& e : asset->otherStates) {
    f.Add(e.stateHash);
    addMoves(e.solution);
  }
  return f.h;
}

bool HintGuide::Fits(const StageData& board, const StageAsset* asset) const {
  return Fingerprint(board, asset) == fingerprint_;
}

template <typename E>
int HintGuide::MarkIn(const BoardTable<E>& t, uint64_t board) const {
  return static_cast<int>(t.PayloadOf(mix_(board)));
}

int HintGuide::Mark(uint64_t board) const {
  // Build fills just the one table that entryBits_ names; the other two hold no boards.
  switch (entryBits_) {
    case 16: return MarkIn(table16_, board);
    case 32: return MarkIn(table32_, board);
    default: return MarkIn(table64_, board);
  }
}

size_t HintGuide::Bytes() const { return table16_.bytes() + table32_.bytes() + table64_.bytes() + sizeof(*this); }

std::shared_ptr<const HintGuide> HintGuide::Build(const StageAsset& asset, size_t maxBytes, const std::atomic<bool>* stop,
                                                  BuildInfo* info) {
  StageData start;
  start.Load(asset.stage);
  return Build(start, asset, maxBytes, stop, info);
}

std::shared_ptr<const HintGuide> HintGuide::Build(const StageData& start, const StageAsset& asset, size_t maxBytes,
                                                  const std::atomic<bool>* stop, BuildInfo* info) {
  BuildInfo local;
  BuildInfo& out = info ? *info : local;
  // Resetting puts outcome back to Invalid, which is what the caller sees when validation fails on
  // the next line.
  out = {};
  if (ValidateStage(start)) return nullptr;
  const detail::LineMoves moves(start);
  const std::unordered_map<uint64_t, detail::StoredWay> stored = detail::StoredWays(asset, start);
  const int keyBits = moves.KeyBits();
  const detail::KeyMixer mix(keyBits);
  constexpr int kMarkBits = 2;

  // While it is built the table has wide slots, so it can grow to any size; it moves to the
  // narrowest slot that fits once the cluster's size is known.
  BoardTable<uint64_t> table;
  table.Reset(keyBits, std::min(10, keyBits), kMarkBits);
  std::vector<uint64_t> layer, next, sources;
  std::vector<uint64_t> cand, mixed;  // a run's neighbours and their mixed keys
  // Counts capacity and not size, because cleared vectors keep their memory.
  auto held = [&] {
    return table.bytes() +
           (layer.capacity() + next.capacity() + sources.capacity() + cand.capacity() + mixed.capacity()) * sizeof(uint64_t);
  };
  auto stopped = [&] { return stop && stop->load(std::memory_order_relaxed); };
  bool tooLarge = false;
  // Doubles the homes when the table is nine tenths full or a key would sit too far from home.
  auto grow = [&]() -> bool {
    // The old table stays alive while the new one is filled, so the doubled size is added on top
    // of everything held now.
    const size_t wanted = ((table.homes() * 2) + BoardTable<uint64_t>::kMaxDistance + 2) * sizeof(uint64_t);
    if (held() + wanted > maxBytes) return false;
    for (int bits = table.homeBits() + 1;; ++bits) {
      BoardTable<uint64_t> bigger;
      bigger.Reset(keyBits, bits, kMarkBits);
      bool fits = true;
      table.ForEach([&](uint64_t h, uint64_t payload) {
        // After one Full the remaining inserts are skipped, and the loop tries again with twice
        // the homes.
        fits = fits && bigger.Insert(h, payload) != BoardTable<uint64_t>::Result::Full;
      });
      out.peakBytes = std::max(out.peakBytes, held() + bigger.bytes());
      if (fits) {
        table.Swap(bigger);
        return true;
      }
    }
  };
  // Adds a board: 1 when new, 0 when it was there, -1 when the table may not grow any more.
  auto add = [&](uint64_t h) -> int {
    for (;;) {
      const auto r = table.Insert(h);
      if (r == BoardTable<uint64_t>::Result::Present) return 0;
      if (r == BoardTable<uint64_t>::Result::Added) break;
      if (!grow()) return -1;
    }
    // Grows before the table gets crowded: with 1024 homes, the 922nd board triggers it. At
    // keyBits home bits there is already a home for each possible key, so the load no longer
    // matters.
    if (table.homeBits() < keyBits && table.count() * 10 > table.homes() * 9 && !grow()) return -1;
    return 1;
  };
  // Takes the plain board number, not the mixed key that the table uses.
  auto isStop = [&](uint64_t b) { return moves.IsGoal(b) || stored.count(b) != 0; };

  // The cluster: every board reachable from the start, layer by layer (the table holds them all, so
  // only two layers need a list).
  if (stopped()) {
    out.outcome = Outcome::Stopped;
    return nullptr;
  }
  const uint64_t b0 = Stage(start).GetStateHash();
  if (add(mix(b0)) < 0) tooLarge = true;
  layer.push_back(b0);
  if (isStop(b0)) sources.push_back(b0);
  // Boards are expanded a run at a time: first all the run's neighbours, then their lookups, each
  // a fixed distance behind the fetch of its slot, so that the cache misses overlap.
  constexpr size_t kRun = 256;
  constexpr size_t kAhead = 16;
  cand.resize(kRun * static_cast<size_t>(moves.MaxOut()));
  mixed.resize(cand.size());
  size_t made = 0;  // the run's neighbours in cand
  auto expandRun = [&](const uint64_t* boards, size_t count) {
    made = 0;
    // Each call writes where the last one's real results ended. The mixed keys depend on keyBits
    // alone, so they stay valid if the table grows in the middle of a run.
    for (size_t i = 0; i < count; ++i) made += static_cast<size_t>(moves.Neighbours(boards[i], cand.data() + made, nullptr));
    for (size_t k = 0; k < made; ++k) mixed[k] = mix(cand[k]);
    for (size_t k = 0; k < std::min(kAhead, made); ++k) __builtin_prefetch(table.HomeSlot(mixed[k]));
  };
  auto fetchAhead = [&](size_t k) {
    if (k + kAhead < made) __builtin_prefetch(table.HomeSlot(mixed[k + kAhead]), 1);
  };
  while (!layer.empty() && !tooLarge) {
    next.clear();
    for (size_t from = 0; from < layer.size() && !tooLarge; from += kRun) {
      expandRun(layer.data() + from, std::min(kRun, layer.size() - from));
      for (size_t k = 0; k < made && !tooLarge; ++k) {
        fetchAhead(k);
        const int r = add(mixed[k]);
        if (r < 0) tooLarge = true;
        // Only new boards go on to the next layer. Stopping boards go on too, so the flood covers
        // the whole cluster and does not end at them.
        if (r <= 0) continue;
        next.push_back(cand[k]);
        if (isStop(cand[k])) sources.push_back(cand[k]);
      }
      if (tooLarge) break;
      if (stopped()) {
        out.outcome = Outcome::Stopped;
        out.boards = table.count();
        return nullptr;
      }
      // grow checks the budget only when the table grows; this catches growth of the lists as
      // well.
      if (held() > maxBytes) tooLarge = true;
    }
    out.peakBytes = std::max(out.peakBytes, held());
    if (held() > maxBytes) tooLarge = true;
    layer.swap(next);
  }
  out.boards = table.count();
  if (tooLarge) {
    out.outcome = Outcome::TooLarge;
    return nullptr;
  }
  // The start is itself a stored board when the solution has the recorded length, so this needs
  // both no stored ways and no goal in the cluster.
  if (sources.empty()) {
    out.outcome = Outcome::Unsolvable;
    return nullptr;
  }

  // Distances from the stopping boards, all at once: 1 + distance modulo 3 in each board's payload
  // (0 until it is reached).
  for (uint64_t s : sources) table.Insert(mix(s), 0, 1);
  layer.swap(sources);
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<uint64_t>().swap(sources);
  for (int d = 1; !layer.empty(); ++d) {
    // Distances 1, 2, 3 and 4 give marks 2, 3, 1 and 2, which never collide with the 0 of an
    // unreached board and fit in kMarkBits.
    const uint64_t mark = static_cast<uint64_t>(d % 3 + 1);
    next.clear();
    for (size_t from = 0; from < layer.size(); from += kRun) {
      expandRun(layer.data() + from, std::min(kRun, layer.size() - from));
      for (size_t k = 0; k < made; ++k) {
        fetchAhead(k);
        // Also skips a board marked earlier in this same layer, so each board is queued once, at
        // its least distance.
        if (table.PayloadOf(mixed[k]) != 0) continue;
        table.Insert(mixed[k], 0, mark);
        next.push_back(cand[k]);
      }
      if (held() > maxBytes) {
        out.outcome = Outcome::TooLarge;
        return nullptr;
      }
      if (stopped()) {
        out.outcome = Outcome::Stopped;
        return nullptr;
      }
    }
    out.peakBytes = std::max(out.peakBytes, held());
    layer.swap(next);
  }
  std::vector<uint64_t>().swap(layer);
  std::vector<uint64_t>().swap(next);

  // The narrowest slot that keeps the key's remainder and the mark, about 85 % full.
  std::shared_ptr<HintGuide> guide(new HintGuide());
  guide->fingerprint_ = Fingerprint(start, &asset);
  guide->boards_ = table.count();
  guide->mix_ = mix;
  // Picks the fewest homes that keep the load at 85 % or less: 1000 boards exceed 870 of 1024, so
  // bits becomes 11.
  int bits = std::min(10, keyBits);
  while (bits < keyBits && static_cast<double>(size_t{1} << bits) * 0.85 < static_cast<double>(table.count())) ++bits;
  auto compact = [&](auto& to) {
    using To = std::remove_reference_t<decltype(to)>;
    // The load is only an estimate; if a key still finds no slot, the table is reset with twice
    // the homes and refilled.
    for (int b = bits;; ++b) {
      to.Reset(keyBits, b, kMarkBits);
      bool fits = true;
      table.ForEach([&](uint64_t h, uint64_t payload) { fits = fits && to.Insert(h, payload) != To::Result::Full; });
      if (fits) break;
    }
  };
  if (BoardTable<uint16_t>::PayloadRoom(keyBits, bits) >= kMarkBits) {
    guide->entryBits_ = 16;
    compact(guide->table16_);
  } else if (BoardTable<uint32_t>::PayloadRoom(keyBits, bits) >= kMarkBits) {
    guide->entryBits_ = 32;
    compact(guide->table32_);
  } else {
    guide->entryBits_ = 64;
    compact(guide->table64_);
  }
  out.peakBytes = std::max(out.peakBytes, table.bytes() + guide->Bytes());
  out.bytes = guide->Bytes();
  out.outcome = Outcome::Built;
  return guide;
}

}  // namespace jamgrid
