// jamgrid-server: parses the settings, opens the store, serves until SIGTERM or SIGINT, then
// finishes the requests in flight and closes the store. SIGHUP reopens the access log.
#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <thread>

#include "JamgridServer.h"
#include "RedisSentinel.h"
#include "ServerConfig.h"

using namespace jamgrid::server;

namespace {

bool IsLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.starts_with("127.");
}

}  // namespace

int main(int argc, char** argv) {
  const ConfigOutcome parsed = ParseServerConfig(argc, argv, std::cout, std::cerr);
  // An Exit outcome carries its own exit code, and nothing has been opened or changed yet.
  if (parsed.kind == ConfigOutcome::Kind::Exit) return parsed.exitCode;
  const ServerConfig& config = parsed.config;

  // Signals are taken by one thread with sigwait, so no handler runs inside the server's code.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  // New threads inherit this mask, so it has to be set before the store and the server start
  // theirs. A thread without it could receive SIGTERM or SIGHUP with the default action, which
  // ends the process at once instead of waking sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed then fails with EPIPE instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);

  // Set before the store and server exist, since the zone applies to the whole process. An empty
  // setting keeps the machine's local zone; an unknown one exits with 2, while later start
  // failures exit with 1.
  if (!config.timeZone.empty()) {
    std::string error;
    if (!UseTimeZone(config.timeZone, error)) {
      std::cerr << "jamgrid-server: " << error << "\n";
      return 2;
    }
  }

  // Every connection is a descriptor: take all the process may have.
  const uint64_t openFiles = RaiseOpenFileLimit();

  ServerOptions options;
  SplitHostPort(config.listen, options.host, options.port);
  options.appKeys = config.appKeys;
  options.tlsCert = config.tlsCert;
  options.tlsKey = config.tlsKey;
  options.rateLimitPerMinute = config.rateLimit;
  options.accessLog = config.accessLog;
  options.games.leaderboards = config.leaderboards;
  options.games.achievements = config.achievements;
  // Widened before multiplying: 720 hours give 2592000 seconds, but a 32-bit product would
  // overflow from 596524 hours on.
  options.games.sessionSeconds = int64_t{config.sessionHours} * 3600;
  options.analyticsDir = config.data + "/analytics";
  options.games.rateLimitPerMinute = config.rateLimit;
  options.games.linkAttemptsPerMinute = config.linkRateLimit;
  options.games.linkGuessesPerMinute = config.linkGuessLimit;
  options.ioThreads = config.ioThreads;
  options.storeThreads = config.storeThreads;
  options.headerTimeout = std::chrono::seconds(config.headerTimeout);
  options.idleTimeout = std::chrono::seconds(config.idleTimeout);
  options.bodyTimeout = std::chrono::seconds(config.bodyTimeout);
  options.minRate = static_cast<size_t>(config.minRate);
  options.maxConnections = static_cast<size_t>(config.maxConnections);
  options.maxConnectionsPerClient = static_cast<size_t>(config.maxClientConnections);

  // Declared ahead of the server, which is given a reference to the store: on an early return,
  // locals are destroyed in reverse order, so the server goes first.
  std::unique_ptr<LeaderboardStore> store;
  std::unique_ptr<JamgridServer> server;
  int port = 0;
  try {
    const ReplicaWait wait{config.redisWaitReplicas, config.redisWaitTimeoutMs};
    store = OpenStore(config.store, config.data, wait);
    // An empty text means no known risk. Otherwise --require-durable turns the risk into a refusal
    // to start; without it the risk is only printed.
    if (const std::string risk = store->DurabilityRisk(); !risk.empty()) {
      if (config.requireDurable) {
        std::cerr << "jamgrid-server: refusing to start (--require-durable): " << risk << "\n";
        return 1;
      }
      std::cerr << "jamgrid-server: warning: " << risk << "\n";
    }
    // Only ever a warning, even with --require-durable.
    if (const std::string warning = FailoverLossWarning(config.store, wait); !warning.empty()) {
      std::cerr << "jamgrid-server: warning: " << warning << "\n";
    }
    server = std::make_unique<JamgridServer>(options, *store, [] { return std::chrono::system_clock::now(); });
    // Binding inside the try turns a failure here into a message and exit code 1, before the
    // stopper thread exists.
    port = server->Bind();
  } catch (const std::exception& e) {
    std::cerr << "jamgrid-server: " << e.what() << "\n";
    return 1;
  }
  if (!IsLoopback(options.host) && config.appKeys.size() == 1 && config.appKeys[0] == LOCAL_APP_KEY) {
    std::cerr << "jamgrid-server: warning: serving other machines with the local-play app key; "
                 "set your own with --app-key or appKeys in the config file\n";
  }
  std::cerr << "jamgrid-server " << SERVER_VERSION << " listening on " << (server->IsHttps() ? "https" : "http")
            << "://" << options.host << ":" << port << " (store: " << store->Describe() << ", time zone: "
            << (config.timeZone.empty() ? "local" : config.timeZone) << ", " << server->Core().IoThreads()
            << " I/O threads, up to " << server->Core().MaxConnections() << " connections of " << openFiles
            << " open files)" << std::endl;

  // SIGHUP keeps the loop waiting; SIGTERM or SIGINT leaves it and stops the server, which lets
  // Run return on the main thread.
  std::thread stopper([&] {
    while (true) {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      if (signal != SIGHUP) break;
      server->ReopenAccessLog();
    }
    server->Stop();
  });
  server->Run();
  // Run ends only after Stop; should it end on its own, the stopper still needs its signal.
  pthread_kill(stopper.native_handle(), SIGTERM);
  // The thread uses the server through a reference, so it must have ended before the server is
  // destroyed.
  stopper.join();
  // The server goes before the store it works on.
  server.reset();
  store.reset();
  std::cerr << "jamgrid-server: stopped" << std::endl;
  return 0;
}
