// The public page in a real browser: headless Chromium loads it from the running server.
#include <gtest/gtest.h>
#include <httplib.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <set>

#include "PublicPage.h"
#include "support/ServerProcesses.h"

namespace jamgrid::testsupport {
namespace {

// Flags shared by both browser runs. The caller appends the mode, --dump-dom or --screenshot, and
// then the URL. Each run passes its own profile directory, so neither meets a lock or cached data
// left by the other.
std::vector<std::string> ChromiumArgs(const std::string& binary, const std::string& profile) {
  std::vector<std::string> args = {binary,        "--headless",    "--disable-gpu",
                                   "--disable-quic", "--no-first-run", "--disable-background-networking",
                                   "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                                   "--user-data-dir=" + profile};
  if (geteuid() == 0) args.push_back("--no-sandbox");  // the sandbox refuses to run as root
  return args;
}

// Runs Chromium to its end and returns what it wrote to stdout.
std::string RunChromium(std::vector<std::string> args, const ScratchDir& scratch) {
  const pid_t pid = SpawnProcess(args, scratch.Path() + "/chromium.out", scratch.Path() + "/chromium.err");
  // The result is the raw wait status, or -1 when the time ran out. That is why the exit code is
  // taken out with WIFEXITED and WEXITSTATUS further down.
  const int status = WaitForExit(pid, std::chrono::seconds(90));
  if (status == -1) {
    kill(pid, SIGKILL);
    // SIGKILL only ends the process; this second wait collects it, so no zombie stays behind and
    // its output files are finished before they are read.
    WaitForExit(pid, std::chrono::seconds(10));
    ADD_FAILURE() << "chromium did not finish in 90 s";
  } else {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. The
    // output is returned even after a failure, and the caller's own checks judge it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(scratch.Path() + "/chromium.err");
  }
  return ReadWholeFile(scratch.Path() + "/chromium.out");
}

// Tries the two names in this order and gives an empty string when neither is on the path, which
// the test turns into a skip.
std::string BrowserBinary() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (std::string path = FindOnPath(name); !path.empty()) return path;
  }
  return "";
}

TEST(PublicPage, ShowsTheBoardsInABrowserByAliasNeverById) {
  const std::string chromium = BrowserBinary();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/deps installs it)";
  JamgridServerProcess server({"--rate-limit", "0"});
  httplib::Client c(server.Host(), server.Port());
  // The same posts on all seven boards, so today's section holds them whatever day the server's
  // clock says it is, midnight between the posts and the page included.
  const std::vector<std::pair<std::string, int>> posts = {
      {"device-secret-aaaa", 8345}, {"device-secret-bbbb", 6000}, {"dummy_clear_cut", 8640000},
      {"device-secret-cccc", 8640010}, {"device-secret-dddd", 12000}};
  for (const int factor : {7, 1, 9, 3, 4, 5, 6}) {
    const std::string board = "/leaderboard/v2.0/appkeys/JAMGRIDLOCAL0001/factors/" + std::to_string(factor);
    for (const auto& [user, score] : posts) {
      const auto r = c.Post((board + "/users/" + user + "/score").c_str(),
                            "{\"score\":" + std::to_string(score) + ",\"transactionId\": 0}", "application/json");
      ASSERT_TRUE(r && r->status == 200);
    }
  }

  ScratchDir scratch("jamgrid-chromium");
  auto dump = ChromiumArgs(chromium, scratch.Path() + "/profile-dump");
  dump.push_back("--dump-dom");
  dump.push_back(server.BaseUrl() + "/");
  const std::string dom = RunChromium(dump, scratch);
  ASSERT_NE(dom.find("Jamgrid daily puzzle"), std::string::npos) << dom.substr(0, 2000);
  const size_t todayAt = dom.find("<section class=\"today\"");
  ASSERT_NE(todayAt, std::string::npos);
  const std::string section = dom.substr(todayAt, dom.find("</section>", todayAt) - todayAt);
  EXPECT_NE(section.find("<b class=\"clears\">3</b>"), std::string::npos) << section;
  EXPECT_NE(section.find("<b class=\"rate\">60%</b>"), std::string::npos) << section;  // 3 of 5 entries
  // (6000 + 8345 + 12000) / 3 = 8781 hundredths.
  EXPECT_NE(section.find("<b class=\"average\">01:27.81</b>"), std::string::npos) << section;
  // Each row as "rank alias time", from the cells' text.
  const auto cell = [&](const std::string& cls, size_t& from) {
    const std::string open = "<td class=\"" + cls + "\">";
    const size_t at = section.find(open, from);
    if (at == std::string::npos) return std::string();
    const size_t end = section.find("</td>", at);
    from = end;
    return section.substr(at + open.size(), end - at - open.size());
  };
  std::vector<std::string> rows;
  for (size_t from = 0; section.find("<td class=\"rank\">", from) != std::string::npos;) {
    const std::string rank = cell("rank", from);
    const std::string player = cell("player", from);
    rows.push_back(rank + " " + player + " " + cell("time", from));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1 " + server::PlayerAlias("device-secret-bbbb") + " 01:00.00",
                                            "2 " + server::PlayerAlias("device-secret-aaaa") + " 01:23.45",
                                            "3 " + server::PlayerAlias("device-secret-dddd") + " 02:00.00"}));
  EXPECT_EQ(dom.find("device-secret"), std::string::npos) << "user ids never reach the page";
  EXPECT_EQ(dom.find("dummy_clear_cut"), std::string::npos);
  size_t sections = 0;
  for (size_t at = dom.find("<section"); at != std::string::npos; at = dom.find("<section", at + 1)) ++sections;
  EXPECT_EQ(sections, 7u) << "today and the six other weekdays";

  // A phone-sized screenshot: the page draws something, not a blank.
  const std::string png = scratch.Path() + "/page.png";
  auto shot = ChromiumArgs(chromium, scratch.Path() + "/profile-shot");
  shot.push_back("--window-size=412,915");
  shot.push_back("--screenshot=" + png);
  shot.push_back(server.BaseUrl() + "/");
  RunChromium(shot, scratch);
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "no screenshot at " << png;
  EXPECT_EQ(w, 412);
  EXPECT_EQ(h, 915);
  std::set<int> colours;
  size_t dark = 0;
  for (int i = 0; i < w * h; ++i) {
    const unsigned char* p = pixels + i * 3;
    colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    if (p[0] < 80 && p[1] < 80 && p[2] < 80) ++dark;  // text
  }
  // The today frame is drawn in the game's pink.
  bool pink = false;
  for (int i = 0; i < w * h && !pink; ++i) {
    const unsigned char* p = pixels + i * 3;
    pink = p[0] > 200 && p[1] < 110 && p[2] > 110 && p[2] < 170;
  }
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 20u);
  EXPECT_GT(dark, 500u);
  EXPECT_TRUE(pink);
}

TEST(PublicPage, AliasesAreShortStableAndDistinct) {
  EXPECT_EQ(server::PlayerAlias("abc"), server::PlayerAlias("abc"));
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string alias = server::PlayerAlias("user" + std::to_string(i));
    EXPECT_LE(alias.size(), 20u);
    EXPECT_EQ(alias.find("user"), std::string::npos);
    seen.insert(alias);
  }
  // Up to four collisions among the 200 aliases are tolerated, since a short alias cannot be
  // unique for every possible id.
  EXPECT_GT(seen.size(), 195u);
  EXPECT_EQ(server::ScoreText(8345), "01:23.45");
  EXPECT_EQ(server::ScoreText(6000), "01:00.00");
  // 8640000 hundredths are 86400 s, or 1440 minutes: minutes run on past 59 instead of turning
  // into hours.
  EXPECT_EQ(server::ScoreText(8640000), "1440:00.00");
}

}  // namespace
}  // namespace jamgrid::testsupport
