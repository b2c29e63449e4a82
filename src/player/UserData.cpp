/*
 * Keeps a player's progress in memory and writes it out as one document. Instance() builds the
 * shared record from the pending environment, hands it to the stage catalog and then loads it, so
 * SetEnvironment has to come first. The change methods edit the fields in place; a real change
 * then goes through SaveData, except for started marks and for flags kept directly in the
 * preference store. A cleared stage's key sits in ChallengeMove or in BasicClear, not in both, and
 * the totals, levels and leaderboard scores depend on that split.
 */
#include "player/UserData.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

#include "catalog/StageManager.h"
#include "engine/platform/Platform.h"
#include "player/CollectionManager.h"
#include "player/PlayerLog.h"
#include "player/RecordEntries.h"
#include "services/AnalyticsManager.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

using record::CantFindLegacyText;
using record::ZeroPadded;

namespace {

std::unique_ptr<UserData>& InstanceSlot() {
  static std::unique_ptr<UserData> slot;
  return slot;
}

// Copied, not consumed, when a record is built: after ResetInstance the next Instance() starts
// from the same environment unless SetEnvironment replaces it. A record already built does not see
// a later change.
UserDataEnvironment& PendingEnvironment() {
  static UserDataEnvironment env;
  return env;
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


// ---- instance ----

UserData& UserData::Instance() {
  auto& slot = InstanceSlot();
  if (!slot) {
    slot = std::make_unique<UserData>(PendingEnvironment());
    // Published before loading, so anything the load reaches (the skin collection asking for the
    // record) finds this one instead of building a second.
    if (StageManager* catalog = StageManager::Instance()) {
      // A record that was given its own catalog is not attached to the shared one, whose stage
      // keys may differ.
      if (!slot->env.catalog || slot->env.catalog == catalog) catalog->SetProgress(slot.get());
    }
    slot->InitData();
  }
  return *slot;
}

bool UserData::HasInstance() { return InstanceSlot() != nullptr; }

void UserData::SetEnvironment(UserDataEnvironment env) { PendingEnvironment() = std::move(env); }

// The catalog holds a plain pointer to the record, so it is detached before the record is
// destroyed. References obtained from Instance() earlier are dead after this call.
void UserData::ResetInstance() {
  auto& slot = InstanceSlot();
  if (!slot) return;
  if (StageManager* catalog = StageManager::Instance()) catalog->SetProgress(nullptr);
  slot.reset();
}

// The initialisers rely on the declaration order in the class: env, prefs, ownStore, saveLoad.
// saveLoad binds a reference to either the given store or ownStore, so ownStore must be declared,
// and thus built, before it.
UserData::UserData(UserDataEnvironment environment)
    : env(std::move(environment)),
      prefs(env.prefs),
      ownStore(env.prefs ? nullptr : std::make_unique<engine::MemoryPreferenceStore>()),
      saveLoad(env.prefs ? *env.prefs : *ownStore) {
  // Points prefs at the same in-memory store that saveLoad already uses, so flags and the saved
  // document stay together even without a real store.
  if (!prefs) {
    PlayerLog(LogLevel::Error, "player record has no preference store; nothing will be kept");
    prefs = ownStore.get();
  }
  if (!env.deviceNow) env.deviceNow = DeviceLocalNow;
  if (!env.random) env.random = MakeDefaultRandom();
  if (!env.trustedSynchronized) env.trustedSynchronized = [] { return false; };
  // Has to follow the deviceNow default above; otherwise an empty function could be copied here
  // and calling it would throw.
  if (!env.trustedNow) env.trustedNow = env.deviceNow;
}

UserData::~UserData() = default;

// Looked up on first use and cached in a mutable member, which is why a const method can fill it.
const std::string& UserData::UserId() const {
  if (userId.empty()) userId = env.userId.empty() ? engine::PlayerUniqueIdentifier() : env.userId;
  return userId;
}

// ---- derived values ----

int UserData::TotalClear() const { return static_cast<int>(ChallengeMove.size() + BasicClear.size()); }
// Counts stages cleared in basic mode, whether or not challenge mode was cleared too. With A
// cleared in basic only, B in both and C in challenge only, BasicLevel is 2, ChallengeLevel is 2
// and TotalClear is 3.
int UserData::BasicLevel() const {
  return static_cast<int>(BasicClear.size() + BasicAndChallengeClear.size());
}
int UserData::ChallengeLevel() const { return static_cast<int>(ChallengeMove.size()); }
int UserData::DailyPuzzleClearCount() const { return static_cast<int>(DailyPuzzleClears.size()); }

std::string UserData::AverageStarTier() const {
  // Also keeps the division below from dividing by zero.
  if (ChallengeMove.empty()) return "None";
  const float x = static_cast<float>(TotalStar) / static_cast<float>(ChallengeMove.size());
  static const struct {
    float bound;
    const char* tier;
  } tiers[] = {{2.75f, "T1"}, {2.5f, "T2"}, {2.25f, "T3"}, {2.0f, "T4"},
               {1.75f, "T5"}, {1.5f, "T6"}, {1.25f, "T7"}};
  // The bounds fall from high to low, so the first one reached is the best tier. 26 stars over 10
  // stages average 2.6, which misses 2.75 and gives T2; exactly 2.5 is T2 as well.
  for (const auto& t : tiers) {
    if (x >= t.bound) return t.tier;
  }
  return "T8";
}

// Lives beside the saved document rather than in it, so FirstInit leaves it as it was.
bool UserData::ChallengeOpened() const { return prefs->GetInt(ChallengeOpenKey, 0) > 0; }
void UserData::SetChallengeOpened(bool opened) { prefs->SetInt(ChallengeOpenKey, opened ? 1 : 0); }
bool UserData::HasHintZeroTime() const { return !prefs->GetString(HintZeroTimeKey, "").empty(); }
bool UserData::HasUndoZeroTime() const { return !prefs->GetString(UndoZeroTimeKey, "").empty(); }

// ---- queries ----

int UserData::GetChallengeMove(const std::string& key) const {
  // -1 marks a stage without a challenge entry, so callers must not take the result for a move
  // count unchecked.
  auto it = ChallengeMove.find(key);
  return it == ChallengeMove.end() ? -1 : it->second;
}

bool UserData::GetChallengeClear(const std::string& key) const {
  auto it = ChallengeMove.find(key);
  // An entry of 0 moves or less is not a clear, although GetChallengeMove still returns it.
  return it != ChallengeMove.end() && it->second > 0;
}

bool UserData::GetBasicClear(const std::string& key) const {
  // A challenge clear counts as a basic clear too; ClearChallenge relies on this when it takes the
  // key out of BasicClear.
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
    // The stage is already counted through ChallengeMove, so only the second set notes the basic
    // clear. TotalClear does not change and no score is sent; a repeat inserts nothing and skips
    // the save.
    if (BasicAndChallengeClear.insert(key).second) SaveData();
    return;
  }
  if (BasicClear.count(key)) return;
  BasicClear.insert(key);
  // The started mark is no longer needed, because IsStagePlayedBasic also accepts a clear.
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
    // Fewer moves are better. An equal or worse result leaves the record, the stars and the stored
    // text untouched.
    if (move >= old) return;
    const int a = StarOf(key, old);
    const int b = StarOf(key, move);
    it->second = move;
    // Adds only the gain: a stage that goes from 1 star to 3 raises TotalStar by 2. The total thus
    // stays equal to what RecountStars would compute.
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
  // Moves the key out of BasicClear so that TotalClear counts the stage once. With 4 basic and 6
  // challenge entries, a challenge clear of one of those 4 gives 3 + 7, still 10. This must happen
  // before TotalClear() is sent below.
  if (BasicClear.erase(key)) BasicAndChallengeClear.insert(key);
  TotalStar += a;
  PlatformDependent::SendLeaderBoard(TotalStar, PlatformDependent::CHALLENGE_STAR_BOARD);
  PlatformDependent::SendLeaderBoard(TotalClear(), PlatformDependent::BASIC_CLEAR_BOARD);
  analytics.EventAnalytics_UserProperties("collected_stars", ZeroPadded(TotalStar, 5));
  analytics.EventAnalytics_UserProperties("cleared_stages", ZeroPadded(TotalClear(), 5));
  SaveData();
}

// Changes memory only; the mark reaches the store with the next SaveData.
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
  // Inside the class the plain name FirstDailyState is the field, which hides the enum; the type
  // therefore needs its jamgrid:: prefix.
  if (state == FirstDailyState) return;
  FirstDailyState = state;
  ReportFirstDaily();
  SaveData();
}

void UserData::SetTutorialStep(int step) {
  // The step never moves back here: with 5 held, a call with 3 keeps 5. ResetTutorial is the way
  // back to 0.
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

// A negative amount spends coins. The balance is not checked, so the caller must know beforehand
// that it covers the price.
void UserData::UpdateCoins(int amount) {
  Coin += amount;
  SaveData();
}

void UserData::UpdatePurchasedSkin(const std::string& name) {
  // The list is a vector that keeps the order of purchase, so duplicates have to be kept out by
  // hand.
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
    // Already in the wanted state: neither a save nor a reset of the collection is needed.
    return;
  }
  SaveData();
  ResetCollectionSkins();
}

static std::string DailyResetKey(const std::string& key) { return "DAILY_RESET_" + key; }

// Despite its name this grants a reset: it stores a flag that IsDailyReset reads and UseDailyReset
// clears. It is a flag and not a count, so two grants still give one reset.
void UserData::GetDailyReset(const std::string& key) { prefs->SetInt(DailyResetKey(key), 1); }
bool UserData::IsDailyReset(const std::string& key) const {
  return prefs->GetInt(DailyResetKey(key), 0) > 0;
}
void UserData::UseDailyReset(const std::string& key) { prefs->SetInt(DailyResetKey(key), 0); }

// ---- catalog and collection ----

const StageManager* UserData::Catalog() const {
  // Resolved on each call, so a shared catalog created after this record is still found.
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
  // Without a catalog a stage is worth 0 stars, so RecountStars then leaves TotalStar at 0.
  return catalog ? catalog->GetStar(key, move) : 0;
}

std::optional<std::string> UserData::TranslateLegacy(const std::string& legacy) const {
  const std::string n = StageManager::newKeyFromLegacyKey(legacy);
  if (IsCatalogKey(n)) return n;
  PlayerLog(LogLevel::Error, CantFindLegacyText + n);
  return std::nullopt;
}

// TotalStar is not part of the saved document; it is rebuilt from the moves and the catalog's star
// rules.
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

int64_t UserData::GetTimestamp() const {
  // Turns the local clock reading into seconds since 1970 UTC. In a zone one hour ahead both in
  // 1970 and now, local 10:00 becomes 09:00 UTC.
  const auto local = std::chrono::duration_cast<std::chrono::seconds>(
      env.deviceNow().time_since_epoch());
  return local.count() - EpochZoneOffsetSeconds();
}

SerializableUserData::V1 UserData::ToSerializable() const {
  SerializableUserData::V1 d;
  d.undoCount = UndoCount;
  d.hintCount = HintCount;
  d.retryCount = RetryCount;
  d.tutorialStep = TutorialStep;
  // Sets and maps are written in key order, so the order of the lists does not depend on when
  // stages were cleared.
  d.basic_clears = ToList(BasicClear);
  d.basic_and_challenge_clears = ToList(BasicAndChallengeClear);
  std::vector<SerializableChallengeMove> moves;
  for (const auto& [key, move] : ChallengeMove) moves.push_back({key, move});
  d.challenge_moves = std::move(moves);
  d.show_stage_ads = ToList(ShowStageAds);
  d.daily_puzzle_clears = ToList(DailyPuzzleClears);
  // played_stages carries the challenge marks and played_stages_basic the basic ones. InitData
  // reads them back the same way, so swapping them would mix up the modes.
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
    // Logged once per record, since nearly every change ends up here. The change itself stays in
    // memory, and Timestamp keeps its old value.
    if (!unsavedLogged) PlayerLog(LogLevel::Error, "player record not saved while the built-in stages stand in");
    unsavedLogged = true;
    return;
  }
  SerializableUserData::V1 d = ToSerializable();
  Timestamp = GetTimestamp();
  // The document was filled with the previous time, so the new one is set in it as well as in the
  // field.
  d.timestamp = Timestamp;
  saveLoad.Save(SerializableUserData::ToJson(d));
}

// Resets the fields to a new player's without saving; the first change that calls SaveData writes
// the record.
void UserData::FirstInit() {
  TutorialStep = 0;
  Coin = 0;
  UndoCount = 5;
  HintCount = 5;
  RetryCount = 0;
  TotalStar = 0;
  // Makes a fresh record look older than a copy stamped by SaveData, so it does not pass for the
  // newer one.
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
  // Four digits, the width ClearDailyPuzzle uses for the same property.
  analytics.EventAnalytics_UserProperties("cleared_daily", "0000");
}

}  // namespace jamgrid
