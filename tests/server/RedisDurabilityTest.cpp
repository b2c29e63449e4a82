// The server reads Redis's persistence settings at start: it warns where an acknowledged write can
// be lost, and with --require-durable refuses to start there.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "RedisStore.h"
#include "support/ServerProcesses.h"

namespace jamgrid::server {
namespace {

using testsupport::JamgridServerProcess;
using testsupport::RedisServerProcess;

void RedisCall(int port, const std::vector<std::string>& args) {
  EXPECT_FALSE(testsupport::RedisAsk(port, args).empty()) << args[0] << " failed or was refused";
}

// Turns the append-only file on and waits for its first rewrite: Redis will not stop before that.
void TurnOnAppendOnly(int port, const std::string& fsync) {
  RedisCall(port, {"CONFIG", "SET", "appendonly", "yes"});
  RedisCall(port, {"CONFIG", "SET", "appendfsync", fsync});
  redisContext* c = redisConnect("127.0.0.1", port);
  ASSERT_TRUE(c && !c->err);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    auto* r = static_cast<redisReply*>(redisCommand(c, "INFO persistence"));
    ASSERT_TRUE(r);
    const std::string info(r->str, r->len);
    freeReplyObject(r);
    if (info.find("aof_rewrite_in_progress:0") != std::string::npos &&
        info.find("aof_rewrite_scheduled:0") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  redisFree(c);
}

std::string RiskAt(const std::string& url) {
  RedisAddress a;
  std::string error;
  if (!ParseRedisUrl(url, a, error)) throw std::runtime_error(error);
  return RedisStore(a).DurabilityRisk();
}

TEST(RedisDurability, EachSettingThatCanLoseAWriteIsNamed) {
  if (!RedisServerProcess::Available()) GTEST_SKIP() << "redis-server is not installed (scripts/deps installs it)";
  RedisServerProcess redis;  // started with appendonly no
  EXPECT_NE(RiskAt(redis.Url()).find("appendonly is no"), std::string::npos) << RiskAt(redis.Url());
  TurnOnAppendOnly(redis.Port(), "everysec");
  EXPECT_NE(RiskAt(redis.Url()).find("appendfsync is everysec"), std::string::npos) << RiskAt(redis.Url());
  RedisCall(redis.Port(), {"CONFIG", "SET", "appendfsync", "always"});
  EXPECT_EQ(RiskAt(redis.Url()), "");
  // A user that may not run CONFIG: the warning says the setting could not be read, and why.
  RedisCall(redis.Port(), {"ACL", "SETUSER", "noconfig", "on", ">secret-pw", "~*", "&*", "+@all", "-config"});
  const std::string refused = RiskAt("redis://noconfig:secret-pw@127.0.0.1:" + std::to_string(redis.Port()) + "/0");
  EXPECT_NE(refused.find("CONFIG GET was refused"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("secret-pw"), std::string::npos);
}

TEST(RedisDurability, RequireDurableRefusesToStartAndOtherwiseTheServerWarnsOnce) {
  if (!RedisServerProcess::Available()) GTEST_SKIP() << "redis-server is not installed (scripts/deps installs it)";
  RedisServerProcess redis;
  testsupport::ScratchDir scratch("jamgrid-durable");
  const std::string err = scratch.Path() + "/server.err";
  // Asked for by the config file's key here, by the flag below.
  const std::string config = scratch.Path() + "/config.json";
  std::ofstream(config) << R"({"requireDurable": true})";
  const pid_t pid = testsupport::SpawnProcess(
      {std::string(JAMGRID_BIN_DIR) + "/jamgrid-server", "--listen", "127.0.0.1:0", "--data", scratch.Path(),
       "--store", redis.Url(), "--config", config},
      scratch.Path() + "/server.out", err);
  const int status = testsupport::WaitForExit(pid, std::chrono::seconds(30));
  ASSERT_NE(status, -1) << "the server started";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  const std::string message = testsupport::ReadWholeFile(err);
  EXPECT_NE(message.find("refusing to start (--require-durable)"), std::string::npos) << message;
  EXPECT_NE(message.find("appendonly is no"), std::string::npos) << message;

  {
    JamgridServerProcess warned({"--store", redis.Url()});
    const std::string log = warned.ErrorLog();
    const size_t first = log.find("warning: Redis may lose acknowledged writes");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("warning: Redis", first + 1), std::string::npos) << log;
  }
  TurnOnAppendOnly(redis.Port(), "always");
  JamgridServerProcess durable({"--store", redis.Url(), "--require-durable"});
  EXPECT_EQ(durable.ErrorLog().find("warning: Redis"), std::string::npos) << durable.ErrorLog();
}

}  // namespace
}  // namespace jamgrid::server
