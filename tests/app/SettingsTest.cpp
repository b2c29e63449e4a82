// The settings file, --settings and --set, and what each key may hold.
#include <gtest/gtest.h>
#include <unistd.h>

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

const std::string SECRET = "S3CRETKEY0000042";

struct ScratchDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("jamgrid-settings-" + std::to_string(::getpid()));
  ScratchDir() { std::filesystem::create_directories(path); }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name) << text;
    return path / name;
  }
};

TEST(SettingsTest, TheFileGivesItsKeysAndABadFileGivesTheDefaults) {
  ScratchDir dir;
  std::string warning;
  Settings s = LoadSettingsFile(dir.path / "missing.json", &warning);
  EXPECT_EQ(s.leaderboardAppKey, "JAMGRIDLOCAL0001");
  EXPECT_EQ(s.timeSourceUrl, "http://127.0.0.1:8787");
  EXPECT_EQ(s.httpTimeoutSeconds, 30);
  EXPECT_EQ(warning, "") << "a missing file is not a fault";

  s = LoadSettingsFile(dir.Write("good.json", R"({"timeSourceUrl": "https://time.example.org/",
      "leaderboardApiUrl": "https://boards.example.org/api", "leaderboardAppKey": ")" + SECRET +
                                                  R"(", "httpTimeoutSeconds": 12.5, "futureKey": 1})"),
                       &warning);
  EXPECT_EQ(s.timeSourceUrl, "https://time.example.org") << "the trailing slash goes";
  EXPECT_EQ(s.leaderboardApiUrl, "https://boards.example.org/api");
  EXPECT_EQ(s.leaderboardAppKey, SECRET);
  EXPECT_EQ(s.httpTimeoutSeconds, 12.5);
  EXPECT_NE(warning.find("futureKey"), std::string::npos) << warning;

  struct Bad {
    const char* text;
    const char* why;
  } bad[] = {
      {"{not json", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {R"({"timeSourceUrl": 5})", "wrong kind"},
      {R"({"timeSourceUrl": "https://time.example.org/robots.txt"})", "without a path"},
      {R"({"appServerUrl": "ftp://x"})", "http:// or https://"},
      {R"({"httpTimeoutSeconds": -1})", "above 0"},
      {R"({"caFile": "/no/such/ca.pem"})", "not a readable file"},
  };
  for (const Bad& b : bad) {
    warning.clear();
    const std::filesystem::path file = dir.Write("bad.json", b.text);
    s = LoadSettingsFile(file, &warning);
    EXPECT_EQ(s.timeSourceUrl, "http://127.0.0.1:8787") << b.text;
    EXPECT_EQ(s.httpTimeoutSeconds, 30) << b.text;
    EXPECT_NE(warning.find(file.string()), std::string::npos) << "named once: " << warning;
    EXPECT_NE(warning.find(b.why), std::string::npos) << warning;
  }
}

TEST(SettingsTest, SetOverridesTheFileAndItsMistakesStopTheRun) {
  ScratchDir dir;
  const std::filesystem::path file = dir.Write("s.json", R"({"httpTimeoutSeconds": "20", "appServerUrl": "http://a"})");
  std::string error, warning;
  std::optional<Settings> s =
      ResolveSettings(file.string(),
                      {"httpTimeoutSeconds=1", "leaderboardAppKey=" + SECRET, "attributionKey=" + SECRET + "X",
                       "reviewStoreUrl=https://store.example/details?id=jamgrid", "httpMaxAnswerBytes=2097152"},
                      &error, &warning);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->httpTimeoutSeconds, 1);
  EXPECT_EQ(s->appServerUrl, "http://a");
  EXPECT_EQ(s->leaderboardAppKey, SECRET);
  EXPECT_EQ(s->Describe().find(SECRET), std::string::npos) << "neither key is ever shown";

  struct Case {
    std::string file;
    std::vector<std::string> sets;
    const char* why;
  } cases[] = {
      {(dir.path / "none.json").string(), {}, "no settings file"},
      {"", {"noSuchKey=1"}, "unknown setting \"noSuchKey\""},
      {"", {"httpTimeoutSeconds=ten"}, "httpTimeoutSeconds must be"},
      {"", {"leaderboardAppKey="}, "must not be empty"},
      // The store page goes to the system's opener: a web address only.
      {"", {"reviewStoreUrl=file:///etc/passwd"}, "reviewStoreUrl must be an http:// or https:// address"},
      {"", {"reviewStoreUrl=https://a.example/x y"}, "reviewStoreUrl must be"},
      {"", {"analyticsCollectorUrl=ftp://a"}, "analyticsCollectorUrl must be"},
      {"", {"httpMaxAnswerBytes=1000"}, "httpMaxAnswerBytes must be"},
      {"", {"httpMaxAnswerBytes=4MB"}, "httpMaxAnswerBytes must be"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(ResolveSettings(c.file, c.sets, &error, &warning));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }

  // Installed, each part reads its own key.
  InstallSettings(*s);
  EXPECT_EQ(UserController::BASE_URL, "http://a");
  EXPECT_EQ(NetworkManager::TimeoutSeconds, 1);
  EXPECT_EQ(NetworkManager::MaxAnswerBytes, 2097152u);
  EXPECT_EQ(DailyPuzzleManager::leaderboardAppKey, SECRET);
  EXPECT_EQ(ReviewPopupManager::androidAppURL, "https://store.example/details?id=jamgrid");
  InstallSettings(Settings{});
  EXPECT_EQ(TimeManager::TimeSourceUrl, "http://127.0.0.1:8787");
  EXPECT_GT(NetworkManager::MaxAnswerBytes, 1024u * 1024u) << "the default takes a whole saved game";
}

TEST(SettingsTest, TheCommandLineCarriesSettingsAndSets) {
  const char* argv[] = {"jamgrid", "--settings", "/tmp/s.json", "--set", "caFile=", "--set", "httpTimeoutSeconds=3"};
  std::string error;
  std::optional<AppOptions> o = ParseAppOptions(7, argv, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->SettingsFile, "/tmp/s.json");
  EXPECT_EQ(o->Sets, (std::vector<std::string>{"caFile=", "httpTimeoutSeconds=3"}));
  const char* bad[] = {"jamgrid", "--set", "novalue"};
  EXPECT_FALSE(ParseAppOptions(3, bad, &error));
  EXPECT_NE(error.find("--set: \"novalue\" is not KEY=VALUE"), std::string::npos) << error;
  EXPECT_NE(AppUsage("jamgrid").find("--set KEY=VALUE"), std::string::npos);
}

}  // namespace
}  // namespace jamgrid
