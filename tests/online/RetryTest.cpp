// Retries of what keeps failing: the back-off's waits on a clock the test moves, and the trusted
// clock retrying its time source on that back-off, at once when the player asks and when the
// window comes back, and never again once it succeeded.
#include "OnlineWorld.h"
#include "online/RetryBackoff.h"
#include "online/RetryTimer.h"

namespace jamgrid::test {
namespace {

using namespace std::chrono;

TEST(RetryBackoffTest, WaitsDoubleFromSecondsToMinutesWithJitterAndStartAfreshAfterASuccess) {
  engine::ManualDeviceClock clock;
  engine::Random random(7);
  RetryBackoff b;
  b.SetClock(&clock);
  b.SetRandom(&random);
  EXPECT_FALSE(b.Waiting());
  EXPECT_FALSE(b.Due());
  double expected = RetryBackoff::FirstDelaySeconds;
  std::vector<double> waits;
  for (int failure = 0; failure < 9; ++failure) {
    b.Failed();
    EXPECT_TRUE(b.Waiting());
    const double wait = b.SecondsLeft();
    waits.push_back(wait);
    EXPECT_GE(wait, expected * (1 - RetryBackoff::Jitter)) << "failure " << failure;
    EXPECT_LE(wait, expected * (1 + RetryBackoff::Jitter)) << "failure " << failure;
    clock.Now += wait - 0.01;
    EXPECT_FALSE(b.Due()) << "not before its time";
    clock.Now += 0.02;
    EXPECT_TRUE(b.Due());
    b.Started();
    EXPECT_FALSE(b.Due()) << "an attempt under way";
    expected = std::min(expected * 2, RetryBackoff::MaxDelaySeconds);
  }
  EXPECT_LE(RetryBackoff::FirstDelaySeconds, 10);
  EXPECT_GE(RetryBackoff::MaxDelaySeconds, 120);
  EXPECT_LE(RetryBackoff::MaxDelaySeconds * (1 + RetryBackoff::Jitter), 300) << "a few minutes at most";
  EXPECT_NE(waits[7], waits[8]) << "capped waits still differ by their jitter";
  EXPECT_EQ(b.FailuresInARow(), 9);

  // An early attempt that fails waits as long as the last one: taps do not push retries away.
  const double last = b.LastDelay();
  b.Started(false);
  b.Failed();
  EXPECT_EQ(b.LastDelay(), last);
  b.Started(false);
  b.Failed();
  EXPECT_EQ(b.LastDelay(), last);

  b.Succeeded();
  EXPECT_FALSE(b.Waiting());
  EXPECT_EQ(b.SecondsLeft(), std::numeric_limits<double>::infinity());
  b.Failed();
  EXPECT_LE(b.SecondsLeft(), RetryBackoff::FirstDelaySeconds * (1 + RetryBackoff::Jitter)) << "from the start again";
}

class ClockRetryTest : public OnlineWorld {
 protected:
  ClockRetryTest() {
    dailyReset.possible = [] { return false; };
    Clock().SetRetryClock(&retryClock);
  }
  ~ClockRetryTest() override { Clock().SetRetryClock(nullptr); }
  void Down() { TimeManager::TimeSourceUrl = "http://127.0.0.1:" + std::to_string(ClosedPort()); }
  void Up(seconds skew = seconds(0)) {
    TimeManager::TimeSourceUrl = source.Url();
    source.SetTime(DeviceUtcSeconds() + skew);
  }
  bool Settled() { return StepUntil([&] { return !Clock().SyncNow; }); }
  TimeSource source;
  engine::ManualDeviceClock retryClock;
};

TEST_F(ClockRetryTest, AnOutageAtStartUpEndsWithTheFirstRetryAfterTheServerIsBack) {
  Down();
  Clock().Init();
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(Clock().IsSync);
  EXPECT_EQ(Clock().LastTrouble(), TimeManager::SyncTrouble::NoAnswer);
  Up();
  Step(30);
  EXPECT_EQ(source.Requests, 0) << "nothing before the back-off's time";
  retryClock.Now += RetryBackoff::FirstDelaySeconds * (1 + RetryBackoff::Jitter);
  Step();
  EXPECT_TRUE(Clock().SyncNow) << "the retry starts on the first frame it is due";
  ASSERT_TRUE(StepUntil([&] { return Clock().IsSync; }));
  EXPECT_EQ(source.Requests, 1);
  EXPECT_EQ(Clock().LastTrouble(), TimeManager::SyncTrouble::None);
  // A success ends the retries.
  retryClock.Now += 3600;
  Step(10);
  EXPECT_EQ(source.Requests, 1);
  EXPECT_FALSE(Clock().Retry().Backoff.Waiting());
}

TEST_F(ClockRetryTest, ThePlayerAndTheForegroundTryAtOnceWhileFailingAndNotOtherwise) {
  Down();
  Clock().Init();
  ASSERT_TRUE(Settled());
  Up();
  struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"the Daily opened", [&] { Clock().RetryNow(); }},
      {"the window focused", [&] { eng.SendApplicationFocus(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clock().IsSync = false;
    Down();
    Clock().Sync([] {}, [](LocalTime) {});
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(Clock().IsSync);
    Up();
    const int before = source.Requests;
    c.act();
    EXPECT_TRUE(Clock().SyncNow);
    ASSERT_TRUE(StepUntil([&] { return Clock().IsSync; }));
    EXPECT_EQ(source.Requests, before + 1);
    // Trusted now: neither asks again, and focus keeps the trusted clock.
    c.act();
    Step(3);
    EXPECT_TRUE(Clock().IsSync);
    EXPECT_FALSE(Clock().SyncNow);
    EXPECT_EQ(source.Requests, before + 1);
  }
}

TEST_F(ClockRetryTest, ADeviceClockADayOffIsToldApartAndRetriedUntilItIsSetRight) {
  Up(hours(25));
  Clock().Init();
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(Clock().IsSync);
  EXPECT_EQ(Clock().LastTrouble(), TimeManager::SyncTrouble::DeviceClockOff);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Time Sync Failed. Check System Time"));
  // Still off at the next retry: the wait doubles.
  const double firstWait = Clock().Retry().Backoff.SecondsLeft();
  retryClock.Now += firstWait;
  Step();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(source.Requests, 2);
  EXPECT_GT(Clock().Retry().Backoff.SecondsLeft(), firstWait);
  // The player sets the clock right; the next retry trusts it.
  Up();
  retryClock.Now += RetryBackoff::MaxDelaySeconds * 2;
  ASSERT_TRUE(StepUntil([&] { return Clock().IsSync; }));
  EXPECT_EQ(Clock().LastTrouble(), TimeManager::SyncTrouble::None);
}

}  // namespace
}  // namespace jamgrid::test
