/*
 * Keeps the due times of three reminders in the preference store and mirrors them into the
 * platform's notifications. StartGame, PlayDailyFirst and OpenBox each work out one due time
 * within the allowed hours, store it and call UpdateNotification, which cancels everything and
 * registers again what is still ahead. They share one config, and until Configure supplies a store
 * they do nothing.
 */
#include "services/LocalPushManager.h"

#include <cstdio>

#include "engine/platform/Platform.h"
#include "engine/platform/PreferenceStore.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::local_seconds;
using std::chrono::minutes;
using std::chrono::seconds;

struct Config {
  engine::PreferenceStore* prefs = nullptr;
  LocalPushManager::Clock clock;
  LocalPushManager::Texts texts;
  minutes giftPeriod{6 * 60};
};
Config config;

// The device clock gives UTC, so the offset is added: 23:30 with an offset of 120 minutes becomes
// 01:30 on the next local day.
local_seconds Now() {
  if (config.clock) return config.clock();
  engine::LocalClock& c = engine::DeviceClockNow();
  const auto utc = std::chrono::floor<seconds>(c.Now());
  return local_seconds{utc.time_since_epoch() + minutes{c.UtcOffsetMinutes(c.Now())}};
}

std::string Text(const char* key) { return config.texts ? config.texts(key) : std::string(key); }

local_seconds DayOf(local_seconds t) { return std::chrono::floor<days>(t); }
int HourOf(local_seconds t) {
  return static_cast<int>(std::chrono::duration_cast<hours>(t - DayOf(t)).count());
}
local_seconds At(local_seconds day, int hour, int minute) {
  return day + hours{hour} + minutes{minute};
}

void Store(const char* key, local_seconds time) {
  if (config.prefs) config.prefs->SetString(key, LocalPushManager::FormatTime(time));
}

}  // namespace

void LocalPushManager::Configure(engine::PreferenceStore* prefs, Clock clock, Texts texts,
                                 std::chrono::minutes giftPeriod) {
  config = Config{prefs, std::move(clock), std::move(texts), giftPeriod};
}

bool LocalPushManager::IsConfigured() { return config.prefs != nullptr; }

bool LocalPushManager::IsPushOn() {
  return !config.prefs || config.prefs->GetInt(PUSH_ON_KEY, 1) > 0;
}

// Turning it off cancels the notifications but leaves the stored times, so turning it on again
// brings back those still in the future.
void LocalPushManager::SetPushOn(bool on) {
  if (!config.prefs) return;
  config.prefs->SetInt(PUSH_ON_KEY, on ? 1 : 0);
  UpdateNotification();
}

// The window includes its first hour and excludes its last: too early moves to the default time
// that day, too late to the default time on the next.
local_seconds LocalPushManager::ReturnDueTime(local_seconds now) {
  const local_seconds t = now + days{5};
  if (HourOf(t) < pushOKTimeMin) return At(DayOf(t), defaultPushHour, defaultPushMinute);
  if (HourOf(t) < pushOKTimeMax) return t;
  return At(DayOf(t) + days{1}, defaultPushHour, defaultPushMinute);
}

// A late hour moves back within the same day, not forward: if 23:30 is outside the window, Monday
// 23:30 leads to Tuesday's default time, which is still ahead.
local_seconds LocalPushManager::DailyDueTime(local_seconds now) {
  const local_seconds t = now + days{1};
  const int h = HourOf(t);
  if (h >= pushOKTimeMin && h < pushOKTimeMax) return t;
  return At(DayOf(t), defaultPushHour, defaultPushMinute);
}

// Falls back to the opening hour, not the default time. Six hours from 20:00 gives 02:00, which
// moves to that day's opening hour if the window opens later.
local_seconds LocalPushManager::GiftDueTime(local_seconds now, minutes giftPeriod) {
  const local_seconds t = now + giftPeriod;
  if (HourOf(t) < pushOKTimeMin) return At(DayOf(t), pushOKTimeMin, 0);
  if (HourOf(t) >= pushOKTimeMax) return At(DayOf(t) + days{1}, pushOKTimeMin, 0);
  return t;
}

// Each start moves this reminder on, so it comes due only after about five days without one.
void LocalPushManager::StartGame() {
  if (!config.prefs) return;
  SetReturnPushTime(ReturnDueTime(Now()));
  UpdateNotification();
}

void LocalPushManager::PlayDailyFirst() {
  if (!config.prefs) return;
  SetDailyPushTime(DailyDueTime(Now()));
  UpdateNotification();
}

void LocalPushManager::OpenBox() {
  if (!config.prefs) return;
  SetGiftPushTime(GiftDueTime(Now(), config.giftPeriod));
  UpdateNotification();
}

void LocalPushManager::SetDailyPushTime(local_seconds time) { Store(DailyPushTimeKey, time); }
void LocalPushManager::SetGiftPushTime(local_seconds time) { Store(GiftPushTimeKey, time); }
void LocalPushManager::SetReturnPushTime(local_seconds time) { Store(ReturnPushTimeKey, time); }

void LocalPushManager::UpdateNotification() {
  if (!config.prefs) return;
  // Cancelling before the switch is tested lets switching off clear what was registered, and keeps
  // repeated calls from piling up duplicates.
  PlatformDependent::CancelAllNotification();
  if (!IsPushOn()) return;
  const local_seconds now = Now();
  struct Reminder {
    const char* timeKey;
    const char* titleKey;
    const char* bodyKey;
  };
  static constexpr Reminder reminders[] = {
      {ReturnPushTimeKey, ReturnTitleKey, ReturnBodyKey},
      {DailyPushTimeKey, DailyTitleKey, DailyBodyKey},
      {GiftPushTimeKey, GiftTitleKey, GiftBodyKey},
  };
  for (const Reminder& r : reminders) {
    const std::string stored = config.prefs->GetString(r.timeKey, "");
    if (stored.empty()) continue;
    local_seconds due;
    // The same now serves the test and the delay, so the delay is at least 1 second. A time that
    // has passed or does not parse is wiped from the store.
    if (ParseTime(stored, due) && due > now) {
      PlatformDependent::RegisterLocalNotification(Text(r.titleKey), Text(r.bodyKey),
                                                   (due - now).count());
    } else {
      config.prefs->SetString(r.timeKey, "");
    }
  }
}

// ParseTime relies on the fixed widths and leading zeros: 7 hours and 5 minutes is written
// 07:05:00.
std::string LocalPushManager::FormatTime(local_seconds time) {
  const std::chrono::local_days day = std::chrono::floor<days>(time);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{time - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02u/%02u-%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

bool LocalPushManager::ParseTime(const std::string& text, local_seconds& out) {
  // Exactly "dddd/dd/dd-dd:dd:dd".
  static constexpr const char* shape = "####/##/##-##:##:##";
  if (text.size() != 19) return false;
  // Leaves only digits where num reads, so stoi cannot throw.
  for (size_t i = 0; i < 19; ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '#' ? !digit : text[i] != shape[i]) return false;
  }
  auto num = [&](size_t at, size_t len) { return std::stoi(text.substr(at, len)); };
  const std::chrono::year_month_day ymd{std::chrono::year{num(0, 4)},
                                        std::chrono::month{static_cast<unsigned>(num(5, 2))},
                                        std::chrono::day{static_cast<unsigned>(num(8, 2))}};
  const int h = num(11, 2), m = num(14, 2), s = num(17, 2);
  // The right shape is not yet a real date: 31 April passes the loop but fails ok(). out is
  // written only on success.
  if (!ymd.ok() || h > 23 || m > 59 || s > 59) return false;
  out = local_seconds{std::chrono::local_days{ymd}.time_since_epoch()} + hours{h} + minutes{m} +
        seconds{s};
  return true;
}

}  // namespace jamgrid
