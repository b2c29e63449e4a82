// An order-statistic index of one board held in memory: an entry's rank, the count and a range of
// ranks in time that does not grow with the board (a hash lookup, then binary searches over a few
// thousand block bounds and within one block of at most 2 × BLOCK entries).
//
// Entries order by (key, tie, id), ascending. A board where lower is better uses its score as the
// key and the post sequence as the tie; one where higher is better uses the negated score and no
// tie, so equal scores fall to the id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace jamgrid::server {

class RankIndex {
 public:
  struct Value {
    int64_t key = 0;
    int64_t tie = 0;
    int64_t postedMs = 0;
  };
  struct Found {
    int64_t rank = 0;  // 1, 2, 3 …
    Value value;
  };
  struct Row {
    const std::string* id;
    const Value* value;
  };

  // Inserts the entry of `id`, or moves it to its new place.
  void Put(const std::string& id, const Value& value);
  void Clear();
  size_t Size() const { return entries.size(); }
  std::optional<Found> Find(const std::string& id) const;
  // Entries of ranks start … start + count − 1 (start from 1), fewer past the end.
  std::vector<Row> Range(int64_t start, int64_t count) const;

 private:
  using Entry = std::unordered_map<std::string, Value>::value_type;
  struct Item {
    int64_t key;
    int64_t tie;
    const Entry* entry;
  };
  static bool Before(const Item& a, const Item& b);
  // The block that holds `item`, or the one it belongs in.
  size_t BlockOf(const Item& item) const;
  size_t EntriesBefore(size_t block) const;
  void Erase(const Item& item);
  void Insert(const Item& item);
  void Rebuild();

  std::unordered_map<std::string, Value> entries;
  std::vector<std::vector<Item>> blocks;  // each sorted and not empty; together in order
  std::vector<Item> lastOf;               // the last item of each block, for the search
  std::vector<int64_t> counts;            // a Fenwick tree over the block sizes
};

}  // namespace jamgrid::server
