// The settings file, --settings and --set, and what each key may hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/AppOptions.h"
#include "app/Settings.h"
#include "online/DailyPuzzleManager.h"
#include "online/NetworkManager.h"
#include "online/TimeManager.h"
#include "online/UserController.h"
#include "services/ReviewPopupManager.h"

namespace jamgrid {
namespace {

// A recognisable value that the tests can search for in warnings and descriptions to see that keys
// are not printed.
const std::string SECRET = "S3CRETKEY0000042";

// A temporary directory that is removed with everything in it when the test ends. The process id
// in its name keeps test processes running at the same time apart.
struct ScratchDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("jamgrid-settings-" + std::to_string(::getpid()));
  ScratchDir() { std::filesystem::create_directories(path); }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  // The stream is a temporary that closes at the end of its statement, so the file is complete on
  // disk before the path is returned. An existing file of that name is overwritten.
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name) << text;
    return path / name;
  }
};

TEST(SettingsTest, TheFileGivesItsKeysAndABadValueCostsOnlyItsOwnKey) {
  ScratchDir dir;
  std::string warning;
  // The file was never written. The four checks below pin the built-in defaults that later tests
  // fall back on.
  Settings s = LoadSettingsFile(dir.path / "missing.json", &warning);
  EXPECT_EQ(s.leaderboardAppKey, "JAMGRIDLOCAL0001");
  EXPECT_EQ(s.timeSourceUrl, "http://127.0.0.1:8787");
  EXPECT_EQ(s.httpTimeoutSeconds, 30);
  EXPECT_TRUE(s.startLocalServer);
  EXPECT_EQ(warning, "") << "a missing file is not a fault";

  s = LoadSettingsFile(dir.Write("good.json", R"({"timeSourceUrl": "https://time.example.org/",
      "leaderboardApiUrl": "https://boards.example.org/api", "leaderboardAppKey": ")" + SECRET +
                                                  R"(", "httpTimeoutSeconds": 12.5, "startLocalServer": false, "futureKey": 1})"),
                       &warning);
  EXPECT_EQ(s.timeSourceUrl, "https://time.example.org") << "the trailing slash goes";
  EXPECT_EQ(s.leaderboardApiUrl, "https://boards.example.org/api");
  EXPECT_EQ(s.leaderboardAppKey, SECRET);
  EXPECT_EQ(s.httpTimeoutSeconds, 12.5);
  EXPECT_FALSE(s.startLocalServer);
  // A key the program does not know is named in the warning, yet the known keys beside it are
  // still taken.
  EXPECT_NE(warning.find("futureKey"), std::string::npos) << warning;

  // A file that is no object at all gives the defaults, named once.
  for (const char* text : {"{not json", "[1, 2]"}) {
    warning.clear();
    const std::filesystem::path file = dir.Write("bad.json", text);
    s = LoadSettingsFile(file, &warning);
    EXPECT_EQ(s.timeSourceUrl, "http://127.0.0.1:8787") << text;
    EXPECT_NE(warning.find(file.string() + " not used (not a JSON object)"), std::string::npos) << warning;
  }

  // One bad value beside good ones: one line with the key, the value and why; only that key
  // takes its default, every other keeps the file's value.
  struct Bad {
    const char* member;
    const char* said;  // the line names the key and the value
    const char* why;
  } bad[] = {
      {R"("timeSourceUrl": 5)", "timeSourceUrl must be a text, not 5", "a text"},
      {R"("timeSourceUrl": "https://time.example.org/robots.txt")", "timeSourceUrl", "without a path"},
      {R"("timeSourceUrl": "ftp://x")", "\"ftp://x\"", "http:// or https://"},
      {R"("httpTimeoutSeconds": "abc")", "httpTimeoutSeconds", "not \"abc\""},
      {R"("httpTimeoutSeconds": -1)", "httpTimeoutSeconds", "above 0"},
      {R"("caFile": "/no/such/ca.pem")", "caFile \"/no/such/ca.pem\"", "not a readable file"},
      {R"("startLocalServer": "maybe")", "startLocalServer", "true or false"},
      {R"("leaderboardAppKey": 12345)", "leaderboardAppKey", "a text"},
  };
  // Each round puts one bad member between good ones. The same checks fit every round, because a
  // key keeps its default both when its value is bad and when the file does not mention it.
  for (const Bad& b : bad) {
    warning.clear();
    const std::string text = std::string(R"({"appServerUrl": "https://app.example.org", )") + b.member +
                             R"(, "reviewStoreUrl": "https://store.example/x", "gameServicesUrl": "http://gs:1"})";
    const std::filesystem::path file = dir.Write("bad.json", text);
    s = LoadSettingsFile(file, &warning);
    EXPECT_EQ(s.appServerUrl, "https://app.example.org") << text;
    EXPECT_EQ(s.reviewStoreUrl, "https://store.example/x") << text;
    EXPECT_EQ(s.gameServicesUrl, "http://gs:1") << text;
    EXPECT_EQ(s.timeSourceUrl, "http://127.0.0.1:8787") << text;
    EXPECT_EQ(s.httpTimeoutSeconds, 30) << text;
    EXPECT_EQ(s.leaderboardAppKey, "JAMGRIDLOCAL0001") << text;
    EXPECT_TRUE(s.startLocalServer) << text;
    // No line break at all, so a single warning does not end with one either.
    EXPECT_EQ(warning.find('\n'), std::string::npos) << "one line: " << warning;
    EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
    EXPECT_NE(warning.find(b.said), std::string::npos) << warning;
    EXPECT_NE(warning.find(b.why), std::string::npos) << warning;
    EXPECT_NE(warning.find("keeps its default"), std::string::npos) << warning;
  }
  // Two bad keys: two lines. A secret of the wrong kind is not repeated.
  warning.clear();
  s = LoadSettingsFile(dir.Write("two.json", R"({"httpTimeoutSeconds": "abc", "attributionKey": [")" + SECRET +
                                                 R"("], "appServerUrl": "http://a"})"),
                       &warning);
  EXPECT_EQ(s.appServerUrl, "http://a");
  // Two warnings are joined by one line break, with none after the last.
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
  // The key was given as a list instead of a text. Other bad values are quoted in the warning, but
  // a key's value must not be.
  EXPECT_EQ(warning.find(SECRET), std::string::npos) << warning;
}

TEST(SettingsTest, SetOverridesTheFileAndABadSetIsSkippedWithItsReason) {
  ScratchDir dir;
  // The number is written as a text. It still counts as 20, as the cases further down show when
  // their own value is refused.
  const std::filesystem::path file = dir.Write("s.json", R"({"httpTimeoutSeconds": "20", "appServerUrl": "http://a"})");
  std::string error, warning;
  std::optional<Settings> s =
      ResolveSettings(file.string(),
                      {"httpTimeoutSeconds=1", "leaderboardAppKey=" + SECRET, "attributionKey=" + SECRET + "X",
                       "reviewStoreUrl=https://store.example/details?id=jamgrid", "httpMaxAnswerBytes=2097152"},
                      &error, &warning);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(warning, "");
  EXPECT_EQ(s->httpTimeoutSeconds, 1);
  EXPECT_EQ(s->appServerUrl, "http://a");
  EXPECT_EQ(s->leaderboardAppKey, SECRET);
  // The second key is the first with an X added, so one search finds either of them.
  EXPECT_EQ(s->Describe().find(SECRET), std::string::npos) << "neither key is ever shown";

  error.clear();
  // A settings file asked for by name must exist, so this returns nothing and an error, whereas
  // LoadSettingsFile treats a missing file as normal.
  EXPECT_FALSE(ResolveSettings((dir.path / "none.json").string(), {}, &error, &warning));
  EXPECT_NE(error.find("no settings file"), std::string::npos) << error;

  // One refused set for each row and a part of the reason it must give.
  struct Case {
    std::string set;
    const char* why;
  } cases[] = {
      {"noSuchKey=1", "unknown setting \"noSuchKey\""},
      {"httpTimeoutSeconds=ten", "httpTimeoutSeconds must be"},
      {"leaderboardAppKey=", "must not be empty"},
      // The store page goes to the system's opener: a web address only.
      {"reviewStoreUrl=file:///etc/passwd", "reviewStoreUrl must be an http:// or https:// address"},
      {"reviewStoreUrl=https://a.example/x y", "reviewStoreUrl must be"},
      {"analyticsCollectorUrl=ftp://a", "analyticsCollectorUrl must be"},
      {"httpMaxAnswerBytes=1000", "httpMaxAnswerBytes must be"},
      {"httpMaxAnswerBytes=4MB", "httpMaxAnswerBytes must be"},
      {"httpMaxAnswerBytes=100000.5", "httpMaxAnswerBytes must be a whole number"},
  };
  for (const Case& c : cases) {
    warning.clear();
    // The refused set is paired with a valid one, an empty caFile. The result must still come
    // back, since a bad set leads to a warning and not to a failure.
    std::optional<Settings> r = ResolveSettings(file.string(), {c.set, "caFile="}, &error, &warning);
    ASSERT_TRUE(r) << c.set;
    EXPECT_NE(warning.find("--set: "), std::string::npos) << warning;
    EXPECT_NE(warning.find(c.why), std::string::npos) << warning;
    // A refused value falls back to the file's 20 and not to the default of 30, so the layer below
    // stays in force.
    EXPECT_EQ(r->httpTimeoutSeconds, 20) << "the file's value stays: " << c.set;
    EXPECT_EQ(r->appServerUrl, "http://a");
    EXPECT_EQ(r->leaderboardAppKey, "JAMGRIDLOCAL0001");
    // The file does not name this key, so what remains after a refused address is the default.
    EXPECT_EQ(r->reviewStoreUrl, Settings{}.reviewStoreUrl);
  }

  // Installed, each part reads its own key.
  InstallSettings(*s);
  EXPECT_EQ(UserController::BASE_URL, "http://a");
  EXPECT_EQ(NetworkManager::TimeoutSeconds, 1);
  EXPECT_EQ(NetworkManager::MaxAnswerBytes, 2097152u);
  EXPECT_EQ(DailyPuzzleManager::leaderboardAppKey, SECRET);
  EXPECT_EQ(ReviewPopupManager::androidAppURL, "https://store.example/details?id=jamgrid");
  // The members are shared by the whole process, so the defaults are put back; otherwise the
  // values above would reach later tests.
  InstallSettings(Settings{});
  EXPECT_EQ(TimeManager::TimeSourceUrl, "http://127.0.0.1:8787");
  EXPECT_GT(NetworkManager::MaxAnswerBytes, 1024u * 1024u) << "the default takes a whole saved game";
}

TEST(SettingsTest, TheCommandLineCarriesSettingsAndSets) {
  const char* argv[] = {"jamgrid", "--settings", "/tmp/s.json", "--set", "caFile=", "--set", "httpTimeoutSeconds=3"};
  std::string error;
  // The count of 7 includes the program name. Both sets must be kept in the order given.
  std::optional<AppOptions> o = ParseAppOptions(7, argv, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->SettingsFile, "/tmp/s.json");
  // An empty value after the equals sign is a valid set and is passed on as written; the keys are
  // not checked at this stage.
  EXPECT_EQ(o->Sets, (std::vector<std::string>{"caFile=", "httpTimeoutSeconds=3"}));
  const char* bad[] = {"jamgrid", "--set", "novalue"};
  // Without an equals sign there is no key and value to split, so the whole command line is
  // refused, unlike a well-formed set with a bad value.
  EXPECT_FALSE(ParseAppOptions(3, bad, &error));
  EXPECT_NE(error.find("--set: \"novalue\" is not KEY=VALUE"), std::string::npos) << error;
  EXPECT_NE(AppUsage("jamgrid").find("--set KEY=VALUE"), std::string::npos);
}

}  // namespace
}  // namespace jamgrid
