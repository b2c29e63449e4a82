/*
 * Builds the settings the server runs with, or decides that it should not run. The command line is
 * parsed first, straight into a config that already holds the defaults; the settings given there
 * are then listed by name, and the config file fills in only what is not on that list. Defaults
 * for the app key and the data folder come after both sources, and validation runs last, so it
 * sees the merged result. One table of whole-number settings serves both the flags and the file,
 * which keeps their ranges the same. The file and validation steps report a problem as a text,
 * empty for success, which the parser prints before it ends with exit code 2.
 */
#include "ServerConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "CommandLine.h"
#include "JamgridServer.h"
#include "LeaderboardRequest.h"

namespace jamgrid::server {

// XDG_DATA_HOME counts only when it is an absolute path; an empty or relative one falls through to
// HOME. With HOME unset or empty too, the folder lies under the current directory, as
// ./.local/share/jamgrid-server.
std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/jamgrid-server";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/jamgrid-server";
}

// Splits at the last colon, so an IPv6 address in brackets keeps its own: "[::1]:8787" gives host
// "::1" and port 8787. The host is written before the port is checked, so neither output means
// anything when the result is false.
bool SplitHostPort(const std::string& listen, std::string& host, int& port) {
  const size_t colon = listen.rfind(':');
  // Refuses a text with no colon, with nothing before it (":8787") or with nothing after it
  // ("localhost:").
  if (colon == std::string::npos || colon == 0 || colon + 1 == listen.size()) return false;
  host = listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string portText = listen.substr(colon + 1);
  int value = -1;
  // from_chars stops at the first character that is not part of the number and still reports
  // success, so the end pointer must be compared too: "80x" yields 80 but leaves the "x" unread
  // and is refused. Port 0 passes, since it asks for any free port.
  const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
  if (ec != std::errc() || end != portText.data() + portText.size() || value < 0 || value > 65535) return false;
  port = value;
  return true;
}

namespace {

// The whole-number settings: config name, flag, range and help.
struct IntSetting {
  // The key in the config file, and also the name put in the list of settings given on the command
  // line.
  const char* name;
  const char* flag;
  // Points into the ServerConfig the table was built for, so a write through it changes that
  // config, which must outlive the table.
  int* value;
  // Both ends are allowed values, for the flag and for the file alike.
  int min, max;
  const char* help;
};

// A row added here gains its flag, its config key, its range check and its help text at once,
// because the flag parser and the file reader both walk this table. The text for --config lists
// the keys by hand and has to be extended separately.
std::vector<IntSetting> IntSettings(ServerConfig& c) {
  return {
      {"rateLimit", "--rate-limit", &c.rateLimit, 0, 1000000,
       "requests per minute: signed-in game-services calls per account, the rest per client address; 0 for no limit"},
      {"linkRateLimit", "--link-rate-limit", &c.linkRateLimit, 0, 1000000,
       "link-code attempts (POST /games/v1/link) per minute per client address, on top of --rate-limit; 0 for none"},
      {"linkGuessLimit", "--link-guess-limit", &c.linkGuessLimit, 0, 1000000,
       "wrong link codes per minute over the whole server before every link attempt backs off (1 s, doubling "
       "up to 15 min); 0 for no back-off"},
      {"ioThreads", "--io-threads", &c.ioThreads, 0, 1024, "I/O threads; 0 for one per usable core"},
      {"storeThreads", "--store-threads", &c.storeThreads, 1, 1024,
       "store workers: the threads that run calls waiting on the store or the disk"},
      {"headerTimeout", "--header-timeout", &c.headerTimeout, 1, 3600,
       "seconds a request's whole header may take from its first byte"},
      {"idleTimeout", "--idle-timeout", &c.idleTimeout, 1, 86400,
       "seconds a connection may wait for its next request before it is closed"},
      {"bodyTimeout", "--body-timeout", &c.bodyTimeout, 1, 3600,
       "seconds of grace for a request's body and for an answer, beyond which they must keep --min-rate"},
      {"minRate", "--min-rate", &c.minRate, 1, 1 << 30,
       "bytes per second a body or an answer may not fall below once its grace is over"},
      {"maxConnections", "--max-connections", &c.maxConnections, 0, 1 << 24,
       "open connections in all; past it the oldest idle one is closed; 0: as many as the open-file limit allows"},
      {"maxClientConnections", "--max-client-connections", &c.maxClientConnections, 0, 1 << 24,
       "open connections per client address; past it that address's oldest idle one is closed; 0 for no cap"},
  };
}

}  // namespace

// Walks the members of the document once and stores each as it goes. Members ahead of a bad one
// are therefore already in the config when an error comes back, so the config is not to be used
// after a non-empty result.
std::string ApplyConfigFile(const std::string& path, ServerConfig& c, const std::vector<std::string>& fromCli) {
  std::ifstream in(path);
  if (!in) return "cannot read the config file " + path;
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw, and the
  // next test turns that into a message.
  const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "the config file " + path + " is not a JSON object";
  // Takes the config key, such as "appKeys", not the flag.
  const auto given = [&](const std::string& name) {
    return std::find(fromCli.begin(), fromCli.end(), name) != fromCli.end();
  };
  const std::vector<IntSetting> ints = IntSettings(c);
  // Null for a name outside the table, which lets the chain of tests below go on to the remaining
  // names.
  const auto findInt = [&](const std::string& name) -> const IntSetting* {
    for (const IntSetting& s : ints) {
      if (name == s.name) return &s;
    }
    return nullptr;
  };
  // Named copies, not a structured binding: clang 14 cannot capture a binding in the lambdas below.
  for (const auto& item : doc.items()) {
    const std::string name = item.key();
    const nlohmann::json& value = item.value();
    const auto wrong = [&](const char* type) {
      return "config file " + path + ": \"" + name + "\" must be " + type;
    };
    // Hides the stream of the same name, which is finished with once the document is parsed. It
    // stays null when the name is not one of the text settings, and the other kinds are then
    // tried.
    std::string* text = nullptr;
    if (name == "listen") text = &c.listen;
    else if (name == "data") text = &c.data;
    else if (name == "store") text = &c.store;
    else if (name == "tlsCert") text = &c.tlsCert;
    else if (name == "tlsKey") text = &c.tlsKey;
    else if (name == "timeZone") text = &c.timeZone;
    else if (name == "accessLog") text = &c.accessLog;
    if (text) {
      if (!value.is_string()) return wrong("a string");
      // The type is checked before asking whether the flag wins, so a wrong type in the file is an
      // error even for a setting the command line overrides. The other kinds below follow the same
      // order.
      if (!given(name)) *text = value.get<std::string>();
    } else if (name == "appKeys") {
      if (!value.is_array()) return wrong("an array of strings");
      // Collected aside, so an array with a bad element leaves the configured keys as they were. A
      // good array replaces the whole list rather than adding to it.
      std::vector<std::string> keys;
      for (const auto& k : value) {
        if (!k.is_string()) return wrong("an array of strings");
        keys.push_back(k.get<std::string>());
      }
      if (!given(name)) c.appKeys = std::move(keys);
    } else if (name == "requireDurable") {
      if (!value.is_boolean()) return wrong("true or false");
      if (!given(name)) c.requireDurable = value.get<bool>();
    } else if (name == "redisWaitReplicas" || name == "redisWaitTimeoutMs") {
      const bool replicas = name == "redisWaitReplicas";
      // The same limits as the CLI::Range checks on the two flags in ParseServerConfig; change
      // them together.
      const int64_t low = replicas ? 0 : 1, high = replicas ? 100 : 60000;
      if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high) {
        return wrong(replicas ? "a whole number from 0 to 100" : "a whole number of milliseconds from 1 to 60000");
      }
      if (!given(name)) (replicas ? c.redisWaitReplicas : c.redisWaitTimeoutMs) = value.get<int>();
    } else if (const IntSetting* setting = findInt(name)) {
      // Compared as 64-bit before narrowing to int: 4294967297 would otherwise turn into 1 and
      // pass. A number written as 5.0 is refused, since JSON parsing makes it a floating-point
      // value.
      if (!value.is_number_integer() || value.get<int64_t>() < setting->min || value.get<int64_t>() > setting->max) {
        return wrong(("a whole number from " + std::to_string(setting->min) + " to " + std::to_string(setting->max)).c_str());
      }
      if (!given(name)) *setting->value = value.get<int>();
    } else if (name == "gameServices") {
      if (!value.is_object()) return wrong("an object with leaderboards, achievements and sessionHours");
      for (const auto& entry : value.items()) {
        const std::string member = entry.key();
        const nlohmann::json& v = entry.value();
        const auto wrongMember = [&](const char* type) {
          return "config file " + path + ": \"gameServices." + member + "\" must be " + type;
        };
        if (member == "leaderboards" || member == "achievements") {
          if (!v.is_array()) return wrongMember("an array of strings");
          // No flag sets either list, so the file's array is taken without consulting the command
          // line. Its length and the form of the identifiers are left to ValidateConfig.
          std::vector<std::string> ids;
          for (const auto& id : v) {
            if (!id.is_string()) return wrongMember("an array of strings");
            ids.push_back(id.get<std::string>());
          }
          (member == "leaderboards" ? c.leaderboards : c.achievements) = std::move(ids);
        } else if (member == "sessionHours") {
          if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 24 * 365) {
            return wrongMember("a whole number of hours from 1 to 8760");
          }
          // The command-line list holds the bare name, without the "gameServices." prefix that the
          // messages use.
          if (!given("sessionHours")) c.sessionHours = v.get<int>();
        } else {
          return "config file " + path + ": unknown setting \"gameServices." + member + "\"";
        }
      }
    } else {
      // An unknown name stops the start, so a misspelt setting cannot quietly leave its default in
      // force.
      return "config file " + path + ": unknown setting \"" + name + "\"";
    }
  }
  return "";
}

// Returns the first problem found. It needs the merged config, because settings that depend on
// each other may come one from a flag and the other from the file.
std::string ValidateConfig(const ServerConfig& c) {
  std::string host;
  int port = 0;
  // The parts are thrown away here; only whether the address splits matters.
  if (!SplitHostPort(c.listen, host, port)) return "--listen wants HOST:PORT, got \"" + c.listen + "\"";
  for (const std::string& key : c.appKeys) {
    // The key is a path segment of every call, and never shown: no need to quote it back.
    if (!IsWellFormedAppKey(key)) return "every app key must be 16 letters and digits";
  }
  // Catches a file that names just one of the two, which the parser's own pairing of the flags
  // does not see.
  if (c.tlsCert.empty() != c.tlsKey.empty()) return "--tls-cert and --tls-key go together";
  // The game holds two board and 36 achievement identifiers, in a fixed order.
  const auto checkIds = [](const std::vector<std::string>& ids, size_t count, const char* what) -> std::string {
    // An empty list is valid and means the defaults, so the exact count applies only once
    // something is listed.
    if (ids.empty()) return "";
    if (ids.size() != count) return std::string("gameServices.") + what + " must list " + std::to_string(count) + " identifiers";
    for (size_t i = 0; i < ids.size(); ++i) {
      const std::string& id = ids[i];
      // The cast matters: isalnum is undefined for a negative char, which a byte of non-ASCII text
      // can be.
      const bool ok = !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-';
      });
      if (!ok) return std::string("gameServices.") + what + ": an identifier is 1 to 64 letters, digits, '_' or '-'";
      // Searches only the identifiers before this one, so it cannot find itself. With "a" listed
      // twice, the first has nothing to search and the second finds the first.
      if (std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(i), id) != ids.begin() + static_cast<std::ptrdiff_t>(i)) {
        return std::string("gameServices.") + what + ": \"" + id + "\" is listed twice";
      }
    }
    return "";
  };
  if (std::string e = checkIds(c.leaderboards, 2, "leaderboards"); !e.empty()) return e;
  if (std::string e = checkIds(c.achievements, 36, "achievements"); !e.empty()) return e;
  // Only the scheme is tested; the rest of a Redis URL is not examined here.
  if (c.store != "sqlite" && !c.store.starts_with("redis://") && !c.store.starts_with("redis-sentinel://")) {
    return "--store wants sqlite, redis://HOST:PORT[/DB] or redis-sentinel://HOST:PORT[,HOST:PORT...]/MASTER[/DB]";
  }
  if (c.redisWaitReplicas > 0 && c.store == "sqlite") return "--redis-wait-replicas needs a Redis store";
  return "";
}

// The options write through a reference into the outcome, so the config returned is the one they
// filled. The kind starts as Run and changes only when parsing ends the run or a later step fails.
ConfigOutcome ParseServerConfig(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  ConfigOutcome outcome;
  ServerConfig& c = outcome.config;
  CLI::App app{
      "jamgrid-server: the Jamgrid companion server. Serves the time source (/robots.txt), the app server\n"
      "(/version), the daily leaderboards (/leaderboard/v2.0/...), game services (/games/v1/...), /healthz and a public page of the\n"
      "boards at /. Every option may also be set in the JSON config file (--config); flags win.",
      "jamgrid-server"};
  std::string configFile;
  app.add_option("--listen", c.listen, "address to listen on, HOST:PORT (port 0: any free port)")
      ->capture_default_str();
  app.add_option("--data", c.data, "data folder (default $XDG_DATA_HOME/jamgrid-server)");
  app.add_option("--store", c.store,
                 "sqlite (a file in the data folder), redis://[:PASSWORD@]HOST:PORT[/DB], or the primary that "
                 "Redis Sentinels name: redis-sentinel://[:PASSWORD@]HOST:PORT[,HOST:PORT...]/MASTER[/DB]"
                 "[?sentinel-password=PASSWORD]")
      ->capture_default_str();
  app.add_option("--redis-wait-replicas", c.redisWaitReplicas,
                 "acknowledge a write only once this many Redis replicas have it (WAIT), so a failover loses "
                 "none; a write that falls short answers 503. 0: acknowledge at once")
      ->check(CLI::Range(0, 100))
      ->capture_default_str();
  app.add_option("--redis-wait-timeout", c.redisWaitTimeoutMs,
                 "how long a write waits for those replicas, in milliseconds")
      ->check(CLI::Range(1, 60000))
      ->capture_default_str();
  app.add_option("--app-key", c.appKeys,
                 "accepted app key, 16 letters and digits; repeat for several (default: the local-play key)");
  app.add_option("--config", configFile,
                 "JSON config file: listen, data, store, appKeys, tlsCert, tlsKey, timeZone, accessLog, rateLimit, "
                 "linkRateLimit, linkGuessLimit, ioThreads, storeThreads, headerTimeout, idleTimeout, bodyTimeout, "
                 "minRate, maxConnections, maxClientConnections, requireDurable, redisWaitReplicas, "
                 "redisWaitTimeoutMs, gameServices {leaderboards, achievements, sessionHours}")
      ->check(CLI::ExistingFile);
  auto* cert = app.add_option("--tls-cert", c.tlsCert, "PEM certificate (chain) for HTTPS");
  auto* key = app.add_option("--tls-key", c.tlsKey, "PEM private key for HTTPS");
  // This pairing looks at flags alone: --tls-cert needs --tls-key beside it even if the config
  // file names a key.
  cert->needs(key);
  key->needs(cert);
  app.add_option("--time-zone", c.timeZone,
                 "zone whose midnights start the weekday boards, e.g. Europe/Berlin (default: local)");
  const std::vector<IntSetting> intSettings = IntSettings(c);
  for (const IntSetting& s : intSettings) {
    // The default shown in the help is read from the config at this moment, so this has to run
    // before parsing changes the values.
    app.add_option(s.flag, *s.value, s.help)->check(CLI::Range(s.min, s.max))->capture_default_str();
  }
  app.add_option("--access-log", c.accessLog,
                 "where the JSON-lines access log goes: a file (reopened on SIGHUP, for logrotate), or - for stdout")
      ->capture_default_str();
  app.add_option("--session-hours", c.sessionHours, "how long a game-services session token lives, in hours")
      ->check(CLI::Range(1, 24 * 365))
      ->capture_default_str();
  app.add_flag("--require-durable", c.requireDurable,
               "refuse to start when the store may lose acknowledged writes (Redis: appendonly yes and "
               "appendfsync always on a master)");
  app.set_version_flag("--version", std::string("jamgrid-server ") + SERVER_VERSION);

  // A status means that parsing alone settled the run; it becomes the exit code, and the config
  // file is not read.
  if (std::optional<int> status = cli::Parse(app, argc, argv, out, err)) {
    outcome.kind = ConfigOutcome::Kind::Exit;
    outcome.exitCode = *status;
    return outcome;
  }

  // Ties each flag outside the whole-number table to its config key, as the spellings differ:
  // --redis-wait-timeout is redisWaitTimeoutMs. A flag left out of both would lose to the file.
  const std::vector<std::pair<const char*, const char*>> names = {
      {"--listen", "listen"},     {"--data", "data"},         {"--store", "store"},
      {"--app-key", "appKeys"},   {"--tls-cert", "tlsCert"},  {"--tls-key", "tlsKey"},
      {"--time-zone", "timeZone"}, {"--access-log", "accessLog"}, {"--session-hours", "sessionHours"},
      {"--require-durable", "requireDurable"}, {"--redis-wait-replicas", "redisWaitReplicas"},
      {"--redis-wait-timeout", "redisWaitTimeoutMs"}};
  std::vector<std::string> fromCli;
  for (const auto& [flag, setting] : names) {
    // Counts appearances rather than comparing values, so a flag that repeats the default still
    // wins over the file.
    if (app.count(flag) > 0) fromCli.push_back(setting);
  }
  for (const IntSetting& s : intSettings) {
    if (app.count(s.flag) > 0) fromCli.push_back(s.name);
  }
  const auto fail = [&](const std::string& message) {
    err << "jamgrid-server: " << message << "\n";
    outcome.kind = ConfigOutcome::Kind::Exit;
    outcome.exitCode = 2;
    return outcome;
  };
  if (!configFile.empty()) {
    if (std::string e = ApplyConfigFile(configFile, c, fromCli); !e.empty()) return fail(e);
  }
  // Filled in after the file, so an empty "appKeys" array or an empty "data" there also ends up
  // with the default, and before validation, so the defaults are checked as well.
  if (c.appKeys.empty()) c.appKeys.push_back(LOCAL_APP_KEY);
  if (c.data.empty()) c.data = DefaultDataDir();
  if (std::string e = ValidateConfig(c); !e.empty()) return fail(e);
  return outcome;
}

}  // namespace jamgrid::server
