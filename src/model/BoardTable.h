#pragma once
// The set of boards of the solver's layer window. Its size decides the search's speed (every
// neighbour of every board is looked up in it) and much of its memory, so it stores as little as
// it can: a key is first scrambled by an invertible mixer, the top bits of the result choose the
// home slot, and a slot keeps only the remaining bits beside its distance from home. Home and
// remainder together give back the whole key, so nothing is approximate. Slots stay sorted by home
// (Robin Hood order), so a lookup stops at the first slot that sits closer to its own home, and a
// table can be doubled by one pass in slot order. There is no wrap-around: slots past the last home
// take the overflow.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jamgrid::detail {

// Scrambles the keys below 2^bits one to one, so that the top bits serve as a hash.
class KeyMixer {
 public:
  explicit KeyMixer(int bits = 64)
      : mask_(bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1), shift_((bits + 1) / 2) {}
  uint64_t operator()(uint64_t key) const {
    uint64_t h = (key * 0x9E3779B97F4A7C15ull) & mask_;  // odd factors are invertible modulo 2^bits
    h ^= h >> shift_;
    return (h * 0xD6E8FEB86659FD93ull) & mask_;
  }

 private:
  uint64_t mask_;
  int shift_;
};

template <typename Entry>
class BoardTable {
 public:
  enum class Result { Present, Added, Full };
  static constexpr int kEntryBits = static_cast<int>(sizeof(Entry) * 8);
  // Distances from home are kept below this, whatever room the entry has: the overflow slots.
  static constexpr size_t kMaxDistance = 250;
  // Slots compared at once: most keys sit this near home, and a wider window crosses more cache
  // lines (8 was measurably slower).
  static constexpr int kNear = 4;

  // Empties the table for mixed keys below 2^keyBits, with 2^homeBits home slots. keyBits must
  // leave at least one remainder bit and room for a distance: homeBits < keyBits <= homeBits + kEntryBits - 5.
  void Reset(int keyBits, int homeBits) {
    keyBits_ = keyBits;
    homeBits_ = homeBits;
    remBits_ = keyBits - homeBits;
    metaBits_ = kEntryBits - remBits_;
    metaMask_ = static_cast<Entry>((uint64_t{1} << metaBits_) - 1);
    const uint64_t room = (uint64_t{1} << metaBits_) - 2;  // meta holds distance + 1, never all ones
    maxMeta_ = static_cast<Entry>(room < kMaxDistance + 1 ? room : kMaxDistance + 1);
    const size_t size = (size_t{1} << homeBits) + maxMeta_;
    if (slots_.size() == size) {
      std::fill(slots_.begin(), slots_.end(), Entry{0});
    } else {
      slots_.clear();
      slots_.shrink_to_fit();  // free the old slots before the new ones are made
      slots_.assign(size, Entry{0});
    }
    count_ = 0;
  }

  // Adds a mixed key unless it is there. Full: it would sit too far from home; nothing changed.
  Result Insert(uint64_t h) {
    const size_t home = static_cast<size_t>(h >> remBits_);
    const Entry want = Encode(h, 1);
    // Most lookups find their key within a few slots of home. A slot holds this key exactly when
    // it holds its remainder and its distance from home, wherever the scan would have stopped, so
    // the first slots are compared all at once, without a branch per slot.
    const Entry* near = slots_.data() + home;
    bool found = false;
    for (int k = 0; k < kNear; ++k) found |= near[k] == static_cast<Entry>(want + k);
    if (found) return Result::Present;
    return InsertFrom(home, want);
  }

  bool Contains(uint64_t h) const {
    size_t i = static_cast<size_t>(h >> remBits_);
    Entry want = Encode(h, 1);
    for (;; ++i, ++want) {
      const Entry e = slots_[i];
      if (e == want) return true;
      if ((e & metaMask_) < (want & metaMask_)) return false;
    }
  }

  const Entry* HomeSlot(uint64_t h) const { return slots_.data() + (h >> remBits_); }

  // Calls f(h) for every mixed key, in home order.
  template <typename F>
  void ForEach(F&& f) const {
    for (size_t i = 0; i < slots_.size(); ++i) {
      const Entry e = slots_[i];
      if (e == 0) continue;
      const uint64_t home = i - ((e & metaMask_) - 1);
      f((home << remBits_) | (static_cast<uint64_t>(e) >> metaBits_));
    }
  }

  size_t count() const { return count_; }
  size_t homes() const { return size_t{1} << homeBits_; }
  int homeBits() const { return homeBits_; }
  int keyBits() const { return keyBits_; }
  size_t bytes() const { return slots_.capacity() * sizeof(Entry); }
  void Swap(BoardTable& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(keyBits_, other.keyBits_);
    std::swap(homeBits_, other.homeBits_);
    std::swap(remBits_, other.remBits_);
    std::swap(metaBits_, other.metaBits_);
    std::swap(metaMask_, other.metaMask_);
    std::swap(maxMeta_, other.maxMeta_);
    std::swap(count_, other.count_);
  }
  void Release() {
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = 0;
  }

 private:
  // The scan for a key not found near home: from its home slot to the first slot that sits nearer
  // its own home (or is empty), where it is added.
  Result InsertFrom(size_t i, Entry want) {
    Entry* t = slots_.data();
    for (;; ++i, ++want) {
      const Entry e = t[i];
      if (e == want) return Result::Present;
      if ((e & metaMask_) < (want & metaMask_)) break;  // e sits nearer its home, or is empty
    }
    if ((want & metaMask_) > maxMeta_) return Result::Full;
    // The run from slot i to the next empty slot moves one place on, each one further from home.
    size_t j = i;
    for (; t[j] != 0; ++j) {
      if ((t[j] & metaMask_) == maxMeta_) return Result::Full;
    }
    for (; j > i; --j) t[j] = static_cast<Entry>(t[j - 1] + 1);
    t[i] = want;
    ++count_;
    return Result::Added;
  }

  Entry Encode(uint64_t h, Entry meta) const {
    const uint64_t rem = h & ((uint64_t{1} << remBits_) - 1);
    return static_cast<Entry>((rem << metaBits_) | meta);
  }

  std::vector<Entry> slots_;
  int keyBits_ = 0;
  int homeBits_ = 0;
  int remBits_ = 0;
  int metaBits_ = 0;
  Entry metaMask_ = 0;
  Entry maxMeta_ = 0;
  size_t count_ = 0;
};

}  // namespace jamgrid::detail
