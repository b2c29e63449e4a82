#include "player/UserData.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

#include "catalog/StageManager.h"
#include "engine/platform/Platform.h"
#include "player/CollectionManager.h"
#include "player/PlayerLog.h"
#include "services/AnalyticsManager.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

namespace {

std::unique_ptr<UserData>& InstanceSlot() {
  static std::unique_ptr<UserData> slot;
  return slot;
}

UserDataEnvironment& PendingEnvironment() {
  static UserDataEnvironment env;
  return env;
}

std::string ZeroPadded(int value, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

const char* CantFindLegacyText = "can't find new stage for legacy stage : ";

// Puts a Challenge move count into the map. A key already held keeps the smaller real clear:
// entries of 0 (or less) are not clears and never replace one.
void PutMove(std::map<std::string, int32_t>& moves, const std::string& key, int32_t move) {
  auto it = moves.find(key);
  if (it == moves.end()) {
    moves.emplace(key, move);
  } else if (move > 0 && (it->second <= 0 || move < it->second)) {
    it->second = move;
  }
}

void DropNonClears(std::map<std::string, int32_t>& moves) {
  std::erase_if(moves, [](const auto& entry) { return entry.second <= 0; });
}

template <typename Set>
std::vector<std::string> ToList(const Set& set) {
  return std::vector<std::string>(set.begin(), set.end());
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The zone offset in effect at 1970-01-01 00:00 UTC, in seconds.
int64_t EpochZoneOffsetSeconds() {
  const std::time_t zero = 0;
  std::tm local{};
  localtime_r(&zero, &local);
  return local.tm_gmtoff;
}

}  // namespace

// One of the two refill clocks: which counter it watches, where its start time lives and how long
// the counter must stand at zero before one unit is given.
struct UserData::RefillClock {
  const char* key;
  int32_t UserData::*count;
  LocalTime UserData::*zeroTime;
  float periodSec;
  void (UserData::*add)(int);
};

// ---- instance ----

UserData& UserData::Instance() {
  auto& slot = InstanceSlot();
  if (!slot) {
    slot = std::make_unique<UserData>(PendingEnvironment());
    // Published before loading, so anything the load reaches (the skin collection asking for the
    // record) finds this one instead of building a second.
    if (StageManager* catalog = StageManager::Instance()) {
      if (!slot->env.catalog || slot->env.catalog == catalog) catalog->SetProgress(slot.get());
    }
    slot->InitData();
  }
  return *slot;
}

bool UserData::HasInstance() { return InstanceSlot() != nullptr; }

void UserData::SetEnvironment(UserDataEnvironment env) { PendingEnvironment() = std::move(env); }

void UserData::ResetInstance() {
  auto& slot = InstanceSlot();
  if (!slot) return;
  if (StageManager* catalog = StageManager::Instance()) catalog->SetProgress(nullptr);
  slot.reset();
}

UserData::UserData(UserDataEnvironment environment)
    : env(std::move(environment)),
      prefs(env.prefs),
      ownStore(env.prefs ? nullptr : std::make_unique<engine::MemoryPreferenceStore>()),
      saveLoad(env.prefs ? *env.prefs : *ownStore) {
  if (!prefs) {
    PlayerLog(LogLevel::Error, "player record has no preference store; nothing will be kept");
    prefs = ownStore.get();
  }
  if (!env.deviceNow) env.deviceNow = DeviceLocalNow;
  if (!env.random) env.random = MakeDefaultRandom();
  if (!env.trustedSynchronized) env.trustedSynchronized = [] { return false; };
  if (!env.trustedNow) env.trustedNow = env.deviceNow;
}

UserData::~UserData() = default;

const std::string& UserData::UserId() const {
  if (userId.empty()) userId = env.userId.empty() ? engine::DeviceUniqueIdentifier() : env.userId;
  return userId;
}

// ---- derived values ----

int UserData::TotalClear() const { return static_cast<int>(ChallengeMove.size() + BasicClear.size()); }
int UserData::BasicLevel() const {
  return static_cast<int>(BasicClear.size() + BasicAndChallengeClear.size());
}
int UserData::ChallengeLevel() const { return static_cast<int>(ChallengeMove.size()); }
int UserData::DailyPuzzleClearCount() const { return static_cast<int>(DailyPuzzleClears.size()); }

std::string UserData::AverageStarTier() const {
  if (ChallengeMove.empty()) return "None";
  const float x = static_cast<float>(TotalStar) / static_cast<float>(ChallengeMove.size());
  static const struct {
    float bound;
    const char* tier;
  } tiers[] = {{2.75f, "T1"}, {2.5f, "T2"}, {2.25f, "T3"}, {2.0f, "T4"},
               {1.75f, "T5"}, {1.5f, "T6"}, {1.25f, "T7"}};
  for (const auto& t : tiers) {
    if (x >= t.bound) return t.tier;
  }
  return "T8";
}

bool UserData::ChallengeOpened() const { return prefs->GetInt(ChallengeOpenKey, 0) > 0; }
void UserData::SetChallengeOpened(bool opened) { prefs->SetInt(ChallengeOpenKey, opened ? 1 : 0); }
bool UserData::HasHintZeroTime() const { return !prefs->GetString(HintZeroTimeKey, "").empty(); }
bool UserData::HasUndoZeroTime() const { return !prefs->GetString(UndoZeroTimeKey, "").empty(); }

// ---- queries ----

int UserData::GetChallengeMove(const std::string& key) const {
  auto it = ChallengeMove.find(key);
  return it == ChallengeMove.end() ? -1 : it->second;
}

bool UserData::GetChallengeClear(const std::string& key) const {
  auto it = ChallengeMove.find(key);
  return it != ChallengeMove.end() && it->second > 0;
}

bool UserData::GetBasicClear(const std::string& key) const {
  return BasicClear.count(key) > 0 || GetChallengeClear(key);
}

bool UserData::IsStagePlayedBasic(const std::string& key) const {
  return PlayedStagesBasic.count(key) > 0 || GetBasicClear(key);
}

bool UserData::IsStagePlayedChallenge(const std::string& key) const {
  return PlayedStagesChallenge.count(key) > 0 || ChallengeMove.count(key) > 0;
}

// ---- changes ----

void UserData::ClearBasic(const std::string& key) {
  if (ChallengeMove.count(key)) {
    if (BasicAndChallengeClear.insert(key).second) SaveData();
    return;
  }
  if (BasicClear.count(key)) return;
  BasicClear.insert(key);
  PlayedStagesBasic.erase(key);
  PlatformDependent::SendLeaderBoard(TotalClear(), PlatformDependent::BASIC_CLEAR_BOARD);
  AnalyticsManager::Instance().EventAnalytics_UserProperties("cleared_stages",
                                                             ZeroPadded(TotalClear(), 5));
  SaveData();
}

void UserData::ClearChallenge(const std::string& key, int move) {
  auto& analytics = AnalyticsManager::Instance();
  auto it = ChallengeMove.find(key);
  if (it != ChallengeMove.end()) {
    const int old = it->second;
    if (move >= old) return;
    const int a = StarOf(key, old);
    const int b = StarOf(key, move);
    it->second = move;
    TotalStar += b - a;
    PlatformDependent::SendLeaderBoard(TotalStar, PlatformDependent::CHALLENGE_STAR_BOARD);
    analytics.EventAnalytics_UserProperties("collected_stars", ZeroPadded(TotalStar, 5));
    SaveData();
    return;
  }
  const int a = StarOf(key, move);
  ChallengeMove.emplace(key, move);
  PlayedStagesBasic.erase(key);
  PlayedStagesChallenge.erase(key);
  if (BasicClear.erase(key)) BasicAndChallengeClear.insert(key);
  TotalStar += a;
  PlatformDependent::SendLeaderBoard(TotalStar, PlatformDependent::CHALLENGE_STAR_BOARD);
  PlatformDependent::SendLeaderBoard(TotalClear(), PlatformDependent::BASIC_CLEAR_BOARD);
  analytics.EventAnalytics_UserProperties("collected_stars", ZeroPadded(TotalStar, 5));
  analytics.EventAnalytics_UserProperties("cleared_stages", ZeroPadded(TotalClear(), 5));
  SaveData();
}

void UserData::PlayStageBasic(const std::string& key) {
  if (!IsStagePlayedBasic(key)) PlayedStagesBasic.insert(key);
}

void UserData::PlayStageChallenge(const std::string& key) {
  if (!IsStagePlayedChallenge(key)) PlayedStagesChallenge.insert(key);
}

void UserData::ClearDailyPuzzle(const std::string& dateStr) {
  if (!DailyPuzzleClears.insert(dateStr).second) return;
  AnalyticsManager::Instance().EventAnalytics_UserProperties(
      "cleared_daily", ZeroPadded(DailyPuzzleClearCount(), 4));
  SaveData();
}

void UserData::SetDaliyFirstState(jamgrid::FirstDailyState state) {
  if (state == FirstDailyState) return;
  FirstDailyState = state;
  ReportFirstDaily();
  SaveData();
}

void UserData::SetTutorialStep(int step) {
  TutorialStep = std::max(TutorialStep, step);
  SaveData();
}

void UserData::ResetTutorial() {
  TutorialStep = 0;
  SaveData();
}

void UserData::AddHintCount(int count) {
  HintCount += count;
  prefs->SetString(HintZeroTimeKey, "");
  AnalyticsManager::Instance().EventAnalytics_UserProperties("num_hints", "inf");
  SaveData();
}

void UserData::AddUndoCount(int count) {
  UndoCount += count;
  prefs->SetString(UndoZeroTimeKey, "");
  AnalyticsManager::Instance().EventAnalytics_UserProperties("num_undo", "inf");
  SaveData();
}

void UserData::UseRetry() {
  RetryCount -= 1;
  SaveData();
}

void UserData::AddRetryCount(int count) {
  RetryCount += count;
  SaveData();
}

void UserData::UpdateCoins(int amount) {
  Coin += amount;
  SaveData();
}

void UserData::UpdatePurchasedSkin(const std::string& name) {
  if (Contains(PurchasedSkins, name)) return;
  PurchasedSkins.push_back(name);
  SaveData();
}

void UserData::UpdateSelectedSkin(const std::string& name, bool selected) {
  const bool present = Contains(SelectedSkins, name);
  if (!present && selected) {
    SelectedSkins.push_back(name);
  } else if (present && !selected) {
    std::erase(SelectedSkins, name);
  } else {
    return;
  }
  SaveData();
  ResetCollectionSkins();
}

static std::string DailyResetKey(const std::string& key) { return "DAILY_RESET_" + key; }

void UserData::GetDailyReset(const std::string& key) { prefs->SetInt(DailyResetKey(key), 1); }
bool UserData::IsDailyReset(const std::string& key) const {
  return prefs->GetInt(DailyResetKey(key), 0) > 0;
}
void UserData::UseDailyReset(const std::string& key) { prefs->SetInt(DailyResetKey(key), 0); }

// ---- refill clocks ----

const UserData::RefillClock& UserData::HintClock() {
  static const RefillClock clock{UserData::HintZeroTimeKey, &UserData::HintCount,
                                           &UserData::HintZeroTime, UserData::HintGiveTimeSec,
                                           &UserData::AddHintCount};
  return clock;
}
const UserData::RefillClock& UserData::UndoClock() {
  static const RefillClock clock{UserData::UndoZeroTimeKey, &UserData::UndoCount,
                                           &UserData::UndoZeroTime, UserData::UndoGiveTimeSec,
                                           &UserData::AddUndoCount};
  return clock;
}

LocalTime UserData::TrustedNow() const { return env.trustedNow(); }
bool UserData::TrustedSynchronized() const { return env.trustedSynchronized(); }

void UserData::CheckZeroTime(const RefillClock& c) {
  if (this->*c.count != 0) return;
  if (TrustedSynchronized()) {
    const LocalTime now = TrustedNow();
    prefs->SetString(c.key, FormatDateTime(now));
    this->*c.zeroTime = now;
  } else {
    prefs->SetString(c.key, "");
    this->*c.zeroTime = LocalTime{};
  }
}

void UserData::CheckRefill(const RefillClock& c) {
  if (this->*c.count != 0 || !TrustedSynchronized()) return;
  const std::string stored = prefs->GetString(c.key, "");
  if (stored.empty()) {
    CheckZeroTime(c);
    return;
  }
  const auto start = ParseDateTime(stored);
  if (!start) {
    // Cannot happen with text this class wrote; start the clock afresh rather than never refill.
    PlayerLog(LogLevel::Error, std::string("refill clock unreadable : ") + c.key + " : " + stored);
    CheckZeroTime(c);
    return;
  }
  const auto waited = std::chrono::duration<double>(TrustedNow() - *start).count();
  if (waited >= c.periodSec) (this->*c.add)(1);
}

void UserData::InitRefill(const RefillClock& c) {
  if (this->*c.count != 0) {
    prefs->SetString(c.key, "");
    return;
  }
  const std::string stored = prefs->GetString(c.key, "");
  if (stored.empty()) {
    CheckZeroTime(c);
    return;
  }
  if (auto start = ParseDateTime(stored)) this->*c.zeroTime = *start;
  CheckRefill(c);
}

void UserData::InitHintTime() { InitRefill(HintClock()); }
void UserData::InitUndoTime() { InitRefill(UndoClock()); }
void UserData::CheckHintTime() { CheckZeroTime(HintClock()); }
void UserData::CheckUndoTime() { CheckZeroTime(UndoClock()); }
void UserData::CheckRefillHint() { CheckRefill(HintClock()); }
void UserData::CheckRefillUndo() { CheckRefill(UndoClock()); }
void UserData::RemoveHintTime() { prefs->SetString(HintZeroTimeKey, ""); }
void UserData::RemoveUndoTime() { prefs->SetString(UndoZeroTimeKey, ""); }

void UserData::TimeSync() {
  if (HintCount == 0 && !HasHintZeroTime()) CheckHintTime();
  if (UndoCount == 0 && !HasUndoZeroTime()) CheckUndoTime();
}

// ---- catalog and collection ----

const StageManager* UserData::Catalog() const {
  return env.catalog ? env.catalog : StageManager::Instance();
}

bool UserData::IsCatalogKey(const std::string& key) const {
  const StageManager* catalog = Catalog();
  // Without a catalog nothing could be checked; keeping every key loses nothing.
  return catalog ? catalog->HasStage(key) : true;
}

bool UserData::IsLegacyKey(const std::string& key) const {
  const StageManager* catalog = Catalog();
  return catalog && catalog->IsLegacyStage(key);
}

int UserData::StarOf(const std::string& key, int move) const {
  const StageManager* catalog = Catalog();
  return catalog ? catalog->GetStar(key, move) : 0;
}

std::optional<std::string> UserData::TranslateLegacy(const std::string& legacy) const {
  const std::string n = StageManager::newKeyFromLegacyKey(legacy);
  if (IsCatalogKey(n)) return n;
  PlayerLog(LogLevel::Error, CantFindLegacyText + n);
  return std::nullopt;
}

void UserData::RecountStars() {
  TotalStar = 0;
  for (const auto& [key, move] : ChallengeMove) TotalStar += StarOf(key, move);
}

CollectionManager* UserData::Collection() const {
  return env.collection ? env.collection : CollectionManager::Instance();
}

std::vector<std::string> UserData::DefaultSkinList() const {
  if (const CollectionManager* collection = Collection()) {
    return {collection->GetDefaultSkin().name};
  }
  PlayerLog(LogLevel::Error, "player record loaded before the skin collection; no default skin");
  return {};
}

void UserData::ResetCollectionSkins() const {
  if (CollectionManager* collection = Collection()) collection->ResetSkin();
}

void UserData::ReportFirstDaily() const {
  AnalyticsManager::Instance().SetFirstDailyState(static_cast<int>(FirstDailyState));
}

void UserData::KeepAside(const std::string& text, const std::string& why) {
  const std::string key = saveLoad.KeepUnreadable(text);
  PlayerLog(LogLevel::Error, "user data kept aside under " + key + " : " + why);
}

// ---- saved document ----

int32_t UserData::GetTimestamp() const {
  const auto local = std::chrono::duration_cast<std::chrono::seconds>(
      env.deviceNow().time_since_epoch());
  const int64_t t = local.count() - EpochZoneOffsetSeconds();
  return static_cast<int32_t>(std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

SerializableUserData::V1 UserData::ToSerializable() const {
  SerializableUserData::V1 d;
  d.undoCount = UndoCount;
  d.hintCount = HintCount;
  d.retryCount = RetryCount;
  d.tutorialStep = TutorialStep;
  d.basic_clears = ToList(BasicClear);
  d.basic_and_challenge_clears = ToList(BasicAndChallengeClear);
  std::vector<SerializableChallengeMove> moves;
  for (const auto& [key, move] : ChallengeMove) moves.push_back({key, move});
  d.challenge_moves = std::move(moves);
  d.show_stage_ads = ToList(ShowStageAds);
  d.daily_puzzle_clears = ToList(DailyPuzzleClears);
  d.played_stages = ToList(PlayedStagesChallenge);
  d.played_stages_basic = ToList(PlayedStagesBasic);
  d.firstDailyState = static_cast<int32_t>(FirstDailyState);
  d.coin = Coin;
  d.purchasedSkins = PurchasedSkins;
  d.selectedSkins = SelectedSkins;
  d.timestamp = Timestamp;
  return d;
}

void UserData::SaveData() {
  if (env.keepRecordUnsaved) {
    if (!unsavedLogged) PlayerLog(LogLevel::Error, "player record not saved while the built-in stages stand in");
    unsavedLogged = true;
    return;
  }
  SerializableUserData::V1 d = ToSerializable();
  Timestamp = GetTimestamp();
  d.timestamp = Timestamp;
  saveLoad.Save(SerializableUserData::ToJson(d));
}

void UserData::FirstInit() {
  TutorialStep = 0;
  Coin = 0;
  UndoCount = 5;
  HintCount = 5;
  RetryCount = 0;
  TotalStar = 0;
  Timestamp = 0;
  ChallengeMove.clear();
  BasicClear.clear();
  BasicAndChallengeClear.clear();
  PlayedStagesBasic.clear();
  PlayedStagesChallenge.clear();
  DailyPuzzleClears.clear();
  ShowStageAds.clear();
  PurchasedSkins = DefaultSkinList();
  SelectedSkins = DefaultSkinList();
  FirstDailyState = jamgrid::FirstDailyState::Not_Shown;
  ReportFirstDaily();
  auto& analytics = AnalyticsManager::Instance();
  analytics.EventAnalytics_UserProperties("num_hints", "inf");
  analytics.EventAnalytics_UserProperties("num_undo", "inf");
  analytics.EventAnalytics_UserProperties("cleared_daily", "0000");
}

void UserData::InitData() {
  RewardBox = std::make_unique<jamgrid::RewardBox>(*prefs, env.deviceNow, env.random);
  if (!Catalog()) {
    PlayerLog(LogLevel::Error, "player record loaded before the stage catalog; keys kept as stored");
  }

  const std::string text = saveLoad.Load();
  if (text.empty()) {
    FirstInit();
    return;
  }

  // Unreadable text is put aside before anything can overwrite it; the record then starts as a new
  // player's, and the text stays recoverable whatever the game saves later.
  UserDataSerializer::Result read = UserDataSerializer::Read(text);
  bool unreadable = false;
  if (read.outcome == UserDataSerializer::Outcome::UnknownVersion) {
    PlayerLog(LogLevel::Error, read.reason);
    KeepAside(text, read.reason);
    FirstInit();
    return;
  }
  if (read.outcome == UserDataSerializer::Outcome::Corrupted) {
    KeepAside(text, read.reason);
    unreadable = true;
  }
  const SerializableUserData::V1& d = read.data;

  UndoCount = d.undoCount;
  HintCount = d.hintCount;
  RetryCount = d.retryCount;
  TutorialStep = d.tutorialStep;
  TotalStar = 0;
  bool translated = false;
  const StageManager* catalog = Catalog();

  ChallengeMove.clear();
  if (d.challenge_moves) {
    for (const auto& [k, m] : *d.challenge_moves) {
      if (IsCatalogKey(k)) {
        PutMove(ChallengeMove, k, m);
      } else if (IsLegacyKey(k)) {
        if (auto n = TranslateLegacy(k)) {
          const int s = catalog->GetLegacyStar(k, m);
          if (s > 0) {
            PutMove(ChallengeMove, *n,
                    StageManager::GetMinMoveForStar(s, catalog->GetBestMove(*n)));
            translated = true;
          }
        }
      }
    }
  }

  // Each progress list: current keys as they are, legacy keys through their translation, any
  // other key dropped. `keep` says whether a (translated) key belongs in the target set.
  auto readList = [&](const std::optional<std::vector<std::string>>& list, std::set<std::string>& into,
                      const auto& keep) {
    into.clear();
    if (!list) return;
    for (const std::string& k : *list) {
      if (IsCatalogKey(k)) {
        if (keep(k)) into.insert(k);
      } else if (IsLegacyKey(k)) {
        const std::string n = StageManager::newKeyFromLegacyKey(k);
        if (!keep(n)) continue;
        if (IsCatalogKey(n)) {
          into.insert(n);
          translated = true;
        } else {
          PlayerLog(LogLevel::Error, CantFindLegacyText + n);
        }
      }
    }
  };
  auto always = [](const std::string&) { return true; };
  auto notChallenge = [&](const std::string& k) { return ChallengeMove.count(k) == 0; };
  auto notCleared = [&](const std::string& k) {
    return ChallengeMove.count(k) == 0 && BasicClear.count(k) == 0;
  };

  readList(d.basic_clears, BasicClear, notChallenge);
  readList(d.basic_and_challenge_clears, BasicAndChallengeClear, always);
  DropNonClears(ChallengeMove);
  readList(d.played_stages, PlayedStagesChallenge, notChallenge);
  readList(d.played_stages_basic, PlayedStagesBasic, notCleared);
  RecountStars();

  Coin = d.coin;
  PurchasedSkins = d.purchasedSkins ? *d.purchasedSkins : DefaultSkinList();
  SelectedSkins = d.selectedSkins ? *d.selectedSkins : DefaultSkinList();
  if (d.timestamp == 0) {
    Coin = TotalClear() * CoinsPerClearOfOldRecord;
    // A record rebuilt from unreadable text must not look newer than the cloud copy, or the merge
    // would keep its empty coins and skins over the player's real ones.
    Timestamp = unreadable ? 0 : GetTimestamp();
  } else {
    Timestamp = d.timestamp;
  }

  ShowStageAds.clear();
  DailyPuzzleClears.clear();
  if (d.show_stage_ads) ShowStageAds.insert(d.show_stage_ads->begin(), d.show_stage_ads->end());
  if (d.daily_puzzle_clears) {
    DailyPuzzleClears.insert(d.daily_puzzle_clears->begin(), d.daily_puzzle_clears->end());
  }

  InitHintTime();
  InitUndoTime();

  FirstDailyState = static_cast<jamgrid::FirstDailyState>(d.firstDailyState);
  if (FirstDailyState == jamgrid::FirstDailyState::Undefined) ReportFirstDaily();

  if (translated) SaveData();
}

void UserData::MergeData(const std::string& data) {
  if (data.empty()) return;
  const int d0 = DailyPuzzleClearCount();

  const int version = UserDataSerializer::GetUserDataVersion(data);
  SerializableUserData::V1 cloud;
  try {
    cloud = SerializableUserData::FromJson(data, version == static_cast<int>(UserDataVersion::V2));
  } catch (const std::exception& e) {
    PlayerLog(LogLevel::Error, std::string("cloud user data corrupted : ") + e.what());
    KeepAside(data, std::string("cloud copy unreadable : ") + e.what());
    return;
  }
  if (version != static_cast<int>(UserDataVersion::V1) &&
      version != static_cast<int>(UserDataVersion::V2)) {
    // Read with the known layout all the same (a merge only adds); the text is kept for the
    // version that understands it, since the save below replaces the cloud copy.
    KeepAside(data, "cloud copy of unknown version " + std::to_string(version));
  }

  auto& analytics = AnalyticsManager::Instance();
  TutorialStep = std::max(TutorialStep, cloud.tutorialStep);
  if (cloud.hintCount > HintCount) {
    HintCount = cloud.hintCount;
    analytics.EventAnalytics_UserProperties("num_hints", "inf");
  }
  if (cloud.undoCount > UndoCount) {
    UndoCount = cloud.undoCount;
    analytics.EventAnalytics_UserProperties("num_undo", "inf");
  }
  RetryCount = std::max(RetryCount, cloud.retryCount);

  auto unionInto = [&](const std::optional<std::vector<std::string>>& list,
                       std::set<std::string>& into) {
    if (!list) return;
    for (const std::string& k : *list) {
      if (IsCatalogKey(k)) {
        into.insert(k);
      } else if (IsLegacyKey(k)) {
        const std::string n = StageManager::newKeyFromLegacyKey(k);
        if (into.count(n)) continue;
        if (IsCatalogKey(n)) {
          into.insert(n);
        } else {
          PlayerLog(LogLevel::Error, CantFindLegacyText + n);
        }
      }
    }
  };
  unionInto(cloud.played_stages_basic, PlayedStagesBasic);
  unionInto(cloud.played_stages, PlayedStagesChallenge);
  unionInto(cloud.basic_clears, BasicClear);
  unionInto(cloud.basic_and_challenge_clears, BasicAndChallengeClear);

  const StageManager* catalog = Catalog();
  if (cloud.challenge_moves) {
    for (const auto& [k, m] : *cloud.challenge_moves) {
      if (ChallengeMove.count(k) || IsCatalogKey(k)) {
        PutMove(ChallengeMove, k, m);
      } else if (IsLegacyKey(k)) {
        if (auto n = TranslateLegacy(k)) {
          const int s = catalog->GetLegacyStar(k, m);
          if (s > 0) {
            PutMove(ChallengeMove, *n,
                    StageManager::GetMinMoveForStar(s, catalog->GetBestMove(*n)));
          }
        }
      }
    }
  }

  DropNonClears(ChallengeMove);
  for (auto it = BasicClear.begin(); it != BasicClear.end();) {
    if (ChallengeMove.count(*it)) {
      BasicAndChallengeClear.insert(*it);
      it = BasicClear.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(PlayedStagesChallenge, [&](const std::string& k) { return ChallengeMove.count(k) > 0; });
  std::erase_if(PlayedStagesBasic, [&](const std::string& k) {
    return ChallengeMove.count(k) > 0 || BasicClear.count(k) > 0;
  });

  if (cloud.show_stage_ads) ShowStageAds.insert(cloud.show_stage_ads->begin(), cloud.show_stage_ads->end());
  if (cloud.daily_puzzle_clears) {
    DailyPuzzleClears.insert(cloud.daily_puzzle_clears->begin(), cloud.daily_puzzle_clears->end());
  }
  RecountStars();
  if (DailyPuzzleClearCount() > d0) {
    analytics.EventAnalytics_UserProperties("cleared_daily", ZeroPadded(DailyPuzzleClearCount(), 4));
  }

  const auto cloudFirstDaily = static_cast<jamgrid::FirstDailyState>(cloud.firstDailyState);
  if (cloudFirstDaily != FirstDailyState && FirstDailyState == jamgrid::FirstDailyState::Not_Shown) {
    FirstDailyState = cloudFirstDaily;
    ReportFirstDaily();
  }

  if (Timestamp < cloud.timestamp) {
    Coin = cloud.coin;
    SelectedSkins = cloud.selectedSkins ? *cloud.selectedSkins : DefaultSkinList();
    PurchasedSkins = cloud.purchasedSkins ? *cloud.purchasedSkins : DefaultSkinList();
    ResetCollectionSkins();
  } else if (cloud.timestamp == 0) {
    Coin = TotalClear() * CoinsPerClearOfOldRecord;
  }

  Timestamp = GetTimestamp();
  SaveData();
}

}  // namespace jamgrid
