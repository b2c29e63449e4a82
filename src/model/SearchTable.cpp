// The search's table of boards: its slot size, its homes and the layers it holds, chosen anew at
// each layer's start (SolverCore.h).
#include <algorithm>
#include <numeric>

#include "model/SearchCrew.h"
#include "model/SolverCore.h"

namespace jamgrid::detail {

void Search::SetMaskBits(int bits) {
  maskBits_ = bits;
  moverBit_.fill(0);
  for (int m = 0; m < maskBits_; ++m) moverBit_[static_cast<size_t>(m)] = uint64_t{1} << (tagBits_ + m);
}

void Search::NewLayer(int tag) {
  // The layer that leaves the table: the one `window_` layers back, whose boards all carry `tag`.
  const size_t layers = layerStart_.size() - 1;  // complete ones, and the one now being found
  const bool dropping = entryBits_ != 0 && layers >= static_cast<size_t>(window_);  // 0: no table yet
  const size_t leaving = dropping ? layerStart_[layers - window_ + 1] - layerStart_[layers - window_] : 0;
  const size_t boards = table16_.count() + table32_.count() + table64_.count() - leaving;
  int bits = std::min(kMinHomeBits, keyBits_);
  while (bits < keyBits_ && (size_t{1} << bits) < boards * 2) ++bits;  // start at most half full
  // The smallest slot that keeps every mover's bit; failing that (never with a window of two
  // layers), the widest, with the bits of as many movers as fit.
  const int movers = static_cast<int>(movers_.size());
  const int want = tagBits_ + movers;
  int entryBits = 64;
  int maskBits = std::min(movers, BoardTable<uint64_t>::PayloadRoom(keyBits_, bits) - tagBits_);
  if (BoardTable<uint16_t>::PayloadRoom(keyBits_, bits) >= want) {
    entryBits = 16;
    maskBits = movers;
  } else if (BoardTable<uint32_t>::PayloadRoom(keyBits_, bits) >= want) {
    entryBits = 32;
    maskBits = movers;
  }
  int homeBits = -1;
  if (entryBits_ != 0) WithSlot(entryBits_, [&](auto slot) { homeBits = Table<decltype(slot)>().homeBits(); });
  if (entryBits == entryBits_ && bits == homeBits && maskBits == maskBits_) {
    if (dropping) WithSlot(entryBits_, [&](auto slot) { DropTag<decltype(slot)>(tag); });
    return;
  }
  // A new table: the leaving layer is left out as the rest moves, in the same pass.
  const int from = entryBits_ != 0 ? entryBits_ : entryBits;  // the first table: nothing to move
  entryBits_ = entryBits;
  WithSlot(from, [&](auto f) {
    WithSlot(entryBits, [&](auto t) { Transfer<decltype(f), decltype(t)>(bits, maskBits, dropping ? tag : -1); });
  });
}

template <typename E>
void Search::DropTag(int tag) {
  const uint64_t tagMask = (uint64_t{1} << tagBits_) - 1;
  const uint64_t drop = static_cast<uint64_t>(tag);
  auto dropped = [&](uint64_t payload) { return (payload & tagMask) == drop; };
  BoardTable<E>& table = Table<E>();
  // A search that has spread its layers drops the old one by ranges, on all its threads.
  const size_t ranges = crew_ ? 4 * static_cast<size_t>(crew_->size()) : 1;
  if (!crew_ || table.slots() < 64 * ranges) {
    table.RemoveIf(dropped);
    return;
  }
  std::vector<size_t> gone(ranges);
  crew_->ForEach(ranges, [&](size_t i) {
    gone[i] = table.RemoveIfIn(i * table.slots() / ranges, (i + 1) * table.slots() / ranges, dropped);
  });
  for (size_t i = 1; i < ranges; ++i) table.CloseSeam(i * table.slots() / ranges);
  table.Dropped(std::accumulate(gone.begin(), gone.end(), size_t{0}));
}

template <typename From, typename To>
void Search::Transfer(int bits, int maskBits, int dropTag) {
  BoardTable<From>& from = Table<From>();
  BoardTable<To> to;
  // A mover whose bit no longer fits is only never skipped.
  const uint64_t keep = (uint64_t{1} << (tagBits_ + maskBits)) - 1;
  const uint64_t tagMask = (uint64_t{1} << tagBits_) - 1;
  const uint64_t drop = dropTag < 0 ? ~uint64_t{0} : static_cast<uint64_t>(dropTag);
  for (;; ++bits) {
    to.Reset(keyBits_, bits, tagBits_ + maskBits);
    bool fits = true;
    from.ForEach([&](uint64_t h, uint64_t payload) {
      if ((payload & tagMask) == drop) return;
      fits = fits && to.Insert(h, payload & keep) != BoardTable<To>::Result::Full;
    });
    if (fits) break;
  }
  from.Release();
  Table<To>().Swap(to);
  SetMaskBits(maskBits);
}

template <typename E>
void Search::Grow() {
  BoardTable<E>& table = Table<E>();
  BoardTable<E> bigger;
  for (int bits = table.homeBits() + 1;; ++bits) {
    bigger.Reset(keyBits_, bits, table.payloadBits());
    bool fits = true;
    table.ForEach([&](uint64_t h, uint64_t payload) { fits = fits && bigger.Insert(h, payload) != BoardTable<E>::Result::Full; });
    if (fits) break;
  }
  table.Release();
  table.Swap(bigger);
}

// Discover grows each slot size's table.
template void Search::Grow<uint16_t>();
template void Search::Grow<uint32_t>();
template void Search::Grow<uint64_t>();

}  // namespace jamgrid::detail
