#pragma once
// The reminders the game keeps scheduled on the device: a return reminder five days after the last
// start, a daily-puzzle reminder a day after the first daily play and a gift reminder when the box
// refills. Each due time lives in the preference store; every change cancels everything and
// schedules again each stored time still ahead, through PlatformDependent's notification calls.
// Until Configure gives it a store, every call does nothing.
#include <chrono>
#include <functional>
#include <string>

namespace engine {
class PreferenceStore;
}

namespace jamgrid {

class LocalPushManager {
 public:
  // The device's local wall-clock time, to the second.
  using Clock = std::function<std::chrono::local_seconds()>;
  // A language key -> the text to show, in the language current when scheduling.
  using Texts = std::function<std::string(const std::string& key)>;

  static constexpr int pushOKTimeMin = 10;
  static constexpr int pushOKTimeMax = 22;
  static constexpr int defaultPushHour = 12;
  static constexpr int defaultPushMinute = 30;
  static constexpr const char* DailyTitleKey = "PUSH_DAILY_TITLE";
  static constexpr const char* DailyBodyKey = "PUSH_DAILY_BODY";
  static constexpr const char* GiftTitleKey = "PUSH_GIFT_TITLE";
  static constexpr const char* GiftBodyKey = "PUSH_GIFT_BODY";
  static constexpr const char* ReturnTitleKey = "PUSH_RETURN_TITLE";
  static constexpr const char* ReturnBodyKey = "PUSH_RETURN_BODY";
  static constexpr const char* DateTimePattern = "yyyy/MM/dd-HH:mm:ss";
  static constexpr const char* DailyPushTimeKey = "DAILY_PUSH_TIME";
  static constexpr const char* GiftPushTimeKey = "GIFT_PUSH_TIME";
  static constexpr const char* ReturnPushTimeKey = "RETURN_PUSH_TIME";
  static constexpr const char* PUSH_ON_KEY = "PUSH_ON";

  // `prefs` is not owned; nullptr turns the reminders back into no-ops. An empty `clock` reads the
  // device clock; empty `texts` shows the keys themselves. `giftPeriod` is how long the gift box
  // takes to refill.
  static void Configure(engine::PreferenceStore* prefs, Clock clock, Texts texts,
                        std::chrono::minutes giftPeriod);

  // True once Configure gave it a store.
  static bool IsConfigured();
  static bool IsPushOn();
  // Stores the switch, then reschedules: off cancels every reminder, on brings the stored back.
  static void SetPushOn(bool on);

  // The game started: moves the return reminder on.
  static void StartGame();
  // The first daily play of the day started: moves the daily reminder on.
  static void PlayDailyFirst();
  // The gift box was opened: sets the gift reminder for its next refill.
  static void OpenBox();

  // Store a due time only; no rescheduling.
  static void SetDailyPushTime(std::chrono::local_seconds time);
  static void SetGiftPushTime(std::chrono::local_seconds time);
  static void SetReturnPushTime(std::chrono::local_seconds time);

  // Cancels everything, then schedules each stored due time still ahead and empties the passed or
  // unreadable ones.
  static void UpdateNotification();

  // The due-time rules, from the moment of the call.
  static std::chrono::local_seconds ReturnDueTime(std::chrono::local_seconds now);
  static std::chrono::local_seconds DailyDueTime(std::chrono::local_seconds now);
  static std::chrono::local_seconds GiftDueTime(std::chrono::local_seconds now,
                                                std::chrono::minutes giftPeriod);

  // The stored form "2024/01/31-09:05:07" and its exact reading (false for anything else).
  static std::string FormatTime(std::chrono::local_seconds time);
  static bool ParseTime(const std::string& text, std::chrono::local_seconds& out);
};

}  // namespace jamgrid
