// Where the game-services side keeps its state: accounts, sessions and link codes, saved games,
// achievement progress and the two all-time boards. Both stores implement it; every call completes
// against the store or throws StoreError.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jamgrid::server {

struct SavedGame {
  int64_t version = 0;  // 0: never committed (empty data)
  std::string data;
};

struct CommitOutcome {
  enum class Kind { Committed, KeptBase, UnknownBase };
  Kind kind = Kind::Committed;
  int64_t version = 0;  // the latest version afterwards
};

struct ScoreEntry {
  std::string account;
  int64_t score = 0;
  int64_t rank = 0;  // 1 = the highest score
};

// Scores are whole numbers 0 … 2^53 − 1 on every board: each of them is exact as a double, which
// is how Redis keeps sorted-set scores. A store refuses others (std::out_of_range) and writes nothing.
inline constexpr int64_t MAX_STORED_SCORE = (int64_t{1} << 53) - 1;

// Achievement progress as shown: a stored value that is not a number from 0 to 100 (written by an
// older server, or by hand) is read as the nearest one, so it never makes a list unreadable.
inline double ShownProgress(double stored) {
  if (!(stored >= 0.0)) return 0.0;  // NaN too
  return stored > 100.0 ? 100.0 : stored;
}

// Older versions kept per saved game, so a stale commit can fall back to its base.
inline constexpr int64_t SAVE_HISTORY = 16;

class GameStore {
 public:
  virtual ~GameStore() = default;

  // The account a secret (its hash) belongs to. With `replace`, the secret now belongs to
  // `account`; without it, an unknown secret is given `account` and a known one keeps its own.
  virtual std::string BindSecret(const std::string& secretHash, const std::string& account, bool replace) = 0;

  // Short-lived values under a hashed key (sessions, link codes), dead after expiresAtMs. With
  // `take`, a live value is removed as it is read, so only one caller ever gets it.
  virtual void PutTicket(const std::string& key, const std::string& value, int64_t expiresAtMs, int64_t nowMs) = 0;
  virtual std::optional<std::string> GetTicket(const std::string& key, int64_t nowMs, bool take) = 0;

  virtual SavedGame ReadSave(const std::string& account, const std::string& name) = 0;
  // Commits `data` when `baseVersion` is the latest. A base that is older but still kept makes a
  // new version holding the base's data (the conflict is resolved by keeping the base); a base
  // that is unknown changes nothing.
  virtual CommitOutcome CommitSave(const std::string& account, const std::string& name, int64_t baseVersion,
                                   const std::string& data) = 0;

  // Keeps the higher of the stored and the given progress and returns it.
  virtual double RaiseProgress(const std::string& account, const std::string& achievement, double progress) = 0;
  virtual std::map<std::string, double> Progress(const std::string& account) = 0;

  // All-time boards, higher scores first, equal scores by account. Keeps the higher score.
  virtual int64_t RaiseScore(const std::string& board, const std::string& account, int64_t score) = 0;
  virtual std::optional<ScoreEntry> ScoreRank(const std::string& board, const std::string& account) = 0;
  virtual std::vector<ScoreEntry> ScoreTop(const std::string& board, int64_t size) = 0;
  virtual int64_t ScoreCount(const std::string& board) = 0;
};

}  // namespace jamgrid::server
