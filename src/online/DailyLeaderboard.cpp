// The daily leaderboard client: seven boards, one per weekday, reused every week. A marker entry
// "dummy_clear_cut" with the score of 24 hours sits between the clears and the started plays, so
// its rank tells how many cleared today.
#include <stdexcept>

#include "engine/platform/Log.h"
#include "i18n/LanguageManager.h"
#include "online/DailyPuzzleManager.h"
#include "online/LeaderboardResponses.h"
#include "online/TimeManager.h"
#include "player/UserData.h"

namespace jamgrid {

// Works byte by byte, so a space becomes %20 and a multi-byte UTF-8 character becomes one escape
// per byte. The loop variable is unsigned because a negative char would make the shifted index
// fall outside HEX.
std::string PercentEncode(const std::string& text) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0xf];
    }
  }
  return out;
}

namespace {

// The common start of the board addresses. The app key is encoded because it forms a path segment,
// where a slash or a question mark would change the address.
std::string BoardBase(int factor) {
  return DailyPuzzleManager::leaderboardAPIURL + "/leaderboard/v2.0/appkeys/" +
         PercentEncode(DailyPuzzleManager::leaderboardAppKey) + "/factors/" + std::to_string(factor);
}

std::string PlayerId() { return UserData::Instance().UserId(); }

void LogError(const std::string& what, const std::string& error) { engine::Log::Error(what + error); }

// Why a body is not the record it should be, with its size and a printable start of it.
std::string Unreadable(const std::string& body, bool headerSaysNo) {
  std::string start;
  // Control characters and bytes outside ASCII become question marks, so a binary or multi-line
  // answer still logs as one readable line.
  for (char c : body.substr(0, 200)) start += (c >= 32 && c < 127) ? c : '?';
  return std::string(headerSaysNo ? "the answer's header is not successful" : "the answer is not a record of its kind") +
         " (" + std::to_string(body.size()) + " bytes: \"" + start + (body.size() > 200 ? "..." : "") + "\")";
}

}  // namespace

bool DailyPuzzleManager::BoardLoadFailed = false;
DailyEvent DailyPuzzleManager::BoardLoadFailedChanged;

// Raises the event on a change of the flag and not on each call, so several failing answers of one
// query notify the screens once.
void DailyPuzzleManager::SetBoardLoadFailed(bool failed) {
  if (BoardLoadFailed == failed) return;
  BoardLoadFailed = failed;
  BoardLoadFailedChanged.Raise();
}

void DailyPuzzleManager::BoardAnswerFailed(const std::string& what, const std::string& why) {
  LogError(what, why);
  SetBoardLoadFailed(true);
}

// Does nothing while the figures are good, so it can be called at each opening of the screen.
// CheckMyRank clears the flag, so a second call before a new failure sends nothing more.
void DailyPuzzleManager::RetryBoardIfFailed() {
  if (!BoardLoadFailed || !TimeManager::Instance().IsSync) return;
  engine::Log::Info("[Daily Top] asking the day's figures again");
  CheckMyRank();
}

// The factor ids don't follow the weekday numbers (Sunday is 7, Tuesday is 9), so a board must be
// chosen through this mapping and not by arithmetic. A day outside 0 to 6 throws.
int DailyPuzzleManager::FactorIdFromDayOfWeek(int dayOfWeek) {
  switch (dayOfWeek) {
    case 0: return SundayRankFactorID;
    case 1: return MondayRankFactorID;
    case 2: return TuesdayRankFactorID;
    case 3: return WednesdayRankFactorID;
    case 4: return ThursdayRankFactorID;
    case 5: return FridayRankFactorID;
    case 6: return SaturdayRankFactorID;
    default: throw std::invalid_argument("Unknown Day of Week");
  }
}

int DailyPuzzleManager::TodayFactor() {
  return FactorIdFromDayOfWeek(WeekdayOf(TimeManager::Instance().SynchronizedTime()));
}

std::string DailyPuzzleManager::UserRankUrl(int factor, const std::string& userId) {
  return BoardBase(factor) + "/users?userId=" + PercentEncode(userId);
}
std::string DailyPuzzleManager::UserCountUrl(int factor) { return BoardBase(factor) + "/user-count"; }
std::string DailyPuzzleManager::RangeUrl(int factor, int start, int size) {
  return BoardBase(factor) + "/users?start=" + std::to_string(start) + "&size=" + std::to_string(size);
}
std::string DailyPuzzleManager::ScoreUrl(int factor, const std::string& userId) {
  return BoardBase(factor) + "/users/" + PercentEncode(userId) + "/score";
}
// The score is an integer, so the JSON text needs no escaping.
std::string DailyPuzzleManager::ScoreBody(int score) {
  return "{\"score\":" + std::to_string(score) + ",\"transactionId\": 0}";
}

// With more than 200 clears the sample starts three quarters of the way through the ranks that a
// window of 200 can start from. For 1000 clears that is 800 * 3 / 4 + 1 = 601, so ranks 601 to 800
// are read. The window can't run past the last clear, and multiplying before dividing keeps the
// integer rounding small.
int DailyPuzzleManager::WorldAverageStart(int clearCount) {
  return clearCount <= rankNumMax ? 1 : (clearCount - rankNumMax) * 3 / 4 + 1;
}

// ---- the day-start query ----

void DailyPuzzleManager::CheckMyRank() {
  const int factor = TodayFactor();
  // Cleared before the requests go out, so that a failure of this round sets it again and raises
  // the event anew.
  SetBoardLoadFailed(false);
  NetworkManager& net = NetworkManager::Instance();
  // The rank, the user count and the first score are asked for independently, and their answers
  // may arrive in any order. The count's answer goes on to the clear count, which in turn leads to
  // the world average.
  net.SendGetRequest(UserRankUrl(factor, PlayerId()), CheckMyRankSuccessDelegate,
                     [](const std::string& e) { BoardAnswerFailed("[Check My Rank] fail : ", e); });
  net.SendGetRequest(UserCountUrl(factor), TotalCountSuccessDelegate,
                     [](const std::string& e) { BoardAnswerFailed("[Total Count] fail : ", e); });
  CheckFirstScore();
}

void DailyPuzzleManager::CheckFirstScore() {
  NetworkManager::Instance().SendGetRequest(RangeUrl(TodayFactor(), 1, 1), CheckFirstScoreSuccessDelegate,
                                            [](const std::string& e) { BoardAnswerFailed("[First Score] fail : ", e); });
}

void DailyPuzzleManager::CheckClearCount() {
  NetworkManager::Instance().SendGetRequest(UserRankUrl(TodayFactor(), DummyClearCutUserId),
                                            CheckClearRateSuccessDelegate,
                                            [](const std::string& e) { BoardAnswerFailed("[Dummy] Failed2 : ", e); });
}

void DailyPuzzleManager::CheckWorldAverage() {
  // Covers both -1, when the count is not known yet, and 0, when there is no clear to average.
  if (ClearCount <= 0) return;
  NetworkManager::Instance().SendGetRequest(RangeUrl(TodayFactor(), WorldAverageStart(ClearCount), rankNumMax),
                                            CheckWorldAverageSuccessDelegate,
                                            [](const std::string& e) { BoardAnswerFailed("[World Average] fail : ", e); });
}

// Applies the player's own entry. An unusable answer leaves the earlier figures as they were and
// marks the load as failed.
void DailyPuzzleManager::CheckMyRankSuccessDelegate(const std::string& response) {
  LeaderboardResponseGetUserRank r;
  const bool read = ParseLeaderboardResponse(response, r);
  if (!read || !r.header.isSuccessful) {
    BoardAnswerFailed("[Check My Rank] unusable answer : ", Unreadable(response, read));
    return;
  }
  // True means that the board has no entry for this player, whatever the name suggests;
  // DailyPuzzlePossible relies on that sense.
  TodayPlayedYet = r.userInfo.rank <= 0;
  // Must come before Score is overwritten. If Score was 9000 and the answer says 8345, LastScore
  // becomes 9000 and Score 8345.
  LastScore = Score;
  Score = r.userInfo.score;
  Rank = r.userInfo.rank;
  // Raised after all four figures are set, so a handler of either event sees a rank and a score
  // from the same answer.
  RankChanged.Raise();
  ScoreChanged.Raise();
}

void DailyPuzzleManager::TotalCountSuccessDelegate(const std::string& response) {
  LeaderboardResponseGetTotalCount r;
  const bool read = ParseLeaderboardResponse(response, r);
  if (!read || !r.header.isSuccessful) {
    BoardAnswerFailed("[Total Count] unusable answer : ", Unreadable(response, read));
    return;
  }
  TotalCount = r.resultInfo.totalCount;
  TotalCountChanged.Raise();
  // Asked from here and not from CheckMyRank, so each refresh of the total, including the one
  // after a posted score, also refreshes the clear count and the world average.
  CheckClearCount();
}

void DailyPuzzleManager::CheckClearRateSuccessDelegate(const std::string& response) {
  LeaderboardResponseGetUserRank r;
  const bool read = ParseLeaderboardResponse(response, r);
  if (!read || !r.header.isSuccessful) {
    BoardAnswerFailed("[Dummy] Failed1\n", Unreadable(response, read));
    return;
  }
  if (r.userInfo.rank <= 0) {
    // The marker is missing from today's board: post it; the count is known at the next query.
    ClearCount = -1;
    SendDummy(TodayFactor());
    return;
  }
  engine::Log::Info("[Dummy] Success : " + std::to_string(r.userInfo.rank));
  // The marker's own place is taken off: at rank 38 it has 37 clears ahead of it.
  ClearCount = r.userInfo.rank - 1;
  ClearCountChanged.Raise();
  CheckWorldAverage();
}

void DailyPuzzleManager::CheckWorldAverageSuccessDelegate(const std::string& response) {
  LeaderboardResponseRankRange r;
  const bool read = ParseLeaderboardResponse(response, r);
  if (!read || !r.header.isSuccessful) {
    BoardAnswerFailed("[World Average] unusable answer : ", Unreadable(response, read));
    return;
  }
  // A full sample of 200 scores just under 8640000 adds up to about 1.73 billion, close to the
  // limit of an int, so the sum is kept wider.
  long long sum = 0;
  int count = 0;
  for (const auto& u : r.userInfosByRange.userInfos) {
    // A range that reaches past the last clear also holds the marker (8640000) and started plays
    // (8640010). Counting them would pull the average towards 24 hours.
    if (u.score < DailyPuzzleScoreMax) {
      sum += u.score;
      ++count;
    }
  }
  // The average is cut to a whole hundredth of a second, and a sample without clears gives 0
  // instead of a division by zero.
  WorldAverage = count > 0 ? static_cast<int>(sum / count) : 0;
  WorldAverageChanged.Raise();
}

void DailyPuzzleManager::CheckFirstScoreSuccessDelegate(const std::string& response) {
  LeaderboardResponseRankRange r;
  const bool read = ParseLeaderboardResponse(response, r);
  if (!read || !r.header.isSuccessful) {
    BoardAnswerFailed("[First Score] unusable answer : ", Unreadable(response, read));
    return;
  }
  const auto& list = r.userInfosByRange.userInfos;
  // An empty board answers with an empty list, on which front() would be undefined, so it is shown
  // as 0.
  FirstScore = list.empty() ? 0 : list.front().score;
  FirstScoreChanged.Raise();
}

// ---- posts ----

void DailyPuzzleManager::PostScore(int factor, const std::string& userId, int score,
                                   NetworkManager::RequestSuccessDelegate ok, NetworkManager::RequestFailDelegate fail) {
  NetworkManager::Instance().SendPostRequest(ScoreUrl(factor, userId), ScoreBody(score), std::move(ok),
                                             std::move(fail));
}

// Posts the marker at exactly the clear cut. CheckClearRateSuccessDelegate depends on that score,
// since the marker's rank is what separates clears from started plays. The answer is just logged
// and starts no new query.
void DailyPuzzleManager::SendDummy(int factorId) {
  PostScore(
      factorId, DummyClearCutUserId, DailyPuzzleClearCutScore,
      [](const std::string& body) { engine::Log::Info("[Send Dummy] success : " + body); },
      [](const std::string& e) { LogError("[Send Dummy] fail : ", e); });
}

// Posts a score without refreshing any figure or offering a retry. SendRankAndUpdateRank is the
// variant for a caller that waits for the outcome.
void DailyPuzzleManager::SendRank(int dayOfWeek, int score) {
  engine::Log::Info("[Send Rank] score : " + std::to_string(score) + " " + ScoreBody(score));
  PostScore(
      FactorIdFromDayOfWeek(dayOfWeek), PlayerId(), score,
      [](const std::string& body) { engine::Log::Info("[Send Rank] success : " + body); },
      [](const std::string& e) { LogError("[Send Rank] fail : ", e); });
}

void DailyPuzzleManager::OfferRetry(const std::string& textKey, std::function<void()> retry,
                                    std::function<void()> giveUp) {
  if (!Popups().CanAsk()) {
    // Nowhere to ask: give up rather than leave the caller waiting.
    if (giveUp) giveUp();
    return;
  }
  // Without a language manager, or when the text comes back empty, the key itself is shown, so the
  // popup is never blank.
  const std::string text = LanguageManager::Instance ? LanguageManager::Instance->GetText(textKey) : textKey;
  Popups().ShowTwoButtonPopup(text.empty() ? textKey : text, std::move(retry), std::move(giveUp));
}

// Starts a chain of post, own rank and total count, and calls successDel at its end. Each step
// that fails asks the player, then either repeats itself or calls failDel. The weekday is handed
// from step to step, so a retry after midnight still addresses the board the puzzle was played on.
void DailyPuzzleManager::SendRankAndUpdateRank(int dayOfWeek, int score, std::function<void()> successDel,
                                               std::function<void()> failDel) {
  const int factor = FactorIdFromDayOfWeek(dayOfWeek);
  engine::Log::Info("[Send Rank] score : " + std::to_string(score) + " " + ScoreBody(score));
  PostScore(
      factor, PlayerId(), score,
      [dayOfWeek, successDel, failDel](const std::string& body) {
        engine::Log::Info("[Send Rank] success : " + body);
        UpdateUserRank(dayOfWeek, successDel, failDel);
      },
      [dayOfWeek, score, successDel, failDel](const std::string& e) {
        LogError("[Send Rank] fail : ", e);
        // The retry captures copies of its arguments, because the popup may be answered long after
        // this callback has returned.
        OfferRetry(
            "ERROR_FAIL_SEND_RECORD",
            [dayOfWeek, score, successDel, failDel] { SendRankAndUpdateRank(dayOfWeek, score, successDel, failDel); },
            failDel);
      });
  // Runs beside the chain: successDel doesn't wait for it, and its failure marks the board as not
  // loaded instead of offering a retry.
  CheckFirstScore();
}

// The second step of the chain. Its retry starts again here and not at the post, so a score that
// was already accepted is not posted twice.
void DailyPuzzleManager::UpdateUserRank(int dayOfWeek, std::function<void()> successDel,
                                        std::function<void()> failDel) {
  const int factor = FactorIdFromDayOfWeek(dayOfWeek);
  NetworkManager::Instance().SendGetRequest(
      UserRankUrl(factor, PlayerId()),
      [dayOfWeek, successDel, failDel](const std::string& body) {
        // Goes on even when the answer's header says no: the post itself went through.
        CheckMyRankSuccessDelegate(body);
        UpdateTotalCount(dayOfWeek, successDel, failDel);
      },
      [dayOfWeek, successDel, failDel](const std::string& e) {
        LogError("[Update Rank] fail : ", e);
        OfferRetry(
            "ERROR_FAIL_SEND_UPDATERANK",
            [dayOfWeek, successDel, failDel] { UpdateUserRank(dayOfWeek, successDel, failDel); }, failDel);
      });
}

// The last step of the chain. The clear count and the world average are requested from within it
// and arrive after successDel has run, so a caller must follow their events for those two.
void DailyPuzzleManager::UpdateTotalCount(int dayOfWeek, std::function<void()> successDel,
                                          std::function<void()> failDel) {
  const int factor = FactorIdFromDayOfWeek(dayOfWeek);
  NetworkManager::Instance().SendGetRequest(
      UserCountUrl(factor),
      [successDel](const std::string& body) {
        TotalCountSuccessDelegate(body);
        // Called even when the count could not be read, since the score itself is already on the
        // board. The unreadable answer still shows through BoardLoadFailed.
        if (successDel) successDel();
      },
      [dayOfWeek, successDel, failDel](const std::string& e) {
        LogError("[Update Total Count] fail : ", e);
        OfferRetry(
            "ERROR_FAIL_SEND_UPDATERANK",
            [dayOfWeek, successDel, failDel] { UpdateTotalCount(dayOfWeek, successDel, failDel); }, failDel);
      });
}

}  // namespace jamgrid
