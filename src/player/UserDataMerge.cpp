// The cloud merge: a saved record from another device joined into this one, nothing lost.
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

// Works in stages whose order matters: counters and key sets are joined first, then the rules
// between the sets are restored, then stars are recounted, and last the coins and skins are chosen
// by timestamp. Empty text changes nothing and saves nothing.
void UserData::MergeData(const std::string& data) {
  if (data.empty()) return;
  // Taken before the union so that analytics hears of the daily count only if it grew.
  const int d0 = DailyPuzzleClearCount();

  const int version = UserDataSerializer::GetUserDataVersion(data);
  SerializableUserData::V1 cloud;
  try {
    cloud = SerializableUserData::FromJson(data, version == static_cast<int>(UserDataVersion::V2));
  } catch (const std::exception& e) {
    PlayerLog(LogLevel::Error, std::string("cloud user data corrupted : ") + e.what());
    KeepAside(data, std::string("cloud copy unreadable : ") + e.what());
    // The copy was parsed into a local, so the record is still untouched at this point.
    return;
  }
  if (version != static_cast<int>(UserDataVersion::V1) &&
      version != static_cast<int>(UserDataVersion::V2)) {
    // Read with the known layout all the same (a merge only adds); the text is kept for the
    // version that understands it, since the save below replaces the cloud copy.
    KeepAside(data, "cloud copy of unknown version " + std::to_string(version));
  }

  auto& analytics = AnalyticsManager::Instance();
  // Counters take the larger value, not the sum: 3 here and 5 in the cloud give 5, and merging the
  // same copy again leaves 5.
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

  // Keys that are neither current nor legacy are dropped. Without a catalog every key passes as
  // current and is kept as stored.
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
  // These unions can leave a stage both started and cleared, or in BasicClear as well as
  // ChallengeMove; the clean-up after the challenge moves sorts that out.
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
          // A legacy move count is not carried over. Its star rating is, turned into a move count
          // based on the new stage's best move; a rating of 0 adds nothing.
          const int s = catalog->GetLegacyStar(k, m);
          if (s > 0) {
            PutMove(ChallengeMove, *n,
                    StageManager::GetMinMoveForStar(s, catalog->GetBestMove(*n)));
          }
        }
      }
    }
  }

  // Must run before the sets are sorted out, because the steps below treat any entry left in
  // ChallengeMove as a clear.
  DropNonClears(ChallengeMove);
  for (auto it = BasicClear.begin(); it != BasicClear.end();) {
    if (ChallengeMove.count(*it)) {
      // A stage cleared in basic here and in challenge on the other device ends up in the
      // both-modes set, so TotalClear counts it once.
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
  // The cloud state is taken only while this device is still at Not_Shown; a later state reached
  // here stays.
  if (cloudFirstDaily != FirstDailyState && FirstDailyState == jamgrid::FirstDailyState::Not_Shown) {
    FirstDailyState = cloudFirstDaily;
    ReportFirstDaily();
  }

  // Coins and skins come whole from the newer record and are not combined; on equal timestamps
  // this device's stay.
  if (Timestamp < cloud.timestamp) {
    Coin = cloud.coin;
    SelectedSkins = cloud.selectedSkins ? *cloud.selectedSkins : DefaultSkinList();
    PurchasedSkins = cloud.purchasedSkins ? *cloud.purchasedSkins : DefaultSkinList();
    ResetCollectionSkins();
  } else if (cloud.timestamp == 0) {
    // Computed after the unions so that merged clears count: 30 clears give 600 coins.
    Coin = TotalClear() * CoinsPerClearOfOldRecord;
  }

  // Has to follow the comparison above. SaveData stamps again, but returns early when the record
  // is kept unsaved, and then this line is what updates Timestamp.
  Timestamp = GetTimestamp();
  SaveData();
}

}  // namespace jamgrid
