#pragma once
// The screens alone in the headless backend, with the language table and no play session.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/PreferenceStore.h"
#include "i18n/LanguageManager.h"
#include "ui/MainUI.h"
#include "ui/ScreenLayout.h"

namespace jamgrid::ui::testing {

class UiWorld {
 public:
  explicit UiWorld(int width = 1080, int height = 1920) : h(width, height) {
    language = std::make_unique<LanguageManager>(prefs, LanguageData{}, [] { return std::vector<std::string>{}; });
    language->LoadData();
    language->Awake();
    h.GetEngine().RegisterScene("Screens", [this](engine::Scene& s) {
      ScreenOptions o;
      o.preferences = &prefs;
      main = BuildScreens(s, o);
    });
    h.GetEngine().LoadScene("Screens");
    h.Step();
  }
  ~UiWorld() {
    h.GetEngine().LoadScene("Screens");  // tears the screens down while the table still exists
    LanguageManager::Instance = nullptr;
  }
  engine::HeadlessBackend h;
  engine::MemoryPreferenceStore prefs;
  std::unique_ptr<LanguageManager> language;
  MainUI* main = nullptr;
};

}  // namespace jamgrid::ui::testing
