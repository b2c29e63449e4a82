/*
 * Builds the public HTML page from the store on each call and keeps nothing in between.
 * RenderPublicPage walks the seven weekday boards, has SummarizeBoard turn each into counts, an
 * average and a top list, and writes one section per board. SummarizeBoard relies on ascending
 * score order: clears first, then the clear-cut marker, then plays not cleared. A StoreError from
 * a read passes to the caller, and no partial page is returned.
 */
#include "PublicPage.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <ctime>

#include "LeaderboardService.h"

namespace jamgrid::server {

namespace {

constexpr int64_t RANK_SAMPLE_SIZE = 200;

// PlayerAlias picks from both lists by a hash byte modulo the list length, so reordering, adding
// or removing a name gives existing players new aliases.
constexpr std::array<const char*, 32> ADJECTIVES = {
    "Brisk", "Calm",  "Clever", "Bold",  "Bright", "Quiet", "Swift", "Lucky", "Merry", "Noble", "Plucky",
    "Quick", "Sharp", "Sly",    "Sunny", "Keen",   "Brave", "Eager", "Fancy", "Gentle", "Happy", "Jolly",
    "Kind",  "Lively", "Mellow", "Nimble", "Proud", "Rapid", "Smart", "Steady", "Witty", "Zesty"};
constexpr std::array<const char*, 32> ANIMALS = {
    "Otter", "Falcon", "Badger", "Heron",  "Lynx",   "Marten", "Panda", "Puffin", "Raven", "Tiger", "Walrus",
    "Yak",   "Beaver", "Cobra",  "Dingo",  "Egret",  "Ferret", "Gecko", "Hare",   "Ibis",  "Jackal", "Koala",
    "Lemur", "Moose",  "Newt",   "Ocelot", "Parrot", "Quokka", "Robin", "Seal",   "Toucan", "Viper"};

// Reads the input once, character by character, so the ampersand of an entity it has just written
// is not escaped again.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// In the SHA-256 of the id, byte 0 picks the adjective, byte 1 the animal, and bytes 2 and 3 a
// number from 0 to 99. That makes 32 * 32 * 100 = 102400 aliases, so two players can share one.
std::string PlayerAlias(const std::string& userId) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(userId.data(), userId.size(), digest, &length, EVP_sha256(), nullptr);
  const unsigned adjective = digest[0] % ADJECTIVES.size();
  const unsigned animal = digest[1] % ANIMALS.size();
  const unsigned number = ((digest[2] << 8) | digest[3]) % 100;
  return std::string(ADJECTIVES[adjective]) + " " + ANIMALS[animal] + " " + std::to_string(number);
}

// A score of 12345 gives 2 minutes, then 345 / 100 = 3 seconds and 45 hundredths: "02:03.45". Two
// digits are a minimum, so 8640000 prints as "1440:00.00".
std::string ScoreText(int64_t score) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld.%02lld", static_cast<long long>(score / 6000),
                static_cast<long long>(score % 6000 / 100), static_cast<long long>(score % 100));
  return text;
}

BoardSummary SummarizeBoard(LeaderboardStore& store, int factor, TimePoint now, int topSize) {
  BoardSummary s;
  s.weekday = WeekdayOfFactor(factor).value_or(0);
  s.board = CurrentBoard(factor, now);
  s.totalCount = store.Count(s.board);
  // The marker sorts behind the clears, so a marker at rank 38 means 37 clears. Without a marker
  // the count stays -1, which the page shows as a dash.
  if (const auto marker = store.Rank(s.board, DUMMY_CLEAR_CUT_USER_ID)) s.clearCount = marker->rank - 1;
  if (s.clearCount > 0) {
    // With 1000 clears the sample starts at 800 * 3 / 4 + 1 = 601 and covers ranks 601 to 800. Up
    // to 200 clears it starts at rank 1.
    const int64_t start =
        s.clearCount <= RANK_SAMPLE_SIZE ? 1 : (s.clearCount - RANK_SAMPLE_SIZE) * 3 / 4 + 1;
    int64_t sum = 0, n = 0;
    for (const BoardEntry& e : store.Range(s.board, start, RANK_SAMPLE_SIZE)) {
      // On a board with few clears the sample runs on into the marker and the uncleared plays,
      // which must not count towards the average.
      if (e.score < DAILY_PUZZLE_SCORE_MAX) {
        sum += e.score;
        ++n;
      }
    }
    s.worldAverage = n > 0 ? sum / n : 0;
  }
  for (BoardEntry& e : store.Range(s.board, 1, topSize)) {
    if (e.score >= DAILY_PUZZLE_SCORE_MAX) break;  // the marker, then plays not cleared
    s.top.push_back(std::move(e));
  }
  return s;
}

std::string RenderPublicPage(LeaderboardStore& store, TimePoint now) {
  const int today = LocalWeekday(now);
  std::string html = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Jamgrid daily puzzle boards</title>
<style>
body { font-family: system-ui, sans-serif; margin: 0 auto; padding: 1rem; max-width: 46rem; color: #222; background: #fafafa; }
h1 { font-size: 1.5rem; margin: 0 0 .25rem; }
h2 { font-size: 1.15rem; margin: 1.5rem 0 .25rem; }
.today { border: 2px solid #e0468b; border-radius: .5rem; padding: .25rem .75rem .75rem; background: #fff; }
.stats { margin: .25rem 0 .5rem; color: #555; }
.stats span { display: inline-block; margin-right: 1rem; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: .3rem .5rem; border-bottom: 1px solid #ddd; }
td.rank, td.time { font-variant-numeric: tabular-nums; white-space: nowrap; }
.empty { color: #777; font-style: italic; }
</style>
</head>
<body>
<h1>Jamgrid daily puzzle</h1>
)html";
  // Today first, then back through the week: yesterday, the day before …
  for (int i = 0; i < 7; ++i) {
    // Adding 7 keeps the remainder from going negative: today 2 and i 5 give 4.
    const int weekday = (today - i + 7) % 7;
    const BoardSummary s = SummarizeBoard(store, FACTOR_OF_WEEKDAY[weekday], now, i == 0 ? 20 : 10);
    const std::string clears = s.clearCount < 0 ? "-" : std::to_string(s.clearCount);
    // Multiplying before the integer division keeps the percentage: 37 clears of 120 give 3700 /
    // 120 = 30. The test for an empty board avoids dividing by zero.
    const std::string rate = s.clearCount < 0 ? "-"
                             : s.totalCount <= 0 ? "0%"
                                                 : std::to_string(s.clearCount * 100 / s.totalCount) + "%";
    const std::string average = s.worldAverage > 0 ? ScoreText(s.worldAverage) : "-";
    html += i == 0 ? "<section class=\"today\" id=\"today\">\n" : "<section>\n";
    html += "<h2>" + std::string(i == 0 ? "Today, " : "") + WEEKDAY_NAMES[weekday] + " " +
            PeriodText(s.board.period) + "</h2>\n";
    html += "<p class=\"stats\"><span>Clears: <b class=\"clears\">" + clears +
            "</b></span><span>Clear rate: <b class=\"rate\">" + rate +
            "</b></span><span>World average: <b class=\"average\">" + average + "</b></span></p>\n";
    if (s.top.empty()) {
      html += "<p class=\"empty\">No clears yet.</p>\n";
    } else {
      html += "<table>\n<thead><tr><th>Rank</th><th>Player</th><th>Time</th></tr></thead>\n<tbody>\n";
      for (const BoardEntry& e : s.top) {
        html += "<tr><td class=\"rank\">" + std::to_string(e.rank) + "</td><td class=\"player\">" +
                Escape(PlayerAlias(e.userId)) + "</td><td class=\"time\">" + ScoreText(e.score) + "</td></tr>\n";
      }
      html += "</tbody>\n</table>\n";
    }
    html += "</section>\n";
  }
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace jamgrid::server
