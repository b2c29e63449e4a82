// The daily score of a clear time is one number everywhere: the one posted to the leaderboard,
// the one the result card shows and the one its new-record check compares with the board.
#include <gtest/gtest.h>

#include <cmath>

#include "UiWorld.h"
#include "online/DailyPuzzleManager.h"
#include "session/FlowServices.h"
#include "ui/DailyResultUI.h"

namespace jamgrid::ui::testing {
namespace {

using D = DailyPuzzleManager;

struct LastScoreReset {
  ~LastScoreReset() { D::LastScore = 0; }
};

TEST(DailyScoreTable, PostCardAndRecordCheckAgreeOnEveryFrameAlignedTimeUpToTenMinutes) {
  UiWorld w;
  LastScoreReset reset;
  DailyResultUI* card = w.main->DailyResult;
  ASSERT_NE(card, nullptr);
  // Each frame-aligned time twice: n/60 s as a float, and as the play's clock adds it up frame by
  // frame in float (a little off n/60 after a few minutes, but still one score everywhere).
  const float frame = float(1.0 / 60.0);
  float added = 0;
  int previous = 0;
  for (int n = 1; n <= 36000; ++n) {
    added += frame;
    const float exact = float(n / 60.0);
    const int posted = FlowServices::TimeToScore(exact);
    // Within a hundredth of the true time, and never going back.
    ASSERT_LE(std::abs(posted - n * 100 / 60), 1) << n << " frames";
    ASSERT_GE(posted, previous) << n << " frames";
    previous = posted;
    for (float time : {exact, added}) {
      const int score = FlowServices::TimeToScore(time);
      // The same time already on the board is no new record; a board one hundredth slower is.
      D::LastScore = score;
      card->ShowResult(time);
      ASSERT_EQ(card->Score(), score) << n << " frames: the card shows what was posted";
      ASSERT_FALSE(card->IsNewRecord()) << n << " frames, posted " << score;
      D::LastScore = score + 1;
      card->ShowResult(time);
      ASSERT_TRUE(card->IsNewRecord()) << n << " frames, posted " << score;
      card->StopAllTasks();  // the opening animations never run here
    }
  }
  EXPECT_EQ(FlowServices::TimeToScore(float(42 / 60.0)), 70) << "0.70 s is 70 on the post as on the card";
}

}  // namespace
}  // namespace jamgrid::ui::testing
