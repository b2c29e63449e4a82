/*
 * Carries a player's score on today's board from one user id to another through a chain of
 * requests, each sent from the success callback of the one before. It looks up the new id, then
 * the old id, then posts the old score under the new id, and a state object shared by the
 * callbacks holds the ids, the board and the preference store. Each ending that needs no further
 * try sets MovedKey, while a failure leaves it unset.
 */
#include "online/DailyEntryMove.h"

#include <memory>

#include "catalog/StageManager.h"
#include "engine/platform/Log.h"
#include "online/DailyPuzzleManager.h"
#include "online/LeaderboardResponses.h"
#include "online/NetworkManager.h"
#include "online/TimeManager.h"

namespace jamgrid {

namespace {

// Kept alive by the shared_ptr that each pending callback copies. The store is a plain pointer, so
// it must outlive the requests.
struct EntryMove {
  std::string fromId, toId;
  engine::PreferenceStore* prefs;
  int factor = 0;
};

void Done(const EntryMove& m) { m.prefs->SetInt(DailyEntryMove::MovedKey, 1); }

void Failed(const std::string& e) {
  engine::Log::Error("[Daily Entry Move] fail, tried again at the next start : " + e);
}

// Reads one user's entry on today's board; nothing when the answer cannot be read.
bool ReadEntry(const std::string& body, LeaderboardResponseGetUserRank& r) {
  return ParseLeaderboardResponse(body, r) && r.header.isSuccessful;
}

// Expects a synchronized clock, which Start ensures, because both the date and the board come from
// it.
void MoveToday(std::shared_ptr<EntryMove> m) {
  const std::string today = DateString(TimeManager::Instance().SynchronizedTime());
  const StageManager* catalog = StageManager::Instance();
  if (!catalog || catalog->DailyPuzzlePlayCount(today) <= 0) {
    Done(*m);  // this account did not play today: nothing of its own is on the old entry
    return;
  }
  // Kept for the whole chain, so requests that straddle midnight still address one board.
  m->factor = DailyPuzzleManager::FactorIdFromDayOfWeek(WeekdayOf(TimeManager::Instance().SynchronizedTime()));
  NetworkManager& net = NetworkManager::Instance();
  net.SendGetRequest(DailyPuzzleManager::UserRankUrl(m->factor, m->toId), [m](const std::string& mine) {
    LeaderboardResponseGetUserRank own;
    if (!ReadEntry(mine, own)) return Failed("unreadable answer for the player's entry");
    if (own.userInfo.rank > 0) return Done(*m);  // already on today's board under its own id
    NetworkManager::Instance().SendGetRequest(
        DailyPuzzleManager::UserRankUrl(m->factor, m->fromId),
        [m](const std::string& old) {
          LeaderboardResponseGetUserRank before;
          if (!ReadEntry(old, before)) return Failed("unreadable answer for the device's entry");
          // A rank of zero or below means the old id has no entry here.
          if (before.userInfo.rank <= 0) return Done(*m);
          const int score = before.userInfo.score;
          NetworkManager::Instance().SendPostRequest(
              DailyPuzzleManager::ScoreUrl(m->factor, m->toId), DailyPuzzleManager::ScoreBody(score),
              [m, score](const std::string&) {
                engine::Log::Info("[Daily Entry Move] today's entry moved to the player's id : " +
                                  std::to_string(score));
                // Set after the post is accepted, so a refused post is tried again at the next
                // start.
                Done(*m);
                DailyPuzzleManager::CheckMyRank();  // the day's figures of the player's own entry
              },
              Failed);
        },
        Failed);
  }, Failed);
}

}  // namespace

void DailyEntryMove::Start(const std::string& fromId, const std::string& toId, engine::PreferenceStore& prefs) {
  if (fromId.empty() || toId.empty() || fromId == toId || prefs.GetInt(MovedKey, 0) > 0) return;
  auto m = std::make_shared<EntryMove>(EntryMove{fromId, toId, &prefs});
  TimeManager& clock = TimeManager::Instance();
  if (clock.IsSync) {
    MoveToday(m);
  } else {
    clock.AddSyncAfterDelegate([m](LocalTime) { MoveToday(m); });
  }
}

}  // namespace jamgrid
