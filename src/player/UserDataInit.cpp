// Reading the saved record at start-up, with the legacy stage keys moved to the catalog's.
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
#include "player/RecordEntries.h"

namespace jamgrid {

using record::CantFindLegacyText;
using record::DropNonClears;
using record::PutMove;
using record::ZeroPadded;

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

}  // namespace jamgrid
