// The daily top's card and the stage top's row of mode buttons on their own: the card's figures
// for the day's numbers as the leaderboard gives them, the fold-out panel, the count-down by the
// trusted clock, and the row's arrangements and turns.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "online/DailyPuzzleManager.h"
#include "services/RecordingServices.h"
#include "session/FlowServices.h"
#include "ui/CenterButtonsUI.h"
#include "ui/DailyPuzzleUI.h"
#include "UiWorld.h"

namespace jamgrid::ui::testing {
namespace {

using D = DailyPuzzleManager;

struct DayFigures {
  ~DayFigures() {
    D::Rank = D::TotalCount = D::Score = D::WorldAverage = D::FirstScore = 0;
    D::ClearCount = -1;
  }
};

TEST(DailyTop, TheCardWritesTheDaysFiguresAsTheyCome) {
  UiWorld w;
  DayFigures reset;
  DailyPuzzleUI* top = w.main->DailyPuzzle;
  top->ShowImmediatly();
  w.h.Step();
  struct Case {
    int rank, score, clearCount, totalCount, worldAverage, firstScore;
    bool record;
    const char* time;
    const char* clearRate;
    bool average, first;
  };
  const Case cases[] = {
      {3, 4512, 3, 10, 5000, 4000, true, "00:45.", "30%", true, true},
      {1, 4512, 2, 3, 5000, 4000, true, "00:45.", "66%", true, true},
      {0, 0, 0, 0, 0, 0, false, "-", "0%", false, false},
      {0, 0, -1, 5, 0, 0, false, "-", "-", false, false},
      // A play started and not cleared: the board holds the not-cleared score.
      {7, D::DailyPuzzleNotClearScore, 1, 8, 0, D::DailyPuzzleScoreMax, false, "-", "12%", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rank) + " " + std::to_string(c.score));
    D::Rank = c.rank;
    D::Score = c.score;
    D::ClearCount = c.clearCount;
    D::TotalCount = c.totalCount;
    D::WorldAverage = c.worldAverage;
    D::FirstScore = c.firstScore;
    // Through the day's event, as a leaderboard answer raises it.
    D::ScoreChanged.Raise();
    EXPECT_EQ(top->RecordObj->ActiveSelf(), c.record);
    EXPECT_EQ(top->NoRecordObj->ActiveSelf(), !c.record);
    EXPECT_NE(top->TimeText->Text().find(c.time), std::string::npos) << top->TimeText->Text();
    EXPECT_EQ(top->InfoClearRateText->Text(), c.clearRate);
    EXPECT_EQ(top->WorldAverageTimeText->Text() != "-", c.average);
    EXPECT_EQ(top->InfoWorldAverageTimeText->Text() != "-", c.average);
    EXPECT_EQ(top->InfoFirstRecordText->Text() != "-", c.first);
    EXPECT_EQ(top->WorldRankText->Text(), std::to_string(c.rank));
    EXPECT_EQ(top->InfoDifficultyText->Text(), "-") << "no daily stage loaded";
  }
  // Each figure follows its own event.
  D::ClearCount = 1;
  D::TotalCount = 4;
  D::ClearCountChanged.Raise();
  EXPECT_EQ(top->InfoClearRateText->Text(), "25%");
  D::Rank = 12;
  D::RankChanged.Raise();
  EXPECT_EQ(top->WorldRankText->Text(), "12");
}

TEST(DailyTop, InitFoldsAnOpenPanelWithoutItsClipOrAReport) {
  UiWorld w;
  RecordingServices reports;
  DailyPuzzleUI* top = w.main->DailyPuzzle;
  top->ShowImmediatly();
  w.h.Step();
  engine::SceneObject* panel = top->infoAnim->Object().FindChild("Panel");
  top->OnClickedDailyInfoButton();
  w.h.StepSeconds(0.5);
  ASSERT_TRUE(top->IsInfoOpen());
  ASSERT_TRUE(panel->ActiveSelf());
  top->Init();
  EXPECT_FALSE(top->IsInfoOpen());
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_FALSE(top->infoAnim->IsPlaying()) << "folded at once, not by the close clip";
  EXPECT_TRUE(reports.Records(AnalyticsManager::HitService, {"\"collapse\""}).empty());
  // The button opens it again and then closes it with its report.
  top->OnClickedDailyInfoButton();
  top->OnClickedDailyInfoButton();
  EXPECT_TRUE(top->infoAnim->IsPlaying(DailyPuzzleUI::InfoCloseAnimName));
  EXPECT_EQ(reports.Records(AnalyticsManager::HitService, {"\"collapse\""}).size(), 1u);
}

// A trusted clock at a chosen local time.
struct ClockAt : FlowServices {
  LocalTime now;
  bool IsTimeSync() const override { return true; }
  LocalTime TrustedNow() const override { return now; }
};

TEST(DailyTop, TheCountDownRunsToTheNextLocalMidnight) {
  using namespace std::chrono;
  ClockAt clock;
  FlowServices::SetInstance(&clock);
  const local_days day{year{2026} / 12 / 25};
  const struct {
    milliseconds sinceMidnight;
    long long left;
    const char* text;
  } cases[] = {
      {milliseconds(0), 86400, "24:00:00"},
      {hours(23) + minutes(59) + milliseconds(59500), 1, "0:00:01"},  // a part second counts whole
      {hours(10) + minutes(30), 13 * 3600 + 1800, "13:30:00"},
  };
  for (const auto& c : cases) {
    clock.now = FlowServices::LocalTime(day.time_since_epoch() + c.sinceMidnight);
    EXPECT_EQ(DailyPuzzleUI::SecondsToNextPuzzle(), c.left);
    EXPECT_EQ(DailyPuzzleUI::CountDownText(c.left), c.text);
  }
  FlowServices::SetInstance(nullptr);
  EXPECT_EQ(DailyPuzzleUI::SecondsToNextPuzzle(), -1) << "no count-down without the trusted clock";
}

float X(ButtonUI* b) { return b->Object().GetTransform().LocalPosition().x; }

TEST(CenterRow, TheRowStandsInTheModesArrangementAndTurnsBackHalfway) {
  UiWorld w;
  CenterButtonsUI* row = w.main->CenterButtons;
  StageInfo basic;
  basic.mode = GameMode::Basic;
  basic.stage.name = "S";
  row->SetInfo(basic);
  row->ShowImmediatly();
  w.h.Step();
  ASSERT_EQ(row->GetState(), CenterButtonsUI::State::Basic);
  EXPECT_EQ(X(row->PlayButton), 0);
  EXPECT_LT(X(row->DailyPuzzleLockButton), -100) << "the daily place on the left";
  EXPECT_GT(X(row->ChallengeButton), 100);
  EXPECT_TRUE(row->DailyPuzzleLockButton->IsShow()) << "shut until 45 clears";
  EXPECT_EQ(row->DailyPuzzleOpenConditionText->Text(), "45");

  // To Challenge; a tap on another mode while the row turns is ignored.
  row->OnClickedChallengeButton();
  EXPECT_EQ(row->GetState(), CenterButtonsUI::State::Challenge);
  ASSERT_TRUE(row->anim->IsPlaying(CenterButtonsUI::MOVE_CHALLENGE_ANIM));
  row->OnClickedDailyPuzzleButton();
  EXPECT_EQ(row->GetState(), CenterButtonsUI::State::Challenge);
  const float length = row->anim->ClipLength(CenterButtonsUI::MOVE_CHALLENGE_ANIM);
  w.h.StepSeconds(length / 2);
  const float halfway = row->anim->Time();
  ASSERT_GT(halfway, 0);
  ASSERT_LT(halfway, length);
  // The play button turns it back from where it stands.
  row->OnClickedPlayButton();
  EXPECT_EQ(row->GetState(), CenterButtonsUI::State::Basic);
  EXPECT_TRUE(row->anim->IsPlaying(CenterButtonsUI::MOVE_CHALLENGE_ANIM));
  EXPECT_NEAR(row->anim->Time(), halfway, 1e-4);
  w.h.StepSeconds(halfway + 0.05);
  EXPECT_FALSE(row->anim->IsPlaying());
  EXPECT_EQ(X(row->PlayButton), 0);
  EXPECT_GT(X(row->ChallengeButton), 100);
}

}  // namespace
}  // namespace jamgrid::ui::testing
