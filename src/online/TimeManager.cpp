/*
 * Keeps a clock corrected by a time server's Date header and notices when the local weekday
 * changes. FinishSync compares the server's time with the device's: a small enough gap is stored
 * in DiffTime and sets IsSync, while any other outcome goes to the retry timer. Update serves
 * waiting callbacks, syncs again when the device clock jumps, and requests the daily reset through
 * the installed gate. SyncNow marks a request under way, which the retry and resume paths check
 * before starting another.
 */
#include "online/TimeManager.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"
#include "online/DailyPuzzleManager.h"
#include "online/HttpDate.h"
#include "online/NetworkManager.h"
#include "online/OnlineEngine.h"
#include "online/RetryTimer.h"
#include "player/UserData.h"

namespace jamgrid {

using namespace std::chrono;

float TimeManager::syncOverSeconds = 180.0f;
float TimeManager::serverAndSystemDiffMaxHour = 24.0f;
std::string TimeManager::TimeSourceUrl = "http://127.0.0.1:8787";

namespace {
DailyResetGate noReset;
DailyResetGate* dailyReset = &noReset;
}  // namespace

void DailyResetGate::ResetDaily() { DailyPuzzleManager::Reset(); }

// A null gate restores the default, so dailyReset is never null. The gate is not owned and must
// outlive its use here.
void TimeManager::SetDailyReset(DailyResetGate* gate) { dailyReset = gate ? gate : &noReset; }
TimeManager* TimeManager::instance = nullptr;

namespace {

// The earliest date-time: the weekday watch starts from it.
const LocalTime MinDateTime = LocalTime{local_days{year{1} / 1 / 1}.time_since_epoch()};

// Adds the device's UTC offset for that instant: 23:30 UTC with an offset of 60 minutes becomes
// 00:30 on the next day.
LocalTime ToLocal(system_clock::time_point utc) {
  const int offset = engine::DeviceClockNow().UtcOffsetMinutes(utc);
  return LocalTime{floor<milliseconds>(utc.time_since_epoch()) + minutes{offset}};
}

}  // namespace

LocalTime TimeManager::DeviceLocalTime() { return ToLocal(engine::DeviceClockNow().Now()); }

// Returns 0 for Sunday to 6 for Saturday. floor, unlike truncation, also picks the right day for
// times before 1970, such as MinDateTime.
int WeekdayOf(LocalTime t) {
  const weekday wd{sys_days{floor<days>(t).time_since_epoch()}};
  return static_cast<int>(wd.c_encoding());
}

// Zero-padded year, month and day: 5 March 2024 gives "20240305".
std::string DateString(LocalTime t) {
  const year_month_day ymd{sys_days{floor<days>(t).time_since_epoch()}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
  return text;
}

TimeManager& TimeManager::Instance() {
  if (instance) return *instance;
  engine::Engine* e = OnlineEngine();
  if (!e) throw std::logic_error("TimeManager used before SetOnlineEngine");
  engine::SceneObject* object = e->GetScene().CreateObject("TimeManager");
  object->SetDontDestroyOnLoad(true);
  instance = object->AddComponent<TimeManager>();
  return *instance;
}

TimeManager::~TimeManager() {
  if (instance == this) instance = nullptr;
}

void TimeManager::Awake() {
  instance = this;
  prevFrameTime = DeviceLocalTime();
  prevFrameSyncTime = MinDateTime;
  Retry();
}

// Creates the timer on first use. Its attempt does nothing while a request is under way, because
// that request reports its own end to the same timer.
RetryTimer& TimeManager::Retry() {
  if (!retry) {
    retry = Object().AddComponent<RetryTimer>();
    retry->Attempt = [this] {
      if (!IsSync && !SyncNow) StartGetServerTime();
    };
  }
  return *retry;
}

void TimeManager::SetRetryClock(engine::DeviceClock* clock) { Retry().Backoff.SetClock(clock); }

void TimeManager::RetryNow() {
  // Only while failing: a clock that is trusted, or on its way, needs no new request.
  if (!IsSync && !SyncNow) Retry().TryNow();
}

void TimeManager::Init() {
  IsSync = false;
  // On success the weekday watch starts from the present, so the next Update does not take the
  // jump from MinDateTime for a new day.
  StartTask(GetServerTime([] {}, [this](LocalTime) { prevFrameSyncTime = SynchronizedTime(); }));
}

// With the server 10 seconds ahead, DiffTime adds 10 seconds to the device's time; while unsynced
// the device's time is returned as it is.
LocalTime TimeManager::SynchronizedTime() const {
  const LocalTime device = DeviceLocalTime();
  return IsSync ? device + duration_cast<milliseconds>(DiffTime) : device;
}

void TimeManager::AddSyncAfterDelegate(GetServerTimeSuccessDelegate del) { SyncAfterDelegate.push_back(std::move(del)); }

void TimeManager::Sync(GetServerTimeFailDelegate failDel, GetServerTimeSuccessDelegate successDel) {
  StartTask(GetServerTime(std::move(failDel), std::move(successDel)));
}

void TimeManager::StartGetServerTime() { StartTask(GetServerTime([] {}, [](LocalTime) {})); }

namespace {

TimeManager::ServerTimeAnswer ReadServerTime(const HttpResponse& response) {
  // Only the transfer itself can fail here: any answer of the time source carries its Date.
  if (!response.Error.empty()) return {std::nullopt, "get time www error : " + response.Error};
  std::optional<std::string> date = response.Header("DATE");
  if (!date) return {std::nullopt, "get time can't find date error"};
  std::optional<sys_seconds> utc = ParseHttpDate(*date);
  if (!utc) return {std::nullopt, "get time parse error : " + *date};
  return {utc, ""};
}

}  // namespace

engine::Task TimeManager::GetServerTime(GetServerTimeFailDelegate failDel, GetServerTimeSuccessDelegate successDel) {
  // Set before the fetch so that other paths see the request at once; FinishSync clears it.
  SyncNow = true;
  HttpRequest request;
  request.Url = TimeSourceUrl + TimeSourcePath;
  const std::shared_ptr<const HttpResponse> response = NetworkManager::Instance().Fetch(request);
  co_await WaitForResponse(response);
  FinishSync(ReadServerTime(*response), failDel, successDel);
}

void TimeManager::FinishSync(const ServerTimeAnswer& answer, const GetServerTimeFailDelegate& failDel,
                             const GetServerTimeSuccessDelegate& successDel) {
  // Cleared before any callback runs, so a callback sees that this request has ended.
  SyncNow = false;
  if (!answer.Utc) {
    engine::Log::Error(answer.ErrorLine);
    lastTrouble = SyncTrouble::NoAnswer;
    Retry().Failed();
    if (failDel) failDel();
    return;
  }
  const LocalTime server = ToLocal(*answer.Utc);
  const float hours =
      std::fabs(static_cast<float>(duration<double, std::ratio<3600>>(DeviceLocalTime() - server).count()));
  // The limit itself is refused: with 24 hours, a clock 23 hours off either way is accepted and
  // one exactly 24 hours off is not.
  if (hours < serverAndSystemDiffMaxHour) {
    IsSync = true;
    lastTrouble = SyncTrouble::None;
    Retry().Succeeded();
    // Must be set before successDel runs, since Init's callback reads SynchronizedTime.
    DiffTime = duration_cast<Ticks>(server - DeviceLocalTime());
    if (successDel) successDel(server);
    if (UserData::HasInstance()) UserData::Instance().TimeSync();
  } else {
    lastTrouble = SyncTrouble::DeviceClockOff;
    // Retried too: the player may set the clock right meanwhile.
    Retry().Failed();
    if (failDel) failDel();
    engine::Log::Error("Time Sync Failed. Check System Time");
  }
}

void TimeManager::Update() {
  const LocalTime now = DeviceLocalTime();
  // Until a sync succeeds, queued callbacks and a pending reset simply wait.
  if (IsSync) {
    if (!SyncAfterDelegate.empty()) {
      // Taken out first: a callback may add another, which then waits for the next frame.
      std::vector<GetServerTimeSuccessDelegate> due;
      due.swap(SyncAfterDelegate);
      for (auto& del : due)
        if (del) del(SynchronizedTime());
    }
    // The jump and weekday checks pause while a request is under way, when the time is about to be
    // settled again.
    if (!SyncNow) {
      const double gap = duration<double>(now - prevFrameTime).count();
      // A negative gap means the device clock was set back. With the limit at 180 seconds, a step
      // of 181 seconds between frames also ends the trust and asks the server again.
      if (gap < 0 || gap > syncOverSeconds) {
        IsSync = false;
        StartGetServerTime();
      }
      const LocalTime synced = SynchronizedTime();
      if (WeekdayOf(synced) != WeekdayOf(prevFrameSyncTime)) needReset = true;
      prevFrameSyncTime = synced;
    }
    // needReset stays set until the gate allows the reset, so a day change noticed at a bad moment
    // is handled later.
    if (needReset && dailyReset->IsPossibleResetDaily()) {
      dailyReset->ResetDaily();
      needReset = false;
    }
  }
  // Updated even while unsynced, so the gap spans one frame and not the whole time without a sync.
  prevFrameTime = DeviceLocalTime();
}

// On return the old sync is no longer trusted. A request already under way will settle it, so no
// second one is started.
void TimeManager::OnApplicationPause(bool paused) {
  if (paused) return;
  IsSync = false;
  if (SyncNow) return;
  StartGetServerTime();
}

}  // namespace jamgrid
