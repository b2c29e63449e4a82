/*
 * Checks coin payouts, the skin a stage wears, skin purchases, price texts and the loading of skin
 * collections. The CollectionTest cases share the PlayerWorld fixture: Load ties a new record to
 * the collection, which reads the balance and the skin choices from it and writes payouts and
 * purchases back. Random choices come from the fixture's draws queue, so a test fills it before
 * the call that draws. The remaining cases need no record and call the formatting and parsing
 * functions directly.
 */
#include "player/Currency.h"

#include <set>

#include "PlayerFixture.h"

namespace jamgrid::test {
namespace {

class CollectionTest : public PlayerWorld {
 protected:
  // Dereferences the lookup without a check, so set and idx must exist: SmallCatalog has nine
  // stages in set 0 and three in set 1.
  StageInfo Info(GameMode mode, int set, int idx) {
    return *StageInfo::CreateStageInfo(catalog, mode, &catalog.stageSets[set], idx);
  }
};

TEST_F(CollectionTest, ClearsPayTwentyTheFirstTimeAndOneAfter) {
  auto record = Load();
  const StageInfo basic = Info(GameMode::Basic, 0, 0);
  // The amount depends on the record at the time of the call, so coins are earned before the clear
  // is recorded: 20 here, 1 after ClearBasic.
  EXPECT_EQ(collection->EarnCoins(basic), 20);
  record->ClearBasic(basic.stage.name);
  EXPECT_EQ(collection->EarnCoins(basic), 1);
  EXPECT_EQ(collection->EarnCoins(Info(GameMode::Challenge, 0, 0)), 1) << "cleared in another mode";
  EXPECT_EQ(collection->EarnCoins(Info(GameMode::Challenge, 0, 1)), 20);
  auto tutorial = StageInfo::CreateTutorialStageInfo(catalog, 0);
  ASSERT_TRUE(tutorial);
  EXPECT_EQ(collection->EarnCoins(*tutorial), 0);
  // EarnCoins also credits what it returns: the five calls leave 42 coins.
  EXPECT_EQ(record->Coin, 20 + 1 + 1 + 20);
}

TEST_F(CollectionTest, AStageKeepsItsSkinUntilTheChoiceChanges) {
  auto record = Load();
  // With only the default chosen, every stage wears it.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Info(GameMode::Basic, 0, i).skin->name, "Classic");

  record->UpdateSelectedSkin("Wood", true);
  record->UpdateSelectedSkin("Neon", true);
  // Draws index the chosen skins in order: 0 Classic, 1 Wood, 2 Neon.
  draws = {2};  // Neon
  const StageSkin* first = &collection->GetSkin("earth", 3);
  EXPECT_EQ(first->name, "Neon");
  // A new draw would take this 0 and give Classic; the queue keeping it proves that the remembered
  // skin was used.
  draws = {0};
  EXPECT_EQ(&collection->GetSkin("earth", 3), first) << "the same stage keeps its skin this run";
  EXPECT_EQ(draws.size(), 1u) << "and draws nothing for it";
  draws = {1};
  EXPECT_EQ(collection->GetSkin("mars", 3).name, "Wood") << "another stage draws its own";
  collection->ResetSkin();
  draws = {0};
  EXPECT_EQ(collection->GetSkin("earth", 3).name, "Classic") << "after a reset it is drawn again";

  // A chosen name the collection lacks, or no choice at all: the default, remembered nowhere.
  collection->ResetSkin();
  record->SelectedSkins = {"Retired"};
  EXPECT_EQ(collection->GetSkin("earth", 4).name, "Classic");
  record->SelectedSkins.clear();
  EXPECT_EQ(collection->GetSkin("earth", 4).name, "Classic");
  EXPECT_TRUE(collection->skinHistory.empty());
}

TEST_F(CollectionTest, PurchasePaysOwnsAndChoosesOnlyWhenAffordable) {
  auto record = Load();
  const StageSkin& wood = collection->skins[collection->GetSkinIndex("Wood")];
  ASSERT_EQ(wood.Price, 300);
  int sounds = 0, refreshes = 0, popups = 0;
  collection->onPlayClearSound = [&] { ++sounds; };
  collection->onRefreshCollection = [&] { ++refreshes; };
  collection->onShowSkinPurchase = [&](const StageSkin&) { ++popups; };

  // One coin short of Wood's 300: the popup and the purchase both refuse without a callback, and
  // balance and owned skins stay as they were.
  record->Coin = 299;
  EXPECT_FALSE(collection->CanPurchaseSkin());
  collection->ShowSkinPurchase(wood);
  collection->PurchaseSkin(wood);
  EXPECT_EQ(record->Coin, 299);
  EXPECT_EQ(record->PurchasedSkins, std::vector<std::string>{"Classic"});
  EXPECT_EQ(sounds + refreshes + popups, 0);

  record->Coin = 350;
  EXPECT_TRUE(collection->CanPurchaseSkin());
  collection->ShowSkinPurchase(wood);
  EXPECT_EQ(popups, 1);
  // Plants a remembered stage skin; choosing the bought skin must empty the history so that stages
  // draw again from the larger choice.
  collection->skinHistory["earth_0"] = 0;
  services.calls.clear();
  collection->PurchaseSkin(wood);
  EXPECT_EQ(record->Coin, 50);
  EXPECT_EQ(record->PurchasedSkins, (std::vector<std::string>{"Classic", "Wood"}));
  EXPECT_EQ(record->SelectedSkins, (std::vector<std::string>{"Classic", "Wood"}));
  EXPECT_TRUE(collection->skinHistory.empty());
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(refreshes, 1);
  const auto bought = services.Records("hit", {"\"purchase\""});
  ASSERT_EQ(bought.size(), 1u);
  EXPECT_EQ(bought[0]["label"], "Wood");
  // Both searches find the same position when the stored coin member starts with 50, the 350 coins
  // less the price of 300.
  EXPECT_EQ(Stored().find("\"coin\":50"), Stored().find("\"coin\":")) << "the purchase was saved";

  // Buying an owned skin again never charges twice.
  record->Coin = 1000;
  // Taken off the choice first, so the repeated purchase can be seen to choose an owned skin
  // again.
  record->UpdateSelectedSkin("Wood", false);
  collection->PurchaseSkin(wood);
  EXPECT_EQ(record->Coin, 1000);
  EXPECT_EQ(record->SelectedSkins, (std::vector<std::string>{"Classic", "Wood"}));

  // Everything owned: nothing left to buy, whatever the balance.
  record->Coin = 999999;
  for (const auto& s : collection->skins) record->UpdatePurchasedSkin(s.name);
  EXPECT_FALSE(collection->CanPurchaseSkin());
}

TEST(Currency, TextsForTheThreeStates) {
  using T = Currency::CurrencyType;
  EXPECT_EQ(Currency::GetText(1234, T::AVAILABLE), "<sprite name=\"coin_symbol_available\"> 1,234");
  EXPECT_EQ(Currency::GetText(0, T::UNAVAILABLE), "<sprite name=\"coin_symbol_unavailable\"> 0");
  EXPECT_EQ(Currency::GetText(1234567, T::PURCHASE), "<sprite name=\"coin_symbol_purchase\"> 1,234,567");
  // The amounts cover both sides of the first comma and the sign. INT64_MIN has no positive
  // counterpart in int64_t, so its digits cannot be had by simply negating the amount.
  const struct {
    int64_t amount;
    const char* text;
  } groups[] = {{999, "999"}, {1000, "1,000"}, {100000, "100,000"}, {-1500, "-1,500"},
                {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const auto& g : groups) EXPECT_EQ(Currency::GroupThousands(g.amount), g.text);
}

TEST(SkinData, ShippedCollectionIsComplete) {
  std::string error;
  auto skins = LoadSkinCollection(DefaultSkinCollectionPath(), &error);
  ASSERT_TRUE(skins) << error;
  EXPECT_GE(skins->skins.size(), 8u);
  // looks and skins are parallel lists: entry i of one describes entry i of the other.
  ASSERT_EQ(skins->looks.size(), skins->skins.size());
  std::set<std::string> names;
  for (size_t i = 0; i < skins->skins.size(); ++i) {
    const StageSkin& s = skins->skins[i];
    const SkinLook& look = skins->looks[i];
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(names.insert(s.name).second);
    EXPECT_FALSE(s.Block2.empty());
    EXPECT_FALSE(s.Block3.empty());
    EXPECT_FALSE(s.ShopIcon.empty());
    EXPECT_FALSE(s.BlockSounds.empty());
    EXPECT_GE(look.blockColors.size(), 2u);
    if (static_cast<int>(i) != skins->defaultSkin) {
      EXPECT_GT(s.Price, 0) << "only the default is free";
    }
  }
  // The default skin dresses the first stage: the target in rose, the others from the four tones.
  const StageSkin& def = skins->skins[skins->defaultSkin];
  const SkinLook& look = skins->looks[skins->defaultSkin];
  EXPECT_EQ(def.Price, 0);
  Color target;
  ASSERT_TRUE(ParseHtmlColor("#c56f82", target));
  EXPECT_EQ(look.targetColor, target);
  std::vector<Color> tones;
  for (const char* hex : {"#dab6bc", "#f1e4e4", "#84b6bd", "#54687a"}) {
    ASSERT_TRUE(ParseHtmlColor(hex, tones.emplace_back()));
  }
  EXPECT_EQ(look.blockColors, tones);
}

TEST(SkinData, BadCollectionsNameTheProblem) {
  // A minimal valid skin. It must parse on its own first, so that the failures built from it below
  // come from the change made around it.
  const std::string skin =
      R"({"name":"A","price":0,"shopIcon":"i","block2":"b2","block3":"b3","blockSounds":["s"],)"
      R"("backgroundColors":["#000000","#ffffff"],"blockMaterial":"matte","blockColors":["#123456"],)"
      R"("targetColor":"#abcdef"})";
  std::string error;
  ASSERT_TRUE(ParseSkinCollection(R"({"defaultSkin":"A","skins":[)" + skin + "]}", "t.json", &error))
      << error;
  const struct {
    std::string text;
    const char* fragment;
  } cases[] = {
      {R"({"defaultSkin":"B","skins":[)" + skin + "]}", "\"defaultSkin\" \"B\" names no skin"},
      {R"({"defaultSkin":"A","skins":[)" + skin + "," + skin + "]}", "skin \"A\": name used twice"},
      {R"({"defaultSkin":"A","skins":[{"name":"A"}]})", "skin \"A\""},
      {"[1,2]", "not a JSON object"},
      {"{", "t.json"},
  };
  for (const auto& c : cases) {
    // Leftover text from the previous case could satisfy the searches below.
    error.clear();
    EXPECT_FALSE(ParseSkinCollection(c.text, "t.json", &error));
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    EXPECT_EQ(error.rfind("t.json", 0), 0u) << "the error names the file: " << error;
  }
}

}  // namespace
}  // namespace jamgrid::test
