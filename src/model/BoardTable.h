#pragma once
// The set of boards of the solver's layer window. Its size decides the search's speed (every
// neighbour of every board is looked up in it) and much of its memory, so it stores as little as
// it can: a key is first scrambled by an invertible mixer, the top bits of the result choose the
// home slot, and a slot keeps only the remaining bits beside its distance from home. Home and
// remainder together give back the whole key, so nothing is approximate. Slots stay sorted by home
// (Robin Hood order), so a lookup stops at the first slot that sits closer to its own home, and a
// table can be doubled by one pass in slot order. There is no wrap-around: slots past the last home
// take the overflow.
// A slot may also carry a few bits of payload about its board; they play no part in finding it.
// Slot layout, high to low: remainder, payload, distance from home + 1 (0: the slot is empty).
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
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

// A large table is looked up at random, so on small pages nearly every lookup also misses the
// processor's cache of page addresses. Arrays of a few megabytes and more are put on 2 MB pages
// where the system offers them (only a hint: without, they work the same).
template <typename T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr size_t kLargePage = size_t{2} << 20;
  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  static size_t Rounded(size_t n) { return (n * sizeof(T) + kLargePage - 1) / kLargePage * kLargePage; }
  T* allocate(size_t n) {
    if (n * sizeof(T) < 2 * kLargePage) return static_cast<T*>(::operator new(n * sizeof(T)));
    void* p = ::operator new(Rounded(n), std::align_val_t{kLargePage});
#ifdef MADV_HUGEPAGE
    madvise(p, Rounded(n), MADV_HUGEPAGE);
#endif
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < 2 * kLargePage) {
      ::operator delete(p);
    } else {
      ::operator delete(p, std::align_val_t{kLargePage});
    }
  }
  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const { return true; }
};

template <typename Entry>
class BoardTable {
 public:
  enum class Result { Present, Added, Full };
  static constexpr int kEntryBits = static_cast<int>(sizeof(Entry) * 8);
  // Distances from home are kept below this, whatever room the entry has: the overflow slots.
  static constexpr size_t kMaxDistance = 250;
  // A slot keeps at least this many bits of distance from home.
  static constexpr int kMinMetaBits = 5;
  // Slots compared at once: most keys sit this near home, and a wider window crosses more cache
  // lines (8 was measurably slower).
  static constexpr int kNear = 4;

  // The payload bits that fit beside the remainder of keys below 2^keyBits with 2^homeBits homes;
  // negative when not even the remainder fits.
  static constexpr int PayloadRoom(int keyBits, int homeBits) { return kEntryBits - (keyBits - homeBits) - kMinMetaBits; }

  // Empties the table for mixed keys below 2^keyBits, with 2^homeBits home slots and payloadBits
  // of payload a slot. Needs 0 <= homeBits <= keyBits and 0 <= payloadBits <= PayloadRoom.
  void Reset(int keyBits, int homeBits, int payloadBits = 0) {
    keyBits_ = keyBits;
    homeBits_ = homeBits;
    remBits_ = keyBits - homeBits;
    payloadBits_ = payloadBits;
    metaBits_ = kEntryBits - remBits_ - payloadBits;
    metaMask_ = static_cast<Entry>((uint64_t{1} << metaBits_) - 1);
    keyMask_ = static_cast<Entry>(~(((uint64_t{1} << payloadBits) - 1) << metaBits_));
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

  // Adds a mixed key with `payload` unless it is there; if it is, ORs `merge` into its payload.
  // Full: it would sit too far from home; nothing changed.
  Result Insert(uint64_t h, uint64_t payload = 0, uint64_t merge = 0) {
    const size_t home = static_cast<size_t>(h >> remBits_);
    const Entry want = Encode(h, 1);
    // Most lookups find their key within a few slots of home. A slot holds this key exactly when
    // it holds its remainder and its distance from home, wherever the scan would have stopped, so
    // the first slots are compared all at once, without a branch per slot.
    Entry* near = slots_.data() + home;
    int at = -1;
    for (int k = 0; k < kNear; ++k) at = (near[k] & keyMask_) == static_cast<Entry>(want + k) ? k : at;
    if (at >= 0) {
      near[at] |= static_cast<Entry>(merge << metaBits_);
      return Result::Present;
    }
    return InsertFrom(home, want, static_cast<Entry>(payload << metaBits_), static_cast<Entry>(merge << metaBits_));
  }

  // When the key sits in one of its near slots, ORs `merge` into its payload and returns true.
  bool MergeIfNear(uint64_t h, uint64_t merge) {
    Entry* near = slots_.data() + (h >> remBits_);
    const Entry want = Encode(h, 1);
    int at = -1;
    for (int k = 0; k < kNear; ++k) at = (near[k] & keyMask_) == static_cast<Entry>(want + k) ? k : at;
    if (at < 0) return false;
    near[at] |= static_cast<Entry>(merge << metaBits_);
    return true;
  }

  bool Contains(uint64_t h) const { return Find(h) != nullptr; }

  size_t slots() const { return slots_.size(); }

  // The payload of a key that is there, else 0.
  uint64_t PayloadOf(uint64_t h) const {
    const Entry* near = slots_.data() + (h >> remBits_);
    const Entry want = Encode(h, 1);
    for (int k = 0; k < kNear; ++k) {
      if ((near[k] & keyMask_) == static_cast<Entry>(want + k)) return Payload(near[k]);
    }
    const Entry* e = Find(h);
    return e ? Payload(*e) : 0;
  }

  const Entry* HomeSlot(uint64_t h) const { return slots_.data() + (h >> remBits_); }

  // Calls f(h, payload) for every key, in home order.
  template <typename F>
  void ForEach(F&& f) const {
    for (size_t i = 0; i < slots_.size(); ++i) {
      const Entry e = slots_[i];
      if (e == 0) continue;
      const uint64_t home = i - ((e & metaMask_) - 1);
      const uint64_t rem = remBits_ ? static_cast<uint64_t>(e) >> (metaBits_ + payloadBits_) : 0;
      f((home << remBits_) | rem, Payload(e));
    }
  }

  // Removes the keys whose payload satisfies drop(payload), in one pass in slot order: every key
  // left moves back as near its home as the keys before it allow, so the order stays Robin Hood's.
  template <typename F>
  void RemoveIf(F&& drop) {
    count_ -= RemoveIfIn(0, slots_.size(), drop);
  }

  // RemoveIf over the slots [from, to) alone, for threads that each take a range: kept keys move
  // back no further than `from`. Returns how many it dropped and leaves count() alone (see
  // Dropped). Then CloseSeam at each range's start but the first, in order, gives the table
  // RemoveIf would have.
  template <typename F>
  size_t RemoveIfIn(size_t from, size_t to, F&& drop) {
    Entry* t = slots_.data();
    size_t next = from;  // the first slot that no kept key holds yet
    size_t dropped = 0;
    // Without a branch per slot: every slot is emptied and then, when its key stays, refilled at
    // the key's new place, which is never past it.
    for (size_t i = from; i < to; ++i) {
      const Entry e = t[i];
      const size_t meta = e & metaMask_;
      const bool gone = e != 0 && drop(Payload(e));
      const bool kept = e != 0 && !gone;
      const size_t home = i - meta + 1;
      const size_t at = kept ? std::max(next, home) : i;
      t[i] = 0;
      t[at] = kept ? static_cast<Entry>((e & ~metaMask_) | (at - home + 1)) : Entry{0};
      next = kept ? at + 1 : next;
      dropped += gone;
    }
    return dropped;
  }
  // Moves the keys from `seam` on back over the empty slots just before it, as far as their homes
  // allow.
  void CloseSeam(size_t seam) {
    Entry* t = slots_.data();
    size_t next = seam;
    while (next > 0 && t[next - 1] == 0) --next;
    for (size_t i = seam; i < slots_.size() && t[i] != 0; ++i) {
      const Entry e = t[i];
      const size_t home = i - (e & metaMask_) + 1;
      const size_t at = std::max(next, home);
      if (at == i) break;  // it stays, and so does every key after it
      t[i] = 0;
      t[at] = static_cast<Entry>((e & ~metaMask_) | (at - home + 1));
      next = at + 1;
    }
  }
  // After RemoveIfIn: the keys they dropped together.
  void Dropped(size_t dropped) { count_ -= dropped; }

  size_t count() const { return count_; }
  size_t homes() const { return size_t{1} << homeBits_; }
  int homeBits() const { return homeBits_; }
  int keyBits() const { return keyBits_; }
  int payloadBits() const { return payloadBits_; }
  size_t bytes() const { return slots_.capacity() * sizeof(Entry); }
  void Swap(BoardTable& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(keyBits_, other.keyBits_);
    std::swap(homeBits_, other.homeBits_);
    std::swap(remBits_, other.remBits_);
    std::swap(payloadBits_, other.payloadBits_);
    std::swap(metaBits_, other.metaBits_);
    std::swap(metaMask_, other.metaMask_);
    std::swap(keyMask_, other.keyMask_);
    std::swap(maxMeta_, other.maxMeta_);
    std::swap(count_, other.count_);
  }
  void Release() {
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = 0;
  }

 private:
  const Entry* Find(uint64_t h) const {
    size_t i = static_cast<size_t>(h >> remBits_);
    Entry want = Encode(h, 1);
    for (;; ++i, ++want) {
      const Entry e = slots_[i];
      if ((e & keyMask_) == want) return &slots_[i];
      if ((e & metaMask_) < (want & metaMask_)) return nullptr;
    }
  }

  uint64_t Payload(Entry e) const {
    return (static_cast<uint64_t>(e) >> metaBits_) & ((uint64_t{1} << payloadBits_) - 1);
  }

  // The scan for a key not found near home: from its home slot to the first slot that sits nearer
  // its own home (or is empty), where it is added.
  Result InsertFrom(size_t i, Entry want, Entry payload, Entry merge) {
    Entry* t = slots_.data();
    for (;; ++i, ++want) {
      const Entry e = t[i];
      if ((e & keyMask_) == want) {
        t[i] |= merge;
        return Result::Present;
      }
      if ((e & metaMask_) < (want & metaMask_)) break;  // e sits nearer its home, or is empty
    }
    if ((want & metaMask_) > maxMeta_) return Result::Full;
    // The run from slot i to the next empty slot moves one place on, each one further from home.
    size_t j = i;
    for (; t[j] != 0; ++j) {
      if ((t[j] & metaMask_) == maxMeta_) return Result::Full;
    }
    for (; j > i; --j) t[j] = static_cast<Entry>(t[j - 1] + 1);
    t[i] = want | payload;
    ++count_;
    return Result::Added;
  }

  Entry Encode(uint64_t h, Entry meta) const {
    if (remBits_ == 0) return meta;  // the home is the whole key
    const uint64_t rem = h & ((uint64_t{1} << remBits_) - 1);
    return static_cast<Entry>((rem << (metaBits_ + payloadBits_)) | meta);
  }

  std::vector<Entry, LargePageAllocator<Entry>> slots_;
  int keyBits_ = 0;
  int homeBits_ = 0;
  int remBits_ = 0;
  int payloadBits_ = 0;
  int metaBits_ = 0;
  Entry metaMask_ = 0;
  Entry keyMask_ = 0;
  Entry maxMeta_ = 0;
  size_t count_ = 0;
};

}  // namespace jamgrid::detail
