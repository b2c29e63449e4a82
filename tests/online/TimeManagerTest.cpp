// The trusted clock against a time source on loopback, with the device clock moved by hand.
#include "OnlineWorld.h"

namespace jamgrid::test {
namespace {

using namespace std::chrono;

class TimeManagerTest : public OnlineWorld {
 protected:
  // The members are initialised before this body runs, so the source is already listening on a
  // port that Url() can give. The reset hook only counts, and the tests compare that count.
  TimeManagerTest() {
    TimeManager::TimeSourceUrl = source.Url();
    dailyReset.possible = [this] { return onMainMenu; };
    dailyReset.reset = [this] { ++resets; };
  }
  // Runs one synchronization against the source set to device time + skew; true when it succeeded.
  bool SyncWithSkew(duration<double> skew) {
    // The skew is cut to whole seconds because the Date header can carry nothing finer.
    source.SetTime(floor<seconds>(DeviceUtcSeconds() + duration_cast<seconds>(skew)));
    bool ok = false, failed = false;
    Clock().Sync([&] { failed = true; }, [&](LocalTime) { ok = true; });
    // Waits for either callback, so a refused answer ends the wait as well and shows up as false.
    EXPECT_TRUE(StepUntil([&] { return ok || failed; }));
    return ok;
  }
  TimeSource source;
  bool onMainMenu = true;
  int resets = 0;
};

TEST_F(TimeManagerTest, TheDifferenceToTheServerIsTrustedBelowTwentyFourHours) {
  // The Date header has whole seconds: keep the device on a whole second too.
  EXPECT_TRUE(SyncWithSkew(hours(-23) - minutes(54)));
  EXPECT_TRUE(Clock().IsSync);
  const LocalTime device = TimeManager::DeviceLocalTime();
  // 23 h 54 min is 86,040 s, just inside the limit of 86,400 s, and the whole of it is applied to
  // the device time, with its sign.
  EXPECT_EQ(Clock().SynchronizedTime() - device, duration_cast<milliseconds>(-hours(23) - minutes(54)));

  // Cleared by hand after the success above, so the check below shows that the refused answer did
  // not set it.
  Clock().IsSync = false;
  EXPECT_FALSE(SyncWithSkew(hours(24)));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Time Sync Failed. Check System Time"));
  EXPECT_FALSE(Clock().IsSync);
  EXPECT_EQ(Clock().SynchronizedTime(), TimeManager::DeviceLocalTime()) << "unsynchronized: the plain device time";
  EXPECT_FALSE(SyncWithSkew(-hours(25)));
}

TEST_F(TimeManagerTest, TheServerTimeIsReadInTheDeviceTimeZone) {
  SetDeviceTime(2026, 3, 2, 23, 30, 0, 9 * 60);  // 23:30 in UTC+9 is 14:30 UTC
  LocalTime told{};
  // One hour ahead of the device is 15:30 UTC, which is 00:30 on 3 March in UTC+9. A time left in
  // UTC would still give the 2nd, a Monday.
  source.SetTime(DeviceUtcSeconds() + seconds(3600));
  Clock().Sync([] {}, [&](LocalTime t) { told = t; });
  ASSERT_TRUE(StepUntil([&] { return Clock().IsSync; }));
  EXPECT_EQ(told, LocalTime{(local_days{year{2026} / 3 / 3} + minutes(30)).time_since_epoch()});
  EXPECT_EQ(DateString(Clock().SynchronizedTime()), "20260303");
  EXPECT_EQ(WeekdayOf(Clock().SynchronizedTime()), 2) << "a Tuesday";
}

TEST_F(TimeManagerTest, BadAnswersLeaveTheClockUnsynchronizedWithTheirLogLine) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* line;
  } cases[] = {
      {"unreachable", [&] { TimeManager::TimeSourceUrl = "http://127.0.0.1:" + std::to_string(ClosedPort()); },
       "get time www error"},
      {"no Date header", [&] { source.SendDate = false; }, "get time can't find date error"},
      {"unreadable Date", [&] { source.Garbled = true; }, "get time parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a working source, because the case before it left its own fault
    // switched on.
    TimeManager::TimeSourceUrl = source.Url();
    source.SendDate = true;
    source.Garbled = false;
    c.arrange();
    log.Clear();
    Clock().Init();
    EXPECT_TRUE(Clock().SyncNow);
    // SyncNow falls when the attempt ends, whether or not it succeeded; IsSync alone tells the
    // outcome.
    ASSERT_TRUE(StepUntil([&] { return !Clock().SyncNow; }));
    EXPECT_FALSE(Clock().IsSync);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.line));
    EXPECT_EQ(Clock().SynchronizedTime(), TimeManager::DeviceLocalTime());
  }
}

TEST_F(TimeManagerTest, AFrameGapBeyondThreeMinutesOrBackwardsSynchronizesAgain) {
  SyncWithSkew(seconds(0));
  struct Case {
    const char* name;
    duration<double> jump;
    bool resync;
  } cases[] = {
      {"exactly 180 s", seconds(180), false},
      {"180.001 s", milliseconds(180001), true},
      {"one second back", seconds(-1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have started a synchronization; it has to finish so that this one starts
    // from a trusted clock.
    ASSERT_TRUE(StepUntil([&] { return Clock().IsSync && !Clock().SyncNow; }));
    Step();
    const int before = source.Requests;
    deviceClock.Current += duration_cast<system_clock::duration>(c.jump);
    // The source follows the jump, so a new synchronization finds no large difference and
    // succeeds.
    source.SetTime(DeviceUtcSeconds());
    Step();
    // The trust is dropped on the very frame that sees the gap, before the source has answered.
    EXPECT_EQ(Clock().IsSync, !c.resync);
    EXPECT_EQ(Clock().SyncNow, c.resync);
    if (c.resync) {
      ASSERT_TRUE(StepUntil([&] { return Clock().IsSync; }));
      EXPECT_EQ(source.Requests, before + 1);
    }
  }
}

TEST_F(TimeManagerTest, MidnightResetsTheDailyStateOnlyOnTheMainMenu) {
  SetDeviceTime(2026, 3, 2, 23, 59, 59);
  source.SetTime(DeviceUtcSeconds());
  Clock().Init();
  ASSERT_TRUE(StepUntil([&] { return Clock().IsSync; }));
  Step(2);
  EXPECT_EQ(resets, 0);
  EXPECT_FALSE(Clock().NeedReset());

  // On the main menu: the reset comes on the frame the day changes.
  deviceClock.Advance(seconds(2));
  // The clock passes from 23:59:59 to 00:00:01, a gap far too small to cause a new
  // synchronization.
  Step();
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(Clock().NeedReset());

  // In a daily game: flagged, and reset on the first frame back on the main menu.
  onMainMenu = false;
  // One day on, in frames of two minutes.
  for (int i = 0; i < 24 * 30 + 1; ++i) {
    deviceClock.Advance(seconds(120));
    Step();
  }
  EXPECT_TRUE(Clock().IsSync);
  EXPECT_TRUE(Clock().NeedReset());
  EXPECT_EQ(resets, 1);
  onMainMenu = true;
  Step();
  EXPECT_EQ(resets, 2);
  EXPECT_FALSE(Clock().NeedReset());
}

TEST_F(TimeManagerTest, AResumeOnTheNextDayResetsAfterItsSynchronization) {
  SetDeviceTime(2026, 3, 2, 21, 0, 0);  // Monday evening
  source.SetTime(DeviceUtcSeconds());
  Clock().Init();
  ASSERT_TRUE(StepUntil([&] { return Clock().IsSync; }));
  Step();
  eng.SendApplicationPause(true);
  SetDeviceTime(2026, 3, 3, 8, 0, 0);  // Tuesday morning
  source.SetTime(DeviceUtcSeconds());
  eng.SendApplicationPause(false);
  // Checked before any frame has run: the resume itself withdraws the trust and asks for a new
  // synchronization.
  EXPECT_FALSE(Clock().IsSync);
  EXPECT_TRUE(Clock().SyncNow);
  ASSERT_TRUE(StepUntil([&] { return Clock().IsSync; }));
  // One more frame, so that the day check runs on the new trusted time.
  Step();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(DateString(Clock().SynchronizedTime()), "20260303");
}

TEST_F(TimeManagerTest, ADelegateAddedWhileUnsynchronizedRunsOnceOnTheFirstSynchronizedFrame) {
  TimeManager::TimeSourceUrl = "http://127.0.0.1:" + std::to_string(ClosedPort());
  Clock().Init();
  int runs = 0;
  LocalTime seen{};
  Clock().AddSyncAfterDelegate([&](LocalTime t) {
    ++runs;
    seen = t;
  });
  ASSERT_TRUE(StepUntil([&] { return !Clock().SyncNow; }));
  Step(3);
  EXPECT_EQ(runs, 0) << "the source was unreachable";
  TimeManager::TimeSourceUrl = source.Url();
  SyncWithSkew(seconds(0));
  // Three frames and still one run: the delegate is dropped once it has been called.
  Step(3);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen, Clock().SynchronizedTime());
}

TEST_F(TimeManagerTest, SynchronizingRestartsTheRefillClocksOfTheRecord) {
  UserData& ud = UserData::Instance();
  // The refill clock runs only while the count is zero, so the count is set there first.
  ud.HintCount = 0;
  prefs.SetString(UserData::HintZeroTimeKey, "");
  SyncWithSkew(seconds(0));
  EXPECT_NE(prefs.GetString(UserData::HintZeroTimeKey), "") << "the hint refill clock started on trusted time";
}

}  // namespace
}  // namespace jamgrid::test
