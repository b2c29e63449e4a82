// libFuzzer target for the companion server's game-services calls. The first byte picks the
// method ('G' GET, 'P' POST, 'U' PUT, any other by its value); then, up to the first newline, the request target (path and query); then a line for the
// Authorization header, where "@" stands for the live session's "Bearer <token>"; the rest is the
// body. Every answer must carry a status the calls use, errors their JSON shape, and no answer may
// hold the install's secret; a call refused for its session must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "GameServices.h"

using namespace jamgrid::server;

namespace {

// The whole store in memory, with the semantics both real stores share.
class MemoryGameStore : public GameStore {
 public:
  std::string BindSecret(const std::string& secretHash, const std::string& account, bool replace) override {
    auto it = secrets.find(secretHash);
    if (it == secrets.end() || replace) secrets[secretHash] = account;
    return secrets[secretHash];
  }
  void PutTicket(const std::string& key, const std::string& value, int64_t expiresAtMs, int64_t) override {
    tickets[key] = {value, expiresAtMs};
  }
  std::optional<std::string> GetTicket(const std::string& key, int64_t nowMs, bool take) override {
    auto it = tickets.find(key);
    if (it == tickets.end() || it->second.second <= nowMs) return std::nullopt;
    std::string value = it->second.first;
    if (take) tickets.erase(it);
    return value;
  }
  SavedGame ReadSave(const std::string& account, const std::string& name) override {
    auto& h = saves[account + "/" + name];
    return h.empty() ? SavedGame{} : SavedGame{h.rbegin()->first, h.rbegin()->second};
  }
  CommitOutcome CommitSave(const std::string& account, const std::string& name, int64_t base,
                           const std::string& data) override {
    ++writes;
    auto& h = saves[account + "/" + name];
    const int64_t latest = h.empty() ? 0 : h.rbegin()->first;
    if (base == latest) {
      h[latest + 1] = data;
      return {CommitOutcome::Kind::Committed, latest + 1};
    }
    auto kept = h.find(base);
    if (base > latest || (base != 0 && kept == h.end())) return {CommitOutcome::Kind::UnknownBase, latest};
    h[latest + 1] = base == 0 ? std::string() : kept->second;
    return {CommitOutcome::Kind::KeptBase, latest + 1};
  }
  double RaiseProgress(const std::string& account, const std::string& id, double progress) override {
    ++writes;
    double& p = progressOf[account][id];
    if (progress > p) p = progress;
    return p;
  }
  std::map<std::string, double> Progress(const std::string& account) override { return progressOf[account]; }
  int64_t RaiseScore(const std::string& board, const std::string& account, int64_t score) override {
    ++writes;
    int64_t& s = scores[board][account];
    if (score > s) s = score;
    return s;
  }
  std::optional<ScoreEntry> ScoreRank(const std::string& board, const std::string& account) override {
    auto it = scores[board].find(account);
    if (it == scores[board].end()) return std::nullopt;
    int64_t rank = 1;
    for (const auto& [a, s] : scores[board])
      if (s > it->second || (s == it->second && a < account)) ++rank;
    return ScoreEntry{account, it->second, rank};
  }
  std::vector<ScoreEntry> ScoreTop(const std::string& board, int64_t size) override {
    std::vector<ScoreEntry> out;
    for (const auto& [a, s] : scores[board])
      if (auto e = ScoreRank(board, a); e && e->rank <= size) out.push_back(*e);
    return out;
  }
  int64_t ScoreCount(const std::string& board) override { return static_cast<int64_t>(scores[board].size()); }

  // Counts calls to CommitSave, RaiseProgress and RaiseScore, even those that leave the stored
  // value as it was. The fuzz target compares it around a call.
  int writes = 0;

 private:
  std::map<std::string, std::string> secrets;
  std::map<std::string, std::pair<std::string, int64_t>> tickets;
  // Keyed by account and save name, then by version; the ordered inner map makes its last entry
  // the latest version.
  std::map<std::string, std::map<int64_t, std::string>> saves;
  std::map<std::string, std::map<std::string, double>> progressOf;
  std::map<std::string, std::map<std::string, int64_t>> scores;
};

const std::string SECRET(64, 'a');

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  static const char* METHODS[] = {"GET", "POST", "PUT", "DELETE"};
  const char m = static_cast<char>(bytes[0]);
  const std::string method = m == 'G' ? "GET" : m == 'P' ? "POST" : m == 'U' ? "PUT" : METHODS[bytes[0] % 4];
  const std::string rest(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const size_t first = rest.find('\n');
  const std::string target = rest.substr(0, first);
  const std::string afterTarget = first == std::string::npos ? "" : rest.substr(first + 1);
  const size_t second = afterTarget.find('\n');
  std::string authorization = afterTarget.substr(0, second);
  const std::string body = second == std::string::npos ? "" : afterTarget.substr(second + 1);
  const size_t q = target.find('?');
  const std::string path = target.substr(0, q);
  const std::string query = q == std::string::npos ? "" : target.substr(q + 1);

  MemoryGameStore store;
  GameServices services(store, {}, [] { return TimePoint{} + std::chrono::hours(24 * 365 * 50); });
  const HttpAnswer in = services.Handle("POST", "/games/v1/sign-in", "", "", "{\"secret\":\"" + SECRET + "\"}");
  if (in.status != 200) std::abort();
  const std::string token = nlohmann::json::parse(in.body)["token"];
  if (authorization == "@") authorization = "Bearer " + token;
  const int writesBefore = store.writes;

  const HttpAnswer a = services.Handle(method, path, query, authorization, body);
  switch (a.status) {
    case 200: case 400: case 401: case 403: case 404: case 405: case 409: case 413: case 429: case 503: break;
    default: std::abort();
  }
  if (a.status != 200) {
    const nlohmann::json e = nlohmann::json::parse(a.body, nullptr, false);
    if (!e.is_object() || !e.contains("error") || e["error"]["status"] != a.status) std::abort();
  }
  if (a.body.find(SECRET) != std::string::npos) std::abort();
  if (a.status == 401 && store.writes != writesBefore) std::abort();
  return 0;
}
