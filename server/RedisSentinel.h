// A Redis store that follows its primary through a failover, by asking Redis Sentinel where it
// is. The Sentinels decide; this side only asks them, checks the answer (ROLE) and moves its
// connections along: on a lost connection, a READONLY answer (the primary was turned into a
// replica) or a Sentinel's +switch-master message it asks again, with back-off, and cuts the calls
// still waiting on the old primary so they fail (503) instead of hanging.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RedisStore.h"

namespace jamgrid::server {

struct SentinelUrl {
  std::vector<std::pair<std::string, int>> sentinels;  // host, port
  std::string master;                                  // the name the Sentinels monitor it by
  RedisAddress data;  // credentials and database on the primary; its host and port come from the Sentinels
  std::string sentinelUser, sentinelPassword;  // for Sentinels that ask for a password
};

// redis-sentinel://[[USER]:PASSWORD@]HOST:PORT[,HOST:PORT...]/MASTER[/DB]
//                  [?sentinel-password=PASSWORD[&sentinel-user=USER]]
// The credentials before @ are the primary's (as in redis://); the Sentinels' own come after ?.
// False with a reason (never holding a password) when malformed.
bool ParseSentinelUrl(const std::string& url, SentinelUrl& out, std::string& error);

// How long a Sentinel or a primary gets to answer, and the back-off between looks while no
// primary answers.
struct SentinelTiming {
  std::chrono::milliseconds connectTimeout{500};
  std::chrono::milliseconds commandTimeout{1000};
  std::chrono::milliseconds firstBackoff{50};
  std::chrono::milliseconds maxBackoff{1000};
};

class SentinelEndpoint : public RedisEndpoint {
 public:
  // Finds the primary (throws StoreError when no Sentinel names one that answers as a primary),
  // then watches the Sentinels for switches until destroyed.
  explicit SentinelEndpoint(SentinelUrl url, SentinelTiming timing = {});
  ~SentinelEndpoint() override;
  SentinelEndpoint(const SentinelEndpoint&) = delete;
  SentinelEndpoint& operator=(const SentinelEndpoint&) = delete;

  RedisTarget Current() override;
  bool IsCurrent(uint64_t generation) const override;
  void Lost(uint64_t generation) override;
  void Opened(uint64_t generation, int fd) override;
  void Closed(int fd) override;
  std::string Primary() const override;

 private:
  using Address = std::pair<std::string, int>;
  // Looks for the primary now unless the back-off says wait (or `force`); false when another
  // thread is looking already or none was found.
  bool Refresh(bool force);
  // The primary the first Sentinel that answers names; throws StoreError with the last reason.
  Address AskSentinels();
  // Throws StoreError unless `a` answers ROLE as a primary.
  void CheckIsPrimary(const Address& a);
  void Watch();

  SentinelUrl url;
  SentinelTiming timing;
  mutable std::mutex mutex;  // guards everything below but `looking` and the watcher's state
  std::vector<Address> sentinels;  // the one that answered last comes first
  Address primary;
  uint64_t generation = 1;
  bool suspect = false;  // a connection to `primary` failed: look again before using it
  std::chrono::steady_clock::time_point nextLook;
  std::chrono::milliseconds backoff;
  std::string lastFailure;
  std::map<int, uint64_t> liveSockets;  // fd → generation
  std::mutex looking;
  std::atomic<bool> stopping{false};
  std::thread watcher;
};

// The store for a redis-sentinel:// URL. Throws StoreError (fit for the operator) when it cannot
// be opened.
std::unique_ptr<LeaderboardStore> OpenSentinelStore(const std::string& url, const ReplicaWait& wait);

// The start-up warning of a store whose acknowledged writes a failover can lose (a Sentinel store
// that does not wait for replicas); empty when there is nothing to say.
std::string FailoverLossWarning(const std::string& storeUrl, const ReplicaWait& wait);

}  // namespace jamgrid::server
