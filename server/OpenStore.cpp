/*
 * Picks the store by exact text: only "sqlite" selects the file store, so "SQLite" goes to the
 * Redis parser and ends as a StoreError with its message.
 */
#include "LeaderboardStore.h"
#include "RedisStore.h"
#include "SqliteStore.h"

namespace jamgrid::server {

std::unique_ptr<LeaderboardStore> OpenStore(const std::string& storeUrl, const std::string& dataDir) {
  if (storeUrl == "sqlite") return std::make_unique<SqliteStore>(dataDir + "/leaderboard.sqlite3");
  RedisAddress address;
  std::string error;
  if (!ParseRedisUrl(storeUrl, address, error)) throw StoreError(error);
  return std::make_unique<RedisStore>(std::move(address));
}

}  // namespace jamgrid::server
