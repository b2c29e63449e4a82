// The built jamgrid-server as a player or a studio runs it: flags, config file, stopping, a kill,
// HTTPS, and several servers sharing one Redis.
#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/ServerProcesses.h"

namespace jamgrid::testsupport {
namespace {

using Json = nlohmann::json;
// The key the tests post with when a server is started without keys of its own. It has the 16
// letters and digits that --app-key asks for, and the config file test expects 403 for it once
// other keys are set.
constexpr const char* LOCAL_KEY = "JAMGRIDLOCAL0001";

// Callers append the rest of the path, such as "/users/p/score", "/users?userId=p" or
// "/user-count". The key and whatever is appended go in unescaped, so test names must stay within
// characters that a URL takes as they are.
std::string Board(const std::string& key, int factor) {
  return "/leaderboard/v2.0/appkeys/" + key + "/factors/" + std::to_string(factor);
}

// Returns the HTTP status, or -1 when no response came back at all, so a caller can tell a refusal
// such as 403 from a server that is gone.
int Post(httplib::Client& c, const std::string& key, int factor, const std::string& user, int score) {
  const auto r = c.Post((Board(key, factor) + "/users/" + user + "/score").c_str(),
                        "{\"score\":" + std::to_string(score) + ",\"transactionId\": 0}", "application/json");
  return r ? r->status : -1;
}

// Gives a null value when there is no response and a discarded value, not an exception, when the
// body is not JSON. The HTTP status is not looked at, so the body of an error answer comes back
// like any other, which the lost-store test relies on.
Json GetJson(httplib::Client& c, const std::string& target) {
  const auto r = c.Get(target.c_str());
  if (!r) return Json();
  return Json::parse(r->body, nullptr, false);
}

// prefix + number; "u" + std::to_string(i) makes gcc 12 warn falsely about the temporary.
std::string Name(const char* prefix, int n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

// exitCode is the process's own exit status, 128 plus the signal number if a signal ended it, or
// -1 if it had to be killed for not ending in time.
struct RunResult {
  int exitCode;
  std::string out, err;
};

// For command lines that are expected to end by themselves, like --help or a refused setting. A
// server that starts up normally would hold the call for the full 20 seconds and come back as -1.
// Output goes to files in a scratch directory and is read into strings once the process has ended.
RunResult RunServer(const std::vector<std::string>& args) {
  ScratchDir scratch("jamgrid-cli");
  std::vector<std::string> argv = {std::string(JAMGRID_BIN_DIR) + "/jamgrid-server"};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = SpawnProcess(argv, scratch.Path() + "/out", scratch.Path() + "/err");
  int status = WaitForExit(pid, std::chrono::seconds(20));
  // -1 marks a wait that ran out. The child is then killed and waited for a second time so that it
  // does not linger, and the result stays -1 instead of the 137 that SIGKILL would otherwise give.
  if (status == -1) {
    kill(pid, SIGKILL);
    status = WaitForExit(pid, std::chrono::seconds(5));
    return {-1, ReadWholeFile(scratch.Path() + "/out"), ReadWholeFile(scratch.Path() + "/err")};
  }
  // An exit with status 2 gives 2; an end by SIGSEGV, signal 11, gives 128 + 11 = 139, so a crash
  // does not match the 1 or 2 expected of a refusal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadWholeFile(scratch.Path() + "/out"),
          ReadWholeFile(scratch.Path() + "/err")};
}

TEST(ServerProcess, HelpListsEveryOptionAndBadSettingsAreRefusedClearly) {
  const RunResult help = RunServer({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* flag : {"--listen", "--data", "--store", "--app-key", "--config", "--tls-cert", "--tls-key",
                           "--time-zone", "--rate-limit", "--access-log", "--session-hours", "redis-sentinel://",
                           "--redis-wait-replicas", "--redis-wait-timeout", "--require-durable", "--link-rate-limit",
                           "--link-guess-limit", "--io-threads", "--store-threads", "--header-timeout",
                           "--idle-timeout", "--body-timeout", "--min-rate", "--max-connections",
                           "--max-client-connections"}) {
    EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
  }
  // One refused command line: the message must appear somewhere in standard error, and a row that
  // leaves out the status expects 2.
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int status = 2;  // a command line or config it cannot use; 1: the store it names cannot be opened
  };
  ScratchDir scratch("jamgrid-cli");
  const std::string badJson = scratch.Path() + "/bad.json";
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before any server reads it. The same holds for the other config files below. Here "listen" has
  // the right name but a number where a string belongs.
  std::ofstream(badJson) << "{\"listen\": 8787}";
  const std::string unknown = scratch.Path() + "/unknown.json";
  // Misspelt on purpose: an unknown name must stop the start, not be skipped with the default left
  // in force.
  std::ofstream(unknown) << "{\"lisen\": \"127.0.0.1:1\"}";
  const std::string oneBoard = scratch.Path() + "/one-board.json";
  std::ofstream(oneBoard) << R"({"gameServices": {"leaderboards": ["ONLY_ONE"]}})";
  const std::string twice = scratch.Path() + "/twice.json";
  std::ofstream(twice) << R"({"gameServices": {"leaderboards": ["SAME", "SAME"]}})";
  const std::string slash = scratch.Path() + "/slash.json";
  std::ofstream(slash) << R"({"gameServices": {"leaderboards": ["A/B", "C"]}})";
  const std::vector<Case> cases = {
      {{"--config", oneBoard}, "must list 2 identifiers"},
      {{"--config", twice}, "listed twice"},
      {{"--config", slash}, "1 to 64 letters"},
      {{"--session-hours", "0"}, "--session-hours"},
      {{"--app-key", "short"}, "16 letters and digits"},
      {{"--app-key", "JAMGRID/LOCAL001"}, "16 letters and digits"},
      {{"--listen", "nowhere"}, "HOST:PORT"},
      {{"--store", "mysql://x"}, "--store"},
      {{"--store", "redis://127.0.0.1"}, "redis://HOST:PORT", 1},
      {{"--store", "redis-sentinel://127.0.0.1:1"}, "redis-sentinel://HOST:PORT", 1},
      {{"--redis-wait-replicas", "1"}, "needs a Redis store"},
      {{"--redis-wait-replicas", "-1"}, "--redis-wait-replicas"},
      {{"--redis-wait-timeout", "0"}, "--redis-wait-timeout"},
      {{"--tls-cert", "a.pem"}, "--tls-key"},
      {{"--time-zone", "Mars/Olympus"}, "unknown time zone"},
      {{"--time-zone", "../../etc/passwd"}, "unknown time zone"},
      {{"--config", badJson}, "\"listen\" must be a string"},
      {{"--config", unknown}, "unknown setting \"lisen\""},
      {{"--rate-limit", "-1"}, "--rate-limit"},
      {{"--header-timeout", "0"}, "--header-timeout"},
      {{"--store-threads", "0"}, "--store-threads"},
      {{"--wobble"}, "jamgrid-server: The following argument was not expected: --wobble"},
      {{"--listen"}, "--listen: 1 required"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunServer(c.args);
    EXPECT_EQ(r.exitCode, c.status) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
  }
}

// Two runs on the same config file: the first uses its keys, the second adds --app-key. The rate
// limit of 0 is in the file, so it applies to both.
TEST(ServerProcess, ConfigFileSetsOptionsAndFlagsWin) {
  ScratchDir scratch("jamgrid-cli");
  const std::string config = scratch.Path() + "/server.json";
  std::ofstream(config) << R"({"appKeys": ["CONFIGKEY0000001", "CONFIGKEY0000002"], "rateLimit": 0,
                               "timeZone": "UTC", "listen": "127.0.0.1:1"})";
  {
    JamgridServerProcess server({"--config", config});
    httplib::Client c(server.Host(), server.Port());
    EXPECT_EQ(Post(c, "CONFIGKEY0000001", 4, "p", 1), 200);
    EXPECT_EQ(Post(c, "CONFIGKEY0000002", 4, "p", 1), 200);
    EXPECT_EQ(Post(c, LOCAL_KEY, 4, "p", 1), 403) << "a studio's keys replace the local one";
    EXPECT_NE(server.ErrorLog().find("time zone: UTC"), std::string::npos);
  }
  {
    // The flag's key replaces the whole list from the file and is not added to it:
    // CONFIGKEY0000001, accepted in the first run, now gets 403.
    JamgridServerProcess server({"--config", config, "--app-key", "FLAGKEY000000001"});
    httplib::Client c(server.Host(), server.Port());
    EXPECT_EQ(Post(c, "FLAGKEY000000001", 4, "p", 1), 200);
    EXPECT_EQ(Post(c, "CONFIGKEY0000001", 4, "p", 1), 403);
    // Stopped first, so every answered request's line is in the log.
    EXPECT_EQ(server.Terminate(), 0);
    EXPECT_EQ(server.ErrorLog().find("FLAGKEY000000001"), std::string::npos) << "keys are never logged";
    EXPECT_EQ(server.AccessLog().find("FLAGKEY000000001"), std::string::npos);
  }
}

TEST(ServerProcess, GameServiceIdentifiersComeFromTheConfigFile) {
  ScratchDir scratch("jamgrid-cli");
  const std::string config = scratch.Path() + "/server.json";
  Json achievements = Json::array();
  for (int i = 0; i < 36; ++i) achievements.push_back(Name("CGkI_", i));
  // nlohmann::json turns a braced list into an object when every element is a pair starting with a
  // string, and into an array otherwise. So the two leaderboard names, being plain strings, stay
  // an array, while the "leaderboards" and "achievements" pairs around them become an object.
  std::ofstream(config) << Json{{"gameServices", {{"leaderboards", {"CgkIclears", "CgkIstars"}},
                                                  {"achievements", achievements}}}}.dump();
  JamgridServerProcess server({"--config", config, "--rate-limit", "0"});
  httplib::Client c(server.Host(), server.Port());
  // Signing in with a secret yields the token that the later requests carry. The secret is 64
  // equal digits, which makes it easy to search for in the logs at the end.
  const auto signIn = c.Post("/games/v1/sign-in", Json{{"secret", std::string(64, '7')}}.dump(), "application/json");
  ASSERT_TRUE(signIn);
  ASSERT_EQ(signIn->status, 200);
  const httplib::Headers auth = {{"Authorization", "Bearer " + Json::parse(signIn->body)["token"].get<std::string>()}};
  const auto post = [&](const std::string& target, const std::string& body) {
    const auto r = c.Post(target.c_str(), auth, body, "application/json");
    return r ? r->status : -1;
  };
  // Identifiers from the file answer 200 and ones it does not list answer 404, for leaderboards
  // and achievements alike.
  EXPECT_EQ(post("/games/v1/leaderboards/CgkIstars/scores", R"({"score":5})"), 200);
  EXPECT_EQ(post("/games/v1/leaderboards/CHALLENGE_STAR_BOARD/scores", R"({"score":5})"), 404);
  EXPECT_EQ(post("/games/v1/achievements/CGkI_35", R"({"progress":100})"), 200);
  EXPECT_EQ(post("/games/v1/achievements/ACHIEVEMENT_TUTORIAL_CLEAR", R"({"progress":100})"), 404);
  const auto list = c.Get("/games/v1/achievements", auth);
  ASSERT_TRUE(list);
  const Json ids = Json::parse(list->body)["achievements"];
  ASSERT_EQ(ids.size(), 36u);
  // The identifiers run from CGkI_0 to CGkI_35, so index 35 is the last of the 36. Finding it
  // there also checks that the answer keeps the order of the config file.
  EXPECT_EQ(ids[35]["id"], "CGkI_35");
  EXPECT_EQ(ids[35]["progress"], 100.0);
  // The secret and the token stay out of both logs (every line written once the server has stopped).
  EXPECT_EQ(server.Terminate(), 0);
  for (const std::string& log : {server.AccessLog(), server.ErrorLog()}) {
    EXPECT_EQ(log.find(std::string(64, '7')), std::string::npos);
    // substr(7) drops "Bearer ", seven characters with the space, so the search is for the token
    // itself and would also find it logged without that prefix.
    EXPECT_EQ(log.find(auth.begin()->second.substr(7)), std::string::npos);
  }
}

// Two servers use one data directory, one after the other. The inner scope ends the first before
// the second opens the same files, and the score of 777 must still be there.
TEST(ServerProcess, SigtermFinishesAndKeepsEveryPost) {
  ScratchDir data("jamgrid-data");
  {
    JamgridServerProcess server({}, data.Path());
    httplib::Client c(server.Host(), server.Port());
    ASSERT_EQ(Post(c, LOCAL_KEY, 4, "kept", 777), 200);
    EXPECT_EQ(server.Terminate(), 0);
  }
  JamgridServerProcess again({}, data.Path());
  httplib::Client c(again.Host(), again.Port());
  EXPECT_EQ(GetJson(c, Board(LOCAL_KEY, 4) + "/users?userId=kept")["userInfo"]["score"], 777);
}

// Posts as fast as answers come and kills the server with SIGKILL right after one: every post
// that was answered as a success must be there after a restart.
TEST(ServerProcess, KillDashNineLosesNoAnsweredPostOnSqlite) {
  ScratchDir data("jamgrid-data");
  // Holds the users whose post came back as 200, and nobody else. The four posting threads share
  // it, so they append under the mutex m.
  std::vector<std::string> answered;
  {
    JamgridServerProcess server({"--rate-limit", "0", "--time-zone", "UTC"}, data.Path());
    std::atomic<int> done{0};
    std::vector<std::thread> posters;
    std::mutex m;
    for (int t = 0; t < 4; ++t) {
      posters.emplace_back([&, t] {
        httplib::Client c(server.Host(), server.Port());
        for (int i = 0; i < 1000; ++i) {
          const std::string user = Name("t", t) + Name("-", i);
          // After the kill, Post returns -1 and the thread ends. That user is not recorded,
          // because a post without an answer may or may not have been stored and the test claims
          // nothing about it.
          if (Post(c, LOCAL_KEY, 4, user, 1000 + i) != 200) return;  // the server is gone
          std::lock_guard lock(m);
          answered.push_back(user);
          // The comparison is with exactly 200, so one thread sends the kill, right after
          // recording its own answer. The others may still record answers they had already
          // received, so the list can grow a little past 200.
          if (++done == 200) {
            kill(server.Pid(), SIGKILL);
            return;
          }
        }
      });
    }
    // The threads hold references to the server, the mutex and the list, so they must all have
    // ended before the server is torn down and the list is read without a lock.
    for (auto& p : posters) p.join();
    server.Kill();
  }
  ASSERT_GE(answered.size(), 200u);
  JamgridServerProcess again({"--rate-limit", "0", "--time-zone", "UTC"}, data.Path());
  httplib::Client c(again.Host(), again.Port());
  // A rank above 0 shows that the user is on the board; which rank it is does not matter here.
  for (const std::string& user : answered) {
    EXPECT_GT(GetJson(c, Board(LOCAL_KEY, 4) + "/users?userId=" + user)["userInfo"]["rank"].get<int>(), 0) << user;
  }
  // At least, not equal: a post may have reached the store just before the kill without its answer
  // getting back, so the board can hold more users than the list.
  EXPECT_GE(GetJson(c, Board(LOCAL_KEY, 4) + "/user-count")["resultInfo"]["totalCount"].get<size_t>(),
            answered.size());
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
void MakeCertificate(const std::string& certPath, const std::string& keyPath) {
  // An elliptic-curve key, so the TLS 1.2 suites that can authenticate with it are the ECDSA ones,
  // as in the rows of the HTTPS test that must agree.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  // ASSERT macros return from the function they stand in, which is why this helper has to return
  // void.
  ASSERT_NE(key, nullptr);
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from an hour ago to an hour from now, so small clock differences do not make it look not
  // yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  // This points into the certificate itself, so the entry added next changes the certificate
  // directly and the name must not be freed separately.
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate needs.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] : std::vector<std::pair<int, const char*>>{
           {NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
  }
  // Signing comes after every field and extension is set, because the signature covers them.
  // X509_sign returns the signature's size, or 0 on failure.
  ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
  FILE* c = std::fopen(certPath.c_str(), "w");
  PEM_write_X509(c, cert);
  std::fclose(c);
  FILE* k = std::fopen(keyPath.c_str(), "w");
  // No cipher and no passphrase: the key is written unencrypted, so the server can load it without
  // asking for anything.
  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
}

// A TLS handshake with the server at exactly `version`, offering only `ciphers` (TLS 1.2 and
// below); true when it completes.
bool TlsHandshake(int port, int version, const char* ciphers) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  // The same version as lowest and highest pins the client to it; without both, the handshake
  // could settle on another version and still complete.
  SSL_CTX_set_min_proto_version(ctx, version);
  SSL_CTX_set_max_proto_version(ctx, version);
  if (ciphers) SSL_CTX_set_cipher_list(ctx, ciphers);
  // Only agreement on version and suite is tested here, so the self-signed certificate must not be
  // a reason to fail. The HTTPS test checks the certificate with its own client.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  // A connection that is refused also gives false, the same as a handshake that finds nothing in
  // common.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    ok = SSL_connect(ssl) == 1 && SSL_version(ssl) == version;
    // SSL_shutdown is meant for a completed handshake and must not follow a failed one. SSL_free
    // leaves the descriptor open, since SSL_set_fd does not take it over, so it is closed
    // separately below.
    if (ok) SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  close(fd);
  SSL_CTX_free(ctx);
  return ok;
}

TEST(ServerProcess, ServesHttpsWithTheGivenCertificate) {
  ScratchDir scratch("jamgrid-tls");
  const std::string cert = scratch.Path() + "/cert.pem", key = scratch.Path() + "/key.pem";
  MakeCertificate(cert, key);
  JamgridServerProcess server({"--tls-cert", cert, "--tls-key", key});
  ASSERT_EQ(server.BaseUrl().substr(0, 8), "https://");
  httplib::SSLClient c(server.Host(), server.Port());
  // The certificate signed itself, so it is also the authority the client checks it against. With
  // verification on, a wrong name or a missing extension would fail the first request.
  c.set_ca_cert_path(cert.c_str());
  c.enable_server_certificate_verification(true);
  const auto robots = c.Get("/robots.txt");
  ASSERT_TRUE(robots) << httplib::to_string(robots.error());
  EXPECT_EQ(robots->status, 200);
  EXPECT_TRUE(robots->has_header("Date"));
  const auto posted = c.Post((Board(LOCAL_KEY, 4) + "/users/p/score").c_str(), "{\"score\":5,\"transactionId\": 0}",
                             "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  // TLS 1.2 and 1.3 with forward-secret AEAD suites only: older protocols and static-RSA or CBC
  // suites find nothing to agree on.
  struct TlsCase {
    const char* name;
    int version;
    const char* ciphers;  // TLS 1.2 and below; TLS 1.3 keeps its own
    bool agrees;
  };
  // The rows for TLS 1.1 and 1.0 need SECLEVEL=0 because current OpenSSL will not use those
  // versions at its default level. Without it the client itself would give up, and the result
  // would say nothing about the server.
  for (const TlsCase& t : std::vector<TlsCase>{{"TLS 1.3", TLS1_3_VERSION, nullptr, true},
                                               {"TLS 1.2 ECDHE-ECDSA-AES128-GCM", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", true},
                                               {"TLS 1.2 ECDHE-ECDSA-CHACHA20", TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", true},
                                               {"TLS 1.2 AES128-SHA", TLS1_2_VERSION, "AES128-SHA", false},
                                               {"TLS 1.2 ECDHE-ECDSA-AES128-SHA (CBC)", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA", false},
                                               {"TLS 1.2 AES128-GCM-SHA256 (no ECDHE)", TLS1_2_VERSION, "AES128-GCM-SHA256", false},
                                               {"TLS 1.1", TLS1_1_VERSION, "ALL:@SECLEVEL=0", false},
                                               {"TLS 1.0", TLS1_VERSION, "ALL:@SECLEVEL=0", false}}) {
    EXPECT_EQ(TlsHandshake(server.Port(), t.version, t.ciphers), t.agrees) << t.name;
  }

  // Plain HTTP to the HTTPS port gets no answer.
  httplib::Client plain(server.Host(), server.Port());
  // Keeps the test from waiting long on a server that stays silent. Either no response or any
  // status other than 200 passes.
  plain.set_read_timeout(std::chrono::seconds(2));
  const auto r = plain.Get("/robots.txt");
  EXPECT_TRUE(!r || r->status != 200);

  // A key that does not belong to the certificate is refused at start.
  ScratchDir other("jamgrid-tls");
  // The second pair is made the same way with a fresh key, so both files given to the next server
  // are well formed and the mismatch is what is left to refuse.
  MakeCertificate(other.Path() + "/cert.pem", other.Path() + "/key.pem");
  const RunResult mismatched = RunServer({"--listen", "127.0.0.1:0", "--data", scratch.Path() + "/d", "--tls-cert",
                                          cert, "--tls-key", other.Path() + "/key.pem"});
  EXPECT_EQ(mismatched.exitCode, 1);
  EXPECT_NE(mismatched.err.find("certificate"), std::string::npos) << mismatched.err;
}

TEST(ServerProcess, TwoServersOnOneRedisAgreeOnRanks) {
  if (!RedisServerProcess::Available()) GTEST_SKIP() << "redis-server is not installed (scripts/deps installs it)";
  RedisServerProcess redis;
  // Both servers get the same Redis address and share nothing else here, so whatever they agree on
  // has come through the store.
  JamgridServerProcess a({"--store", redis.Url(3), "--rate-limit", "0", "--time-zone", "UTC"});
  JamgridServerProcess b({"--store", redis.Url(3), "--rate-limit", "0", "--time-zone", "UTC"});
  httplib::Client ca(a.Host(), a.Port()), cb(b.Host(), b.Port());
  for (int i = 0; i < 20; ++i) {
    httplib::Client& c = i % 2 ? ca : cb;
    // Posts alternate, odd numbers to a and even ones to b. The scores are all different and not
    // in posting order: u0 has 5000, u3 has 5000 - 111 = 4889, u13 has the lowest, 5000 - 481 =
    // 4519, and u14 wraps round to 5000 - 18 = 4982. With no ties, the order is fully determined.
    ASSERT_EQ(Post(c, LOCAL_KEY, 5, Name("u", i), 5000 - (i * 37) % 500), 200);
  }
  ASSERT_EQ(Post(ca, LOCAL_KEY, 5, "u3", 1), 200);  // one server improves a score the other took
  const Json rangeA = GetJson(ca, Board(LOCAL_KEY, 5) + "/users?start=1&size=200");
  const Json rangeB = GetJson(cb, Board(LOCAL_KEY, 5) + "/users?start=1&size=200");
  EXPECT_EQ(rangeA["userInfosByRange"], rangeB["userInfosByRange"]);
  // Still 20 after 21 posts: the second one for u3 replaces its score and does not add an entry.
  EXPECT_EQ(rangeA["userInfosByRange"]["userInfos"].size(), 20u);
  // The post went through a and the rank is read through b. On this board a lower score ranks
  // higher, so 1 beats 4519 and puts u3 first.
  EXPECT_EQ(GetJson(cb, Board(LOCAL_KEY, 5) + "/users?userId=u3")["userInfo"]["rank"], 1);
  EXPECT_EQ(GetJson(ca, Board(LOCAL_KEY, 5) + "/user-count"), GetJson(cb, Board(LOCAL_KEY, 5) + "/user-count"));
}

TEST(ServerProcess, ALostStoreIsAFailureNeverASuccess) {
  if (!RedisServerProcess::Available()) GTEST_SKIP() << "redis-server is not installed (scripts/deps installs it)";
  RedisServerProcess redis;
  JamgridServerProcess server({"--store", redis.Url(), "--rate-limit", "0"});
  httplib::Client c(server.Host(), server.Port());
  // A post that succeeds first shows that the store works and that p exists, so the failures after
  // the stop come from losing Redis.
  ASSERT_EQ(Post(c, LOCAL_KEY, 6, "p", 10), 200);
  EXPECT_EQ(c.Get("/healthz")->status, 200);
  redis.Stop();
  EXPECT_EQ(c.Get("/healthz")->status, 503);
  const auto post = c.Post((Board(LOCAL_KEY, 6) + "/users/q/score").c_str(), "{\"score\":5,\"transactionId\": 0}",
                           "application/json");
  // There must be a response: the server is expected to stay up and report 503, not to drop the
  // connection.
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 503);
  EXPECT_EQ(Json::parse(post->body)["header"]["isSuccessful"], false);
  // p was stored before the stop, so the read must be marked as failed and not answered as if the
  // user were unknown.
  const Json rank = GetJson(c, Board(LOCAL_KEY, 6) + "/users?userId=p");
  EXPECT_EQ(rank["header"]["isSuccessful"], false);
  EXPECT_EQ(c.Get("/")->status, 503);
}

TEST(ServerProcess, APortInUseIsRefusedByName) {
  JamgridServerProcess first;
  const std::string address = "127.0.0.1:" + std::to_string(first.Port());
  // The second server gets a data directory of its own, so the port is the one thing the two
  // compete for.
  ScratchDir scratch("jamgrid-cli");
  const RunResult second = RunServer({"--listen", address, "--data", scratch.Path() + "/d"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("cannot listen on " + address), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("in use"), std::string::npos) << second.err;
  // The first one still has the port to itself.
  httplib::Client c(first.Host(), first.Port());
  const auto r = c.Get("/version");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

// logrotate moves the log away and sends SIGHUP: the lines before stay in the moved file, the
// lines after go to a new one under the old name. The open-file limit is raised to the hard limit.
TEST(ServerProcess, SighupReopensTheAccessLogAndTheFileLimitIsRaised) {
  JamgridServerProcess server;
  httplib::Client c(server.Host(), server.Port());
  // The query strings before, moved and after serve as marks that tell the three log lines apart.
  ASSERT_TRUE(c.Get("/version?before"));
  server.AccessLogShowing({"/version?before"});
  const std::string log = server.AccessLogPath();
  // A rename changes the name and not the file behind an open descriptor, so the server goes on
  // writing to what is now ".1".
  ASSERT_EQ(std::rename(log.c_str(), (log + ".1").c_str()), 0);
  ASSERT_TRUE(c.Get("/version?moved"));  // still written to the moved file: no signal yet
  // Polls every 5 ms for up to 30 seconds and reports nothing if the text never shows up; the
  // checks on the file contents at the end catch that.
  const auto waitIn = [](const std::string& file, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadWholeFile(file).find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // The line must be in the moved file before the signal goes out, otherwise it could be written
  // after the reopening and land in the new file.
  waitIn(log + ".1", "/version?moved");
  kill(server.Pid(), SIGHUP);
  // The new file appears once the signal is taken; every request from then on is in it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(log) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(std::filesystem::exists(log));
  ASSERT_TRUE(c.Get("/version?after"));
  const std::string fresh = server.AccessLogShowing({"/version?after"});
  EXPECT_EQ(fresh.find("?before"), std::string::npos);
  const std::string old = ReadWholeFile(log + ".1");
  EXPECT_NE(old.find("/version?before"), std::string::npos);
  EXPECT_NE(old.find("/version?moved"), std::string::npos);
  EXPECT_EQ(old.find("?after"), std::string::npos);

  // Linux lists a running process's limits here, so the value is read from outside and the server
  // needs no way to report it.
  std::ifstream limits("/proc/" + std::to_string(server.Pid()) + "/limits");
  std::string line;
  while (std::getline(limits, line)) {
    if (!line.starts_with("Max open files")) continue;
    // "Max open files" is 14 characters long, so what is left starts with the soft and hard
    // limits. A line with 1024 and 4096 would fail. They are compared as text, so "unlimited"
    // works as well.
    std::istringstream fields(line.substr(14));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, hard) << line;
  }
  // A clean exit at the end also shows that SIGHUP did not end the server.
  EXPECT_EQ(server.Terminate(), 0);
}

TEST(ServerProcess, UnreachableRedisIsReportedAtStart) {
  const int port = FreeLoopbackPort();
  // The address carries a password, so an error message that echoed it whole would give the
  // password away. The port comes from FreeLoopbackPort and no Redis is started on it.
  const RunResult r = RunServer({"--listen", "127.0.0.1:0", "--store", "redis://:secretpw@127.0.0.1:" +
                                                                          std::to_string(port)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot connect"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("secretpw"), std::string::npos) << "the password stays out of messages";
}

}  // namespace
}  // namespace jamgrid::testsupport
