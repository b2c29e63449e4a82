/*
 * Turns the game's calls into HTTP requests and the answers into typed results for callbacks.
 * Sign-in and linking post this install's secret, and TakeSession puts the returned token into one
 * shared session, which the other requests send as a bearer header. Those requests check
 * IsSignedIn first; when signed out they report failure inside the call itself or do nothing. JSON
 * answers are read through small field readers that swap a missing or mistyped field for a default
 * instead of throwing. Saved games need an order: OpenSavedGame yields the handle that LoadGame
 * and SaveGame take. SetPreferences must come before Init for the secret to be made there.
 */
#include "online/GameServiceManager.h"

#include <openssl/rand.h>

#include <cctype>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "online/DailyPuzzleManager.h"
#include "online/NetworkManager.h"

namespace jamgrid {

namespace {

using Json = nlohmann::json;

// Not owned: the store has to outlive every call that reaches Secret.
engine::PreferenceStore* servicePrefs = nullptr;

// An empty token is what signed out means here; IsSignedIn looks at nothing else.
struct Session {
  std::string token;  // never logged; only ever sent in the Authorization header
  std::string alias;
  // True only between sending a sign-in and its answer, so two cannot overlap.
  bool loginStarted = false;
};
Session session;

constexpr const char* API = "/games/v1";

// The cast matters: isxdigit is undefined for negative values, which a plain char can hold. Both
// digit cases pass, and an empty string fails on its length.
bool IsHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// This install's secret, made on first use; "" when there is no preference store.
std::string Secret() {
  if (!servicePrefs) return "";
  std::string secret = servicePrefs->GetString(GameServiceManager::SecretKey, "");
  // NewSecret throws before anything is stored, so a failed random source leaves the key empty and
  // a later call tries again. Callers have to catch that exception.
  if (secret.empty()) {
    secret = GameServiceManager::NewSecret();
    servicePrefs->SetString(GameServiceManager::SecretKey, secret);
  }
  return secret;
}

// The server's own words from an error answer, else the status.
std::string Refusal(const HttpResponse& r) {
  if (!r.Error.empty()) return "no answer from " + GameServiceManager::ServerUrl + " (" + r.Error + ")";
  std::string message;
  // With exceptions turned off, a body that is not JSON gives a discarded value, which fails
  // is_object, so the message just stays empty.
  const Json doc = Json::parse(r.Body, nullptr, false);
  // The contains check must come first: on a const object, operator[] with a missing key is
  // undefined.
  if (doc.is_object() && doc.contains("error") && doc["error"].is_object()) {
    const Json& e = doc["error"];
    if (e.contains("message") && e["message"].is_string()) message = e["message"].get<std::string>();
  }
  // For example, status 403 with {"error":{"message":"code used"}} gives "refused with HTTP 403:
  // code used"; without a message it ends after the number.
  return "refused with HTTP " + std::to_string(r.Status) + (message.empty() ? "" : ": " + message);
}

// The transport error is tested first because Status means nothing without an answer. The three
// special codes come before the general range test, which would otherwise turn them into
// ServerError.
SavedGameRequestStatus StatusOf(const HttpResponse& r) {
  using S = SavedGameRequestStatus;
  if (!r.Error.empty()) return S::NetworkError;
  if (r.Status == 401) return S::AuthenticationError;
  if (r.Status == 409) return S::ConflictError;
  if (r.Status == 413) return S::TooLargeError;
  if (r.Status < 200 || r.Status >= 300) return S::ServerError;
  return S::Success;
}

// Path goes into the URL as given, so callers percent-encode names beforehand. A null contentType
// leaves that header out. Only sign-in and link pass withToken as false, since they prove
// themselves by the secret and are what produces a token.
void Send(const std::string& method, const std::string& path, const std::string& body, const char* contentType,
          bool withToken, NetworkManager::ResponseDelegate done) {
  HttpRequest request{.Method = method, .Url = GameServiceManager::ServerUrl + API + path, .Body = body, .Headers = {}};
  if (contentType) request.Headers.push_back(std::string("Content-Type: ") + contentType);
  // A saved game may pass curl's size for asking leave first; the server takes it at once.
  request.Headers.push_back("Expect:");
  if (withToken) request.Headers.push_back("Authorization: Bearer " + session.token);
  NetworkManager::Instance().Send(request, std::move(done));
}

// An object answer, or nothing when the body is not one.
std::optional<Json> ObjectOf(const HttpResponse& r) {
  Json doc = Json::parse(r.Body, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  return doc;
}

// A fraction such as 5.0 or a quoted "5" also gives 0. The caller cannot tell that from a real 0,
// so the saved-game code checks separately that "version" is present.
int64_t IntOf(const Json& doc, const char* name) {
  auto it = doc.find(name);
  return it != doc.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

std::string TextOf(const Json& doc, const char* name) {
  auto it = doc.find(name);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : "";
}

// The sign-in and link answers: {"token","expiresInSeconds","alias"}.
bool TakeSession(const HttpResponse& r) {
  const auto doc = ObjectOf(r);
  if (!doc) return false;
  const std::string token = TextOf(*doc, "token");
  // Checked before anything is written: a bad answer leaves the earlier session whole, which
  // matters when linking while already signed in.
  if (!IsHex64(token)) return false;
  session.token = token;
  session.alias = TextOf(*doc, "alias");
  return true;
}

// Only a non-object, such as null, gives no entry. An object with fields missing still becomes an
// entry with zeros and empty text.
std::optional<LeaderboardEntry> EntryOf(const Json& e) {
  if (!e.is_object()) return std::nullopt;
  LeaderboardEntry out;
  out.Rank = IntOf(e, "rank");
  out.Alias = TextOf(e, "alias");
  out.Score = IntOf(e, "score");
  auto p = e.find("isPlayer");
  out.IsPlayer = p != e.end() && p->is_boolean() && p->get<bool>();
  return out;
}

}  // namespace

// Read at each request, so a change applies from the next one on. API begins with a slash, so this
// should not end in one.
std::string GameServiceManager::ServerUrl = "http://127.0.0.1:8787";

namespace {
GameServiceScreens noScreens;
// Never null, so the Show methods can call through it without a check.
GameServiceScreens* serviceScreens = &noScreens;
}  // namespace

void GameServiceManager::SetScreens(GameServiceScreens* screens) { serviceScreens = screens ? screens : &noScreens; }
bool GameServiceManager::isInit = false;
bool GameServiceManager::linkedThisRun = false;

const char* StatusName(SavedGameRequestStatus status) {
  switch (status) {
    case SavedGameRequestStatus::Success: return "Success";
    case SavedGameRequestStatus::NotSignedIn: return "NotSignedIn";
    case SavedGameRequestStatus::NetworkError: return "NetworkError";
    case SavedGameRequestStatus::AuthenticationError: return "AuthenticationError";
    case SavedGameRequestStatus::ConflictError: return "ConflictError";
    case SavedGameRequestStatus::TooLargeError: return "TooLargeError";
    case SavedGameRequestStatus::BadAnswerError: return "BadAnswerError";
    case SavedGameRequestStatus::ServerError: return "ServerError";
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
  // warn when a new status has no name.
  return "ServerError";
}

void GameServiceManager::SetPreferences(engine::PreferenceStore* prefs) { servicePrefs = prefs; }

std::string GameServiceManager::NewSecret() {
  unsigned char bytes[32];
  // RAND_bytes reports success as exactly 1; on anything else the buffer must not be used as a
  // secret.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("the system's random source failed");
  static const char* HEX = "0123456789abcdef";
  std::string out;
  // Each byte gives two digits, high half first: 0xA7 becomes "a7". The 32 bytes therefore make
  // the 64 digits IsHex64 demands.
  for (unsigned char b : bytes) {
    out += HEX[b >> 4];
    out += HEX[b & 0xf];
  }
  return out;
}

// "ab-12 cd" becomes "AB12CD". Length and alphabet are not checked here; judging the code is left
// to the server.
std::string GameServiceManager::NormalizeLinkCode(const std::string& typed) {
  std::string out;
  for (char c : typed) {
    if (c == ' ' || c == '-' || c == '\t') continue;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

void GameServiceManager::Init() {
  if (isInit) return;
  // Set before the attempt, so a failure is logged once and Init does not repeat it. Login calls
  // Secret again and can still create the secret then.
  isInit = true;
  try {
    Secret();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("game services: ") + e.what());
  }
}

bool GameServiceManager::IsSignedIn() { return !session.token.empty(); }
const std::string& GameServiceManager::Alias() { return session.alias; }

void GameServiceManager::Login(LoginDelegate callback) {
  // One sign-in at a time; once it has answered, a failed one may be tried again.
  if (IsSignedIn() || session.loginStarted) return;
  std::string secret;
  try {
    secret = Secret();
  } catch (const std::exception& e) {
    if (callback) callback(false, e.what());
    return;
  }
  if (secret.empty()) {
    if (callback) callback(false, "no place to keep this install's secret");
    return;
  }
  if (!IsHex64(secret)) {
    // Kept as it is: it may be another install's secret pasted in with a typo.
    if (callback)
      callback(false, std::string("the secret stored under ") + SecretKey + " is not 64 hex digits; fix or delete it");
    return;
  }
  // Set only after the secret has passed its checks, so the early failures above do not block the
  // next call.
  session.loginStarted = true;
  Send("POST", "/sign-in", Json{{"secret", secret}}.dump(), "application/json", false,
       [callback](const HttpResponse& r) {
         // Cleared before the callback runs, so the callback itself may start another sign-in.
         session.loginStarted = false;
         // TakeSession stands last because it changes the session; it must run only for a real 200
         // answer.
         if (r.Error.empty() && r.Status == 200 && TakeSession(r)) {
           if (callback) callback(true, "signed in as " + session.alias);
         } else if (callback) {
           callback(false, r.Error.empty() && r.Status == 200 ? "the sign-in answer could not be read" : Refusal(r));
         }
       });
}

void GameServiceManager::OpenSavedGame(const std::string& filename, OpenDelegate callback) {
  if (!IsSignedIn()) {
    if (callback) callback(SavedGameRequestStatus::NotSignedIn, {});
    return;
  }
  // The lambda copies what it needs, because the answer comes after this call has returned.
  Send("GET", "/saves/" + PercentEncode(filename), "", nullptr, true, [callback, filename](const HttpResponse& r) {
    SavedGameRequestStatus status = StatusOf(r);
    SavedGameHandle game{.Name = filename};
    if (status == SavedGameRequestStatus::Success) {
      const auto doc = ObjectOf(r);
      // Without a version there is nothing to base a commit on, so a 2xx answer lacking one is
      // reported as a failure. A missing size merely reads as 0.
      if (doc && doc->contains("version")) {
        game.Version = IntOf(*doc, "version");
        game.Size = IntOf(*doc, "size");
      } else {
        status = SavedGameRequestStatus::BadAnswerError;
      }
    }
    if (callback) callback(status, game);
  });
}

void GameServiceManager::LoadGame(const SavedGameHandle& game, LoadDelegate callback) {
  if (!IsSignedIn()) {
    if (callback) callback(SavedGameRequestStatus::NotSignedIn, "");
    return;
  }
  // Spares the download when the opened size is already over the limit. Exactly 1048576 bytes
  // still passes, and the received body is measured again below, since this size is only what the
  // open answer stated.
  if (game.Size > static_cast<int64_t>(SavedGameMaxBytes)) {
    if (callback) callback(SavedGameRequestStatus::TooLargeError, "");
    return;
  }
  Send("GET", "/saves/" + PercentEncode(game.Name) + "/data", "", nullptr, true, [callback](const HttpResponse& r) {
    SavedGameRequestStatus status = StatusOf(r);
    // More than the server ever keeps is no saved game of ours: it goes nowhere near the merge.
    if (status == SavedGameRequestStatus::Success && r.Body.size() > SavedGameMaxBytes)
      status = SavedGameRequestStatus::TooLargeError;
    if (callback) callback(status, status == SavedGameRequestStatus::Success ? r.Body : std::string());
  });
}

void GameServiceManager::SaveGame(const SavedGameHandle& game, const std::string& savedData, OpenDelegate callback) {
  if (!IsSignedIn()) {
    if (callback) callback(SavedGameRequestStatus::NotSignedIn, game);
    return;
  }
  // The base tells the server which version this data was built on: a handle with Version 7 sends
  // "base=7". A handle from an older open can therefore end in ConflictError or a set Conflict
  // flag.
  const std::string path = "/saves/" + PercentEncode(game.Name) + "/data?base=" + std::to_string(game.Version);
  Send("PUT", path, savedData, "application/octet-stream", true, [callback, game](const HttpResponse& r) {
    SavedGameRequestStatus status = StatusOf(r);
    // Starts as a copy, so after a failure the callback gets the handle it passed in. On success
    // only Version and Conflict change; Size keeps its opened value.
    SavedGameHandle committed = game;
    if (status == SavedGameRequestStatus::Success) {
      const auto doc = ObjectOf(r);
      if (doc && doc->contains("version")) {
        committed.Version = IntOf(*doc, "version");
        auto c = doc->find("conflict");
        committed.Conflict = c != doc->end() && c->is_boolean() && c->get<bool>();
      } else {
        status = SavedGameRequestStatus::BadAnswerError;
      }
    }
    if (callback) callback(status, committed);
  });
}

void GameServiceManager::ShowLeaderBoard() {
  if (IsSignedIn()) serviceScreens->OpenLeaderBoardScreen();
}

void GameServiceManager::ShowAchievement() {
  if (IsSignedIn()) serviceScreens->OpenAchievementScreen();
}

void GameServiceManager::SendLeaderBoard(int64_t score, const std::string& board) {
  // Negative scores are dropped silently, while 0 is sent.
  if (!IsSignedIn() || score < 0) return;
  Send("POST", "/leaderboards/" + PercentEncode(board) + "/scores", Json{{"score", score}}.dump(),
       "application/json", true, nullptr);
}

void GameServiceManager::SendAchievement(const std::string& id, float progress) {
  // Written as a negated range so that NaN, which fails every comparison, is dropped too.
  if (!IsSignedIn() || !(progress >= 0.0f && progress <= 100.0f)) return;
  Send("POST", "/achievements/" + PercentEncode(id), Json{{"progress", progress}}.dump(), "application/json",
       true, nullptr);
}

void GameServiceManager::LoadLeaderboards(int top, BoardsDelegate callback) {
  if (!IsSignedIn()) {
    if (callback) callback(false, {});
    return;
  }
  Send("GET", "/leaderboards?top=" + std::to_string(top), "", nullptr, true, [callback](const HttpResponse& r) {
    std::vector<LeaderboardView> boards;
    const auto doc = StatusOf(r) == SavedGameRequestStatus::Success ? ObjectOf(r) : std::nullopt;
    // Success depends on the array being there, not on its contents: an empty list is a success
    // with no boards.
    const bool ok = doc && doc->contains("leaderboards") && (*doc)["leaderboards"].is_array();
    if (ok) {
      for (const Json& b : (*doc)["leaderboards"]) {
        // One malformed board is skipped and the rest are still shown.
        if (!b.is_object()) continue;
        LeaderboardView view;
        view.Id = TextOf(b, "id");
        view.Count = IntOf(b, "count");
        if (auto p = b.find("player"); p != b.end()) view.Player = EntryOf(*p);
        // The player's own entry is marked here whatever its isPlayer field says, so the screen
        // can rely on the flag.
        if (view.Player) view.Player->IsPlayer = true;
        if (auto t = b.find("top"); t != b.end() && t->is_array())
          for (const Json& e : *t)
            if (auto entry = EntryOf(e)) view.Top.push_back(*entry);
        boards.push_back(std::move(view));
      }
    }
    if (callback) callback(ok, boards);
  });
}

void GameServiceManager::LoadAchievements(AchievementsDelegate callback) {
  if (!IsSignedIn()) {
    if (callback) callback(false, {});
    return;
  }
  Send("GET", "/achievements", "", nullptr, true, [callback](const HttpResponse& r) {
    std::vector<AchievementView> list;
    const auto doc = StatusOf(r) == SavedGameRequestStatus::Success ? ObjectOf(r) : std::nullopt;
    const bool ok = doc && doc->contains("achievements") && (*doc)["achievements"].is_array();
    if (ok) {
      for (const Json& a : (*doc)["achievements"]) {
        if (!a.is_object()) continue;
        AchievementView view;
        view.Id = TextOf(a, "id");
        // Any JSON number is taken, whole or fractional; otherwise the view keeps its default of
        // 0.
        if (auto p = a.find("progress"); p != a.end() && p->is_number()) view.Progress = p->get<double>();
        if (auto u = a.find("unlocked"); u != a.end() && u->is_boolean()) view.Unlocked = u->get<bool>();
        list.push_back(std::move(view));
      }
    }
    if (callback) callback(ok, list);
  });
}

void GameServiceManager::RequestLinkCode(LinkCodeDelegate callback) {
  if (!IsSignedIn()) {
    if (callback) callback(false, "not signed in");
    return;
  }
  Send("POST", "/link-codes", "", "application/json", true, [callback](const HttpResponse& r) {
    const auto doc = StatusOf(r) == SavedGameRequestStatus::Success ? ObjectOf(r) : std::nullopt;
    // A success answer without a "code" text gives an empty string, which counts as a failure
    // below.
    const std::string code = doc ? TextOf(*doc, "code") : "";
    if (callback) callback(!code.empty(), code.empty() ? Refusal(r) : code);
  });
}

void GameServiceManager::LinkWithCode(const std::string& code, LinkDelegate callback) {
  std::string secret;
  try {
    // The empty string fails the hex test below, so calling before Init, having no store and
    // holding a malformed secret all end in the same message.
    secret = IsInit() ? Secret() : "";
  } catch (const std::exception& e) {
    if (callback) callback(false, false, e.what());
    return;
  }
  if (!IsHex64(secret)) {
    if (callback) callback(false, false, "this install has no usable secret");
    return;
  }
  Send("POST", "/link", Json{{"code", NormalizeLinkCode(code)}, {"secret", secret}}.dump(), "application/json",
       false, [callback](const HttpResponse& r) {
         if (r.Error.empty() && r.Status == 200 && TakeSession(r)) {
           // Makes CloudSaveAllowed false until Reset or a new run, though the session is signed
           // in.
           linkedThisRun = true;
           if (callback) callback(true, false, "linked as " + session.alias);
         } else if (callback) {
           // Only 400 and 403 blame the code. A 500 or a lost connection gives codeRefused false,
           // so the caller can tell a bad code from a failed attempt.
           callback(false, r.Error.empty() && (r.Status == 400 || r.Status == 403), Refusal(r));
         }
       });
}

// ServerUrl and the preference store keep their values, so the next Init finds the same stored
// secret.
void GameServiceManager::Reset() {
  session = Session{};
  isInit = false;
  linkedThisRun = false;
  serviceScreens = &noScreens;
}

}  // namespace jamgrid
