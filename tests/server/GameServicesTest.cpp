// The game-services calls over real HTTP on both stores, with the clock in the test's hands.
#include <httplib.h>

#include <set>
#include <thread>

#include "BoardServerFixture.h"
#include "GameServices.h"

namespace jamgrid::server::testing {
namespace {

// Plays the part of game installs that talk to a running server: they sign in, commit saves, link
// a second install, report progress and scores, and run into the limits. Most requests go through
// Call, which sends them on the fixture's client and has Convert turn the result into an Answer
// with status, raw text, parsed JSON and headers. SignIn exchanges a secret for the token that the
// later calls carry. Tests advance the shared clock instead of waiting for expiry or refills. The
// fixtures further down reuse all this and override Options() to choose their limits.
struct Answer {
  int status = 0;
  std::string body;
  Json json;
  httplib::Headers headers;
};

class GameServicesTest : public BoardTest {
 protected:
  // The base set-up comes first because the client needs the port of the server it starts. If it
  // skipped the test there may be no server to ask, so the method returns before touching it.
  void SetUp() override {
    BoardTest::SetUp();
    if (IsSkipped()) return;
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
  }

  // A failed connection throws, which ends the test with the transport error. A body that is not
  // JSON does not: with exceptions turned off the parser returns a discarded value, so raw save
  // data passes through here and is read from the body field.
  static Answer Convert(const httplib::Result& r) {
    if (!r) throw std::runtime_error("no answer: " + httplib::to_string(r.error()));
    return {r->status, r->body, Json::parse(r->body, nullptr, false), r->headers};
  }
  static httplib::Headers Auth(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

  // An empty token sends no Authorization header at all. GET ignores body and type, and a method
  // other than GET or PUT goes out as POST.
  Answer Call(const std::string& method, const std::string& target, const std::string& token = "",
              const std::string& body = "", const std::string& type = "application/json") {
    const httplib::Headers h = token.empty() ? httplib::Headers{} : Auth(token);
    if (method == "GET") return Convert(client->Get(target.c_str(), h));
    if (method == "PUT") return Convert(client->Put(target.c_str(), h, body, type.c_str()));
    return Convert(client->Post(target.c_str(), h, body, type.c_str()));
  }

  static std::string Secret(char fill) { return std::string(64, fill); }

  // The check is an EXPECT because ASSERT macros only work in functions that return void. If the
  // answer has no token the result is empty, and Call then treats later requests as signed out.
  std::string SignIn(const std::string& secret) {
    const Answer a = Call("POST", "/games/v1/sign-in", "", Json{{"secret", secret}}.dump());
    EXPECT_EQ(a.status, 200) << a.body;
    return a.json.value("token", "");
  }
  // The base is the version this save was built on, with 0 standing for a game that has not been
  // saved yet.
  Answer Commit(const std::string& token, int64_t base, const std::string& data) {
    return Call("PUT", "/games/v1/saves/USER_DATA/data?base=" + std::to_string(base), token, data,
                "application/octet-stream");
  }
  // The fallback is -1 because 0 is a real answer, the version of a game without saves.
  int64_t OpenVersion(const std::string& token) {
    return Call("GET", "/games/v1/saves/USER_DATA", token).json.value("version", int64_t{-1});
  }

  std::unique_ptr<httplib::Client> client;
};

TEST_P(GameServicesTest, SignInGivesATokenAndRefusesMalformedSecrets) {
  const std::string token = SignIn(Secret('a'));
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(SignIn(Secret('a')), token);  // a new session each time, same account
  EXPECT_EQ(Call("GET", "/games/v1/achievements", token).status, 200);
  // Hex digits in either case name the same secret.
  const std::string upper = SignIn(std::string(64, 'A'));
  // Version 0 is accepted as the base only if this account has no save yet. The data is then read
  // back through the lower-case secret, which proves that both spellings lead to one account.
  ASSERT_EQ(Commit(upper, 0, "mine").status, 200);
  EXPECT_EQ(Call("GET", "/games/v1/saves/USER_DATA/data", SignIn(Secret('a'))).body, "mine");

  // Besides missing and unparsable input, these cover a secret one digit short, a number where
  // text is expected, and 64 characters of the right length that are not hex digits.
  for (const std::string& body : {std::string("{}"), Json{{"secret", "abc"}}.dump(),
                                 Json{{"secret", std::string(63, 'a')}}.dump(), Json{{"secret", 7}}.dump(),
                                 std::string("not json"), Json{{"secret", Secret('g')}}.dump()}) {
    const Answer a = Call("POST", "/games/v1/sign-in", "", body);
    EXPECT_EQ(a.status, 400) << body;
    EXPECT_FALSE(a.json.contains("token")) << body;
  }
  EXPECT_EQ(Call("GET", "/games/v1/sign-in").status, 405);
}

TEST_P(GameServicesTest, MissingWrongOrExpiredTokensGet401AndChangeNothing) {
  const std::string token = SignIn(Secret('b'));
  ASSERT_EQ(Commit(token, 0, "first").status, 200);
  // The last case is the valid token with one character added, so a comparison that only looked at
  // the beginning would let it in.
  for (const std::string& bad : {std::string(""), std::string(64, '0'), std::string("short"), token + "0"}) {
    // Base 1 is the current version, so the commit would succeed with a good token and the 401 can
    // only come from the bad one.
    EXPECT_EQ(Commit(bad, 1, "overwritten").status, 401) << bad;
    EXPECT_EQ(Call("POST", "/games/v1/achievements/ACHIEVEMENT_MARS_CLEAR", bad, R"({"progress":100})").status, 401);
    EXPECT_EQ(Call("GET", "/games/v1/leaderboards", bad).status, 401);
  }
  // A token sent without the Bearer scheme is no token.
  EXPECT_EQ(Convert(client->Get("/games/v1/achievements", {{"Authorization", token}})).status, 401);

  // A session lasts 24 hours. It still works at 23:59:59 and is refused one second later, so the
  // successful read in between did not extend it.
  clock.Advance(std::chrono::hours(24) - std::chrono::seconds(1));
  EXPECT_EQ(Call("GET", "/games/v1/saves/USER_DATA", token).status, 200);
  clock.Advance(std::chrono::seconds(1));
  const Answer expired = Commit(token, 1, "overwritten");
  EXPECT_EQ(expired.status, 401);
  EXPECT_TRUE(expired.headers.count("WWW-Authenticate"));

  // A new sign-in with the same secret reaches the same account, where the save must still be the
  // one from before the refused commits.
  const std::string fresh = SignIn(Secret('b'));
  const Answer read = Call("GET", "/games/v1/saves/USER_DATA/data", fresh);
  EXPECT_EQ(read.body, "first");
  EXPECT_EQ(Call("GET", "/games/v1/achievements", fresh).json["achievements"][0]["progress"], 0.0);
}

TEST_P(GameServicesTest, SavedGamesCommitWithVersionsAndResolveStaleCommitsByTheBase) {
  const std::string token = SignIn(Secret('c'));
  EXPECT_EQ(OpenVersion(token), 0);
  const Answer empty = Call("GET", "/games/v1/saves/USER_DATA/data", token);
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");

  // The length is given because the data contains a zero byte, at which a plain C string would end
  // after two characters. Saves must survive as raw bytes.
  const std::string binary("v1\0\xff", 4);
  Answer a = Commit(token, 0, binary);
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.json["version"], 1);
  EXPECT_EQ(a.json["conflict"], false);
  EXPECT_EQ(Commit(token, 1, "v2").json["version"], 2);

  // Two saves that both opened version 2: the second is stale and the base version is kept.
  EXPECT_EQ(Commit(token, 2, "from device A").json["version"], 3);
  // The latest version is 3, so a commit based on 2 is stale. It still gets status 200 and a new
  // number, 4, but version 4 holds the data of version 2 and neither device's text is what a
  // reader now gets.
  a = Commit(token, 2, "from device B");
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.json["conflict"], true);
  EXPECT_EQ(a.json["version"], 4);
  Answer read = Call("GET", "/games/v1/saves/USER_DATA/data", token);
  EXPECT_EQ(read.body, "v2");
  ASSERT_TRUE(read.headers.count("Save-Version"));
  EXPECT_EQ(read.headers.find("Save-Version")->second, "4");

  // The same rule one step further back: version 5 is created with the bytes of version 1.
  a = Commit(token, 1, "older base");  // still kept: its data comes back
  EXPECT_EQ(a.json["conflict"], true);
  EXPECT_EQ(Call("GET", "/games/v1/saves/USER_DATA/data", token).body, binary);

  // A base from the future, or one no longer kept, changes nothing.
  EXPECT_EQ(Commit(token, 99, "future").status, 409);
  // Each round commits on the newest version, so none of these conflicts. After SAVE_HISTORY more
  // versions the first one has been dropped, and a base of 1, accepted a moment ago, now gets 409.
  for (int i = 0; i < SAVE_HISTORY; ++i) Commit(token, OpenVersion(token), "n" + std::to_string(i));
  const int64_t latest = OpenVersion(token);
  EXPECT_EQ(Commit(token, 1, "pruned").status, 409);
  EXPECT_EQ(OpenVersion(token), latest);

  // Saved games are per account and per name.
  const std::string other = SignIn(Secret('d'));
  EXPECT_EQ(OpenVersion(other), 0);
  EXPECT_EQ(Call("GET", "/games/v1/saves/OTHER", token).json["version"], 0);
  // The base must be given exactly once as a non-negative number. The last case leaves it out
  // altogether.
  for (const std::string bad : {"base=", "base=x", "base=-1", "base=1&base=2", ""}) {
    EXPECT_EQ(Call("PUT", "/games/v1/saves/USER_DATA/data?" + bad, token, "x").status, 400) << bad;
  }
  EXPECT_EQ(Call("GET", "/games/v1/saves/bad.name", token).status, 400);
}

// With one save at version 1, eight commits on base 1 must behave as if they came one after
// another. The first takes version 2, the other seven are stale and take 3 to 9, so the final
// version is 1 + 8 = 9.
TEST_P(GameServicesTest, SavesInQuickSuccessionFromOneBaseCommitExactlyOnce) {
  const std::string token = SignIn(Secret('7'));
  ASSERT_EQ(Commit(token, 0, "base").status, 200);
  constexpr int SAVES = 8;
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element and the vector is not
  // reallocated under them.
  std::vector<Answer> answers(SAVES);
  for (int i = 0; i < SAVES; ++i) {
    threads.emplace_back([&, i] {
      // A client per thread gives each save its own connection, so the requests can overlap.
      httplib::Client own("127.0.0.1", server->Port());
      answers[i] = Convert(own.Put("/games/v1/saves/USER_DATA/data?base=1", Auth(token), "save " + std::to_string(i),
                                   "application/octet-stream"));
    });
  }
  // The answers may be read only after every thread has finished writing.
  for (auto& t : threads) t.join();
  int committed = 0;
  std::set<int64_t> versions;
  int64_t winnerVersion = 0;
  for (int i = 0; i < SAVES; ++i) {
    ASSERT_EQ(answers[i].status, 200) << answers[i].body;
    versions.insert(answers[i].json["version"].get<int64_t>());
    if (answers[i].json["conflict"] == false) {
      ++committed;
      winnerVersion = answers[i].json["version"].get<int64_t>();
    }
  }
  EXPECT_EQ(committed, 1);
  EXPECT_EQ(versions.size(), static_cast<size_t>(SAVES));  // each commit got its own version
  EXPECT_EQ(OpenVersion(token), 1 + SAVES);
  // Only the first to arrive commits; every later one is stale and puts the base back.
  EXPECT_EQ(winnerVersion, 2);
  EXPECT_EQ(Call("GET", "/games/v1/saves/USER_DATA/data", token).body, "base");
}

TEST_P(GameServicesTest, SavedDataIsAtMostOneMegabyteOtherBodiesStaySmall) {
  const std::string token = SignIn(Secret('e'));
  // Exactly the largest size that is accepted; the commit further down adds a single byte to it.
  const std::string full(SAVED_GAME_MAX_BYTES, 'x');
  ASSERT_EQ(Commit(token, 0, full).status, 200);
  EXPECT_EQ(Call("GET", "/games/v1/saves/USER_DATA/data", token).body.size(), full.size());
  // Refused from its Content-Length before the body is read: the client sees the 413, or, when
  // the server closed while it was still sending, a failed write. Either way nothing is kept.
  const auto over = client->Put("/games/v1/saves/USER_DATA/data?base=1", Auth(token), full + "x",
                                "application/octet-stream");
  if (over) {
    EXPECT_EQ(over->status, 413);
  }
  // The refused upload may have left the old connection half used, so the next request starts on a
  // new one. Version 1 then shows that the oversized save was not stored.
  client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
  EXPECT_EQ(OpenVersion(token), 1);
  // Elsewhere the small limit holds.
  const Answer big = Call("POST", "/games/v1/achievements/ACHIEVEMENT_MARS_CLEAR", token,
                          R"({"progress":10})" + std::string(5000, ' '));
  // The trailing spaces leave the JSON valid, 15 characters of content and 5000 of padding, so
  // only the size can be the cause of the refusal.
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(big.json["error"]["status"], 413) << big.body;
}

TEST_P(GameServicesTest, LinkCodesJoinASecondInstallOnceAndExpire) {
  const std::string first = SignIn(Secret('1'));
  ASSERT_EQ(Commit(first, 0, "shared record").status, 200);
  EXPECT_EQ(Call("POST", "/games/v1/link-codes").status, 401);
  const Answer issued = Call("POST", "/games/v1/link-codes", first);
  ASSERT_EQ(issued.status, 200);
  const std::string code = issued.json["code"];
  EXPECT_EQ(code.size(), LINK_CODE_LENGTH);
  EXPECT_EQ(issued.json["expiresInSeconds"], 600);

  // Typed in lower case in groups, as players do.
  std::string typed = code;
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The later position is filled first so that it does not shift the earlier one: abcdefghijkl
  // becomes abcdefghij-kl and then abcde fghij-kl.
  typed.insert(10, "-");
  typed.insert(5, " ");
  const Answer joined = Call("POST", "/games/v1/link", "", Json{{"code", typed}, {"secret", Secret('2')}}.dump());
  ASSERT_EQ(joined.status, 200) << joined.body;
  const std::string second = joined.json["token"];
  EXPECT_EQ(Call("GET", "/games/v1/saves/USER_DATA/data", second).body, "shared record");
  // The second install's own secret now signs in to the shared account.
  EXPECT_EQ(Call("GET", "/games/v1/saves/USER_DATA/data", SignIn(Secret('2'))).body, "shared record");

  // This sends the code exactly as it was issued, so the refusal comes from its earlier use and
  // not from the spelling. The third secret then signs in to an account of its own, without the
  // shared save.
  const Answer again = Call("POST", "/games/v1/link", "", Json{{"code", code}, {"secret", Secret('3')}}.dump());
  EXPECT_EQ(again.status, 403);
  EXPECT_EQ(OpenVersion(SignIn(Secret('3'))), 0);

  const std::string late = Call("POST", "/games/v1/link-codes", first).json["code"];
  // Ten minutes are the 600 seconds announced above, so a code is already invalid at the very
  // moment its time is up.
  clock.Advance(std::chrono::minutes(10));
  EXPECT_EQ(Call("POST", "/games/v1/link", "", Json{{"code", late}, {"secret", Secret('4')}}.dump()).status, 403);
  // A code of the wrong length is a malformed request and gets 400, while a well-formed code that
  // cannot be redeemed gets 403.
  EXPECT_EQ(Call("POST", "/games/v1/link", "", Json{{"code", "ABC"}, {"secret", Secret('4')}}.dump()).status, 400);
}

TEST_P(GameServicesTest, AchievementProgressNeverGoesDownAndEveryAchievementIsListed) {
  const std::string token = SignIn(Secret('f'));
  // The id has to match the server's list letter for letter, so its spelling must not be changed
  // here alone.
  const std::string path = "/games/v1/achievements/ACHIEVEMENT_DAILY_CLAER_5TH";
  EXPECT_EQ(Call("POST", path, token, R"({"progress":40})").json["progress"], 40.0);
  // A lower value is not an error. The answer repeats the stored 40, so a client that has fallen
  // behind learns the real progress.
  EXPECT_EQ(Call("POST", path, token, R"({"progress":0})").json["progress"], 40.0);
  const Answer done = Call("POST", path, token, R"({"progress":100})");
  EXPECT_EQ(done.json["progress"], 100.0);
  EXPECT_EQ(done.json["unlocked"], true);
  for (const std::string bad : {R"({"progress":-1})", R"({"progress":100.5})", R"({"progress":"50"})", "{}"}) {
    EXPECT_EQ(Call("POST", path, token, bad).status, 400) << bad;
  }
  EXPECT_EQ(Call("POST", "/games/v1/achievements/NO_SUCH", token, R"({"progress":1})").status, 404);

  const Json list = Call("GET", "/games/v1/achievements", token).json["achievements"];
  // An ASSERT, because the lines below index up to element 35. Order counts too: the first and
  // last ids are fixed.
  ASSERT_EQ(list.size(), 36u);
  EXPECT_EQ(list[0]["id"], "ACHIEVEMENT_TUTORIAL_CLEAR");
  EXPECT_EQ(list[35]["id"], "ACHIEVEMENT_DAILY_10PERCENT");
  std::set<std::string> ids;
  for (const Json& a : list) {
    ids.insert(a["id"].get<std::string>());
    EXPECT_EQ(a["progress"], a["id"] == "ACHIEVEMENT_DAILY_CLAER_5TH" ? 100.0 : 0.0) << a.dump();
  }
  // The set drops repeats, so 36 entries here mean that no id is listed twice.
  EXPECT_EQ(ids.size(), 36u);
}

TEST_P(GameServicesTest, LeaderboardsKeepTheBestScoreAndShowAliasesNotIds) {
  std::vector<std::string> tokens;
  for (char c : std::string("5678")) tokens.push_back(SignIn(Secret(c)));
  const std::string board = "/games/v1/leaderboards/BASIC_CLEAR_BOARD/scores";
  // Player 0 has 12 and the others 40, 25 and 40, so player 0 is fourth however the tie between
  // the two 40s is settled.
  const int64_t scores[] = {12, 40, 25, 40};
  for (size_t i = 0; i < tokens.size(); ++i) {
    ASSERT_EQ(Call("POST", board, tokens[i], Json{{"score", scores[i]}}.dump()).status, 200);
  }
  // The lower score is accepted but changes nothing: the answer shows the best score, 12, and its
  // rank.
  const Answer lower = Call("POST", board, tokens[0], R"({"score":3})");
  EXPECT_EQ(lower.json["score"], 12);
  EXPECT_EQ(lower.json["rank"], 4);
  EXPECT_EQ(Call("POST", "/games/v1/leaderboards/CHALLENGE_STAR_BOARD/scores", tokens[0], R"({"score":9})").status, 200);
  for (const std::string bad : {R"({"score":-1})", R"({"score":1.5})", "{}"}) {
    EXPECT_EQ(Call("POST", board, tokens[0], bad).status, 400) << bad;
  }
  EXPECT_EQ(Call("POST", "/games/v1/leaderboards/NO_SUCH/scores", tokens[0], R"({"score":1})").status, 404);

  // Player 0 is fourth and so falls outside a top of 3, which is why the caller's own standing is
  // checked in the separate player entry.
  const Answer lists = Call("GET", "/games/v1/leaderboards?top=3", tokens[0]);
  ASSERT_EQ(lists.status, 200);
  const Json boards = lists.json["leaderboards"];
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0]["id"], "BASIC_CLEAR_BOARD");
  EXPECT_EQ(boards[0]["count"], 4);
  ASSERT_EQ(boards[0]["top"].size(), 3u);
  EXPECT_EQ(boards[0]["top"][0]["score"], 40);
  EXPECT_EQ(boards[0]["top"][1]["score"], 40);
  EXPECT_EQ(boards[0]["top"][2]["score"], 25);
  EXPECT_EQ(boards[0]["player"]["rank"], 4);
  EXPECT_EQ(boards[0]["player"]["score"], 12);
  EXPECT_EQ(boards[1]["player"]["rank"], 1);
  // Aliases are stable between calls and reveal neither the account nor any secret or token.
  const Json again = Call("GET", "/games/v1/leaderboards?top=3", tokens[1]).json["leaderboards"];
  // Another player asks this time. Comparing position by position also requires the two tied
  // players to come in the same order in both calls.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again[0]["top"][i]["alias"], boards[0]["top"][i]["alias"]);
  }
  const std::string text = lists.body;
  EXPECT_EQ(text.find("account"), std::string::npos);
  // Looking for just the first 16 characters catches a shortened secret or token as well as a
  // complete one.
  for (char c : std::string("5678")) EXPECT_EQ(text.find(Secret(c).substr(0, 16)), std::string::npos);
  for (const std::string& t : tokens) EXPECT_EQ(text.find(t.substr(0, 16)), std::string::npos);
  EXPECT_LT(boards[0]["top"][0]["alias"].get<std::string>().size(), 32u);
  EXPECT_EQ(Call("GET", "/games/v1/leaderboards?top=0", tokens[0]).status, 400);
}

TEST_P(GameServicesTest, TheAccessLogShowsNoSecretTokenOrCode) {
  const std::string token = SignIn(Secret('9'));
  const std::string code = Call("POST", "/games/v1/link-codes", token).json["code"];
  // Redeeming the code sends both it and a second secret through the server, so there is something
  // that could have been logged.
  Call("POST", "/games/v1/link", "", Json{{"code", code}, {"secret", Secret('8')}}.dump());
  const std::string log = server->StopAndReadAccessLog();
  // Without this check an empty log would pass, since the searches below succeed when nothing is
  // found.
  EXPECT_NE(log.find("/games/v1/sign-in"), std::string::npos) << log;
  // The hash of a secret must stay out of the log just like the secret itself.
  for (const std::string& hidden : {Secret('9'), Secret('8'), token, code, Sha256Hex(Secret('9'))}) {
    EXPECT_EQ(log.find(hidden), std::string::npos) << hidden;
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, GameServicesTest, StoreCases(), StoreName);

}  // namespace
}  // namespace jamgrid::server::testing

namespace jamgrid::server::testing {
namespace {

// Scores and progress are held to what every store and client reads back exactly.
TEST_P(GameServicesTest, ScoresAndProgressOutsideTheirRangeAreRefused) {
  const std::string token = SignIn(Secret('a'));
  const std::string board = "/games/v1/leaderboards/BASIC_CLEAR_BOARD/scores";
  struct Case {
    std::string body;
    int status;
  };
  // The highest accepted score is 2^53 - 1, up to which a double holds every whole number exactly;
  // one more is refused. 18446744073709551615 is 2^64 - 1, which would turn into -1 if forced into
  // a signed 64-bit integer. 1e3 is a whole number in value but is written as a floating-point
  // one, and that is refused too.
  for (const Case& c : std::vector<Case>{{R"({"score":9007199254740992})", 400},
                                         {R"({"score":9223372036854775807})", 400},
                                         {R"({"score":18446744073709551615})", 400},
                                         {R"({"score":-9223372036854775808})", 400},
                                         {R"({"score":-1})", 400},
                                         {R"({"score":1e3})", 400},
                                         {R"({"score":"12"})", 400},
                                         {R"({"score":0})", 200},
                                         {R"({"score":9007199254740991})", 200}}) {
    const Answer a = Call("POST", board, token, c.body);
    EXPECT_EQ(a.status, c.status) << c.body << " " << a.body;
  }
  const Json top = Call("GET", "/games/v1/leaderboards?top=1", token).json["leaderboards"][0];
  EXPECT_EQ(top["top"][0]["score"].get<int64_t>(), 9007199254740991) << top.dump();
  // Two posts were accepted, 0 and the maximum, but one account has one entry on a board.
  EXPECT_EQ(top["count"], 1);

  const std::string achievement = "/games/v1/achievements/ACHIEVEMENT_MARS_CLEAR";
  // 1e400 is too large for a double, and the next two miss the range by so little that any
  // rounding before the check would let them in. Minus zero equals zero and is therefore within
  // range.
  for (const Case& c : std::vector<Case>{{R"({"progress":1e400})", 400},
                                         {R"({"progress":-1e-300})", 400},
                                         {R"({"progress":100.00000000001})", 400},
                                         {R"({"progress":null})", 400},
                                         {R"({"progress":-0.0})", 200}}) {
    const Answer a = Call("POST", achievement, token, c.body);
    EXPECT_EQ(a.status, c.status) << c.body << " " << a.body;
  }
  const Answer zero = Call("POST", achievement, token, R"({"progress":-0.0})");
  // The text is searched because -0.0 == 0.0 holds, so comparing numbers would not notice a stored
  // minus sign.
  EXPECT_EQ(zero.body.find("-0"), std::string::npos) << "minus zero is zero: " << zero.body;
  EXPECT_EQ(Call("GET", "/games/v1/achievements", token).status, 200);
}

class GameServicesLimitTest : public GameServicesTest {
 protected:
  ServerOptions Options() override {
    ServerOptions o;
    o.rateLimitPerMinute = 5;
    o.games.linkAttemptsPerMinute = 0;
    o.games.linkGuessesPerMinute = 0;
    return o;
  }
};

// Signed-in calls count against the account, so players behind one address are not each other's
// limit; calls without a session count against the address.
TEST_P(GameServicesLimitTest, SignedInCallsAreLimitedPerAccountTheRestPerAddress) {
  // A sign-in has no session yet, so both of these are charged to the address: 5 - 2 leaves 3, the
  // number of 401 answers further down.
  const std::string a = SignIn(Secret('a'));
  const std::string b = SignIn(Secret('b'));  // the address has three requests left
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call("GET", "/games/v1/achievements", a).status, 200) << i;
  const Answer refused = Call("GET", "/games/v1/achievements", a);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json["error"]["status"], 429);
  EXPECT_TRUE(refused.headers.count("Retry-After"));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call("GET", "/games/v1/achievements", b).status, 200) << i;
  EXPECT_EQ(Call("GET", "/games/v1/achievements", b).status, 429);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call("GET", "/games/v1/achievements").status, 401) << i;
  EXPECT_EQ(Call("GET", "/games/v1/achievements").status, 429);
  // The address is used up by now, so 429 instead of 401 shows that an unknown token is charged
  // there and does not get an allowance of its own.
  EXPECT_EQ(Call("GET", "/games/v1/achievements", std::string(64, '0')).status, 429) << "a wrong token is no account";
  // 60 seconds divided by 5 requests is 12 seconds for each one regained.
  clock.Advance(std::chrono::seconds(12));  // five a minute: one more each
  EXPECT_EQ(Call("GET", "/games/v1/achievements", a).status, 200);
  EXPECT_EQ(Call("GET", "/games/v1/achievements", a).status, 429);
  EXPECT_EQ(Call("GET", "/games/v1/achievements", b).status, 200);
}

class LinkLimitTest : public GameServicesTest {
 protected:
  // The two link limits come from members that a derived fixture must set before the server is set
  // up. Zero turns a limit off: each of the two fixtures below sets one and leaves the other at 0,
  // so that a 429 has only one possible source.
  ServerOptions Options() override {
    ServerOptions o;
    o.rateLimitPerMinute = 0;
    o.games.linkAttemptsPerMinute = linkAttempts;
    o.games.linkGuessesPerMinute = linkGuesses;
    return o;
  }
  Answer Link(const std::string& code, char secret = '9') {
    return Call("POST", "/games/v1/link", "", Json{{"code", code}, {"secret", Secret(secret)}}.dump());
  }
  // It has the proper length, so it passes the check of the form and is refused as a wrong code,
  // with 403 and not 400.
  static std::string Wrong() { return std::string(LINK_CODE_LENGTH, 'Z'); }
  int linkAttempts = 0;
  int linkGuesses = 0;
};

class LinkAttemptsPerAddress : public LinkLimitTest {
 protected:
  void SetUp() override {
    // Assigned before the base set-up, because a value set after the server has its options would
    // have no effect.
    linkAttempts = 3;
    LinkLimitTest::SetUp();
  }
};

TEST_P(LinkAttemptsPerAddress, AreHeldFarBelowTheGeneralLimit) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Link(Wrong()).status, 403) << i;
  const Answer refused = Link(Wrong());
  EXPECT_EQ(refused.status, 429);
  ASSERT_TRUE(refused.headers.count("Retry-After"));
  // At three a minute an attempt comes back every 20 seconds, and since the clock has not moved
  // the full wait is reported.
  EXPECT_EQ(refused.headers.find("Retry-After")->second, "20");
  // Other calls of the same address go on.
  EXPECT_FALSE(SignIn(Secret('1')).empty());
  clock.Advance(std::chrono::seconds(20));
  EXPECT_EQ(Link(Wrong()).status, 403);
  EXPECT_EQ(Link(Wrong()).status, 429);
}

class LinkGuessBackoff : public LinkLimitTest {
 protected:
  void SetUp() override {
    linkGuesses = 3;
    LinkLimitTest::SetUp();
  }
};

// Wrong codes from anywhere empty one server-wide budget; then every link attempt waits, a right
// code too, and each dry spell soon after the last doubles the wait.
TEST_P(LinkGuessBackoff, WrongGuessesPilingUpMakeEveryAttemptWaitLongerEachTime) {
  const std::string owner = SignIn(Secret('1'));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Link(Wrong()).status, 403) << i;
  // Issued once the budget is already empty, which shows that asking for a code is not held up,
  // only redeeming one.
  const std::string code = Call("POST", "/games/v1/link-codes", owner).json["code"];
  Answer waiting = Link(code);
  EXPECT_EQ(waiting.status, 429) << waiting.body;
  EXPECT_EQ(waiting.headers.find("Retry-After")->second, "1");
  clock.Advance(std::chrono::seconds(1));
  EXPECT_EQ(Link(code).status, 200) << "the code was not used up by the refused attempt";

  // After a wait a single wrong guess is let through to a 403, and that one starts the next wait.
  // The waits seen here are 1, 2 and 4 seconds.
  EXPECT_EQ(Link(Wrong()).status, 403);  // dry again at once: two seconds now
  waiting = Link(Wrong());
  EXPECT_EQ(waiting.status, 429);
  EXPECT_EQ(waiting.headers.find("Retry-After")->second, "2");
  clock.Advance(std::chrono::seconds(2));
  EXPECT_EQ(Link(Wrong()).status, 403);  // and four
  EXPECT_EQ(Link(Wrong()).headers.find("Retry-After")->second, "4");

  // A quiet stretch refills the budget and the back-off starts over.
  clock.Advance(std::chrono::minutes(20));
  // Two wrong guesses in a row now both get 403. During the back-off the second would have been
  // told to wait.
  EXPECT_EQ(Link(Wrong()).status, 403);
  EXPECT_EQ(Link(Wrong()).status, 403);
}

// A derived fixture does not inherit the TEST_P cases of GameServicesTest, and its own cases run
// only through an instantiation, so a new fixture needs a line here.
INSTANTIATE_TEST_SUITE_P(Stores, GameServicesLimitTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Redis), StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, LinkAttemptsPerAddress, ::testing::Values(StoreKind::Sqlite), StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, LinkGuessBackoff, ::testing::Values(StoreKind::Sqlite, StoreKind::Redis), StoreName);

}  // namespace
}  // namespace jamgrid::server::testing
