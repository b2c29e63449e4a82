// The public page at "/": today's board and the other weekdays', as plain HTML that reads on a
// phone and on a desktop. Players appear by alias only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LeaderboardStore.h"
#include "WeekdayBoards.h"

namespace jamgrid::server {

// A short name that stays the same for a user id and does not reveal it ("Brisk Otter 27").
std::string PlayerAlias(const std::string& userId);

// "mm:ss.cc" from hundredths of a second; minutes are not wrapped into hours.
std::string ScoreText(int64_t score);

struct BoardSummary {
  int weekday = 0;
  BoardId board;
  int64_t totalCount = 0;
  int64_t clearCount = -1;  // -1 while the board has no clear-cut marker
  int64_t worldAverage = 0;
  std::vector<BoardEntry> top;  // clears only, best first
};

// Reads one board the way the game does: the marker's rank gives the clears, and the average is
// taken over the same sample of ranks the game asks for.
BoardSummary SummarizeBoard(LeaderboardStore& store, int factor, TimePoint now, int topSize);

std::string RenderPublicPage(LeaderboardStore& store, TimePoint now);

}  // namespace jamgrid::server
