/*
 * Checks when the review prompt appears, what each answer does to later prompts, and what
 * analytics hear of it. Finished stages are counted through IncreasePlayCount, and CheckShowPopup
 * then decides by that count and the total of cleared stages. The dialog is replaced by a callback
 * that records it and may answer at once. The manager is static, so SetUp configures it and
 * TearDown detaches it from the fixture.
 */
#include "services/ReviewPopupManager.h"

#include <gtest/gtest.h>

#include "engine/platform/PreferenceStore.h"
#include "services/RecordingServices.h"

namespace jamgrid {
namespace {

using RPM = ReviewPopupManager;

// A player with `total` stages cleared; the dialog is answered by what the test puts in `next`.
struct ReviewWorld : ::testing::Test {
  engine::MemoryPreferenceStore prefs;
  RecordingServices services;
  int total = 0;
  std::vector<RPM::Dialog> shown;
  // The answer given inside the CheckShowPopup call itself; while it is empty the dialog counts as
  // left open.
  std::optional<RPM::Answer> next;

  void SetUp() override {
    RPM::androidAppURL = "https://store.example/app";
    RPM::Configure(&prefs, [this] { return total; }, [](const std::string& key) { return "<" + key + ">"; });
    RPM::SetShowDialog([this](const RPM::Dialog& d, std::function<void(RPM::Answer)> answered) {
      shown.push_back(d);
      if (next) answered(*next);
    });
    // Reads total at the time of each event, so the reports carry the value StartAt has just set.
    services.analytics.SetCommonFields([this] { return AnalyticsManager::CommonFields{1, 2, total}; });
  }
  void TearDown() override {
    RPM::Configure(nullptr, nullptr, nullptr);
    RPM::SetShowDialog(nullptr);
    RPM::androidAppURL.clear();
  }
  void Finish(int stages) {
    for (int i = 0; i < stages; ++i) RPM::IncreasePlayCount();
  }
  // One stage start at `clears` cleared in all.
  size_t StartAt(int clears) {
    // Returns how many dialogs this check opened, so the tests can tell "asked" from "not asked"
    // whatever was shown before.
    total = clears;
    const size_t before = shown.size();
    RPM::CheckShowPopup();
    return shown.size() - before;
  }
};

// 9, 18 and 633 are milestones, 40 is not. A check refused for too few stages must leave the
// milestone's flag unset, or the sixth finished stage could not bring the prompt back.
TEST_F(ReviewWorld, AsksOncePerMilestoneOnlyAfterMoreThanFiveStagesThisRun) {
  Finish(5);
  EXPECT_EQ(StartAt(9), 0u) << "five finished stages are not enough";
  EXPECT_EQ(prefs.GetInt("REVIEW_POPUP_0", 0), 0) << "the milestone stays available";
  Finish(1);
  next = RPM::Answer::Later;
  EXPECT_EQ(StartAt(9), 1u);
  EXPECT_EQ(prefs.GetInt("REVIEW_POPUP_0", 0), 1);
  EXPECT_EQ(StartAt(9), 0u) << "a milestone asks once";
  EXPECT_EQ(StartAt(40), 0u) << "between milestones";
  EXPECT_EQ(StartAt(18), 1u) << "later lets the next milestone ask";
  EXPECT_EQ(StartAt(633), 1u) << "the last milestone";
  EXPECT_EQ(prefs.GetInt("REVIEW_POPUP_39", 0), 1);

  const RPM::Dialog& d = shown.front();
  EXPECT_EQ(d.title, "<REVIEW_POPUP_TITLE>");
  EXPECT_EQ(d.body, "<REVIEW_POPUP_BODY>");
  EXPECT_EQ(d.ok, "<REVIEW_POPUP_OK>");
  EXPECT_EQ(d.no, "<REVIEW_POPUP_NO>");
  EXPECT_EQ(d.later, "<REVIEW_POPUP_LATER>");
  EXPECT_EQ(d.url, "https://store.example/app");
}

TEST_F(ReviewWorld, RateAndNoEndThePromptsLaterAndDismissDoNot) {
  const struct {
    RPM::Answer answer;
    bool finished;
    const char* name;
  } cases[] = {{RPM::Answer::Rate, true, "yes"},
               {RPM::Answer::No, true, "no"},
               {RPM::Answer::Later, false, "later"},
               {RPM::Answer::Dismiss, false, "dismiss"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, so the store keeps the address the manager was given. The second SetUp
    // then configures it afresh, without the finish flag of the previous case.
    prefs = engine::MemoryPreferenceStore{};
    SetUp();
    Finish(6);
    next = c.answer;
    services.calls.clear();
    ASSERT_EQ(StartAt(36), 1u);
    EXPECT_EQ(RPM::IsPopupFinish(), c.finished);
    EXPECT_EQ(prefs.GetInt("REVIEW_POPUP_FINISH", 0), c.finished ? 1 : 0);
    // 54 is a further milestone: it asks again after Later and Dismiss, but not after Rate or No.
    EXPECT_EQ(StartAt(54), c.finished ? 0u : 1u);
    // The answer as each service hears it: the design event keeps the identifier the reports use.
    EXPECT_EQ(services.Records("event", {"\"review_" + std::string(c.name) + "\""}).size(), 1u + !c.finished);
    // The progression event carries the total, so matching on 36 finds just the first answer in
    // every case.
    EXPECT_EQ(services.Records("progression", {"reivew_popup:" + std::string(c.name) + ":36"}).size(), 1u);
    EXPECT_EQ(services.Records("hit", {"\"category\":\"review\",\"action\":\"" + std::string(c.name) + "\""}).size(),
              1u + !c.finished);
  }
}

TEST_F(ReviewWorld, TheDialogCoversTheStageScreenAndGivesItBackWhenAnswered) {
  AnalyticsManager& a = services.analytics;
  a.ScreenEventAnalytics("stage_play", "01earth");
  a.ScreenEventHit("stage", "/01earth/009");
  Finish(6);
  services.calls.clear();
  next = std::nullopt;  // still open
  std::function<void(RPM::Answer)> answer;
  // Keeps the answer callback instead of calling it, so the state can be examined while the dialog
  // is still open.
  RPM::SetShowDialog([&](const RPM::Dialog&, std::function<void(RPM::Answer)> answered) { answer = std::move(answered); });
  total = 9;
  RPM::CheckShowPopup();
  ASSERT_TRUE(answer);
  EXPECT_EQ(a.CurrentScreen().screen_hit, "review_top");
  EXPECT_EQ(services.Records("hit", {"\"screen\":\"/review_top\""}).size(), 1u);
  EXPECT_EQ(services.Records("event", {"\"review_appear\""}).size(), 1u);
  services.calls.clear();
  answer(RPM::Answer::Dismiss);
  // All four parts of the earlier screen state are back, and both the screen event and the hit are
  // sent again for it.
  EXPECT_EQ(a.CurrentScreen(), (AnalyticsManager::ScreenState{"stage_play", "01earth", "stage", "/01earth/009"}));
  EXPECT_EQ(services.Records("event", {"\"screen_name\":\"01earth\",\"screen_class\":\"stage_play\""}).size(), 1u);
  EXPECT_EQ(services.Records("hit", {"\"screen\":\"/stage/01earth/009\""}).size(), 1u);
}

TEST(ReviewUnconfigured, NeverAsks) {
  RPM::Configure(nullptr, nullptr, nullptr);
  // Ten is well over the five needed, so the refusal comes from the missing configuration and not
  // from the count.
  for (int i = 0; i < 10; ++i) RPM::IncreasePlayCount();
  EXPECT_FALSE(RPM::IsShowPopup(0));
  RPM::CheckShowPopup();  // nothing to show it with, nothing stored
}

}  // namespace
}  // namespace jamgrid
