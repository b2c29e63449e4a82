#pragma once
// The skin collection: which skin each stage wears, coins paid for clears, and skins sold for
// coins. The owned and chosen skins and the balance live in the player's record.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/StageInfo.h"
#include "catalog/StageSkin.h"
#include "player/DateTimeText.h"
#include "player/SkinCollection.h"

namespace jamgrid {

class StageManager;
class UserData;

class CollectionManager {
 public:
  static constexpr int FirstClearCoins = 20;
  static constexpr int RepeatClearCoins = 1;

  // The run's collection: the most recently created one still alive, or null.
  static CollectionManager* Instance();

  CollectionManager(SkinCollection collection, RandomRange random);
  ~CollectionManager();
  CollectionManager(const CollectionManager&) = delete;
  CollectionManager& operator=(const CollectionManager&) = delete;

  std::vector<StageSkin> skins;
  std::vector<SkinLook> looks;
  int32_t defaultSkin = 0;
  // Per stage ("{set key}_{index}"), the index into skins it wears this run.
  std::map<std::string, int32_t> skinHistory;

  // Makes `catalog` hand out this collection's skins whenever a stage is made; undone when this
  // collection goes while that catalog is still the run's.
  void InstallInto(StageManager& catalog);

  // The record the collection reads and changes; UserData::Instance() when none is attached.
  void SetUserData(UserData* record) { userData = record; }

  // Hooks to the screens and sound, set by whoever shows them; unset hooks do nothing.
  std::function<void(const StageSkin&)> onShowSkinPurchase;  // the coin purchase popup
  std::function<void()> onPlayClearSound;
  std::function<void()> onRefreshCollection;

  const std::vector<StageSkin>& Skins() const { return skins; }
  const StageSkin& GetSkin(const std::string& stageKey, int stageIndex);
  const StageSkin& GetDefaultSkin() const { return skins[defaultSkin]; }
  int GetSkinIndex(const std::string& name) const;
  // The look of a skin of this collection (the default skin's look for any other).
  const SkinLook& GetLook(const StageSkin& skin) const;
  std::optional<std::string> GetRandomSkinName();
  void ResetSkin() { skinHistory.clear(); }
  int EarnCoins(const StageInfo& info);
  void ShowSkinPurchase(const StageSkin& skin);
  void PurchaseSkin(const StageSkin& skin);
  bool CanPurchaseSkin();

 private:
  UserData& Record();
  UserData* userData = nullptr;
  StageManager* installedInto = nullptr;
  RandomRange random;
};

}  // namespace jamgrid
