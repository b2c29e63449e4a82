/*
 * Checks when the return, daily and gift reminders fall due, how those times are stored as text,
 * and which notifications get scheduled. The manager is static, so the fixture hands it a
 * preference store, a clock and a text lookup before each test and takes them away afterwards. A
 * player action stores a due time, then all notifications are cancelled and those still ahead are
 * registered again. RecordingServices keeps these platform calls as strings in order, which is
 * what the tests compare.
 */
#include "services/LocalPushManager.h"

#include <gtest/gtest.h>

#include "engine/platform/PreferenceStore.h"
#include "services/RecordingServices.h"

namespace jamgrid {
namespace {

using std::chrono::local_seconds;
using LPM = LocalPushManager;

// Uses the parser under test, so a broken parser also shows up as failures in the due-time and
// scheduling tests.
local_seconds T(const std::string& text) {
  local_seconds t;
  EXPECT_TRUE(LPM::ParseTime(text, t)) << text;
  return t;
}

// Return adds five days, daily one day, gift the given wait; a result at an unsuitable hour is
// then moved. Late results differ by rule: return from 26 March 23:00 lands on the 31st at 23:00
// and moves to the next day at 12:30, while daily from 1 March 23:30 stays on the 2nd and moves
// back to 12:30. Gift from 17:00 gives 23:00 and moves to 10:00 next morning, but from 02:00 gives
// 08:00 and waits until 10:00 the same day.
TEST(LocalPushRules, DueTimesAcrossTheHourWindowsAndMidnight) {
  struct Case {
    const char* rule;
    const char* now;
    const char* due;
  } cases[] = {
      {"return", "2024/03/01-08:00:00", "2024/03/06-12:30:00"},
      {"return", "2024/03/01-15:10:00", "2024/03/06-15:10:00"},
      {"return", "2024/03/26-23:00:00", "2024/04/01-12:30:00"},  // Day after the 31st.
      {"return", "2024/12/27-22:00:00", "2025/01/02-12:30:00"},
      {"daily", "2024/03/01-23:30:00", "2024/03/02-12:30:00"},
      {"daily", "2024/03/01-05:00:00", "2024/03/02-12:30:00"},
      {"daily", "2024/03/01-14:00:00", "2024/03/02-14:00:00"},
      {"daily", "2024/03/01-21:59:59", "2024/03/02-21:59:59"},
      {"daily", "2024/02/28-10:00:00", "2024/02/29-10:00:00"},
      {"gift", "2024/03/01-17:00:00", "2024/03/02-10:00:00"},
      {"gift", "2024/03/01-02:00:00", "2024/03/01-10:00:00"},
      {"gift", "2024/03/01-15:59:00", "2024/03/01-21:59:00"},
      {"gift", "2024/03/31-20:00:00", "2024/04/01-10:00:00"},  // Past midnight into a new month.
  };
  for (const Case& c : cases) {
    const std::string rule = c.rule;
    const local_seconds now = T(c.now);
    const local_seconds due = rule == "return" ? LPM::ReturnDueTime(now)
                              : rule == "daily" ? LPM::DailyDueTime(now)
                                                : LPM::GiftDueTime(now, std::chrono::hours{6});
    EXPECT_EQ(LPM::FormatTime(due), c.due) << rule << " from " << c.now;
  }
}

// The text must have the full zero-padded shape and name a real date and time. The bad samples
// cover a missing zero, 30 February, a wrong separator, hour 24 and a trailing character.
TEST(LocalPushRules, StoredFormReadsBackExactlyAndRejectsAnythingElse) {
  EXPECT_EQ(LPM::FormatTime(T("2024/01/31-09:05:07")), "2024/01/31-09:05:07");
  local_seconds t;
  for (const char* bad : {"", "2024/1/31-09:05:07", "2024/02/30-10:00:00", "2024/01/31 09:05:07",
                          "2024/01/31-24:00:00", "2024/01/31-09:05:07x", "abcd/ef/gh-ij:kl:mn"}) {
    EXPECT_FALSE(LPM::ParseTime(bad, t)) << bad;
  }
}

class LocalPushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock reads the field at each call, so a test moves time by changing now. The lookup
    // wraps the key in brackets, which lets the recorded calls show which text was asked for.
    LPM::Configure(&prefs, [this] { return now; },
                   [](const std::string& key) { return "<" + key + ">"; }, std::chrono::hours{6});
  }
  // The static manager holds a pointer and a callback into this fixture, so both must be cleared
  // before it is destroyed.
  void TearDown() override { LPM::Configure(nullptr, nullptr, nullptr, {}); }
  std::vector<std::string> Registered() const { return services.Calls("RegisterLocalNotification"); }

  RecordingServices services;
  engine::MemoryPreferenceStore prefs;
  // Mid-afternoon, so that adding six hours, a day or five days needs no shift to another hour.
  local_seconds now = T("2024/03/01-15:00:00");
};

TEST_F(LocalPushTest, EachChangeRecreatesTheWholeSetInOrderWithTextsAndDelays) {
  LPM::OpenBox();   // Due 21:00 the same day: 6 h on.
  LPM::StartGame();  // Due five days on at 15:00.
  LPM::PlayDailyFirst();
  EXPECT_EQ(prefs.GetString("GIFT_PUSH_TIME"), "2024/03/01-21:00:00");
  EXPECT_EQ(prefs.GetString("RETURN_PUSH_TIME"), "2024/03/06-15:00:00");
  EXPECT_EQ(prefs.GetString("DAILY_PUSH_TIME"), "2024/03/02-15:00:00");
  // The last four calls belong to the final change alone: one cancel and three registrations.
  // Their order is return, daily, gift, although the actions came as gift, return, daily. The
  // delays are 5 × 86400, 86400 and 6 × 3600 seconds.
  std::vector<std::string> last(services.calls.end() - 4, services.calls.end());
  EXPECT_EQ(last, (std::vector<std::string>{
                      "CancelAllNotification",
                      "RegisterLocalNotification <PUSH_RETURN_TITLE> <PUSH_RETURN_BODY> 432000",
                      "RegisterLocalNotification <PUSH_DAILY_TITLE> <PUSH_DAILY_BODY> 86400",
                      "RegisterLocalNotification <PUSH_GIFT_TITLE> <PUSH_GIFT_BODY> 21600",
                  }));
}

TEST_F(LocalPushTest, SwitchingOffCancelsAllAndOnBringsBackOnlyThoseStillAhead) {
  LPM::OpenBox();
  LPM::StartGame();
  services.calls.clear();
  LPM::SetPushOn(false);
  EXPECT_FALSE(LPM::IsPushOn());
  EXPECT_EQ(prefs.GetInt("PUSH_ON", 1), 0);
  EXPECT_EQ(services.calls, std::vector<std::string>{"CancelAllNotification"});
  LPM::StartGame();  // Stored, but nothing is scheduled while off.
  EXPECT_TRUE(Registered().empty());

  // The clock now reads 22:00, an hour past the gift time of 21:00, while the return reminder is
  // still days ahead.
  now += std::chrono::hours{7};  // The gift reminder's time passed while off.
  services.calls.clear();
  LPM::SetPushOn(true);
  EXPECT_TRUE(LPM::IsPushOn());
  ASSERT_EQ(Registered().size(), 1u);
  EXPECT_NE(Registered()[0].find("PUSH_RETURN_TITLE"), std::string::npos);
  // The fallback "x" would come back if the key were absent, so an empty result means the passed
  // time was overwritten with empty text.
  EXPECT_EQ(prefs.GetString("GIFT_PUSH_TIME", "x"), "");
}

TEST_F(LocalPushTest, AReminderDueWhileClosedIsDroppedAtTheNextStart) {
  LPM::PlayDailyFirst();
  // Text that does not parse is treated like a time that has passed: it is cleared and nothing is
  // registered for it.
  prefs.SetString("GIFT_PUSH_TIME", "not a time");
  now += std::chrono::days{2};  // The game was closed past the daily reminder.
  services.calls.clear();
  // Starting the game sets a new return time and rebuilds the set, so the return reminder is the
  // one that remains.
  LPM::StartGame();
  EXPECT_EQ(prefs.GetString("DAILY_PUSH_TIME", "x"), "");
  EXPECT_EQ(prefs.GetString("GIFT_PUSH_TIME", "x"), "");
  ASSERT_EQ(Registered().size(), 1u);
  EXPECT_NE(Registered()[0].find("PUSH_RETURN_TITLE"), std::string::npos);
}

TEST_F(LocalPushTest, DelayIsTruncatedToWholeSeconds) {
  // One second ahead of the clock still counts as ahead and is registered with a delay of 1. No
  // other time is stored, so one call is expected.
  prefs.SetString("DAILY_PUSH_TIME", "2024/03/01-15:00:01");
  LPM::UpdateNotification();
  EXPECT_EQ(Registered(), std::vector<std::string>{
                              "RegisterLocalNotification <PUSH_DAILY_TITLE> <PUSH_DAILY_BODY> 1"});
}

}  // namespace
}  // namespace jamgrid

namespace jamgrid {
namespace {

TEST(PlatformNotifier, ANotifierTakesTheNotificationCallsAndGivesThemBack) {
  RecordingServices backend;
  // Overrides just the two notification calls and counts them, which shows where they were routed.
  struct Notes : PlatformDependent::Backend {
    int cancels = 0, registered = 0;
    void CancelAllNotification() override { ++cancels; }
    void RegisterLocalNotification(const std::string&, const std::string&, int64_t) override {
      ++registered;
    }
  } notes;
  PlatformDependent::SetNotifier(&notes);
  PlatformDependent::CancelAllNotification();
  PlatformDependent::RegisterLocalNotification("t", "b", 5);
  // notes is a local object, so the notifier has to be reset before the test ends. From here the
  // calls go to the recording backend again.
  PlatformDependent::SetNotifier(nullptr);
  EXPECT_EQ(notes.cancels, 1);
  EXPECT_EQ(notes.registered, 1);
  EXPECT_TRUE(backend.calls.empty());
  PlatformDependent::CancelAllNotification();
  EXPECT_EQ(backend.calls, std::vector<std::string>{"CancelAllNotification"});
}

}  // namespace
}  // namespace jamgrid
