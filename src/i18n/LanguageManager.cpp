/*
 * Keeps the current language and serves texts and fonts for it. Awake picks the language at start
 * through Init and publishes the instance; after that ChangeLanguage sets a new language, redraws
 * the registered labels, stores the pick and raises the event. Text lookups by key go through
 * FindEntry, and GetText shapes Arabic on the way out while the table keeps it as written.
 */
#include "i18n/LanguageManager.h"

#include <algorithm>
#include <cstdio>

#include "i18n/ArabicShaper.h"
#include "i18n/DeviceLanguage.h"
#include "i18n/FontChain.h"

namespace jamgrid {

int LanguageEvent::Subscribe(Handler handler) {
  int token = nextToken_++;
  handlers_.emplace_back(token, std::move(handler));
  return token;
}

void LanguageEvent::Unsubscribe(int token) {
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == token; }),
                  handlers_.end());
}

// Walks a copy, since a handler that subscribes or unsubscribes changes handlers_ during the loop.
// Each token is looked up again before its call: if handler 1 removes handler 2, 2 is skipped, and
// a handler 3 added meanwhile is not in the copy.
void LanguageEvent::Raise() {
  std::vector<std::pair<int, Handler>> snapshot = handlers_;
  for (auto& [token, handler] : snapshot) {
    const int id = token;  // clang 14 cannot capture a structured binding in a lambda
    bool live = std::any_of(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == id; });
    if (live && handler) handler();
  }
}

// Only a reference to the preference store is kept, so the store must outlive the manager. Without
// a deviceLocales function the environment is read.
LanguageManager::LanguageManager(engine::PreferenceStore& preferences, LanguageData table,
                                 DeviceLocales deviceLocales, LogSink log)
    : preferences_(preferences),
      data_(std::move(table)),
      deviceLocales_(deviceLocales ? std::move(deviceLocales)
                                   : DeviceLocales([] { return PreferredLocalesFromEnvironment(); })),
      log_(std::move(log)) {
  // Labels draw each language in its own fonts from here on.
  InstallFontChains();
}

LanguageManager::~LanguageManager() {
  // A later manager may have taken over Instance; destroying this one must not clear it.
  if (Instance == this) Instance = nullptr;
}

void LanguageManager::Awake() {
  Init();
  Instance = this;
}

// Sets language_ directly: no redraw, no event and no write to the store. A stored name that
// matches no language gives English without asking the device.
void LanguageManager::Init() {
  const std::string stored = preferences_.GetString(SELECTED_LANGUAGE_KEY, "");
  if (!stored.empty()) {
    if (std::optional<jamgrid::Language> lan = LanguageFromMemberName(stored)) {
      language_ = *lan;
    } else {
      // Kept as it is: the player's next pick replaces it.
      language_ = jamgrid::Language::EN;
      Log(LogLevel::Error, "stored language \"" + stored + "\" names no language, starting in English");
    }
    return;
  }
  // Not stored: the device is asked again at every start until the player picks.
  language_ = jamgrid::Language::EN;
  language_ = ChooseDeviceLanguage(deviceLocales_());
}

// The manager does not own labels, so a label must unregister before it is destroyed. One
// registered twice is redrawn twice and needs two unregistrations, as each removes one entry.
void LanguageManager::RegisterText(LanguageLabel* text) {
  if (text) registeredTexts_.push_back(text);
}

void LanguageManager::UnRegisterText(LanguageLabel* text) {
  auto it = std::find(registeredTexts_.begin(), registeredTexts_.end(), text);
  if (it != registeredTexts_.end()) registeredTexts_.erase(it);
}

void LanguageManager::ChangeLanguage(jamgrid::Language lan) {
  if (lan == language_) return;
  if (!IsValidLanguage(lan)) {
    Log(LogLevel::Error, "ChangeLanguage ignored a value outside the languages: " +
                             std::to_string(static_cast<int>(lan)));
    return;
  }
  // The language is set before the redraw because GetText(key) reads language_. The event comes
  // last, so its handlers run with the labels redrawn and the pick stored.
  language_ = lan;
  ARChanged();
  preferences_.SetString(SELECTED_LANGUAGE_KEY, std::string(LanguageMemberName(lan)));
  LanguageChangeEvent.Raise();
}

void LanguageManager::ARChanged() {
  // A label may unregister (or register another) while it redraws; walk a copy and skip the
  // ones that left meanwhile.
  const std::vector<LanguageLabel*> snapshot = registeredTexts_;
  for (LanguageLabel* text : snapshot) {
    if (std::find(registeredTexts_.begin(), registeredTexts_.end(), text) != registeredTexts_.end())
      text->ChangeLanguage();
  }
}

std::string LanguageManager::GetText(const std::string& key) const { return GetText(language_, key); }

// Scans the rows from the top, which makes the first of several equal keys win. The pointer leads
// into data_ and is valid only until LoadData or SetData replaces the table.
const LanguageDataEntry* LanguageManager::FindEntry(const std::string& key) const {
  for (const LanguageDataEntry& row : data_.data) {
    if (row.key == key) return &row;
  }
  // Once per key: a label redrawn on every change would repeat it endlessly.
  if (reportedMissingKeys_.insert(key).second) Log(LogLevel::Info, "language key not found : " + key);
  return nullptr;
}

std::string LanguageManager::GetText(jamgrid::Language lan, const std::string& key) const {
  return GetText(lan, FindEntry(key));
}

std::string LanguageManager::GetPlainText(const std::string& key) const { return GetPlainText(language_, key); }

std::string LanguageManager::GetPlainText(jamgrid::Language lan, const std::string& key) const {
  const LanguageDataEntry* entry = FindEntry(key);
  const std::string* cell = entry ? entry->Cell(lan) : nullptr;
  return cell ? *cell : std::string();
}

std::string LanguageManager::GetText(jamgrid::Language lan, const LanguageDataEntry* entry) const {
  if (!entry) return {};
  const std::string* cell = entry->Cell(lan);
  if (!cell) return {};
  // Shaping is done on each call and leaves the stored cell in logical order, as GetPlainText
  // needs it.
  if (lan == jamgrid::Language::AR_XA) return ShapeArabicText(*cell);
  return *cell;
}

bool LanguageManager::LoadData(const std::string& path) {
  LanguageDataLoad load = LoadLanguageDataFile(path);
  if (!load.ok) {
    Log(LogLevel::Error, load.error);
    return false;
  }
  for (const std::string& warning : load.warnings) Log(LogLevel::Info, "language table " + path + ": " + warning);
  data_ = std::move(load.table);
  // A key missing from the new table as well is then reported once more.
  reportedMissingKeys_.clear();
  return true;
}

void LanguageManager::SetFontSet(jamgrid::Language lan, std::optional<FontSet> set) {
  if (IsValidLanguage(lan)) fontSets_[static_cast<int>(lan)] = std::move(set);
}

const FontSet* LanguageManager::GetFontSet(jamgrid::Language lan) const {
  if (!IsValidLanguage(lan)) return nullptr;
  const std::optional<FontSet>& set = fontSets_[static_cast<int>(lan)];
  return set ? &*set : nullptr;
}

const FontAsset* LanguageManager::GetFontAsset(FontType type) const { return GetFontAsset(type, language_); }

const FontAsset* LanguageManager::GetFontAsset(FontType type, jamgrid::Language lan) const {
  const FontSet* set = GetFontSet(lan);
  if (!set || type == FontType::None) return nullptr;
  return type == FontType::Bold ? &set->FontBold : &set->FontBasic;
}

const FontOutlineMaterial* LanguageManager::GetOutlineFontMaterial(FontType type, jamgrid::Language lan) const {
  const FontSet* set = GetFontSet(lan);
  if (!set || type == FontType::None) return nullptr;
  return type == FontType::Bold ? &set->FontBoldOutlineMateiral : &set->FontBasicOutlineMaterial;
}

int LanguageManager::LoadFontSets(const FontLocator& locator) {
  int missing = 0;
  for (jamgrid::Language lan : AllLanguages) {
    FontSetLookup lookup = locator.FindFontSet(lan);
    if (!lookup.set) {
      ++missing;
      Log(LogLevel::Error, lookup.error);
    }
    // A failed lookup stores an empty set, which also clears fonts the language had before.
    SetFontSet(lan, std::move(lookup.set));
  }
  return missing;
}

// Without a sink, errors go to stderr and info messages are dropped.
void LanguageManager::Log(LogLevel level, const std::string& text) const {
  if (log_) {
    log_(level, text);
  } else if (level == LogLevel::Error) {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  }
}

}  // namespace jamgrid
