#pragma once
// The player's record: clears per mode with their move counts, started stages, cleared daily
// puzzles, the hint, undo and retry counters, the tutorial step, coins and skins, and the time of
// the last save. Every change goes through an operation here, and nearly every change saves the
// whole record at once.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/StageProgress.h"
#include "engine/platform/PreferenceStore.h"
#include "player/DateTimeText.h"
#include "player/RewardBox.h"
#include "player/SerializableUserData.h"
#include "player/UserDataSaveLoad.h"

namespace jamgrid {

class StageManager;
class CollectionManager;

enum class FirstDailyState { Undefined = 0, Not_Shown = 1, Ignored = 2, Failed = 3, Cleared = 4 };

// What the record is built with. Missing pieces fall back to the run's instances (StageManager,
// CollectionManager) or to safe defaults (device clock, a clock that is never synchronized).
struct UserDataEnvironment {
  engine::PreferenceStore* prefs = nullptr;
  const StageManager* catalog = nullptr;
  CollectionManager* collection = nullptr;
  LocalClock deviceNow;                      // the device's local clock
  std::function<bool()> trustedSynchronized;  // whether the trusted clock is synchronized
  LocalClock trustedNow;                     // the trusted local time
  RandomRange random;                        // the gift box's draws
  std::string userId;                        // the person's identifier on this device (PlayerUniqueIdentifier)
  // The record is read but never saved: the run's catalog is a stand-in without the player's
  // stages, so what it reads has lost their clears.
  bool keepRecordUnsaved = false;
};

class UserData : public StageProgress {
 public:
  static constexpr const char* ChallengeOpenKey = "CHALLENGE_OPENED_EVER";
  static constexpr float HintGiveTimeSec = 3600.0f;
  static constexpr float UndoGiveTimeSec = 1800.0f;
  static constexpr const char* HintZeroTimeKey = "HINT_ZERO_TIME";
  static constexpr const char* UndoZeroTimeKey = "UNDO_ZERO_TIME";
  static constexpr const char* DateTimePattern = DATE_TIME_PATTERN;
  static constexpr const char* SHOW_STAGE_AD_KEY = "{0}_{1}";
  static constexpr int CoinsPerClearOfOldRecord = 20;

  // The run's record: the first access builds it from the environment given to SetEnvironment,
  // publishes it and loads it.
  static UserData& Instance();
  static bool HasInstance();
  static void SetEnvironment(UserDataEnvironment env);
  // Forgets the run's record (a new run, or the next test).
  static void ResetInstance();

  // A record that has not loaded anything yet; InitData() loads it.
  explicit UserData(UserDataEnvironment env);
  ~UserData() override;
  UserData(const UserData&) = delete;
  UserData& operator=(const UserData&) = delete;

  int32_t UndoCount = 0;
  int32_t HintCount = 0;
  int32_t RetryCount = 0;
  int32_t TutorialStep = 0;
  int32_t TotalStar = 0;
  jamgrid::FirstDailyState FirstDailyState = jamgrid::FirstDailyState::Undefined;
  int32_t Coin = 0;
  std::vector<std::string> PurchasedSkins;
  std::vector<std::string> SelectedSkins;
  int64_t Timestamp = 0;  // seconds since 1970, past 2038 too

  std::map<std::string, int32_t> ChallengeMove;
  std::set<std::string> BasicClear;
  std::set<std::string> BasicAndChallengeClear;
  std::set<std::string> PlayedStagesBasic;
  std::set<std::string> PlayedStagesChallenge;
  std::set<std::string> DailyPuzzleClears;
  std::set<std::string> ShowStageAds;

  std::unique_ptr<jamgrid::RewardBox> RewardBox;
  LocalTime HintZeroTime{};
  LocalTime UndoZeroTime{};

  // The device's identifier (the leaderboard user); the platform's unless the environment names one.
  const std::string& UserId() const;

  int TotalClear() const;
  int LevelForAnalytics() const { return TotalClear(); }
  int BasicLevel() const;
  int ChallengeLevel() const;
  int DailyPuzzleClearCount() const;
  std::string AverageStarTier() const;
  bool ChallengeOpened() const;
  void SetChallengeOpened(bool opened);
  bool HasHintZeroTime() const;
  bool HasUndoZeroTime() const;

  int GetChallengeMove(const std::string& key) const override;
  bool GetChallengeClear(const std::string& key) const override;
  bool GetBasicClear(const std::string& key) const override;
  int GetTutorialStep() const override { return TutorialStep; }
  bool IsStagePlayedBasic(const std::string& key) const;
  bool IsStagePlayedChallenge(const std::string& key) const;

  void ClearBasic(const std::string& key);
  void ClearChallenge(const std::string& key, int move);
  void PlayStageBasic(const std::string& key);
  void PlayStageChallenge(const std::string& key);
  void ClearDailyPuzzle(const std::string& dateStr);
  void SetDaliyFirstState(jamgrid::FirstDailyState state);
  void SetTutorialStep(int step);
  void ResetTutorial();
  void UseHint() {}
  void UseUndo() {}
  void AddHintCount(int count);
  void AddUndoCount(int count);
  void UseRetry();
  void AddRetryCount(int count);
  void UpdateCoins(int amount);
  void UpdatePurchasedSkin(const std::string& name);
  void UpdateSelectedSkin(const std::string& name, bool selected);
  void GetDailyReset(const std::string& key);
  bool IsDailyReset(const std::string& key) const;
  void UseDailyReset(const std::string& key);

  void InitHintTime();
  void InitUndoTime();
  void CheckHintTime();
  void CheckUndoTime();
  void CheckRefillHint();
  void CheckRefillUndo();
  void RemoveHintTime();
  void RemoveUndoTime();
  void TimeSync();

  // Builds the record from the stored text (see the loader's notes in UserData.cpp).
  void InitData();
  void FirstInit();
  void SaveData();
  int64_t GetTimestamp() const;
  // Merges the cloud copy's text into the record and saves the result.
  void MergeData(const std::string& data);

  // The saved form of the record as it stands (timestamp as held).
  SerializableUserData::V1 ToSerializable() const;

 private:
  struct RefillClock;
  static const RefillClock& HintClock();
  static const RefillClock& UndoClock();
  void InitRefill(const RefillClock& c);
  void CheckZeroTime(const RefillClock& c);
  void CheckRefill(const RefillClock& c);

  bool IsCatalogKey(const std::string& key) const;
  bool IsLegacyKey(const std::string& key) const;
  int StarOf(const std::string& key, int move) const;
  // The current key for a legacy key when the catalog has it; logs a miss.
  std::optional<std::string> TranslateLegacy(const std::string& legacy) const;
  void RecountStars();
  const StageManager* Catalog() const;
  CollectionManager* Collection() const;
  std::vector<std::string> DefaultSkinList() const;
  void ResetCollectionSkins() const;
  void KeepAside(const std::string& text, const std::string& why);
  void ReportFirstDaily() const;
  LocalTime TrustedNow() const;
  bool TrustedSynchronized() const;

  UserDataEnvironment env;
  mutable std::string userId;
  bool unsavedLogged = false;
  engine::PreferenceStore* prefs;
  std::unique_ptr<engine::MemoryPreferenceStore> ownStore;
  UserDataSaveLoad saveLoad;
};

}  // namespace jamgrid
