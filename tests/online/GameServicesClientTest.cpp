// The game-services client and the platform on it, against the real jamgrid-server (SQLite in a
// scratch folder, on a free loopback port): sign-in by the install's secret, the cloud copy
// merged into the record, every local save reaching the cloud, stale commits, reports, link
// codes between two installs, and everything staying quiet when the server is away.
#include <nlohmann/json.hpp>

#include <set>

#include "OnlineWorld.h"
#include "online/GameServiceManager.h"
#include "online/GameServicePlatform.h"
#include "online/RetryBackoff.h"
#include "services/PlatformDependent.h"
#include "support/ServerProcesses.h"

namespace jamgrid::test {
namespace {

using G = GameServiceManager;
using Json = nlohmann::json;
using engine::LogLevel;

class GameServicesClientTest : public OnlineWorld {
 protected:
  GameServicesClientTest() : server({"--rate-limit", "0"}) {
    G::ServerUrl = server.BaseUrl();
    Install(prefs);
  }
  ~GameServicesClientTest() override {
    Settle();
    platform.reset();
    G::SetPreferences(nullptr);
    G::Reset();
    if (NetworkManager* n = NetworkManager::Existing()) n->CloseIdleConnections();
  }

  // A fresh run of the game on the data folder `store`: its record, its secret, signed out.
  void Install(engine::PreferenceStore& store) {
    Settle();
    platform.reset();
    UserData::ResetInstance();
    UserDataEnvironment env;
    env.prefs = &store;
    env.catalog = catalog.get();
    env.userId = "device";
    UserData::SetEnvironment(env);
    G::Reset();
    G::SetPreferences(&store);
    platform = std::make_unique<GameServicePlatform>(&retryClock);
  }
  // Start-up as the game flow runs it; waits for sign-in, the cloud read and the merge's save.
  void StartUp() {
    UserData::Instance();
    PlatformDependent::Init();
    PlatformDependent::Login();
    Settle();
  }
  void Settle() {
    for (int round = 0; round < 6; ++round) {
      StepUntil([] { return !NetworkManager::Existing() || NetworkManager::Existing()->InFlight() == 0; });
      Step(2);
    }
  }

  // The server as another client of the same account sees it (signed in with `store`'s secret).
  Json Get(engine::PreferenceStore& store, const std::string& path, std::string* raw = nullptr) {
    httplib::Client client(server.Host(), server.Port());
    const std::string secret = store.GetString(G::SecretKey, "");
    auto in = client.Post("/games/v1/sign-in", Json{{"secret", secret}}.dump(), "application/json");
    EXPECT_TRUE(in && in->status == 200);
    if (!in || in->status != 200) return {};
    const std::string token = Json::parse(in->body)["token"];
    auto res = client.Get("/games/v1" + path, {{"Authorization", "Bearer " + token}});
    if (!res) return {};
    if (raw) *raw = res->body;
    return Json::parse(res->body, nullptr, false);
  }
  std::string CloudText(engine::PreferenceStore& store) {
    std::string raw;
    Get(store, "/saves/USER_DATA/data", &raw);
    return raw;
  }
  double Progress(engine::PreferenceStore& store, const std::string& id) {
    const Json doc = Get(store, "/achievements");
    for (const Json& a : doc["achievements"])
      if (a["id"] == id) return a["progress"].get<double>();
    return -1;
  }
  int64_t BoardScore(engine::PreferenceStore& store, const std::string& id) {
    const Json doc = Get(store, "/leaderboards");
    for (const Json& b : doc["leaderboards"])
      if (b["id"] == id) return b["player"].is_null() ? -1 : b["player"]["score"].get<int64_t>();
    return -2;
  }
  static std::set<std::string> Set(std::initializer_list<const char*> keys) { return {keys.begin(), keys.end()}; }
  // Information lines that start with `start`.
  size_t InfoLines(const std::string& start) {
    size_t n = 0;
    for (const auto& l : log.Lines()) n += l.Level == LogLevel::Info && l.Text.rfind(start, 0) == 0;
    return n;
  }

  testsupport::JamgridServerProcess server;
  engine::ManualDeviceClock retryClock;  // the sign-in's back-off
  std::unique_ptr<GameServicePlatform> platform;
  engine::MemoryPreferenceStore otherPrefs;
};

TEST_F(GameServicesClientTest, FirstStartMakesASecretSignsInAndLogsEachStep) {
  StartUp();
  const std::string secret = prefs.GetString(G::SecretKey, "");
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(secret, G::NewSecret());
  EXPECT_TRUE(G::IsSignedIn());
  EXPECT_FALSE(G::Alias().empty());
  for (const char* line : {"Login", "Login End", "Game Service Login Success : signed in as ", "User Data Loaded : "})
    EXPECT_TRUE(log.Contains(LogLevel::Info, line)) << line;
  // The secret and the session token appear in no log line, here or in the server's.
  for (const auto& l : log.Lines()) EXPECT_EQ(l.Text.find(secret), std::string::npos) << l.Text;
  EXPECT_EQ(server.AccessLog().find(secret), std::string::npos);

  // The next run of the same data folder signs in to the same account: one alias.
  const std::string alias = G::Alias();
  Install(prefs);
  StartUp();
  EXPECT_EQ(G::Alias(), alias);
  EXPECT_EQ(prefs.GetString(G::SecretKey, ""), secret);
}

TEST_F(GameServicesClientTest, ABadStoredSecretIsKeptAndSignInFailsClearly) {
  prefs.SetString(G::SecretKey, "not-a-secret");
  StartUp();
  EXPECT_FALSE(G::IsSignedIn());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Game Service Login Failed : the secret stored under GAME_SERVICE_SECRET"));
  EXPECT_EQ(prefs.GetString(G::SecretKey, ""), "not-a-secret");
}

TEST_F(GameServicesClientTest, EveryLocalSaveReachesTheCloudAndTwoQuickSavesEndWithTheLast) {
  StartUp();
  UserData& u = UserData::Instance();
  u.ClearBasic("Earth_1");
  Settle();
  EXPECT_EQ(CloudText(prefs), prefs.GetString("USER_DATA"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Save Success : " + prefs.GetString("USER_DATA")));

  // Saves in the same frame run side by side and may land in any order, or stale (the server
  // then keeps the base): whatever happened, the cloud ends with the last local save.
  for (int burst = 0; burst < 4; ++burst) {
    u.ClearBasic("Earth_" + std::to_string(10 + burst));
    u.ClearChallenge("Earth_" + std::to_string(20 + burst), 8);
    u.AddHintCount(1);
    Settle();
    EXPECT_EQ(CloudText(prefs), prefs.GetString("USER_DATA")) << "burst " << burst;
  }
}

TEST_F(GameServicesClientTest, StaleAndUnknownBasesAnswerAsTheServerDecided) {
  StartUp();
  std::optional<SavedGameHandle> opened;
  G::OpenSavedGame("USER_DATA", [&](SavedGameRequestStatus s, const SavedGameHandle& g) {
    EXPECT_EQ(s, SavedGameRequestStatus::Success);
    opened = g;
  });
  Settle();
  ASSERT_TRUE(opened);
  std::vector<std::pair<SavedGameRequestStatus, SavedGameHandle>> answers;
  auto keep = [&](SavedGameRequestStatus s, const SavedGameHandle& g) { answers.emplace_back(s, g); };
  G::SaveGame(*opened, "first", keep);
  Settle();
  G::SaveGame(*opened, "second", keep);  // based on the version "first" replaced
  Settle();
  SavedGameHandle future = *opened;
  future.Version += 50;
  G::SaveGame(future, "third", keep);
  Settle();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].first, SavedGameRequestStatus::Success);
  EXPECT_FALSE(answers[0].second.Conflict);
  EXPECT_EQ(answers[1].first, SavedGameRequestStatus::Success);
  EXPECT_TRUE(answers[1].second.Conflict);
  EXPECT_EQ(answers[2].first, SavedGameRequestStatus::ConflictError);
  // The stale commit kept the base (nothing was there before "first").
  EXPECT_EQ(CloudText(prefs), "");
}

TEST_F(GameServicesClientTest, TheCloudCopyIsMergedAfterSignInAndWrittenBack) {
  // The cloud holds another device's record: a Challenge clear, more hints, a daily clear.
  prefs.SetString(G::SecretKey, G::NewSecret());
  {
    httplib::Client client(server.Host(), server.Port());
    auto in = client.Post("/games/v1/sign-in", Json{{"secret", prefs.GetString(G::SecretKey)}}.dump(),
                          "application/json");
    ASSERT_TRUE(in && in->status == 200);
    const std::string token = Json::parse(in->body)["token"];
    const std::string cloud =
        R"({"undoCount":2,"hintCount":8,"retryCount":0,"tutorialStep":3,"basic_clears":["Earth_5"],)"
        R"("basic_and_challenge_clears":[],"challenge_moves":[{"key":"Earth_1","move":8}],"show_stage_ads":[],)"
        R"("daily_puzzle_clears":["20260301"],"played_stages":[],"played_stages_basic":[],"firstDailyState":2,)"
        R"("coin":40,"purchasedSkins":["Basic"],"selectedSkins":["Basic"],"timestamp":100})";
    auto put = client.Put("/games/v1/saves/USER_DATA/data?base=0", {{"Authorization", "Bearer " + token}}, cloud,
                          "application/octet-stream");
    ASSERT_TRUE(put && put->status == 200);
  }
  UserData& u = UserData::Instance();
  u.ClearBasic("Earth_2");
  u.ClearBasic("Earth_1");
  StartUp();
  EXPECT_EQ(u.TutorialStep, 3);
  EXPECT_EQ(u.HintCount, 8);
  EXPECT_EQ(u.BasicClear, Set({"Earth_2", "Earth_5"}));  // Earth_1 moved to the Challenge clears
  EXPECT_EQ(u.ChallengeMove.count("Earth_1"), 1u);
  EXPECT_EQ(u.DailyPuzzleClears, Set({"20260301"}));
  // The merge ends with a save: the cloud copy is the merged record.
  EXPECT_EQ(CloudText(prefs), prefs.GetString("USER_DATA"));
}

TEST_F(GameServicesClientTest, ReportsReachTheServerAndProgressNeverGoesDown) {
  // Past the tutorial's second stage (finished while signed out), sign-in reports the tutorial.
  UserData& u = UserData::Instance();
  u.TutorialStep = 2;
  StartUp();
  EXPECT_EQ(Progress(prefs, "ACHIEVEMENT_TUTORIAL_CLEAR"), 100);
  u.ClearBasic("Earth_1");
  u.ClearChallenge("Earth_2", 8);
  GameAchievementManager::SendAchievement(PlatformDependent::ACHIEVEMENT_DAILY_CLAER_5TH, 40);
  Settle();
  GameAchievementManager::SendAchievement(PlatformDependent::ACHIEVEMENT_DAILY_CLAER_5TH, 0);
  Settle();
  EXPECT_EQ(BoardScore(prefs, "BASIC_CLEAR_BOARD"), 2);
  EXPECT_EQ(BoardScore(prefs, "CHALLENGE_STAR_BOARD"), u.TotalStar);
  EXPECT_EQ(Progress(prefs, "ACHIEVEMENT_DAILY_CLAER_5TH"), 40);

  // The lists the screens show.
  std::vector<LeaderboardView> boards;
  std::vector<AchievementView> achievements;
  G::LoadLeaderboards(10, [&](bool ok, const std::vector<LeaderboardView>& b) {
    EXPECT_TRUE(ok);
    boards = b;
  });
  G::LoadAchievements([&](bool ok, const std::vector<AchievementView>& a) {
    EXPECT_TRUE(ok);
    achievements = a;
  });
  Settle();
  ASSERT_EQ(boards.size(), 2u);
  ASSERT_TRUE(boards[0].Player);
  EXPECT_EQ(boards[0].Player->Rank, 1);
  EXPECT_EQ(boards[0].Player->Alias, G::Alias());
  ASSERT_EQ(boards[0].Top.size(), 1u);
  EXPECT_TRUE(boards[0].Top[0].IsPlayer);
  ASSERT_EQ(achievements.size(), 36u);
  EXPECT_EQ(achievements[0].Id, "ACHIEVEMENT_TUTORIAL_CLEAR");
}

TEST_F(GameServicesClientTest, WithTheServerDownNothingIsSentShownOrLost) {
  G::ServerUrl = "http://127.0.0.1:" + std::to_string(ClosedPort());
  struct CountingScreens : GameServiceScreens {
    int opened = 0;
    void OpenLeaderBoardScreen() override { ++opened; }
    void OpenAchievementScreen() override { ++opened; }
  } counting;
  int& screens = counting.opened;
  G::SetScreens(&counting);
  StartUp();
  EXPECT_FALSE(G::IsSignedIn());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Game Service Login Failed : no answer from"));
  log.Clear();
  UserData& u = UserData::Instance();
  u.ClearBasic("Earth_1");
  GameAchievementManager::SendAchievement(PlatformDependent::ACHIEVEMENT_MARS_CLEAR, 100);
  PlatformDependent::ShowLeaderBoard();
  PlatformDependent::ShowAchievement();
  EXPECT_EQ(NetworkManager::Instance().InFlight(), 0u);
  EXPECT_EQ(screens, 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_NE(prefs.GetString("USER_DATA").find("Earth_1"), std::string::npos);

  // The next start, with the server back, signs in and the cloud gets the whole record.
  G::ServerUrl = server.BaseUrl();
  Install(prefs);
  StartUp();
  EXPECT_TRUE(G::IsSignedIn());
  UserData::Instance().ClearBasic("Earth_2");
  Settle();
  EXPECT_NE(CloudText(prefs).find("Earth_1"), std::string::npos);
}

TEST_F(GameServicesClientTest, AFailedSignInIsRetriedOnItsBackOffAndTheSavesHeldMeanwhileGoUpAfterTheRead) {
  G::ServerUrl = "http://127.0.0.1:" + std::to_string(ClosedPort());
  StartUp();
  EXPECT_FALSE(G::IsSignedIn());
  UserData& u = UserData::Instance();
  u.ClearBasic("Earth_1");
  u.ClearBasic("Earth_2");
  G::ServerUrl = server.BaseUrl();
  Step(30);
  EXPECT_FALSE(G::IsSignedIn()) << "nothing before the back-off's time";
  EXPECT_EQ(InfoLines("Login"), 2u) << "one sign-in: Login and Login End";
  retryClock.Now += RetryBackoff::FirstDelaySeconds * (1 + RetryBackoff::Jitter);
  ASSERT_TRUE(StepUntil([] { return G::IsSignedIn(); }));
  Settle();
  EXPECT_EQ(CloudText(prefs), prefs.GetString("USER_DATA")) << "the newest record went up once the read was done";
  EXPECT_NE(CloudText(prefs).find("Earth_2"), std::string::npos);
  EXPECT_EQ(InfoLines("Save Success : "), 1u) << "the held saves went up as one";
  // Signed in: no more attempts, whatever the clock says.
  retryClock.Now += 3600;
  Step(10);
  EXPECT_EQ(InfoLines("Game Service Login Success"), 1u);
}

TEST_F(GameServicesClientTest, ASaveDuringTheCloudReadWaitsForTheMergeAndKeepsTheOtherDevicesProgress) {
  // The other device's record in the cloud.
  prefs.SetString(G::SecretKey, G::NewSecret());
  {
    httplib::Client client(server.Host(), server.Port());
    auto in = client.Post("/games/v1/sign-in", Json{{"secret", prefs.GetString(G::SecretKey)}}.dump(),
                          "application/json");
    ASSERT_TRUE(in && in->status == 200);
    const std::string token = Json::parse(in->body)["token"];
    const std::string cloud =
        R"({"undoCount":5,"hintCount":5,"retryCount":0,"tutorialStep":3,"basic_clears":["Earth_5","Earth_6"],)"
        R"("basic_and_challenge_clears":[],"challenge_moves":[],"show_stage_ads":[],"daily_puzzle_clears":[],)"
        R"("played_stages":[],"played_stages_basic":[],"firstDailyState":1,"coin":0,"purchasedSkins":["Basic"],)"
        R"("selectedSkins":["Basic"],"timestamp":100})";
    auto put = client.Put("/games/v1/saves/USER_DATA/data?base=0", {{"Authorization", "Bearer " + token}}, cloud,
                          "application/octet-stream");
    ASSERT_TRUE(put && put->status == 200);
  }
  UserData& u = UserData::Instance();
  PlatformDependent::Init();
  PlatformDependent::Login();
  ASSERT_TRUE(StepUntil([] { return G::IsSignedIn(); }));
  // Signed in, the cloud read just sent: a clear lands now.
  u.ClearBasic("Earth_3");
  Settle();
  EXPECT_EQ(u.BasicClear, Set({"Earth_3", "Earth_5", "Earth_6"}));
  const std::string cloud = CloudText(prefs);
  EXPECT_EQ(cloud, prefs.GetString("USER_DATA"));
  for (const char* key : {"Earth_3", "Earth_5", "Earth_6"}) EXPECT_NE(cloud.find(key), std::string::npos) << key;
}

TEST_F(GameServicesClientTest, ACloudCopyLargerThanTheServerKeepsNeverReachesTheMerge) {
  LoopbackServer fake;
  std::atomic<int> declared{0}, dataAsked{0};
  fake.Http().Post("/games/v1/sign-in", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(Json{{"token", std::string(64, 'a')}, {"alias", "Big Saver"}}.dump(), "application/json");
  });
  fake.Http().Get("/games/v1/saves/USER_DATA", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(Json{{"version", 3}, {"size", declared.load()}}.dump(), "application/json");
  });
  // A record that reads well, padded past the server's limit.
  const std::string padded = R"({"tutorialStep":3,"basic_clears":["Earth_9"])" +
                             std::string(G::SavedGameMaxBytes, ' ') + "}";
  fake.Http().Get("/games/v1/saves/USER_DATA/data", [&](const httplib::Request&, httplib::Response& res) {
    ++dataAsked;
    res.set_content(padded, "application/octet-stream");
  });
  G::ServerUrl = fake.Url();
  struct Case {
    const char* name;
    int declared;
    int dataAsked;
  } cases[] = {{"declared small", 40, 1}, {"declared large", static_cast<int>(padded.size()), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    declared = c.declared;
    dataAsked = 0;
    log.Clear();
    Install(prefs);
    StartUp();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "User Data Load Error : TooLargeError"));
    EXPECT_EQ(dataAsked, c.dataAsked);
    EXPECT_EQ(UserData::Instance().BasicClear.count("Earth_9"), 0u);
  }
}

TEST_F(GameServicesClientTest, ASecondInstallLinkedByCodeSharesTheMergedRecord) {
  // Install A: signed in, some progress in the cloud, a code for the second device.
  StartUp();
  UserData::Instance().ClearBasic("Earth_1");
  Settle();
  std::string code;
  G::RequestLinkCode([&](bool ok, const std::string& c) {
    EXPECT_TRUE(ok) << c;
    code = c;
  });
  Settle();
  ASSERT_EQ(code.size(), 15u);
  const std::string aliasA = G::Alias();

  // Install B: its own account and progress first; a wrong code changes nothing.
  Install(otherPrefs);
  StartUp();
  UserData::Instance().ClearBasic("Earth_2");
  Settle();
  ASSERT_NE(G::Alias(), aliasA);
  std::optional<bool> linked;
  G::LinkWithCode(std::string(15, 'Z'), [&](bool ok, bool, const std::string&) { linked = ok; });
  Settle();
  EXPECT_EQ(linked, false);
  EXPECT_FALSE(G::LinkedThisRun());
  // Typed in lower case in groups, as a player might.
  std::string typed = code.substr(0, 5) + "-" + code.substr(5, 5) + " " + code.substr(10);
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  G::LinkWithCode(typed, [&](bool ok, bool, const std::string&) { linked = ok; });
  Settle();
  EXPECT_EQ(linked, true);
  EXPECT_TRUE(G::LinkedThisRun());
  EXPECT_EQ(G::Alias(), aliasA);
  // Until B's next start its saves stay local: the shared cloud copy is not overwritten.
  UserData::Instance().ClearBasic("Earth_3");
  Settle();
  EXPECT_EQ(CloudText(prefs).find("Earth_3"), std::string::npos);
  // The code was used once.
  G::LinkWithCode(code, [&](bool ok, bool, const std::string&) { linked = ok; });
  Settle();
  EXPECT_EQ(linked, false);

  // B's next start: same account as A, cloud copy merged in and written back.
  Install(otherPrefs);
  StartUp();
  EXPECT_EQ(G::Alias(), aliasA);
  EXPECT_EQ(UserData::Instance().BasicClear, Set({"Earth_1", "Earth_2", "Earth_3"}));
  // A's next start receives the merged record.
  Install(prefs);
  StartUp();
  EXPECT_EQ(UserData::Instance().BasicClear, Set({"Earth_1", "Earth_2", "Earth_3"}));
  EXPECT_EQ(CloudText(prefs), prefs.GetString("USER_DATA"));
}

}  // namespace
}  // namespace jamgrid::test
