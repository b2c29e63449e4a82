/*
 * Runs the leaderboard screen: opening it blanks the panels, shows a loading text and asks for the
 * boards, and the answer then either fills the panels or puts up the unavailable text. Each
 * request carries a number, so only the answer to the newest one is used.
 */
#include "ui/LeaderboardUI.h"

#include "ui/MainUI.h"
#include "ui/TitleUI.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "services/PlatformDependent.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

namespace {

const glm::vec4 PLAYER_COLOR{1.0f, 0.80f, 0.26f, 1};
const glm::vec4 OTHERS_COLOR{1, 1, 1, 1};


}  // namespace

void LeaderboardUI::ShowAnim() {
  if (isAnim || IsShow()) return;
  Object().SetActive(true);
  StartTask(PlayShowHide(true, isAnim));
  Refresh();
}

void LeaderboardUI::HideAnim() {
  if (isAnim || !IsShow()) return;
  StartTask(PlayShowHide(false, isAnim));
}

// Old rows and player lines are cleared first, so the results of an earlier opening do not stand
// beside the loading text.
void LeaderboardUI::Refresh() {
  for (BoardPanel& p : Boards) {
    for (engine::SceneObject* row : p.Rows) row->SetActive(false);
    ShowLanguageText(p.Player, [] { return std::string(); });
  }
  if (Status) {
    Status->Object().SetActive(true);
    ShowLanguageText(Status, [] { return Text("LOADING"); });
  }
  // If a second call raises request to 2, the answer holding mine = 1 is dropped.
  const int mine = ++request;
  std::weak_ptr<int> life = alive;
  GameServiceManager::LoadLeaderboards(TopCount, [this, life, mine](bool ok, const std::vector<LeaderboardView>& b) {
    // The screen may have gone, or opened again, while the answer travelled.
    if (life.expired() || mine != request) return;
    if (ok) {
      ShowBoards(b);
    } else {
      ShowUnavailable();
    }
  });
}

void LeaderboardUI::ShowUnavailable() {
  if (!Status) return;
  Status->Object().SetActive(true);
  ShowLanguageText(Status, [] { return Text("GAME_SERVICES_UNAVAILABLE"); });
}

void LeaderboardUI::ShowBoards(const std::vector<LeaderboardView>& boards) {
  if (Status) Status->Object().SetActive(false);
  // The order here decides which panel shows which board; the answer is matched by Id, so its own
  // order does not matter.
  const std::string* ids[2] = {&PlatformDependent::BASIC_CLEAR_BOARD, &PlatformDependent::CHALLENGE_STAR_BOARD};
  for (int i = 0; i < 2; ++i) {
    BoardPanel& p = Boards[i];
    const LeaderboardView* view = nullptr;
    for (const LeaderboardView& v : boards)
      if (v.Id == *ids[i]) view = &v;
    if (view && view->Player) {
      // Copied into strings the lambda owns, as boards is only borrowed for this call.
      const std::string rank = std::to_string(view->Player->Rank), count = std::to_string(view->Count);
      const std::string score = std::to_string(view->Player->Score);
      ShowLanguageText(p.Player, [rank, count, score] { return Format(Text("LEADERBOARD_YOUR_RANK"), rank, count) + "   " + score; });
    } else {
      ShowLanguageText(p.Player, [] { return Text("LEADERBOARD_NO_SCORE"); });
    }
    for (size_t r = 0; r < p.Rows.size(); ++r) {
      // Rows past the end of a short list are hidden: with 3 entries, rows 3 and 4 go. A board
      // absent from the answer hides them all.
      const bool has = view && r < view->Top.size();
      p.Rows[r]->SetActive(has);
      if (!has) continue;
      const LeaderboardEntry& e = view->Top[r];
      // Aliases are names, not texts of the table: drawn as they are, in the current fonts.
      SetLabelText(p.Ranks[r], std::to_string(e.Rank));
      SetLabelText(p.Names[r], e.Alias);
      // Both colours are set each time because the labels are reused, and a row that was the
      // player's may now be someone else's.
      for (engine::Label* l : {p.Ranks[r], p.Names[r], p.Scores[r]}) l->Color = e.IsPlayer ? PLAYER_COLOR : OTHERS_COLOR;
      SetLabelText(p.Scores[r], std::to_string(e.Score));
    }
  }
}

bool LeaderboardUI::AnswerBack(MainUI& ui) {
  if (!IsShow()) return false;
  // The key is used up during the animation. HideAnim would ignore the call then, and the title's
  // button would return with the screen still open.
  if (IsAnim()) return true;
  if (ui.Title) ui.Title->ShowListbutton();
  HideAnim();
  ui.AfterHideScreenUI(0.5f);
  return true;
}

}  // namespace jamgrid::ui
