#pragma once
// Owns the language table, the current language, the fonts of each language and the labels that
// are redrawn when the language changes. One instance lives with the game scene.
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/PreferenceStore.h"
#include "i18n/FontSet.h"
#include "i18n/Language.h"
#include "i18n/LanguageData.h"

namespace jamgrid {

// A label that shows a text of the table; the language manager redraws it on a change.
class LanguageLabel {
 public:
  virtual ~LanguageLabel() = default;
  virtual void ChangeLanguage() = 0;
};

// A no-argument event. Handlers may subscribe or unsubscribe while it is raised: a handler added
// then waits for the next raise, one removed is not called again.
class LanguageEvent {
 public:
  using Handler = std::function<void()>;
  int Subscribe(Handler handler);
  void Unsubscribe(int token);
  void Raise();
  size_t Count() const { return handlers_.size(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int nextToken_ = 1;
};

class LanguageManager {
 public:
  static constexpr const char* SELECTED_LANGUAGE_KEY = "SELECTED_LANGUAGE";
  // The live instance: set by Awake, cleared when that instance is destroyed.
  static inline LanguageManager* Instance = nullptr;

  enum class LogLevel { Info, Error };
  using LogSink = std::function<void(LogLevel, const std::string&)>;
  // The device's preferred locales, best first ("pt_BR.UTF-8", "zh_TW"). The default reads the
  // environment; a backend with a window passes
  // CombineDeviceLocales(PreferredLocalesFromEnvironment(), <what SDL reports>) so that a phone,
  // whose environment is empty, still finds its language.
  using DeviceLocales = std::function<std::vector<std::string>()>;

  LanguageManager(engine::PreferenceStore& preferences, LanguageData table,
                  DeviceLocales deviceLocales = nullptr, LogSink log = nullptr);
  ~LanguageManager();
  LanguageManager(const LanguageManager&) = delete;
  LanguageManager& operator=(const LanguageManager&) = delete;

  // Creation: choose the language, then become Instance, so the choice is made before any label
  // starts.
  void Awake();
  // The start-up choice: the stored pick when there is one, else the device's language.
  void Init();

  // The current language; EN until Init has run.
  jamgrid::Language Language() const { return language_; }

  void RegisterText(LanguageLabel* text);
  void UnRegisterText(LanguageLabel* text);
  const std::vector<LanguageLabel*>& RegisteredTexts() const { return registeredTexts_; }

  // The player's pick: redraws every label in order, stores the pick, raises the event. Picking
  // the current language again does nothing at all.
  void ChangeLanguage(jamgrid::Language lan);
  // Redraws every label without changing the language.
  void ARChanged();
  // Raised after every change of language; screens that build texts in code rebuild them.
  LanguageEvent LanguageChangeEvent;

  // The text of `key` in the current language.
  std::string GetText(const std::string& key) const;
  // The text of the first row whose key equals `key` exactly; "" when no row has it. There is no
  // fallback to another language or to the key.
  std::string GetText(jamgrid::Language lan, const std::string& key) const;
  // The cell of `lan` in `entry`: "" for no row or a value outside the eleven languages; Arabic
  // cells come in display form: presentation forms, each line in visual order (README.md).
  std::string GetText(jamgrid::Language lan, const LanguageDataEntry* entry) const;
  // The cell as written (logical order, Arabic unshaped), for text the platform draws itself
  // (notifications, native dialogs): those do their own bidirectional layout and joining and
  // would turn display-form Arabic around again. Same lookup as GetText.
  std::string GetPlainText(const std::string& key) const;
  std::string GetPlainText(jamgrid::Language lan, const std::string& key) const;
  // The first row whose key equals `key`, or nullptr.
  const LanguageDataEntry* FindEntry(const std::string& key) const;

  const LanguageData& Data() const { return data_; }
  void SetData(LanguageData table) { data_ = std::move(table); }
  // Reads a table file (the shipped one by default) and makes it the table. A file that cannot
  // be read or parsed is logged as an error and changes nothing; rows loaded with warnings
  // (missing cells, duplicate keys) are logged and used.
  bool LoadData(const std::string& path = DefaultLanguageDataPath());

  // The fonts of each language; a language may have none, and its labels keep their fonts.
  void SetFontSet(jamgrid::Language lan, std::optional<FontSet> set);
  const FontSet* GetFontSet(jamgrid::Language lan) const;
  const FontAsset* GetFontAsset(FontType type) const;
  const FontAsset* GetFontAsset(FontType type, jamgrid::Language lan) const;
  const FontOutlineMaterial* GetOutlineFontMaterial(FontType type, jamgrid::Language lan) const;
  // Looks up the set of every language; each one missing is logged as an error naming the
  // package to install. Returns the number of languages left without fonts.
  int LoadFontSets(const FontLocator& locator);

 private:
  void Log(LogLevel level, const std::string& text) const;

  engine::PreferenceStore& preferences_;
  LanguageData data_;
  DeviceLocales deviceLocales_;
  LogSink log_;
  jamgrid::Language language_ = jamgrid::Language::EN;
  std::vector<LanguageLabel*> registeredTexts_;
  std::array<std::optional<FontSet>, LanguageCount> fontSets_;
  mutable std::set<std::string> reportedMissingKeys_;
};

}  // namespace jamgrid
