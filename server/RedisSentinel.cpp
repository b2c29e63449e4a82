/*
 * Finds the Redis primary through a list of Sentinels and keeps track of it as it moves. Callers
 * take an address and a generation number from the endpoint and report a lost connection; that
 * marks the primary suspect until a look at the Sentinels, confirmed by ROLE, clears it. A watcher
 * thread subscribes to switch announcements and starts the same look. After construction, Refresh
 * alone changes the primary. The lock `looking` is taken before `mutex`, and `mutex` is not held
 * while a server is being asked.
 */
#include "RedisSentinel.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <iostream>

namespace jamgrid::server {

namespace {

// The whole text must be a number from 1 to 65535, so "6379x" and "-1" fail; port is left
// untouched on failure.
bool ParseNodePort(const std::string& text, int& port) {
  int value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return false;
  port = value;
  return true;
}

// "host:port" or "[v6]:port".
bool ParseNodeHostPort(const std::string& text, std::string& host, int& port) {
  // The last colon splits off the port, since an IPv6 host has colons of its own.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || !ParseNodePort(text.substr(colon + 1), port)) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return !host.empty() && host.find_first_of(",/@?[]") == std::string::npos;
}

// A host with a colon is IPv6 and gets brackets, so that the port stays distinct: ::1 and 26379
// become [::1]:26379.
std::string NodeText(const std::pair<std::string, int>& a) {
  return (a.first.find(':') != std::string::npos ? "[" + a.first + "]" : a.first) + ":" + std::to_string(a.second);
}

// With these deleters a StoreError thrown halfway through an exchange still frees the connection
// and the reply.
struct SentinelContextFree {
  void operator()(redisContext* c) const { redisFree(c); }
};
using SentinelContext = std::unique_ptr<redisContext, SentinelContextFree>;
struct SentinelReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using SentinelReply = std::unique_ptr<redisReply, SentinelReplyFree>;

// Splits into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
timeval MsToTimeval(std::chrono::milliseconds ms) {
  return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

SentinelContext ConnectRedis(const std::pair<std::string, int>& a, const SentinelTiming& timing) {
  SentinelContext c(redisConnectWithTimeout(a.first.c_str(), a.second, MsToTimeval(timing.connectTimeout)));
  // hiredis reports a failed connection in a context with err set, and returns null when it could
  // not allocate one.
  if (!c || c->err) {
    throw StoreError(std::string("cannot connect: ") + (c ? c->errstr : "out of memory"));
  }
  redisSetTimeout(c.get(), MsToTimeval(timing.commandTimeout));
  return c;
}

// Arguments go out with their lengths, so spaces or zero bytes in a password need no quoting. Both
// a broken connection and an error reply become StoreError, which leaves callers to check just the
// type of the reply.
SentinelReply AskRedis(redisContext* c, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  SentinelReply r(static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data())));
  if (!r) throw StoreError(c->err ? c->errstr : "no reply");
  // Only the command's name goes into a message: an AUTH's arguments are secret.
  if (r->type == REDIS_REPLY_ERROR) throw StoreError(args[0] + ": " + std::string(r->str, r->len));
  return r;
}

// An empty password means no AUTH is sent, even if a user is set. Without a user, the one-argument
// form logs in as the default user.
void AuthenticateRedis(redisContext* c, const std::string& user, const std::string& password) {
  if (password.empty()) return;
  if (user.empty()) {
    AskRedis(c, {"AUTH", password});
  } else {
    AskRedis(c, {"AUTH", user, password});
  }
}

// Other reply types, nil among them, give an empty string, which the callers treat as unusable.
std::string ReplyText(const redisReply* r) {
  if (r->type != REDIS_REPLY_STRING && r->type != REDIS_REPLY_STATUS) return "";
  return std::string(r->str, r->len);
}

}  // namespace

// Works on a local copy and assigns `out` at the very end, so a failed parse leaves it unchanged
// and sets `error`.
bool ParseSentinelUrl(const std::string& url, SentinelUrl& out, std::string& error) {
  constexpr std::string_view scheme = "redis-sentinel://";
  const std::string shape = "a Sentinel store is given as redis-sentinel://HOST:PORT[,HOST:PORT...]/MASTER[/DB]";
  SentinelUrl u;
  if (!url.starts_with(scheme)) {
    error = shape;
    return false;
  }
  std::string rest = url.substr(scheme.size());
  // A question mark starts the query only if a slash lies between the last @ and it, so one inside
  // the credentials stays there. Without an @, npos + 1 wraps to 0 and the search covers the whole
  // text.
  if (const size_t q = rest.rfind('?'); q != std::string::npos && rest.find('/', rest.rfind('@') + 1) < q) {
    const std::string query = rest.substr(q + 1);
    rest = rest.substr(0, q);
    size_t at = 0;
    // The <= gives an empty query or a trailing & one more, empty item, which is then rejected as
    // an unknown name.
    while (at <= query.size()) {
      const size_t amp = std::min(query.find('&', at), query.size());
      const std::string item = query.substr(at, amp - at);
      const size_t eq = item.find('=');
      const std::string name = item.substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
      if (name == "sentinel-password" && eq != std::string::npos) {
        u.sentinelPassword = value;
      } else if (name == "sentinel-user" && eq != std::string::npos) {
        u.sentinelUser = value;
      } else {
        error = "a Sentinel store takes only ?sentinel-password=...&sentinel-user=... after its path";
        return false;
      }
      at = amp + 1;
    }
    // AuthenticateRedis skips AUTH when the password is empty, so a user alone would be ignored
    // without a word.
    if (!u.sentinelUser.empty() && u.sentinelPassword.empty()) {
      error = "sentinel-user goes with sentinel-password";
      return false;
    }
  }
  // These credentials are for the primary. The Sentinels are logged in to with the pair from the
  // query.
  if (!TakeRedisCredentials(rest, u.data, error)) return false;
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) {
    error = shape;
    return false;
  }
  const std::string hosts = rest.substr(0, slash);
  std::string path = rest.substr(slash + 1);
  // The <= makes an empty list or a trailing comma yield an empty host, which fails to parse. The
  // list therefore holds at least one Sentinel on success, and Watch relies on that when it takes
  // a remainder by its size.
  for (size_t at = 0; at <= hosts.size();) {
    const size_t comma = std::min(hosts.find(',', at), hosts.size());
    std::pair<std::string, int> a;
    if (!ParseNodeHostPort(hosts.substr(at, comma - at), a.first, a.second)) {
      error = shape;
      return false;
    }
    u.sentinels.push_back(a);
    at = comma + 1;
  }
  // The database is optional: "mymaster/2" gives master mymaster and database 2, while "mymaster/"
  // is refused.
  if (const size_t dbSlash = path.find('/'); dbSlash != std::string::npos) {
    const std::string db = path.substr(dbSlash + 1);
    path = path.substr(0, dbSlash);
    int value = -1;
    const auto [end, ec] = std::from_chars(db.data(), db.data() + db.size(), value);
    if (db.empty() || ec != std::errc() || end != db.data() + db.size() || value < 0 || value > 1000000) {
      error = "the Redis database must be a number, as in redis-sentinel://HOST:PORT/MASTER/0";
      return false;
    }
    u.data.db = value;
  }
  // Spaces are excluded, which matters to Watch: it matches the name plus a space at the start of
  // a switch message. The cast keeps a negative char from being undefined behaviour in isalnum.
  const bool nameOk = !path.empty() && path.size() <= 128 && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
  if (!nameOk) {
    error = "the Sentinel master name is 1 to 128 letters, digits, '-', '_' or '.', as in redis-sentinel://HOST:PORT/mymaster";
    return false;
  }
  u.master = path;
  out = std::move(u);
  return true;
}

SentinelEndpoint::SentinelEndpoint(SentinelUrl u, SentinelTiming t)
    : url(std::move(u)), timing(t), sentinels(url.sentinels), backoff(timing.firstBackoff) {
  // The first look is made by hand so that a store nobody can find fails at start, with the reason.
  try {
    const Address named = AskSentinels();
    CheckIsPrimary(named);
    primary = named;
  } catch (const StoreError& e) {
    throw StoreError("redis-sentinel: no primary for \"" + url.master + "\": " + e.what());
  }
  // Started last, so primary could be set above without the lock, and a constructor that throws
  // leaves no thread to join.
  watcher = std::thread([this] { Watch(); });
}

// The watcher notices `stopping` within about 100 ms while listening, but a connection attempt or
// command under way is waited out up to its time-out.
SentinelEndpoint::~SentinelEndpoint() {
  stopping = true;
  if (watcher.joinable()) watcher.join();
}

RedisTarget SentinelEndpoint::Current() {
  {
    std::lock_guard lock(mutex);
    if (!suspect) return {primary.first, primary.second, generation};
  }
  // The result is not used: another thread may have finished its own look in the meantime, so
  // `suspect` is read afresh under the lock.
  Refresh(false);
  std::lock_guard lock(mutex);
  if (!suspect) return {primary.first, primary.second, generation};
  throw StoreError("redis: the primary " + NodeText(primary) + " is unreachable; asking the Sentinels again" +
                   (lastFailure.empty() ? "" : " (" + lastFailure + ")"));
}

bool SentinelEndpoint::IsCurrent(uint64_t g) const {
  std::lock_guard lock(mutex);
  return g == generation && !suspect;
}

// A report from an older generation is dropped, as calls cut off by a switch would otherwise cast
// doubt on the new primary. Repeated reports are dropped too, so they cannot reset nextLook and
// undo the back-off.
void SentinelEndpoint::Lost(uint64_t g) {
  std::lock_guard lock(mutex);
  if (g != generation || suspect) return;
  suspect = true;
  nextLook = std::chrono::steady_clock::now();
  std::cerr << "jamgrid-server: lost the Redis primary " << NodeText(primary) << "; asking the Sentinels" << std::endl;
}

// Records the generation a socket belongs to, so that Refresh can cut it after a switch. Closed
// has to be called before the descriptor is really closed, because the system may hand the number
// out again at once.
void SentinelEndpoint::Opened(uint64_t g, int fd) {
  std::lock_guard lock(mutex);
  liveSockets[fd] = g;
}

void SentinelEndpoint::Closed(int fd) {
  // Under the lock, so a switch never cuts a socket number that was closed and given out again.
  std::lock_guard lock(mutex);
  liveSockets.erase(fd);
}

std::string SentinelEndpoint::Primary() const {
  std::lock_guard lock(mutex);
  return NodeText(primary);
}

// Returns true when the primary can be used. With `force`, as the watcher calls it, it waits for a
// look under way and ignores both the back-off and a primary that is not suspect.
bool SentinelEndpoint::Refresh(bool force) {
  // One look at a time; a call that finds a look under way fails now (503) rather than queue.
  std::unique_lock look(looking, std::defer_lock);
  if (force) {
    look.lock();
  } else if (!look.try_lock()) {
    return false;
  }
  {
    std::lock_guard lock(mutex);
    // Checked again now that `looking` is held: an earlier look may have cleared the doubt (true),
    // or failed and set a back-off that has not run out (false).
    if (!force && (!suspect || std::chrono::steady_clock::now() < nextLook)) return !suspect;
  }
  try {
    Address named;
    bool checked = false;
    try {
      named = AskSentinels();
    } catch (const StoreError& away) {
      // With no Sentinel to ask, the primary in use is kept for as long as it still answers as one.
      {
        std::lock_guard lock(mutex);
        named = primary;
      }
      try {
        CheckIsPrimary(named);
        checked = true;
      } catch (const StoreError& e) {
        throw StoreError(std::string(away.what()) + "; " + e.what());
      }
    }
    // Done before the lock is taken, since it connects to a server and may last until a time-out.
    if (!checked) CheckIsPrimary(named);
    std::lock_guard lock(mutex);
    if (named != primary) {
      std::cerr << "jamgrid-server: the Redis primary is now " << NodeText(named) << " (was " << NodeText(primary) << ")"
                << std::endl;
      primary = named;
      // Raised before the loop, so that every socket of the old primary differs from it. If the
      // same primary answers again the number stays, and connections opened under it remain
      // current.
      ++generation;
      // Calls still waiting on the old primary fail now instead of at their time-out.
      for (const auto& [fd, g] : liveSockets) {
        // shutdown wakes a thread blocked on the socket but leaves the descriptor open for its
        // owner to close.
        if (g != generation) shutdown(fd, SHUT_RDWR);
      }
    } else if (suspect) {
      std::cerr << "jamgrid-server: the Redis primary " << NodeText(primary) << " answers again" << std::endl;
    }
    suspect = false;
    backoff = timing.firstBackoff;
    lastFailure.clear();
    return true;
  } catch (const StoreError& e) {
    std::lock_guard lock(mutex);
    // The present back-off is used before it is doubled: starting at 100 ms with a maximum of 500,
    // failures wait 100, 200, 400, then 500 ms. A suspect primary stays suspect.
    nextLook = std::chrono::steady_clock::now() + backoff;
    backoff = std::min(backoff * 2, timing.maxBackoff);
    lastFailure = e.what();
    return false;
  }
}

SentinelEndpoint::Address SentinelEndpoint::AskSentinels() {
  std::vector<Address> order;
  {
    std::lock_guard lock(mutex);
    // A copy is walked, so that slow Sentinels do not hold up callers waiting for `mutex`.
    order = sentinels;
  }
  std::string why = "no Sentinel given";
  for (const Address& s : order) {
    try {
      SentinelContext c = ConnectRedis(s, timing);
      AuthenticateRedis(c.get(), url.sentinelUser, url.sentinelPassword);
      SentinelReply r = AskRedis(c.get(), {"SENTINEL", "get-master-addr-by-name", url.master});
      // A Sentinel answers nil for a master it does not know.
      if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) {
        throw StoreError("it does not monitor \"" + url.master + "\"");
      }
      Address named;
      named.first = ReplyText(r->element[0]);
      if (named.first.empty() || !ParseNodePort(ReplyText(r->element[1]), named.second)) {
        throw StoreError("it named no usable address");
      }
      // The Sentinel that answered is asked first next time.
      std::lock_guard lock(mutex);
      const auto it = std::find(sentinels.begin(), sentinels.end(), s);
      // Moves the one that answered to the front and keeps the order of the others: A, B, C
      // becomes C, A, B when C answered. It is searched for again because another thread may have
      // reordered the list.
      if (it != sentinels.end()) std::rotate(sentinels.begin(), it, it + 1);
      return named;
    } catch (const StoreError& e) {
      // The loop goes on to the next Sentinel; if none succeeds, the last reason is the one
      // thrown.
      why = "Sentinel " + NodeText(s) + ": " + e.what();
    }
  }
  throw StoreError(why);
}

// Returns normally only if the node's ROLE reply begins with "master"; a failed connection, a
// refused login or another role throws StoreError.
void SentinelEndpoint::CheckIsPrimary(const Address& a) {
  std::string role;
  try {
    SentinelContext c = ConnectRedis(a, timing);
    AuthenticateRedis(c.get(), url.data.user, url.data.password);
    SentinelReply r = AskRedis(c.get(), {"ROLE"});
    if (r->type == REDIS_REPLY_ARRAY && r->elements > 0) role = ReplyText(r->element[0]);
  } catch (const StoreError& e) {
    throw StoreError("the primary they name, " + NodeText(a) + ": " + e.what());
  }
  // A Sentinel's view lags a moment behind a switch: what it names must still be a primary.
  if (role != "master") {
    throw StoreError("the primary they name, " + NodeText(a) + ", answers as " + (role.empty() ? "something else" : role));
  }
}

// Body of the watcher thread: it subscribes at one Sentinel, listens until that connection breaks,
// pauses, and moves on to the next.
void SentinelEndpoint::Watch() {
  auto pause = timing.firstBackoff;
  size_t next = 0;
  bool first = true;
  while (!stopping) {
    Address s;
    {
      std::lock_guard lock(mutex);
      s = sentinels[next++ % sentinels.size()];
    }
    try {
      SentinelContext c = ConnectRedis(s, timing);
      AuthenticateRedis(c.get(), url.sentinelUser, url.sentinelPassword);
      // The confirmation is read here, so the subscription is in place before the Sentinels are
      // asked below, and a switch in between still arrives as a message.
      AskRedis(c.get(), {"SUBSCRIBE", "+switch-master"});
      pause = timing.firstBackoff;
      // A switch while no Sentinel was heard is caught up on now.
      if (!first) {
        const Address named = AskSentinels();
        bool moved = false;
        {
          std::lock_guard lock(mutex);
          moved = named != primary;
          // Set before the look, so that if the look fails, later calls to Current keep trying
          // instead of using the old address.
          if (moved) suspect = true;
        }
        if (moved) Refresh(true);
      }
      first = false;
      while (!stopping) {
        void* raw = nullptr;
        // Takes a message already buffered, without reading the socket. This has to come before
        // poll, which would not report messages that arrived together in one earlier read.
        if (redisGetReplyFromReader(c.get(), &raw) != REDIS_OK) break;
        if (!raw) {
          pollfd p{c->fd, POLLIN, 0};
          // The short wait lets the loop see `stopping`; a time-out or an interrupted call just
          // goes round again.
          const int ready = poll(&p, 1, 100);
          if (ready < 0 && errno != EINTR) break;
          if (ready > 0 && redisBufferRead(c.get()) != REDIS_OK) break;
          continue;
        }
        SentinelReply message(static_cast<redisReply*>(raw));
        // ["message", "+switch-master", "<master> <old ip> <old port> <new ip> <new port>"]
        if (message->type != REDIS_REPLY_ARRAY || message->elements != 3) continue;
        const std::string text = ReplyText(message->element[2]);
        // The added space keeps master "cache" from matching a message about "cache2".
        if (!text.starts_with(url.master + " ")) continue;
        // Reads the last two fields: "cache a 6379 b 6380" gives "b:6380".
        const size_t portAt = text.rfind(' '), hostAt = text.rfind(' ', portAt - 1);
        const std::string to = text.substr(hostAt + 1, portAt - hostAt - 1) + ":" + text.substr(portAt + 1);
        {
          std::lock_guard lock(mutex);
          if (to == NodeText(primary)) continue;  // already there, after a READONLY or a lost connection
          suspect = true;
        }
        std::cerr << "jamgrid-server: Sentinel " << NodeText(s) << " reports a switch: " << text << std::endl;
        // The message only sets off the look; the address stored is the one Refresh obtains and
        // checks itself.
        Refresh(true);
      }
    } catch (const StoreError&) {
      // This Sentinel is away: the next one is tried after a pause.
    }
    const auto until = std::chrono::steady_clock::now() + pause;
    // Sleeps in 20 ms steps so that shutdown need not wait for the full pause.
    while (!stopping && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pause = std::min(pause * 2, timing.maxBackoff);
  }
}

std::unique_ptr<LeaderboardStore> OpenSentinelStore(const std::string& text, const ReplicaWait& wait) {
  SentinelUrl url;
  std::string error;
  if (!ParseSentinelUrl(text, url, error)) throw StoreError(error);
  // Copied before `url` is moved into the endpoint, because the store needs the credentials and
  // database as well.
  RedisAddress address = url.data;
  auto endpoint = std::make_shared<SentinelEndpoint>(std::move(url));
  return std::make_unique<RedisStore>(std::move(endpoint), std::move(address), wait);
}

// Empty unless the store is behind Sentinel and writes wait for no replica, the case in which a
// promoted replica may lack acknowledged writes.
std::string FailoverLossWarning(const std::string& storeUrl, const ReplicaWait& wait) {
  if (!storeUrl.starts_with("redis-sentinel://") || wait.replicas > 0) return "";
  return "writes are acknowledged before any replica has them (--redis-wait-replicas 0): a failover to a "
         "replica loses the scores, sign-ins, saves and link codes acknowledged in the moment before the primary "
         "was lost; --redis-wait-replicas 1 keeps them";
}

}  // namespace jamgrid::server
