// The in-memory rank index against a plain sorted list, over enough entries to split blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "RankIndex.h"

namespace jamgrid::server {
namespace {

using Model = std::map<std::string, RankIndex::Value>;

std::vector<std::string> ModelOrder(const Model& model) {
  std::vector<std::pair<std::tuple<int64_t, int64_t, std::string>, std::string>> rows;
  for (const auto& [id, v] : model) rows.push_back({{v.key, v.tie, id}, id});
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.second);
  return out;
}

void ExpectSame(const RankIndex& index, const Model& model, std::mt19937& random) {
  const std::vector<std::string> order = ModelOrder(model);
  ASSERT_EQ(index.Size(), order.size());
  // Every rank of a sample, and ranges that start in every part of the board and run past its end.
  std::uniform_int_distribution<size_t> pick(0, order.empty() ? 0 : order.size() - 1);
  for (int i = 0; i < 50 && !order.empty(); ++i) {
    const size_t at = pick(random);
    const auto found = index.Find(order[at]);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rank, static_cast<int64_t>(at) + 1);
    EXPECT_EQ(found->value.key, model.at(order[at]).key);
    const auto rows = index.Range(static_cast<int64_t>(at) + 1, 700);
    ASSERT_EQ(rows.size(), std::min<size_t>(700, order.size() - at));
    for (size_t r = 0; r < rows.size(); ++r) ASSERT_EQ(*rows[r].id, order[at + r]) << "at " << at << " + " << r;
  }
  EXPECT_TRUE(index.Range(static_cast<int64_t>(order.size()) + 1, 10).empty());
  EXPECT_TRUE(index.Range(0, 10).empty());
  EXPECT_FALSE(index.Find("nobody"));
}

TEST(RankIndex, AgreesWithASortedListThroughInsertsMovesAndTies) {
  std::mt19937 random(7);
  RankIndex index;
  Model model;
  // Few distinct keys, so ties (by tie, then by id) are everywhere.
  std::uniform_int_distribution<int> user(0, 5999), key(0, 40), tie(0, 3);
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 4000; ++i) {
      const std::string id = std::string("u").append(std::to_string(user(random)));
      const RankIndex::Value v{key(random), tie(random), i};
      index.Put(id, v);
      model[id] = v;
    }
    ExpectSame(index, model, random);
  }
  index.Clear();
  model.clear();
  ExpectSame(index, model, random);
  index.Put("again", {1, 1, 1});
  EXPECT_EQ(index.Find("again")->rank, 1);
}

TEST(RankIndex, EntriesMovingToOneEndEmptyBlocksWithoutLosingOrder) {
  std::mt19937 random(11);
  RankIndex index;
  Model model;
  for (int i = 0; i < 3000; ++i) {
    const std::string id = std::string("p").append(std::to_string(i));
    index.Put(id, {i, 0, 0});
    model[id] = {i, 0, 0};
  }
  // Every entry in turn moves below all others: the blocks at the front fill, the rest empty.
  for (int i = 2999; i >= 0; --i) {
    const std::string id = std::string("p").append(std::to_string(i));
    index.Put(id, {-1 - (2999 - i), 0, 0});
    model[id] = {-1 - (2999 - i), 0, 0};
    if (i % 1000 == 0) ExpectSame(index, model, random);
  }
}

}  // namespace
}  // namespace jamgrid::server
