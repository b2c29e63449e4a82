#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "model/BoardTable.h"

using jamgrid::detail::BoardTable;
using jamgrid::detail::KeyMixer;

TEST(KeyMixer, IsOneToOneBelowItsBits) {
  for (int bits : {1, 12, 17}) {
    KeyMixer mix(bits);
    std::vector<bool> hit(size_t{1} << bits);
    for (uint64_t k = 0; k < hit.size(); ++k) {
      const uint64_t h = mix(k);
      ASSERT_LT(h, hit.size()) << bits;
      ASSERT_FALSE(hit[h]) << bits << " " << k;
      hit[h] = true;
    }
  }
}

// Random keys into a small table of each slot size: every key is reported once as added and then
// as present, a key that does not fit changes nothing, and the stored keys come back whole.
template <typename E>
void CheckTable(int keyBits) {
  std::mt19937_64 rng(keyBits);
  const uint64_t mask = keyBits >= 64 ? ~uint64_t{0} : (uint64_t{1} << keyBits) - 1;
  BoardTable<E> table;
  table.Reset(keyBits, 10);
  std::set<uint64_t> want;
  int full = 0;
  for (int n = 0; n < 4000; ++n) {
    // Half the keys crowd a few homes, so that runs get long and some keys do not fit.
    uint64_t h = rng() & mask;
    if (n % 2) h = (h & (mask >> 3)) | (mask & ~(mask >> 3));
    if (n % 5 == 0 && !want.empty()) {
      auto it = want.lower_bound(h);
      h = it == want.end() ? *want.begin() : *it;
    }
    const auto r = table.Insert(h);
    if (r == BoardTable<E>::Result::Full) {
      ++full;
      EXPECT_FALSE(want.count(h));
      continue;
    }
    EXPECT_EQ(r == BoardTable<E>::Result::Added, want.insert(h).second) << h;
    if (table.count() * 10 > table.homes() * 9) break;
  }
  EXPECT_GT(full, 0);
  EXPECT_EQ(table.count(), want.size());
  std::set<uint64_t> got;
  uint64_t last = 0;
  table.ForEach([&](uint64_t h, uint64_t) {
    EXPECT_GE(h >> (keyBits - 10), last >> (keyBits - 10));  // home order
    last = h;
    got.insert(h);
  });
  EXPECT_EQ(got, want);
  for (uint64_t h : want) EXPECT_TRUE(table.Contains(h));
}

TEST(BoardTable, KeepsEveryKeyInEachSlotSize) {
  CheckTable<uint16_t>(21);
  CheckTable<uint32_t>(37);
  CheckTable<uint64_t>(64);
}

// Payload bits ride along with their keys: a key keeps the payload it was added with, ORed with
// every merge of a later visit, through lookups, Grow-style copies in home order and removals.
// Removing the keys of one tag keeps every other key findable, in home order, and the table
// still takes keys afterwards. Half the keys crowd a few homes so that runs grow long and
// removals shift keys back over several slots.
template <typename E>
void CheckPayloads(int keyBits, int homeBits, int payloadBits) {
  SCOPED_TRACE(testing::Message() << "slot " << sizeof(E) * 8 << " key " << keyBits << " homes " << homeBits
                                  << " payload " << payloadBits);
  ASSERT_LE(payloadBits, BoardTable<E>::PayloadRoom(keyBits, homeBits));
  std::mt19937_64 rng(keyBits * 131 + homeBits);
  const uint64_t mask = keyBits >= 64 ? ~uint64_t{0} : (uint64_t{1} << keyBits) - 1;
  const uint64_t payloadMask = (uint64_t{1} << payloadBits) - 1;
  BoardTable<E> table;
  table.Reset(keyBits, homeBits, payloadBits);
  std::map<uint64_t, uint64_t> want;
  auto visit = [&](uint64_t h, uint64_t payload, uint64_t merge) {
    const auto r = table.Insert(h, payload, merge);
    if (r == BoardTable<E>::Result::Full) {
      EXPECT_FALSE(want.count(h));
      return;
    }
    auto it = want.find(h);
    EXPECT_EQ(r == BoardTable<E>::Result::Present, it != want.end()) << h;
    if (it == want.end()) want[h] = payload;
    else it->second |= merge;
  };
  const size_t room = keyBits > 40 ? table.homes() * 8 / 10 : std::min<size_t>(table.homes() * 8 / 10, size_t{1} << keyBits);
  for (int n = 0; want.size() < room && n < 20000; ++n) {
    uint64_t h = rng() & mask;
    if (n % 2) h = (h & (mask >> 2)) | (mask & ~(mask >> 2));
    if (n % 3 == 0 && !want.empty()) {
      auto it = want.lower_bound(h);
      h = it == want.end() ? want.begin()->first : it->first;
    }
    visit(h, rng() & payloadMask, rng() & payloadMask & ~uint64_t{1});  // a merge keeps the tag bit
  }
  ASSERT_GT(want.size(), table.homes() / 2);
  auto expectSame = [&] {
    EXPECT_EQ(table.count(), want.size());
    std::map<uint64_t, uint64_t> got;
    uint64_t last = 0;
    table.ForEach([&](uint64_t h, uint64_t payload) {
      EXPECT_GE(h >> (keyBits - homeBits), last >> (keyBits - homeBits));  // home order
      last = h;
      got[h] = payload;
    });
    EXPECT_EQ(got, want);
    for (const auto& [h, payload] : want) EXPECT_EQ(table.PayloadOf(h), payload) << h;
  };
  expectSame();

  table.RemoveIf([](uint64_t payload) { return (payload & 1) == 1; });
  std::vector<uint64_t> removed;
  for (auto it = want.begin(); it != want.end();) {
    if (it->second & 1) {
      removed.push_back(it->first);
      it = want.erase(it);
    } else {
      ++it;
    }
  }
  ASSERT_FALSE(removed.empty());
  expectSame();
  for (uint64_t h : removed) EXPECT_FALSE(table.Contains(h)) << h;
  for (size_t n = 0; n < removed.size(); n += 2) visit(removed[n], 1, 0);
  expectSame();
}

TEST(BoardTable, CarriesPayloadsThroughMergesAndRemovals) {
  CheckPayloads<uint16_t>(16, 10, 1);
  CheckPayloads<uint16_t>(10, 10, 11);  // the home is the whole key
  CheckPayloads<uint32_t>(24, 11, 14);
  CheckPayloads<uint64_t>(61, 12, 10);
  CheckPayloads<uint64_t>(64, 11, 6);
}

// Dropping keys range by range and closing the seams gives the very table one pass gives.
TEST(BoardTable, RemovesRangeByRangeAsInOnePass) {
  constexpr int kKeyBits = 30, kHomeBits = 10;
  std::mt19937_64 rng(9);
  const uint64_t mask = (uint64_t{1} << kKeyBits) - 1;
  BoardTable<uint32_t> whole, ranged;
  whole.Reset(kKeyBits, kHomeBits, 2);
  ranged.Reset(kKeyBits, kHomeBits, 2);
  for (size_t n = 0; whole.count() < whole.homes() * 85 / 100; ++n) {
    uint64_t h = rng() & mask;
    if (n % 4 == 0) h = (h & (mask >> 2)) | (uint64_t{1} << (kKeyBits - 2));  // runs over the seams
    const uint64_t payload = rng() & 3;
    ASSERT_EQ(whole.Insert(h, payload), ranged.Insert(h, payload));
  }
  auto drop = [](uint64_t payload) { return payload == 1; };
  whole.RemoveIf(drop);
  const size_t seams[] = {0, 300, 301, 700, ranged.slots()};  // one range of a single slot
  size_t dropped = 0;
  for (size_t i = 0; i + 1 < std::size(seams); ++i) dropped += ranged.RemoveIfIn(seams[i], seams[i + 1], drop);
  for (size_t i = 1; i + 1 < std::size(seams); ++i) ranged.CloseSeam(seams[i]);
  ranged.Dropped(dropped);
  EXPECT_EQ(ranged.count(), whole.count());
  std::vector<std::pair<uint64_t, uint64_t>> a, b;
  whole.ForEach([&](uint64_t h, uint64_t p) { a.emplace_back(h, p); });
  ranged.ForEach([&](uint64_t h, uint64_t p) { b.emplace_back(h, p); });
  EXPECT_EQ(a, b);
  for (const auto& [h, p] : a) EXPECT_EQ(ranged.PayloadOf(h), p);
}
