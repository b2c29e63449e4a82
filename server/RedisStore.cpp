#include "RedisStore.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

namespace jamgrid::server {

int64_t RedisTtlMs(int64_t expiresAtMs, int64_t nowMs) {
  return std::max(expiresAtMs - nowMs, MIN_REDIS_TTL_MS);
}

namespace {

constexpr int64_t TICKET_SWEEP_GRACE_MS = int64_t{24} * 3600 * 1000;

// Per board generation: `scores` ranks members "<16 hex digits of post sequence>:<user id>", so
// equal scores order by the earlier post; `users` maps a user id to "<sequence> <posted ms>";
// `seq` counts posts. Each script touches only the keys of one board.
constexpr const char* POST_SCRIPT = R"lua(
local cur = redis.call('HGET', KEYS[2], ARGV[1])
local score = tonumber(ARGV[2])
if cur then
  local sep = string.find(cur, ' ', 1, true)
  local member = string.sub(cur, 1, sep - 1) .. ':' .. ARGV[1]
  local stored = redis.call('ZSCORE', KEYS[1], member)
  if stored and tonumber(stored) <= score then
    return {stored, string.sub(cur, sep + 1), '0'}
  end
  redis.call('ZREM', KEYS[1], member)
end
local seq = string.format('%016x', redis.call('INCR', KEYS[3]))
redis.call('ZADD', KEYS[1], ARGV[2], seq .. ':' .. ARGV[1])
redis.call('HSET', KEYS[2], ARGV[1], seq .. ' ' .. ARGV[3])
for i = 1, 3 do redis.call('PEXPIRE', KEYS[i], ARGV[4]) end
return {ARGV[2], ARGV[3], '1'}
)lua";

// ZRANK and ZSCORE need the full member name, so the sequence is looked up in the users hash
// first. The false for an unknown user reaches the client as nil. The rank counts from 0.
constexpr const char* RANK_SCRIPT = R"lua(
local cur = redis.call('HGET', KEYS[2], ARGV[1])
if not cur then return false end
local sep = string.find(cur, ' ', 1, true)
local member = string.sub(cur, 1, sep - 1) .. ':' .. ARGV[1]
local rank = redis.call('ZRANK', KEYS[1], member)
if not rank then return false end
return {tostring(rank), redis.call('ZSCORE', KEYS[1], member), string.sub(cur, sep + 1)}
)lua";

// ARGV holds zero-based positions, both ends included. Sixteen digits and a separator fill 17
// characters in the member and in the hash value, so the rest starts at 18 in both. The answer is
// a flat list: user, score and posted time for each entry.
constexpr const char* RANGE_SCRIPT = R"lua(
local items = redis.call('ZRANGE', KEYS[1], ARGV[1], ARGV[2], 'WITHSCORES')
local out = {}
for i = 1, #items, 2 do
  local user = string.sub(items[i], 18)
  local cur = redis.call('HGET', KEYS[2], user)
  out[#out + 1] = user
  out[#out + 1] = items[i + 1]
  out[#out + 1] = cur and string.sub(cur, 18) or '0'
end
return out
)lua";

// Game services. A secret hash names its account; an unknown one takes ARGV[1] unless ARGV[2] says replace.
constexpr const char* BIND_SCRIPT = R"lua(
if ARGV[2] == '1' then
  redis.call('SET', KEYS[1], ARGV[1])
  return ARGV[1]
end
redis.call('SET', KEYS[1], ARGV[1], 'NX')
return redis.call('GET', KEYS[1])
)lua";

// A ticket is "<expiry ms> <value>"; the expiry is checked against the server's clock.
constexpr const char* TICKET_SCRIPT = R"lua(
local cur = redis.call('GET', KEYS[1])
if not cur then return false end
local sep = string.find(cur, ' ', 1, true)
if tonumber(string.sub(cur, 1, sep - 1)) <= tonumber(ARGV[1]) then
  redis.call('DEL', KEYS[1])
  return false
end
if ARGV[2] == '1' then redis.call('DEL', KEYS[1]) end
return string.sub(cur, sep + 1)
)lua";

// A saved game is one hash: "latest" is the latest version, "v:N" the data of version N (the last
// few are kept). Returns {kind, version}: kind 0 committed, 1 kept the base, 2 unknown base.
constexpr const char* COMMIT_SCRIPT = R"lua(
local latest = tonumber(redis.call('HGET', KEYS[1], 'latest') or '0')
local base = tonumber(ARGV[1])
local data = ARGV[2]
local kind = 0
if base > latest or base < 0 then return {2, latest} end
if base < latest then
  kind = 1
  if base == 0 then
    data = ''
  else
    data = redis.call('HGET', KEYS[1], 'v:' .. base)
    if not data then return {2, latest} end
  end
end
local v = latest + 1
redis.call('HSET', KEYS[1], 'latest', v, 'v:' .. v, data)
local old = v - tonumber(ARGV[3])
if old > 0 then redis.call('HDEL', KEYS[1], 'v:' .. old) end
return {kind, v}
)lua";

// Progress never goes down: the higher of the stored and the reported value stays. A stored value
// that is not a number is replaced. The stored text is returned as it is (Lua's tostring would
// round it to 14 digits).
constexpr const char* PROGRESS_SCRIPT = R"lua(
local stored = redis.call('HGET', KEYS[1], ARGV[1])
local cur = stored and tonumber(stored)
local p = tonumber(ARGV[2])
if not cur or cur ~= cur or p > cur then
  redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
  return ARGV[2]
end
return stored
)lua";

// hiredis frees nested elements with the outer reply, so element pointers are valid only while the
// Reply lives; copy out whatever is returned.
struct ReplyDeleter {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A number written as text by Redis or Lua, read whole: "12", "1e+06", "9.9998886718268301e-321"
// (a value too small for a normal double is still read, as the tiny number it is).
std::optional<double> ParseDouble(const char* text, size_t length) {
  const std::string t(text, length);
  if (t.empty() || std::isspace(static_cast<unsigned char>(t.front()))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return std::nullopt;
  if (errno == ERANGE && std::isinf(d)) return std::nullopt;
  return d;
}

int64_t ToInt(const redisReply* r) {
  if (r->type == REDIS_REPLY_INTEGER) return r->integer;
  if (r->type != REDIS_REPLY_STRING) throw StoreError("redis: unexpected reply type");
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(r->str, r->str + r->len, v);
  if (ec == std::errc() && end == r->str + r->len) return v;
  // Sorted-set scores are doubles and may be written "1e+06".
  const std::optional<double> d = ParseDouble(r->str, r->len);
  if (!d || !(*d > -9.2e18 && *d < 9.2e18)) throw StoreError("redis: unexpected number");
  return static_cast<int64_t>(*d);
}

// A board score as kept (negated on the all-time boards). Every allowed score is exact as a double;
// one stored before scores were bounded reads as the nearest allowed one, never as a wrapped value.
int64_t ToScore(const redisReply* r, bool negated) {
  std::optional<double> d;
  if (r->type == REDIS_REPLY_INTEGER) d = static_cast<double>(r->integer);
  if (r->type == REDIS_REPLY_STRING) d = ParseDouble(r->str, r->len);
  if (!d || std::isnan(*d)) throw StoreError("redis: unexpected score");
  const double v = negated ? -*d : *d;
  if (v <= 0) return 0;
  if (v >= static_cast<double>(MAX_STORED_SCORE)) return MAX_STORED_SCORE;
  return static_cast<int64_t>(v);
}

std::string Text(const redisReply* r) {
  if (r->type != REDIS_REPLY_STRING && r->type != REDIS_REPLY_STATUS) throw StoreError("redis: unexpected reply");
  return std::string(r->str, r->len);
}

void CheckScore(int64_t score) {
  if (score < 0 || score > MAX_STORED_SCORE) throw std::out_of_range("score out of range");
}

// A write that was not acknowledged by enough replicas in time: the connection itself is fine.
class ReplicaShortfall : public StoreError {
 public:
  using StoreError::StoreError;
};

// The fixed address of a redis:// store: it never moves.
class FixedEndpoint : public RedisEndpoint {
 public:
  explicit FixedEndpoint(const RedisAddress& a) : host(a.host), port(a.port) {}
  RedisTarget Current() override { return {host, port, 0}; }
  bool IsCurrent(uint64_t) const override { return true; }
  void Lost(uint64_t) override {}
  void Opened(uint64_t, int) override {}
  void Closed(int) override {}
  std::string Primary() const override { return ""; }

 private:
  std::string host;
  int port;
};

}  // namespace

class RedisConnection {
 public:
  RedisConnection(const RedisAddress& a, RedisEndpoint& endpoint, ReplicaWait wait) : endpoint(endpoint), wait(wait) {
    const RedisTarget target = endpoint.Current();
    generation = target.generation;
    const timeval connectTimeout{2, 0};
    context = redisConnectWithTimeout(target.host.c_str(), target.port, connectTimeout);
    if (!context || context->err) {
      const std::string why = context ? context->errstr : "out of memory";
      if (context) redisFree(context);
      endpoint.Lost(generation);
      throw StoreError("redis: cannot connect to " + target.host + ":" + std::to_string(target.port) + ": " + why);
    }
    endpoint.Opened(generation, context->fd);
    // A WAIT may take its whole time-out before Redis answers.
    const timeval commandTimeout{10 + wait.timeoutMs / 1000, (wait.timeoutMs % 1000) * 1000};
    redisSetTimeout(context, commandTimeout);
    try {
      if (!a.password.empty()) {
        if (a.user.empty()) {
          Command({"AUTH", a.password});
        } else {
          Command({"AUTH", a.user, a.password});
        }
      }
      if (a.db != 0) Command({"SELECT", std::to_string(a.db)});
    } catch (...) {
      Close();
      throw;
    }
  }
  ~RedisConnection() { Close(); }

  // False once the primary this connection was made for has moved.
  bool IsCurrent() const { return endpoint.IsCurrent(generation); }

  // Runs one command; throws StoreError on a connection failure or an error reply. A lost
  // connection or a READONLY answer (a primary turned replica) tells the endpoint to look again.
  Reply Command(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& a : args) {
      argv.push_back(a.data());
      lengths.push_back(a.size());
    }
    Reply reply(static_cast<redisReply*>(
        redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data())));
    if (!reply) {
      endpoint.Lost(generation);
      throw StoreError(std::string("redis: ") + (context->err ? context->errstr : "no reply"));
    }
    if (reply->type == REDIS_REPLY_ERROR) {
      const std::string message(reply->str, reply->len);
      if (message.find("READONLY") != std::string::npos) endpoint.Lost(generation);
      throw StoreError("redis: " + message);
    }
    return reply;
  }

  // After a write: returns once `wait.replicas` replicas have everything this connection wrote.
  void AwaitReplicas() {
    if (wait.replicas <= 0) return;
    Reply r = Command({"WAIT", std::to_string(wait.replicas), std::to_string(wait.timeoutMs)});
    if (r->type != REDIS_REPLY_INTEGER) throw StoreError("redis: unexpected WAIT reply");
    if (r->integer < wait.replicas) {
      throw ReplicaShortfall("redis: a write reached " + std::to_string(r->integer) + " of " +
                             std::to_string(wait.replicas) + " replicas within " + std::to_string(wait.timeoutMs) +
                             " ms; not acknowledged");
    }
  }

  // EVALSHA with the script loaded on first use (and again after Redis forgot it).
  Reply Script(const char* source, std::string& sha, const std::vector<std::string>& keys,
               const std::vector<std::string>& args) {
    std::vector<std::string> command = {"EVALSHA", sha, std::to_string(keys.size())};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    if (!sha.empty()) {
      try {
        return Command(command);
      } catch (const StoreError& e) {
        // NOSCRIPT means that nothing ran, so loading the script and sending the command again
        // cannot apply a post twice. Other errors go up unchanged.
        if (std::string(e.what()).find("NOSCRIPT") == std::string::npos) throw;
      }
    }
    Reply loaded = Command({"SCRIPT", "LOAD", source});
    if (loaded->type != REDIS_REPLY_STRING) throw StoreError("redis: SCRIPT LOAD gave no digest");
    sha.assign(loaded->str, loaded->len);
    command[1] = sha;
    return Command(command);
  }

  std::string postSha, rankSha, rangeSha;
  std::string bindSha, ticketSha, commitSha, progressSha;

 private:
  void Close() {
    endpoint.Closed(context->fd);
    redisFree(context);
  }

  RedisEndpoint& endpoint;
  ReplicaWait wait;
  uint64_t generation = 0;
  redisContext* context = nullptr;
};

bool TakeRedisCredentials(std::string& rest, RedisAddress& a, std::string& error) {
  const size_t at = rest.rfind('@');
  if (at == std::string::npos) return true;
  const std::string credentials = rest.substr(0, at);
  rest = rest.substr(at + 1);
  const size_t colon = credentials.find(':');
  if (colon == std::string::npos) {
    error = "Redis credentials are given as [USER]:PASSWORD@";
    return false;
  }
  a.user = credentials.substr(0, colon);
  a.password = credentials.substr(colon + 1);
  return true;
}

bool ParseRedisUrl(const std::string& url, RedisAddress& a, std::string& error) {
  constexpr std::string_view scheme = "redis://";
  if (!url.starts_with(scheme)) {
    error = "a Redis store is given as redis://HOST:PORT[/DB]";
    return false;
  }
  std::string rest = url.substr(scheme.size());
  if (!TakeRedisCredentials(rest, a, error)) return false;
  std::string hostPort = rest;
  if (const size_t slash = rest.find('/'); slash != std::string::npos) {
    hostPort = rest.substr(0, slash);
    const std::string db = rest.substr(slash + 1);
    int value = -1;
    const auto [end, ec] = std::from_chars(db.data(), db.data() + db.size(), value);
    if (db.empty() || ec != std::errc() || end != db.data() + db.size() || value < 0 || value > 1000000) {
      error = "the Redis database must be a number, as in redis://HOST:PORT/0";
      return false;
    }
    a.db = value;
  }
  const size_t colon = hostPort.rfind(':');
  int port = -1;
  if (colon != std::string::npos && colon > 0) {
    const std::string p = hostPort.substr(colon + 1);
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
    if (ec != std::errc() || end != p.data() + p.size()) port = -1;
  }
  if (port < 1 || port > 65535) {
    error = "a Redis store is given as redis://HOST:PORT[/DB]";
    return false;
  }
  a.host = hostPort.substr(0, colon);
  a.port = port;
  return true;
}

RedisStore::RedisStore(RedisAddress addr, size_t connections, ReplicaWait wait)
    : RedisStore(std::make_shared<FixedEndpoint>(addr), addr, wait, connections) {}

RedisStore::RedisStore(std::shared_ptr<RedisEndpoint> where, RedisAddress addr, ReplicaWait replicaWait,
                       size_t connections)
    : address(std::move(addr)),
      endpoint(std::move(where)),
      wait(replicaWait),
      pool(connections, [this] { return std::make_unique<RedisConnection>(address, *endpoint, wait); }) {
  auto first = pool.Borrow();
  first->Command({"PING"});
}

RedisStore::~RedisStore() { pool.Clear(); }

// The braces are a Redis Cluster hash tag: only the text inside picks the slot, so one board's
// keys stay together, as a script with several keys requires. Factor 3, period 0 and part seq give
// jamgrid:{board:3:0}:seq.
std::string RedisStore::KeyOf(const BoardId& board, const char* part) {
  return "jamgrid:{board:" + std::to_string(board.factor) + ":" + std::to_string(board.period) + "}:" + part;
}

namespace {

// A pooled connection to the primary in use; those made for one that has since moved are dropped.
template <typename Pool>
auto BorrowCurrent(Pool& pool) {
  while (true) {
    auto lease = pool.Borrow();
    if (lease->IsCurrent()) return lease;
    lease.MarkBroken();
  }
}

// Runs `body` on a borrowed connection; a connection that failed is not given back.
template <typename Pool, typename Body>
auto WithConnection(Pool& pool, Body body) {
  auto lease = BorrowCurrent(pool);
  try {
    return body(*lease);
  } catch (const ReplicaShortfall&) {
    throw;
  } catch (const StoreError&) {
    lease.MarkBroken();
    throw;
  }
}

// As WithConnection, for a call that writes: acknowledged only once the replicas asked for have it.
template <typename Pool, typename Body>
auto WithWrite(Pool& pool, Body body) {
  return WithConnection(pool, [&](RedisConnection& c) {
    auto result = body(c);
    c.AwaitReplicas();
    return result;
  });
}

}  // namespace

// A call that writes: one refused by Redis (out of memory, a failed snapshot that stops writes, a
// read-only replica) marks writes failing until one goes through.
template <typename Body>
auto RedisStore::Writing(Body body) {
  try {
    auto result = WithWrite(pool, body);
    writesFailing = false;
    return result;
  } catch (const StoreError&) {
    writesFailing = true;
    lastFailureMs = SteadyNowMs();
    throw;
  }
}

BoardEntry RedisStore::Post(const BoardId& board, const std::string& userId, int64_t score, int64_t nowMs) {
  CheckScore(score);
  return Writing([&](RedisConnection& c) {
    Reply r = c.Script(POST_SCRIPT, c.postSha, {KeyOf(board, "scores"), KeyOf(board, "users"), KeyOf(board, "seq")},
                       {userId, std::to_string(score), std::to_string(nowMs),
                        std::to_string(RedisTtlMs(board.expiresAtMs, nowMs))});
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 3) throw StoreError("redis: unexpected post reply");
    return BoardEntry{userId, ToScore(r->element[0], false), 0, ToInt(r->element[1])};
  });
}

std::optional<BoardEntry> RedisStore::Rank(const BoardId& board, const std::string& userId) {
  return WithConnection(pool, [&](RedisConnection& c) -> std::optional<BoardEntry> {
    Reply r = c.Script(RANK_SCRIPT, c.rankSha, {KeyOf(board, "scores"), KeyOf(board, "users")}, {userId});
    if (r->type == REDIS_REPLY_NIL) return std::nullopt;
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 3) throw StoreError("redis: unexpected rank reply");
    return BoardEntry{userId, ToScore(r->element[1], false), ToInt(r->element[0]) + 1, ToInt(r->element[2])};
  });
}

int64_t RedisStore::Count(const BoardId& board) {
  return WithConnection(pool, [&](RedisConnection& c) {
    Reply r = c.Command({"ZCARD", KeyOf(board, "scores")});
    return ToInt(r.get());
  });
}

std::vector<BoardEntry> RedisStore::Range(const BoardId& board, int64_t start, int64_t size) {
  return WithConnection(pool, [&](RedisConnection& c) {
    Reply r = c.Script(RANGE_SCRIPT, c.rangeSha, {KeyOf(board, "scores"), KeyOf(board, "users")},
                       {std::to_string(start - 1), std::to_string(start + size - 2)});
    if (r->type != REDIS_REPLY_ARRAY || r->elements % 3 != 0) throw StoreError("redis: unexpected range reply");
    std::vector<BoardEntry> out;
    for (size_t i = 0; i < r->elements; i += 3) {
      const redisReply* user = r->element[i];
      if (user->type != REDIS_REPLY_STRING) throw StoreError("redis: unexpected range reply");
      out.push_back({std::string(user->str, user->len), ToScore(r->element[i + 1], false),
                     start + static_cast<int64_t>(i / 3), ToInt(r->element[i + 2])});
    }
    return out;
  });
}

bool RedisStore::Ping() {
  try {
    return WithConnection(pool, [](RedisConnection& c) {
      Reply r = c.Command({"PING"});
      return r->type == REDIS_REPLY_STATUS;
    });
  } catch (const StoreError&) {
    return false;
  }
}

StoreHealth RedisStore::Health() {
  StoreHealth h{Ping(), writesFailing.load()};
  if (!h.answers || !h.writesFailing) return h;
  // A probe a second at most and a second after the last failure at the soonest: a short-lived
  // key of its own, about as large as a large saved game.
  const int64_t now = SteadyNowMs();
  if (now - lastProbeMs.load() < 1000 || now - lastFailureMs.load() < 1000) return h;
  lastProbeMs = now;
  try {
    Writing([&](RedisConnection& c) {
      c.Command({"SET", "jamgrid:probe", std::string(256 * 1024, '.'), "PX", "60000"});
      return 0;
    });
  } catch (const StoreError&) {
  }
  h.writesFailing = writesFailing.load();
  return h;
}

namespace {

// "name:value" of an INFO section, "" when absent.
std::string InfoField(const std::string& info, const std::string& name) {
  const std::string marker = name + ":";
  size_t at = info.find(marker);
  while (at != std::string::npos && at != 0 && info[at - 1] != '\n') at = info.find(marker, at + 1);
  if (at == std::string::npos) return "";
  const size_t start = at + marker.size();
  const size_t end = info.find_first_of("\r\n", start);
  return info.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::string RedisStore::DurabilityRisk() {
  return WithConnection(pool, [&](RedisConnection& c) -> std::string {
    std::vector<std::string> risks;
    std::string appendonly, appendfsync, configRefused;
    try {
      for (const char* name : {"appendonly", "appendfsync"}) {
        Reply r = c.Command({"CONFIG", "GET", name});
        if (r->type == REDIS_REPLY_ARRAY && r->elements == 2 && r->element[1]->type == REDIS_REPLY_STRING) {
          (std::string(name) == "appendonly" ? appendonly : appendfsync) = Text(r->element[1]);
        }
      }
    } catch (const StoreError& e) {
      // Renamed or forbidden to this user: INFO still tells whether the append-only file is on.
      configRefused = e.what();
    }
    std::string info;
    try {
      info = Text(c.Command({"INFO", "persistence"}).get()) + Text(c.Command({"INFO", "replication"}).get());
    } catch (const StoreError&) {
    }
    if (!configRefused.empty()) {
      const std::string aof = InfoField(info, "aof_enabled");
      risks.push_back(aof == "0" ? "appendonly is no (a restart keeps only the last snapshot)"
                                 : "appendfsync cannot be read: CONFIG GET was refused (" + configRefused +
                                       "); it must be always");
    } else if (appendonly != "yes") {
      risks.push_back("appendonly is " + (appendonly.empty() ? std::string("unknown") : appendonly) +
                      " (a restart keeps only the last snapshot)");
    } else if (appendfsync != "always") {
      risks.push_back("appendfsync is " + appendfsync + " (a crash loses the writes not yet synced)");
    }
    if (InfoField(info, "role") == "slave") {
      risks.push_back("the store is a replica (role:slave): its master overwrites what is written to it");
    }
    if (risks.empty()) return "";
    std::string line = "Redis may lose acknowledged writes: ";
    for (size_t i = 0; i < risks.size(); ++i) line += (i ? "; " : "") + risks[i];
    return line + ". Set appendonly yes and appendfsync always on the master";
  });
}

std::string RedisStore::Describe() const {
  // The password never leaves the process.
  if (const std::string primary = endpoint->Primary(); !primary.empty()) {
    return "redis primary " + primary + "/" + std::to_string(address.db) + " (named by Sentinel)";
  }
  return "redis " + address.host + ":" + std::to_string(address.port) + "/" + std::to_string(address.db);
}

namespace {


// A stored progress; nullopt when the text is not a number at all.
std::optional<double> ToProgress(const redisReply* r) {
  if (r->type != REDIS_REPLY_STRING) return std::nullopt;
  const std::optional<double> d = ParseDouble(r->str, r->len);
  if (!d) return std::nullopt;
  return ShownProgress(*d);
}

std::string GameKey(const std::string& kind, const std::string& name) { return "jamgrid:gs:" + kind + ":" + name; }
// Board members sort by the negated score, so equal scores order by account, as in SQLite.
std::string ScoreBoardKey(const std::string& board) { return "jamgrid:{gsboard:" + board + "}:scores"; }

}  // namespace

std::string RedisStore::BindSecret(const std::string& secretHash, const std::string& account, bool replace) {
  return Writing([&](RedisConnection& c) {
    Reply r = c.Script(BIND_SCRIPT, c.bindSha, {GameKey("secret", secretHash)}, {account, replace ? "1" : "0"});
    return Text(r.get());
  });
}

void RedisStore::PutTicket(const std::string& key, const std::string& value, int64_t expiresAtMs, int64_t nowMs) {
  Writing([&](RedisConnection& c) {
    // The expiry inside the value is the one that counts; Redis only sweeps dead tickets, a while
    // after they die so a lagging server among several still finds them dead rather than missing.
    const int64_t sweepMs = RedisTtlMs(expiresAtMs, nowMs) + TICKET_SWEEP_GRACE_MS;
    c.Command({"SET", GameKey("ticket", key), std::to_string(expiresAtMs) + " " + value, "PX", std::to_string(sweepMs)});
    return 0;
  });
}

std::optional<std::string> RedisStore::GetTicket(const std::string& key, int64_t nowMs, bool take) {
  const auto body = [&](RedisConnection& c) -> std::optional<std::string> {
    Reply r = c.Script(TICKET_SCRIPT, c.ticketSha, {GameKey("ticket", key)}, {std::to_string(nowMs), take ? "1" : "0"});
    if (r->type == REDIS_REPLY_NIL) return std::nullopt;
    return Text(r.get());
  };
  // A ticket taken (a link code used) stays taken across a failover.
  return take ? Writing(body) : WithConnection(pool, body);
}

namespace {
std::string SaveKey(const std::string& account, const std::string& name) {
  return "jamgrid:{save:" + account + ":" + name + "}";
}
}  // namespace

SavedGame RedisStore::ReadSave(const std::string& account, const std::string& name) {
  return WithConnection(pool, [&](RedisConnection& c) {
    const std::string key = SaveKey(account, name);
    // One round trip that reads the latest version and its data together.
    Reply r = c.Command({"EVAL",
                         "local v = redis.call('HGET', KEYS[1], 'latest') if not v then return false end "
                         "return {v, redis.call('HGET', KEYS[1], 'v:' .. v) or ''}",
                         "1", key});
    SavedGame g;
    if (r->type == REDIS_REPLY_NIL) return g;
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) throw StoreError("redis: unexpected save reply");
    g.version = ToInt(r->element[0]);
    g.data = Text(r->element[1]);
    return g;
  });
}

CommitOutcome RedisStore::CommitSave(const std::string& account, const std::string& name, int64_t baseVersion,
                                     const std::string& data) {
  return Writing([&](RedisConnection& c) {
    Reply r = c.Script(COMMIT_SCRIPT, c.commitSha, {SaveKey(account, name)},
                       {std::to_string(baseVersion), data, std::to_string(SAVE_HISTORY)});
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) throw StoreError("redis: unexpected commit reply");
    const int64_t kind = ToInt(r->element[0]);
    return CommitOutcome{kind == 0   ? CommitOutcome::Kind::Committed
                         : kind == 1 ? CommitOutcome::Kind::KeptBase
                                     : CommitOutcome::Kind::UnknownBase,
                         ToInt(r->element[1])};
  });
}

double RedisStore::RaiseProgress(const std::string& account, const std::string& achievement, double progress) {
  if (!std::isfinite(progress)) throw std::out_of_range("progress is not a number");
  return Writing([&](RedisConnection& c) {
    // The shortest text that reads back as the same double.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, progress);
    Reply r = c.Script(PROGRESS_SCRIPT, c.progressSha, {GameKey("progress", account)},
                       {achievement, std::string(text, written.ptr)});
    return ToProgress(r.get()).value_or(ShownProgress(progress));
  });
}

std::map<std::string, double> RedisStore::Progress(const std::string& account) {
  return WithConnection(pool, [&](RedisConnection& c) {
    Reply r = c.Command({"HGETALL", GameKey("progress", account)});
    if (r->type != REDIS_REPLY_ARRAY || r->elements % 2 != 0) throw StoreError("redis: unexpected progress reply");
    std::map<std::string, double> out;
    // A value that is not a number (written by hand, or garbage) is left out: the achievement then
    // lists with no progress rather than the whole list failing.
    for (size_t i = 0; i < r->elements; i += 2) {
      if (const auto p = ToProgress(r->element[i + 1])) out[Text(r->element[i])] = *p;
    }
    return out;
  });
}

int64_t RedisStore::RaiseScore(const std::string& board, const std::string& account, int64_t score) {
  CheckScore(score);
  return Writing([&](RedisConnection& c) {
    const std::string key = ScoreBoardKey(board);
    c.Command({"ZADD", key, "LT", std::to_string(-score), account});
    Reply r = c.Command({"ZSCORE", key, account});
    return ToScore(r.get(), true);
  });
}

std::optional<ScoreEntry> RedisStore::ScoreRank(const std::string& board, const std::string& account) {
  return WithConnection(pool, [&](RedisConnection& c) -> std::optional<ScoreEntry> {
    const std::string key = ScoreBoardKey(board);
    Reply rank = c.Command({"ZRANK", key, account});
    if (rank->type == REDIS_REPLY_NIL) return std::nullopt;
    Reply score = c.Command({"ZSCORE", key, account});
    if (score->type == REDIS_REPLY_NIL) return std::nullopt;
    return ScoreEntry{account, ToScore(score.get(), true), ToInt(rank.get()) + 1};
  });
}

std::vector<ScoreEntry> RedisStore::ScoreTop(const std::string& board, int64_t size) {
  return WithConnection(pool, [&](RedisConnection& c) {
    Reply r = c.Command({"ZRANGE", ScoreBoardKey(board), "0", std::to_string(size - 1), "WITHSCORES"});
    if (r->type != REDIS_REPLY_ARRAY || r->elements % 2 != 0) throw StoreError("redis: unexpected range reply");
    std::vector<ScoreEntry> out;
    for (size_t i = 0; i < r->elements; i += 2) {
      out.push_back({Text(r->element[i]), ToScore(r->element[i + 1], true), static_cast<int64_t>(out.size()) + 1});
    }
    return out;
  });
}

int64_t RedisStore::ScoreCount(const std::string& board) {
  return WithConnection(pool, [&](RedisConnection& c) {
    Reply r = c.Command({"ZCARD", ScoreBoardKey(board)});
    return ToInt(r.get());
  });
}

}  // namespace jamgrid::server
