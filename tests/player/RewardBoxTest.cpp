/*
 * Checks the gift box from its refill clock to the credited reward. RewardBoxTest drives a box
 * through a clock and a random source that the test controls: the stored opening time decides how
 * long remains, opening writes a new time and sets the reminder, and drawing is a separate step
 * that leaves that time alone. GiftCreditTest then passes the rewards for chosen draw values to
 * CreditReward and compares the counters, the reported events and the saves.
 */
#include "player/RewardBox.h"
#include "player/GiftReward.h"

#include <gtest/gtest.h>

#include "engine/platform/PreferenceStore.h"
#include "PlayerFixture.h"
#include "services/LocalPushManager.h"
#include "services/RecordingServices.h"

namespace jamgrid {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class RewardBoxTest : public ::testing::Test {
 protected:
  // The box calls back into the fixture, so changing now or nextDraw affects a box already made.
  // The random source records the requested range and returns nextDraw whatever the range.
  RewardBox Make() {
    return RewardBox(prefs, [this] { return now; }, [this](int lo, int hi) {
      lastRange = {lo, hi};
      return nextDraw;
    });
  }
  void SetUp() override {
    LocalPushManager::Configure(
        &prefs, [this] { return std::chrono::time_point_cast<std::chrono::seconds>(now); }, nullptr,
        std::chrono::duration_cast<std::chrono::minutes>(RewardBox::RewardPeriod()));
  }
  // The configuration is static and holds the fixture's store and clock; it must be cleared before
  // they are destroyed.
  void TearDown() override { LocalPushManager::Configure(nullptr, nullptr, nullptr, {}); }
  RecordingServices services;
  engine::MemoryPreferenceStore prefs;
  LocalTime now = MakeLocalTime(2024, 5, 4, 10, 0, 0);
  int nextDraw = 0;
  std::pair<int, int> lastRange{-1, -1};
};

TEST_F(RewardBoxTest, NeverOpenedIsFullAndTheFirstTapOpens) {
  RewardBox box = Make();
  EXPECT_FALSE(box.HasRewardOpenTime);
  // A box that was never opened reports less than zero, which sets it apart from one that refilled
  // this very moment.
  EXPECT_LT(box.RemainRewardTime(), milliseconds{0});
  EXPECT_TRUE(box.OpenReward());
  EXPECT_EQ(prefs.GetString(RewardBox::RewardOpenTimeKey), "2024/05/04-10:00:00");
  // The gift reminder is set for the refill six hours on.
  EXPECT_EQ(prefs.GetString(LocalPushManager::GiftPushTimeKey), "2024/05/04-16:00:00");
  EXPECT_EQ(services.Calls("RegisterLocalNotification").size(), 1u);
}

TEST_F(RewardBoxTest, RefillsSixHoursAfterOpeningToTheSecond) {
  EXPECT_EQ(RewardBox::RewardPeriod(), std::chrono::hours{6});
  prefs.SetString(RewardBox::RewardOpenTimeKey, "2024/05/04-10:00:00");
  RewardBox box = Make();
  ASSERT_TRUE(box.HasRewardOpenTime);

  now = MakeLocalTime(2024, 5, 4, 15, 59, 59);
  EXPECT_EQ(box.RemainRewardTime(), seconds{1});
  EXPECT_FALSE(box.OpenReward());
  EXPECT_EQ(prefs.GetString(RewardBox::RewardOpenTimeKey), "2024/05/04-10:00:00") << "nothing changed";
  EXPECT_TRUE(services.calls.empty());

  // Exactly zero counts as full, and opening starts the next six hours from this time.
  now = MakeLocalTime(2024, 5, 4, 16, 0, 0);
  EXPECT_EQ(box.RemainRewardTime(), milliseconds{0});
  EXPECT_TRUE(box.OpenReward());
  EXPECT_EQ(prefs.GetString(RewardBox::RewardOpenTimeKey), "2024/05/04-16:00:00");
  EXPECT_EQ(box.RemainRewardTime(), std::chrono::hours{6});

  // The device clock set back lengthens the wait; nothing caps it.
  now = MakeLocalTime(2024, 5, 4, 12, 0, 0);
  // Last opened at 16:00, so the refill is due at 22:00, ten hours after the new device time.
  EXPECT_EQ(box.RemainRewardTime(), std::chrono::hours{10});
}

TEST_F(RewardBoxTest, UnreadableStoredTimeLeavesTheBoxFull) {
  test::CapturedLog log;
  prefs.SetString(RewardBox::RewardOpenTimeKey, "04.05.2024 10:00");
  RewardBox box = Make();
  EXPECT_FALSE(box.HasRewardOpenTime);
  EXPECT_TRUE(log.HasError("gift box open time unreadable : 04.05.2024 10:00"));
  EXPECT_TRUE(box.OpenReward());
}

TEST_F(RewardBoxTest, DrawTableAtItsBoundaries) {
  RewardBox box = Make();
  ASSERT_EQ(box.RewardChances.size(), 12u);
  EXPECT_EQ(box.rewardChanceSum, 100);
  // The first and last draw value of every reward, and the units it gives.
  const struct {
    int first, last;
    int hint, undo;
  } table[] = {{0, 1, 10, 10},  {2, 4, 5, 5},    {5, 9, 3, 3},    {10, 19, 2, 2},
               {20, 24, 10, 0}, {25, 34, 5, 0},  {35, 49, 3, 0},  {50, 59, 2, 0},
               {60, 64, 0, 10}, {65, 74, 0, 5},  {75, 89, 0, 3},  {90, 99, 0, 2}};
  // Each row spans last - first + 1 draws. The first four rows give both rewards and cover 20
  // draws, the next four give hints for 40 and the last four undos for 40: 100 in all.
  for (size_t i = 0; i < std::size(table); ++i) {
    for (int r : {table[i].first, table[i].last}) {
      nextDraw = r;
      const RewardSetChance& pick = box.PickReward();
      // Compares addresses: the pick refers to an entry of the box's own table, not to a copy.
      EXPECT_EQ(&pick, &box.RewardChances[i]) << "r = " << r;
      int hint = 0, undo = 0;
      for (const auto& u : pick.rewards) (u.type == RewardType::HINT ? hint : undo) += u.count;
      EXPECT_EQ(hint, table[i].hint) << "r = " << r;
      EXPECT_EQ(undo, table[i].undo) << "r = " << r;
      if (pick.rewards.size() == 2) {
        EXPECT_EQ(pick.rewards[0].type, RewardType::HINT) << "hint first";
      }
    }
  }
  EXPECT_EQ(lastRange, std::make_pair(0, 100));
  EXPECT_TRUE(services.calls.empty()) << "drawing does not touch the box";
  EXPECT_FALSE(box.HasRewardOpenTime);

  // Every draw value picks exactly one reward: hints come with 60 of the 100, undos with 60.
  int withHint = 0, withUndo = 0;
  for (int r = 0; r < 100; ++r) {
    bool h = false, u = false;
    for (const auto& unit : box.RewardForDraw(r).rewards) (unit.type == RewardType::HINT ? h : u) = true;
    // A bool adds 0 or 1, so these count draws. The 20 draws that give both are in each total,
    // which is why 60 and 60 exceed 100.
    withHint += h;
    withUndo += u;
  }
  EXPECT_EQ(withHint, 60);
  EXPECT_EQ(withUndo, 60);
}

TEST(RewardUnit, TextForm) {
  EXPECT_EQ((RewardUnit{RewardType::UNDO, 2}).ToString(), "[UNDO] x 2");
  EXPECT_EQ((RewardUnit{RewardType::HINT, 5}).ToString(), "[HINT] x 5");
}

}  // namespace
}  // namespace jamgrid

namespace jamgrid::test {
namespace {

class GiftCreditTest : public PlayerWorld {};

TEST_F(GiftCreditTest, EachDrawIsCreditedAndReported) {
  auto record = Load();
  const struct {
    int draw;
    bool more;
    int hint, undo;
    const char* label;
    int hintGiven, undoGiven;
  } cases[] = {{2, false, 10, 10, "hint5undo5", 5, 5},
               {75, true, 10, 13, "undo3", 0, 3},
               {20, false, 20, 13, "hint10", 10, 0}};
  // One record runs through the cases, so the expected counts build up from 5 and 5: 10 and 10,
  // then 10 and 13, then 20 and 13.
  for (const auto& c : cases) {
    services.calls.clear();
    const GiftCredit credit =
        CreditReward(*record, record->RewardBox->RewardForDraw(c.draw), c.more);
    EXPECT_EQ(record->HintCount, c.hint);
    EXPECT_EQ(record->UndoCount, c.undo);
    const auto claim = services.Records("hit", {"\"claim\""});
    ASSERT_EQ(claim.size(), 1u);
    EXPECT_EQ(claim[0]["label"], c.label);
    const auto open = services.Records("event", {"\"gift_open\""});
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]["params"], (nlohmann::ordered_json{{"hint", c.hintGiven}, {"undo", c.undoGiven},
                                                          {"value", c.hintGiven + c.undoGiven}}));
    // The extra draw of the same opening is no second opening.
    EXPECT_EQ(services.Records("progression", {"ui:gift:open"}).size(), c.more ? 0u : 1u);
    // Each counter that gains something saves once: two saves for hint5undo5, one for the others.
    // The 0u makes the sum unsigned like size().
    EXPECT_EQ(services.Calls("CloudSave").size(), (credit.hint > 0) + (credit.undo > 0) + 0u);
  }
}

}  // namespace
}  // namespace jamgrid::test
