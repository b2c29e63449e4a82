#pragma once
// A clock the player cannot move by changing the device's date. It reads the current time from
// the Date header of a time source's response, keeps the difference to the device clock and hands
// out the device time corrected by it. It also watches for the change of the day, and resets the
// daily state as soon as the main menu allows it.
//
// All times are local to the device's time zone: the daily puzzle's day is the local calendar day
// of the synchronized clock.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/OnlineScreens.h"
#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "player/DateTimeText.h"

namespace jamgrid {

class TimeManager : public engine::Component {
 public:
  using GetServerTimeFailDelegate = std::function<void()>;
  using GetServerTimeSuccessDelegate = std::function<void(LocalTime time)>;
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;  // 100 ns

  // Largest normal gap between two frames of the device clock, in seconds; a larger gap, or a
  // negative one, forces a new synchronization.
  static float syncOverSeconds;
  // Largest accepted difference between server and device time, in hours.
  static float serverAndSystemDiffMaxHour;
  // The time source ("timeSourceUrl"): an address without a path; its "/robots.txt" is asked.
  static std::string TimeSourceUrl;
  static constexpr const char* TimeSourcePath = "/robots.txt";

  // The call up into the screens and the daily rules when the day changed, passed in by the game
  // (nullptr: the default, which never resets).
  static void SetDailyReset(DailyResetGate* gate);

  // The single clock; the first access creates the object "TimeManager" in the online engine.
  static TimeManager& Instance();
  static TimeManager* Existing() { return instance; }

  ~TimeManager() override;
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

  // Start-up: unsynchronized, and the first synchronization starts.
  void Init();
  // The device's local time, corrected by the server's when synchronized.
  LocalTime SynchronizedTime() const;
  // Runs `del` with SynchronizedTime on the first synchronized frame, then drops it.
  void AddSyncAfterDelegate(GetServerTimeSuccessDelegate del);
  // A synchronization with the caller's callbacks; IsSync keeps its value meanwhile.
  void Sync(GetServerTimeFailDelegate failDel, GetServerTimeSuccessDelegate successDel);
  engine::Task GetServerTime(GetServerTimeFailDelegate failDel, GetServerTimeSuccessDelegate successDel);

  // While synchronizations fail, another starts after a back-off (a few seconds, doubling to a
  // few minutes), at once when the app or its window comes back to the foreground (a focused
  // desktop window keeps a trusted clock as it is), and at once on RetryNow (the player opened
  // something that needs the clock). A success ends the retries.
  void RetryNow();
  // The back-off's clock (monotonic seconds; nullptr: the steady clock). Tests bring their own.
  void SetRetryClock(engine::DeviceClock* clock);
  // Why the last synchronization failed, for the text the player sees: no usable answer, or an
  // answer that puts the device clock a day or more away from the server.
  enum class SyncTrouble { None, NoAnswer, DeviceClockOff };
  SyncTrouble LastTrouble() const { return lastTrouble; }
  class RetryTimer& Retry();

  bool NeedReset() const { return needReset; }
  void SetNeedReset(bool value) { needReset = value; }
  bool IsSync = false;
  bool SyncNow = false;
  Ticks DiffTime{0};

  // The device's local time now (the injectable device clock, in its time zone).
  static LocalTime DeviceLocalTime();

  // What an answer of the time source told: the server's UTC time, or the log line of why not.
  struct ServerTimeAnswer {
    std::optional<std::chrono::sys_seconds> Utc;
    std::string ErrorLine;
  };

 private:
  // The steps after the answer, kept out of the frame task: locals that live across a co_await
  // are where GCC 12's coroutines have lost values.
  void FinishSync(const ServerTimeAnswer& answer, const GetServerTimeFailDelegate& failDel,
                  const GetServerTimeSuccessDelegate& successDel);
  void StartGetServerTime();

  static TimeManager* instance;
  LocalTime prevFrameTime{};
  LocalTime prevFrameSyncTime{};
  std::vector<GetServerTimeSuccessDelegate> SyncAfterDelegate;
  bool needReset = false;
  SyncTrouble lastTrouble = SyncTrouble::None;
  class RetryTimer* retry = nullptr;
};

// Weekday of a local time, Sunday = 0.
int WeekdayOf(LocalTime time);
// "yyyyMMdd" of a local time.
std::string DateString(LocalTime time);

}  // namespace jamgrid
