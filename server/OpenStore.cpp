/*
 * Turns the store setting into an open store: the exact word sqlite and the redis-sentinel scheme
 * are matched first, and whatever is left must parse as a plain Redis URL or StoreError is thrown.
 */
#include "LeaderboardStore.h"
#include "RedisSentinel.h"
#include "RedisStore.h"
#include "SqliteStore.h"

namespace jamgrid::server {

std::unique_ptr<LeaderboardStore> OpenStore(const std::string& storeUrl, const std::string& dataDir,
                                            const ReplicaWait& wait) {
  if (storeUrl == "sqlite") return std::make_unique<SqliteStore>(dataDir + "/leaderboard.sqlite3");
  if (storeUrl.starts_with("redis-sentinel://")) return OpenSentinelStore(storeUrl, wait);
  RedisAddress address;
  std::string error;
  if (!ParseRedisUrl(storeUrl, address, error)) throw StoreError(error);
  return std::make_unique<RedisStore>(std::move(address), 16, wait);
}

}  // namespace jamgrid::server
