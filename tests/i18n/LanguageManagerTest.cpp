// The language manager: the start-up choice, the player's change and its event, and text lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/PreferenceStore.h"
#include "i18n/ArabicShaper.h"
#include "i18n/LanguageManager.h"

namespace jamgrid {
namespace {

// Each column is first filled with the English text and its column name in brackets, so a cell no
// test set by hand is still recognisable: Row("GAME_HINT", "Hint", ...) leaves "Hint [fr]" in
// French. The loop must come before the three assignments, or it would overwrite the English,
// Korean and Arabic texts.
LanguageDataEntry Row(const std::string& key, const std::string& en, const std::string& ko,
                      const std::string& ar) {
  LanguageDataEntry row;
  row.key = key;
  for (Language lan : AllLanguages) *row.Cell(lan) = en + " [" + std::string(LanguageColumnName(lan)) + "]";
  row.en = en;
  row.ko = ko;
  row.arXA = ar;
  return row;
}

// The Arabic cell of TWO_LINES has an empty line in its middle, unlike the English and Korean
// ones. The shaping test needs it to show that line breaks survive.
LanguageData SmallTable() {
  LanguageData table;
  table.data.push_back(Row("GAME_HINT", "Hint", "힌트", "تلميح"));
  table.data.push_back(Row("TWO_LINES", "first\nsecond", "첫째\n둘째", "باب\n\nمن"));
  table.data.push_back(Row("GAME_HINT", "second row", "둘째 행", "صف"));  // never found: the first row wins
  return table;
}

// The manager built by Make reads and writes these members through references, so a test can
// change deviceLocales up to the call of Init and can look into prefs and logged afterwards.
// Managers are locals of the test bodies and so die before the fixture does.
class LanguageManagerTest : public ::testing::Test {
 protected:
  engine::MemoryPreferenceStore prefs;
  std::vector<std::string> logged;
  std::vector<std::string> deviceLocales;

  LanguageManager Make() {
    // The returned temporary is built directly in the caller's variable, so the manager needs
    // neither a copy nor a move here.
    return LanguageManager(
        prefs, SmallTable(), [this] { return deviceLocales; },
        [this](LanguageManager::LogLevel, const std::string& text) { logged.push_back(text); });
  }
};

struct InitCase {
  const char* name;
  // A null pointer and "" are different cases: null leaves the key absent, while "" stores an
  // empty string under it.
  const char* stored;  // nullptr: nothing stored
  std::vector<std::string> device;
  Language expected;
};

TEST_F(LanguageManagerTest, InitChoosesTheStoredPickElseTheDeviceLanguage) {
  const InitCase cases[] = {
      {"first start, Chinese device", nullptr, {"zh"}, Language::ZH_CHS},
      {"first start, Italian device", nullptr, {"it_IT"}, Language::EN},
      {"first start, Arabic device", nullptr, {"ar_SA"}, Language::AR_XA},
      {"empty stored value asks the device", "", {"ja_JP"}, Language::JA},
      {"stored pick beats the device", "AR_XA", {"ko_KR"}, Language::AR_XA},
      {"stored pick ZH_CHT", "ZH_CHT", {}, Language::ZH_CHT},
      {"unreadable stored value starts in English", "Korean", {"ko_KR"}, Language::EN},
      {"member names are case-sensitive", "ko", {"ja_JP"}, Language::EN},
      {"LANGUAGE_MAX is no language", "LANGUAGE_MAX", {"ja_JP"}, Language::EN},
  };
  for (const InitCase& c : cases) {
    // A fresh store for each case, or the pick stored by one case would decide the next one.
    prefs = engine::MemoryPreferenceStore();
    if (c.stored) prefs.SetString(LanguageManager::SELECTED_LANGUAGE_KEY, c.stored);
    deviceLocales = c.device;
    LanguageManager manager = Make();
    EXPECT_EQ(manager.Language(), Language::EN) << c.name << ": EN until Init";
    manager.Init();
    EXPECT_EQ(manager.Language(), c.expected) << c.name;
    // Init never writes: the device is asked again next start, a bad value waits for a pick.
    if (c.stored) {
      // The default "?" matches no stored value in the list, so a key that Init had deleted would
      // fail here even for the case that stored "".
      EXPECT_EQ(prefs.GetString(LanguageManager::SELECTED_LANGUAGE_KEY, "?"), c.stored) << c.name;
    } else {
      EXPECT_FALSE(prefs.HasKey(LanguageManager::SELECTED_LANGUAGE_KEY)) << c.name;
    }
  }
}

TEST_F(LanguageManagerTest, AwakeChoosesBeforeBecomingTheInstance) {
  prefs.SetString(LanguageManager::SELECTED_LANGUAGE_KEY, "FR");
  {
    // The inner scope ends the manager's life before the last check: its destructor has to clear
    // Instance, which would otherwise point at a dead object.
    LanguageManager manager = Make();
    manager.Awake();
    // This has to be a fatal check because the next line dereferences Instance.
    ASSERT_EQ(LanguageManager::Instance, &manager);
    EXPECT_EQ(LanguageManager::Instance->Language(), Language::FR);
  }
  EXPECT_EQ(LanguageManager::Instance, nullptr);
}

// Stands in for a label on screen: instead of fetching text it appends its name to a list shared
// by the labels of one test, so the list shows who was redrawn and in what order. The list is held
// by reference and must outlive the label.
class RecordingLabel : public LanguageLabel {
 public:
  RecordingLabel(std::vector<std::string>& calls, std::string name) : calls(calls), name(std::move(name)) {}
  void ChangeLanguage() override { calls.push_back(name); }

 private:
  std::vector<std::string>& calls;
  std::string name;
};

TEST_F(LanguageManagerTest, ChangeLanguageRedrawsLabelsInOrderStoresThePickAndRaisesTheEvent) {
  LanguageManager manager = Make();
  manager.Init();
  std::vector<std::string> calls;
  RecordingLabel a(calls, "a"), b(calls, "b"), c(calls, "c");
  manager.RegisterText(&a);
  manager.RegisterText(&b);
  manager.RegisterText(&c);
  // Taking out the middle label shows that the remaining ones keep their order of registration.
  manager.UnRegisterText(&b);
  int events = 0;
  Language seenInEvent = Language::EN;
  size_t redrawnBeforeEvent = 0;
  std::string storedBeforeEvent;
  // The handler copies the state it finds at the moment of the event. Checks made after
  // ChangeLanguage returns could not tell whether the redraw and the store came before the event
  // or after it.
  manager.LanguageChangeEvent.Subscribe([&] {
    ++events;
    seenInEvent = manager.Language();
    redrawnBeforeEvent = calls.size();
    storedBeforeEvent = prefs.GetString(LanguageManager::SELECTED_LANGUAGE_KEY);
  });

  manager.ChangeLanguage(Language::DE);
  EXPECT_EQ(manager.Language(), Language::DE);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(events, 1);
  // The labels are redrawn and the pick is stored before the event.
  EXPECT_EQ(seenInEvent, Language::DE);
  EXPECT_EQ(redrawnBeforeEvent, 2u);
  EXPECT_EQ(storedBeforeEvent, "DE");

  // The same language again: nothing at all happens.
  prefs.DeleteKey(LanguageManager::SELECTED_LANGUAGE_KEY);
  // The key was deleted just before, so a second write of "DE" would show up as the key being
  // back.
  manager.ChangeLanguage(Language::DE);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_FALSE(prefs.HasKey(LanguageManager::SELECTED_LANGUAGE_KEY));

  // A value outside the languages is refused and logged, not stored.
  manager.ChangeLanguage(Language::LANGUAGE_MAX);
  // The refusal leaves all state as it was: DE stays current, no event is raised and the deleted
  // key stays absent. The log is the only trace.
  EXPECT_EQ(manager.Language(), Language::DE);
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(prefs.HasKey(LanguageManager::SELECTED_LANGUAGE_KEY));
  EXPECT_FALSE(logged.empty());

  // A stored pick is what the next start finds.
  manager.ChangeLanguage(Language::AR_XA);
  // A second manager on the same store plays the next start of the game. It shares nothing with
  // the first but prefs, so AR_XA can only have come from there.
  LanguageManager next = Make();
  next.Init();
  EXPECT_EQ(next.Language(), Language::AR_XA);
}

// A language taken from the device is not a pick. As long as nothing is stored, the next start
// asks the device again and follows a change made there.
TEST_F(LanguageManagerTest, FirstStartFromTheDeviceStoresNothingUntilThePlayerPicks) {
  deviceLocales = {"zh_CN"};
  LanguageManager manager = Make();
  manager.Init();
  EXPECT_EQ(manager.Language(), Language::ZH_CHS);
  EXPECT_FALSE(prefs.HasKey(LanguageManager::SELECTED_LANGUAGE_KEY));
  manager.ChangeLanguage(Language::ZH_CHS);  // already current: still nothing stored
  EXPECT_FALSE(prefs.HasKey(LanguageManager::SELECTED_LANGUAGE_KEY));
}

TEST_F(LanguageManagerTest, EventHandlersMayComeAndGoWhileItIsRaised) {
  LanguageManager manager = Make();
  std::vector<std::string> calls;
  int second = 0;
  int late = 0;
  // The handlers run in order of subscription, so the one called "second" is expected first in the
  // list.
  second = manager.LanguageChangeEvent.Subscribe([&] { calls.push_back("second"); });
  int first = 0;
  // The handler needs its own id to unsubscribe, but Subscribe returns that id only after the
  // lambda has been made. The variable is therefore declared beforehand and captured by reference.
  first = manager.LanguageChangeEvent.Subscribe([&] {
    calls.push_back("first");
    manager.LanguageChangeEvent.Unsubscribe(first);
    manager.LanguageChangeEvent.Subscribe([&] { ++late; });
  });
  manager.ChangeLanguage(Language::KO);
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(late, 0);  // added during the raise: waits for the next one
  // The other handler removed itself during the first raise, so after this line only the late one
  // is left: the next change adds nothing to calls and brings late to 1.
  manager.LanguageChangeEvent.Unsubscribe(second);
  manager.ChangeLanguage(Language::JA);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(late, 1);
}

TEST_F(LanguageManagerTest, LabelsMayUnregisterWhileTheyAreRedrawn) {
  LanguageManager manager = Make();
  std::vector<std::string> calls;
  RecordingLabel b(calls, "b");
  struct Leaving : LanguageLabel {
    LanguageManager* manager;
    LanguageLabel* other;
    std::vector<std::string>* calls;
    // The label removes itself and then the label whose turn comes next, so the manager's redraw
    // has to cope with its list shrinking under it. A redraw that walked a plain copy of the list
    // would still call b.
    void ChangeLanguage() override {
      calls->push_back("leaving");
      manager->UnRegisterText(this);
      manager->UnRegisterText(other);
    }
  } leaving;
  leaving.manager = &manager;
  leaving.other = &b;
  leaving.calls = &calls;
  manager.RegisterText(&leaving);
  manager.RegisterText(&b);
  manager.ChangeLanguage(Language::RU);
  EXPECT_EQ(calls, (std::vector<std::string>{"leaving"}));  // b left before its turn
  EXPECT_TRUE(manager.RegisteredTexts().empty());
}

TEST_F(LanguageManagerTest, GetTextInBothFormsWithoutAnyFallback) {
  LanguageManager manager = Make();
  manager.ChangeLanguage(Language::KO);
  EXPECT_EQ(manager.GetText("GAME_HINT"), "힌트");
  EXPECT_EQ(manager.GetText(Language::EN, "GAME_HINT"), "Hint");
  EXPECT_EQ(manager.GetText(Language::FR, "GAME_HINT"), "Hint [fr]");
  EXPECT_EQ(manager.GetText(Language::EN, "TWO_LINES"), "first\nsecond");

  // A missing key gives "" in every form (not the key, not English), and is logged once.
  EXPECT_EQ(manager.GetText("NO_SUCH_KEY"), "");
  EXPECT_EQ(manager.GetText(Language::EN, "NO_SUCH_KEY"), "");
  EXPECT_EQ(manager.GetPlainText("NO_SUCH_KEY"), "");
  EXPECT_EQ(manager.GetText("game_hint"), "");  // keys compare case-sensitively
  // Three lookups above asked for NO_SUCH_KEY, through both forms of GetText and through
  // GetPlainText, yet just one log line may name it. The comparison adds 1 for each line that
  // contains the key.
  int mentions = 0;
  for (const std::string& line : logged) mentions += line.find("NO_SUCH_KEY") != std::string::npos;
  EXPECT_EQ(mentions, 1);

  // No row, or a value outside the eleven languages, gives "".
  EXPECT_EQ(manager.GetText(Language::EN, static_cast<const LanguageDataEntry*>(nullptr)), "");
  EXPECT_EQ(manager.GetText(Language::LANGUAGE_MAX, "GAME_HINT"), "");
  // Together with LANGUAGE_MAX this covers both ends of the range: one value past the last
  // language and one below the first.
  EXPECT_EQ(manager.GetText(static_cast<Language>(-1), "GAME_HINT"), "");

  // A key present twice yields the first row.
  EXPECT_EQ(manager.GetText(Language::EN, "GAME_HINT"), "Hint");
  // Comparing addresses shows that the result points into the manager's own table and at row 0,
  // not at the row with the same key at index 2.
  EXPECT_EQ(manager.FindEntry("GAME_HINT"), &manager.Data().data[0]);
}

TEST_F(LanguageManagerTest, ArabicComesInDisplayFormAndPlainTextAsWritten) {
  prefs.SetString(LanguageManager::SELECTED_LANGUAGE_KEY, "AR_XA");
  LanguageManager manager = Make();
  manager.Init();
  ASSERT_EQ(manager.Language(), Language::AR_XA);
  // The first line is beh, alef, beh. Joined, these become initial beh FE91, final alef FE8E and
  // isolated beh FE8F, since alef does not join to the letter after it. Reversed for display, the
  // line reads FE8F FE8E FE91. The last line, meem and noon, turns into FEE6 FEE3 in the same way.
  const std::string shaped = manager.GetText("TWO_LINES");
  EXPECT_EQ(shaped, ShapeArabicText("باب\n\nمن"));
  // Presentation forms, each line reversed on its own, the empty line kept.
  EXPECT_EQ(shaped, "\uFE8F\uFE8E\uFE91\n\n\uFEE6\uFEE3");
  EXPECT_EQ(manager.GetText(Language::AR_XA, "GAME_HINT"), ShapeArabicText("تلميح"));
  // GetPlainText also follows the current language but skips the shaping, so the letters come back
  // in the order and form in which the table holds them.
  EXPECT_EQ(manager.GetPlainText("TWO_LINES"), "باب\n\nمن");
  // Other languages are never touched, whatever the current language.
  EXPECT_EQ(manager.GetText(Language::KO, "TWO_LINES"), "첫째\n둘째");
}

TEST_F(LanguageManagerTest, LoadDataKeepsTheTableWhenTheFileIsBad) {
  LanguageManager manager = Make();
  EXPECT_FALSE(manager.LoadData("/no/such/dir/language.json"));
  EXPECT_EQ(manager.GetText(Language::EN, "GAME_HINT"), "Hint");  // the old table stays
  // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
  // logged.
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.back().find("/no/such/dir/language.json"), std::string::npos);
  ASSERT_TRUE(manager.LoadData()) << logged.back();  // the shipped table
  EXPECT_EQ(manager.GetText(Language::KO, "GAME_HINT"), "힌트");
  // TWO_LINES was a key of the small table, so "" shows that a successful load replaces the old
  // rows instead of adding to them.
  EXPECT_EQ(manager.GetText(Language::EN, "TWO_LINES"), "");
}

TEST_F(LanguageManagerTest, FontLookupsFollowTheLanguagesSets) {
  LanguageManager manager = Make();
  FontSet set;
  set.FontBasic = {"Noto Sans", "Regular", "/fonts/regular.ttf", 0};
  set.FontBold = {"Noto Sans", "Bold", "/fonts/bold.ttf", 0};
  // Each outline material carries the font it belongs to, so the checks below can tell by the file
  // path whether the basic or the bold one came back.
  set.FontBasicOutlineMaterial.font = set.FontBasic;
  set.FontBoldOutlineMateiral.font = set.FontBold;
  // Init is not called, so the manager is still in English, and the lookup below that names no
  // language finds this set.
  manager.SetFontSet(Language::EN, set);

  EXPECT_EQ(manager.GetFontAsset(FontType::Basic)->file, "/fonts/regular.ttf");
  EXPECT_EQ(manager.GetFontAsset(FontType::Bold, Language::EN)->file, "/fonts/bold.ttf");
  EXPECT_EQ(manager.GetFontAsset(FontType::None, Language::EN), nullptr);
  EXPECT_EQ(manager.GetOutlineFontMaterial(FontType::Bold, Language::EN)->font.file, "/fonts/bold.ttf");
  EXPECT_EQ(manager.GetOutlineFontMaterial(FontType::Basic, Language::EN)->font.file, "/fonts/regular.ttf");
  // A language without a set has no fonts at all.
  EXPECT_EQ(manager.GetFontSet(Language::KO), nullptr);
  EXPECT_EQ(manager.GetFontAsset(FontType::Basic, Language::KO), nullptr);
  EXPECT_EQ(manager.GetOutlineFontMaterial(FontType::Bold, Language::KO), nullptr);
  EXPECT_EQ(manager.GetFontSet(Language::LANGUAGE_MAX), nullptr);
  // Passing nullopt takes the language's set away again, after which its lookups give null as for
  // a language that never had one.
  manager.SetFontSet(Language::EN, std::nullopt);
  EXPECT_EQ(manager.GetFontAsset(FontType::Basic, Language::EN), nullptr);
}

}  // namespace
}  // namespace jamgrid
