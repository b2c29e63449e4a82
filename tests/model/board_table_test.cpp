#include <gtest/gtest.h>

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
  table.ForEach([&](uint64_t h) {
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
