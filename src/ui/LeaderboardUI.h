#pragma once
// The leaderboard screen: for each of the two all-time boards, the player's rank and the top
// entries by their short aliases, read from the game-services server each time it opens.
#include <memory>
#include <vector>

#include "online/GameServiceManager.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class MainUI;

class LeaderboardUI : public BaseUI {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  static constexpr int TopCount = 5;
  struct BoardPanel {
    engine::Label* Heading = nullptr;
    engine::Label* Player = nullptr;  // the player's rank and score, or that there is none yet
    std::vector<engine::Label*> Ranks, Names, Scores;  // TopCount rows each
    std::vector<engine::SceneObject*> Rows;
  };
  BoardPanel Boards[2];
  engine::Label* Status = nullptr;  // loading, or that the server cannot be reached

  bool IsAnim() const { return isAnim; }
  void ShowAnim() override;
  void HideAnim() override;
  // Asks the server for the boards and shows them when they come.
  void Refresh();
  // Fills the panels: BASIC_CLEAR_BOARD in the first, CHALLENGE_STAR_BOARD in the second.
  void ShowBoards(const std::vector<LeaderboardView>& boards);
  void ShowUnavailable();

 private:
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  int request = 0;
  bool isAnim = false;
};

}  // namespace jamgrid::ui
