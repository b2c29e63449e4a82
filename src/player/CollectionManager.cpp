/*
 * Chooses the skin a stage wears, pays coins for clears and sells skins. The catalog asks through
 * the provider that InstallInto sets; GetSkin draws from the record's selected skins and keeps the
 * result in skinHistory until ResetSkin. Coins, owned skins and selected skins are read and
 * changed through the object Record() returns, so a purchase also widens what later draws can
 * give.
 */
#include "player/CollectionManager.h"

#include <algorithm>
#include <stdexcept>

#include "catalog/StageManager.h"
#include "player/UserData.h"
#include "services/AnalyticsManager.h"

namespace jamgrid {

namespace {
CollectionManager* instance = nullptr;
}

CollectionManager* CollectionManager::Instance() { return instance; }

CollectionManager::CollectionManager(SkinCollection collection, RandomRange rng)
    : skins(std::move(collection.skins)),
      looks(std::move(collection.looks)),
      defaultSkin(collection.defaultSkin),
      random(rng ? std::move(rng) : MakeDefaultRandom()) {
  if (skins.empty() || defaultSkin < 0 || defaultSkin >= static_cast<int>(skins.size())) {
    throw std::invalid_argument("a skin collection needs its default skin");
  }
  // A skin without a look of its own wears the default skin's.
  const SkinLook fill = defaultSkin < static_cast<int>(looks.size()) ? looks[defaultSkin] : SkinLook{};
  // GetLook uses a skin index on looks, so both lists must be equally long. With 5 skins, 3 looks
  // and default skin 1, looks 3 and 4 become copies of look 1.
  looks.resize(skins.size(), fill);
  instance = this;
}

CollectionManager::~CollectionManager() {
  // The provider captures a raw this, so it must not outlive the collection. The stored pointer is
  // compared before it is used, because an earlier catalog may already be destroyed.
  if (installedInto && installedInto == StageManager::Instance()) installedInto->SetSkinProvider(nullptr);
  // An older collection that goes after a newer one was made leaves the newer one registered.
  if (instance == this) instance = nullptr;
}

void CollectionManager::InstallInto(StageManager& catalog) {
  // The provider returns addresses inside skins, so resizing that vector can leave them dangling.
  catalog.SetSkinProvider(
      [this](const std::string& setKey, int idx) { return &GetSkin(setKey, idx); });
  installedInto = &catalog;
}

UserData& CollectionManager::Record() { return userData ? *userData : UserData::Instance(); }

const StageSkin& CollectionManager::GetSkin(const std::string& stageKey, int stageIndex) {
  const std::string h = stageKey + "_" + std::to_string(stageIndex);
  auto it = skinHistory.find(h);
  if (it != skinHistory.end()) return skins[it->second];
  const auto name = GetRandomSkinName();
  // A fallback to the default is not stored in skinHistory, so the stage draws again on the next
  // call.
  if (!name) return GetDefaultSkin();
  const int i = GetSkinIndex(*name);
  if (i < 0) return GetDefaultSkin();
  skinHistory[h] = i;
  return skins[i];
}

int CollectionManager::GetSkinIndex(const std::string& name) const {
  for (size_t i = 0; i < skins.size(); ++i) {
    if (skins[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

const SkinLook& CollectionManager::GetLook(const StageSkin& skin) const {
  const int i = GetSkinIndex(skin.name);
  return looks[i < 0 ? defaultSkin : i];
}

std::optional<std::string> CollectionManager::GetRandomSkinName() {
  const auto& selected = Record().SelectedSkins;
  if (selected.empty()) return std::nullopt;
  // The upper bound is exclusive: 3 selected skins draw an index from 0 to 2.
  return selected[random(0, static_cast<int>(selected.size()))];
}

int CollectionManager::EarnCoins(const StageInfo& info) {
  if (!ModeOf(info.mode).paysCoins) return 0;
  UserData& record = Record();
  const int amount = record.GetBasicClear(info.stage.name) ? RepeatClearCoins : FirstClearCoins;
  record.UpdateCoins(amount);
  return amount;
}

void CollectionManager::ShowSkinPurchase(const StageSkin& skin) {
  if (Record().Coin >= skin.Price && onShowSkinPurchase) onShowSkinPurchase(skin);
}

void CollectionManager::PurchaseSkin(const StageSkin& skin) {
  UserData& record = Record();
  const auto& owned = record.PurchasedSkins;
  if (std::find(owned.begin(), owned.end(), skin.name) != owned.end()) {
    // Never charge twice for a skin already owned; buying it again only chooses it.
    record.UpdateSelectedSkin(skin.name, true);
    return;
  }
  if (record.Coin < skin.Price) return;
  if (onPlayClearSound) onPlayClearSound();
  record.UpdateCoins(-skin.Price);
  record.UpdatePurchasedSkin(skin.name);
  record.UpdateSelectedSkin(skin.name, true);
  // Called after the coins, ownership and selection are updated, so a redraw can show the finished
  // purchase.
  if (onRefreshCollection) onRefreshCollection();
  AnalyticsManager::Instance().SkinPurchaseEvent(skin.name);
}

bool CollectionManager::CanPurchaseSkin() {
  const auto& owned = Record().PurchasedSkins;
  int lowest = 999999;
  bool any = false;
  for (const StageSkin& s : skins) {
    if (std::find(owned.begin(), owned.end(), s.name) != owned.end()) continue;
    any = true;
    lowest = std::min(lowest, s.Price);
  }
  // When all skins are owned, lowest is still 999999; without any, a balance that high would give
  // true.
  return any && Record().Coin >= lowest;
}

}  // namespace jamgrid
