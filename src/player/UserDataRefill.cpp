// The record's two refill clocks: a hint or an undo given back after its counter stood at zero.
#include "player/UserData.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include "catalog/StageManager.h"
#include "engine/platform/Platform.h"
#include "player/CollectionManager.h"
#include "player/PlayerLog.h"
#include "services/AnalyticsManager.h"
#include "services/PlatformDependent.h"
#include "player/RecordEntries.h"

namespace jamgrid {

using record::CantFindLegacyText;
using record::DropNonClears;
using record::PutMove;
using record::ZeroPadded;

// One of the two refill clocks: which counter it watches, where its start time lives and how long
// the counter must stand at zero before one unit is given.
struct UserData::RefillClock {
  // Also serves as the preference key under which the start time is stored as text; an empty
  // string there means no start time is stored.
  const char* key;
  // Pointers to members let the routines below serve both clocks, applied to the current record as
  // this->*c.count and so on.
  int32_t UserData::*count;
  LocalTime UserData::*zeroTime;
  float periodSec;
  void (UserData::*add)(int);
};


const UserData::RefillClock& UserData::HintClock() {
  static const RefillClock clock{UserData::HintZeroTimeKey, &UserData::HintCount,
                                           &UserData::HintZeroTime, UserData::HintGiveTimeSec,
                                           &UserData::AddHintCount};
  return clock;
}
const UserData::RefillClock& UserData::UndoClock() {
  static const RefillClock clock{UserData::UndoZeroTimeKey, &UserData::UndoCount,
                                           &UserData::UndoZeroTime, UserData::UndoGiveTimeSec,
                                           &UserData::AddUndoCount};
  return clock;
}

LocalTime UserData::TrustedNow() const { return env.trustedNow(); }
bool UserData::TrustedSynchronized() const { return env.trustedSynchronized(); }

// Starts the clock at the current moment, replacing whatever start time was stored, so callers
// that must keep a running clock check for one first. Does nothing unless the counter is zero.
void UserData::CheckZeroTime(const RefillClock& c) {
  if (this->*c.count != 0) return;
  if (TrustedSynchronized()) {
    const LocalTime now = TrustedNow();
    prefs->SetString(c.key, FormatDateTime(now));
    this->*c.zeroTime = now;
  } else {
    // Without synchronized time no start can be recorded. The empty text makes a later CheckRefill
    // begin the clock once time is synchronized.
    prefs->SetString(c.key, "");
    this->*c.zeroTime = LocalTime{};
  }
}

// Judges by the stored text, not by the zeroTime field. With no stored start it begins the wait
// now and gives nothing on this call.
void UserData::CheckRefill(const RefillClock& c) {
  if (this->*c.count != 0 || !TrustedSynchronized()) return;
  const std::string stored = prefs->GetString(c.key, "");
  if (stored.empty()) {
    CheckZeroTime(c);
    return;
  }
  const auto start = ParseDateTime(stored);
  if (!start) {
    // Cannot happen with text this class wrote; start the clock afresh rather than never refill.
    PlayerLog(LogLevel::Error, std::string("refill clock unreadable : ") + c.key + " : " + stored);
    CheckZeroTime(c);
    return;
  }
  // With a period of 600 seconds, 599 waited gives nothing and 600 gives one unit. Waiting 1800
  // seconds still gives one, because add is called once with 1.
  const auto waited = std::chrono::duration<double>(TrustedNow() - *start).count();
  if (waited >= c.periodSec) (this->*c.add)(1);
}

void UserData::InitRefill(const RefillClock& c) {
  if (this->*c.count != 0) {
    // A counter above zero has no wait running, and a leftover start time would make the next wait
    // look partly served.
    prefs->SetString(c.key, "");
    return;
  }
  const std::string stored = prefs->GetString(c.key, "");
  if (stored.empty()) {
    CheckZeroTime(c);
    return;
  }
  // Unreadable text leaves zeroTime as it was; CheckRefill parses the same text again and handles
  // that case.
  if (auto start = ParseDateTime(stored)) this->*c.zeroTime = *start;
  CheckRefill(c);
}

void UserData::InitHintTime() { InitRefill(HintClock()); }
void UserData::InitUndoTime() { InitRefill(UndoClock()); }
void UserData::CheckHintTime() { CheckZeroTime(HintClock()); }
void UserData::CheckUndoTime() { CheckZeroTime(UndoClock()); }
void UserData::CheckRefillHint() { CheckRefill(HintClock()); }
void UserData::CheckRefillUndo() { CheckRefill(UndoClock()); }
void UserData::RemoveHintTime() { prefs->SetString(HintZeroTimeKey, ""); }
void UserData::RemoveUndoTime() { prefs->SetString(UndoZeroTimeKey, ""); }

// Begins the clocks that could not start before time was synchronized. The HasZeroTime tests
// matter because CheckZeroTime would restart a wait already under way.
void UserData::TimeSync() {
  if (HintCount == 0 && !HasHintZeroTime()) CheckHintTime();
  if (UndoCount == 0 && !HasUndoZeroTime()) CheckUndoTime();
}

}  // namespace jamgrid
