#pragma once
// A small world for the player record: a catalog with current and legacy stages, the shipped skin
// collection, an in-memory preference store, fixed clocks and the recording service stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/StageManager.h"
#include "engine/platform/PreferenceStore.h"
#include "model/Log.h"
#include "player/CollectionManager.h"
#include "player/SkinCollection.h"
#include "player/UserData.h"
#include "services/RecordingServices.h"

namespace jamgrid::test {

inline StageAsset Asset(const std::string& name, int move) {
  StageAsset a;
  a.name = name;
  a.stage = "**.";
  a.move = move;
  return a;
}

inline StageSet Set(const std::string& key, const std::string& shownName, const std::string& prefix,
                    int count, int bestMove) {
  StageSet s;
  s.name = key;
  s.key = key;
  s.shownName = shownName;
  s.languageKey = "SET_" + key;
  for (int i = 0; i < count; ++i) s.stages.push_back(Asset(prefix + std::to_string(i), bestMove));
  return s;
}

// Catalog keys: "TheEarth_v4_0".."TheEarth_v4_8" (best 10), "Mars_0".."Mars_2" (best 10).
// Legacy keys: "TheEarth_v3_0".."TheEarth_v3_9" (best 6; _9 has no current stage) and
// "Mars_v2_0".."Mars_v2_2" (best 6).
inline StageCatalog SmallCatalog() {
  StageCatalog c;
  c.stageSets.push_back(Set("earth", "THE EARTH", "TheEarth_v4_", 9, 10));
  c.stageSets.push_back(Set("mars", "MARS", "Mars_", 3, 10));
  c.stageSetLegacy.push_back(Set("earth_old", "THE EARTH", "TheEarth_v3_", 10, 6));
  c.stageSetLegacy.push_back(Set("mars_old", "MARS", "Mars_v2_", 3, 6));
  c.TutorialSet = Set("tutorial", "Tutorial", "Tutorial_", 2, 3);
  c.DailyPuzzleSet = Set("daily", "DailyPuzzles", "Daily_", 5, 8);
  return c;
}

// Captures the player's and the catalog's log lines.
class CapturedLog {
 public:
  CapturedLog() {
    SetModelLogSink([this](LogLevel level, const std::string& text) {
      (level == LogLevel::Error ? errors : infos).push_back(text);
    });
  }
  ~CapturedLog() { SetModelLogSink(nullptr); }
  bool HasError(const std::string& fragment) const {
    for (const auto& e : errors) {
      if (e.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> errors, infos;
};

class PlayerWorld : public ::testing::Test {
 protected:
  PlayerWorld() : catalog(SmallCatalog()) {
    catalog.LoadStages();
    std::string error;
    auto skins = LoadSkinCollection(DefaultSkinCollectionPath(), &error);
    if (!skins) ADD_FAILURE() << error;
    collection = std::make_unique<CollectionManager>(
        skins ? *skins : SkinCollection{}, [this](int lo, int hi) { return Draw(lo, hi); });
    collection->InstallInto(catalog);
    catalog.SetPreferences(&prefs);
  }

  // A record on this world's store, loaded from what is stored.
  std::unique_ptr<UserData> Load() {
    UserDataEnvironment env;
    env.prefs = &prefs;
    env.catalog = &catalog;
    env.collection = collection.get();
    env.deviceNow = [this] { return deviceNow; };
    env.trustedSynchronized = [this] { return trustedSynchronized; };
    env.trustedNow = [this] { return trustedNow; };
    env.random = [this](int lo, int hi) { return Draw(lo, hi); };
    auto record = std::make_unique<UserData>(std::move(env));
    collection->SetUserData(record.get());
    catalog.SetProgress(record.get());
    record->InitData();
    return record;
  }

  std::string Stored() { return prefs.GetString(UserDataSaveLoad::UserDataKey, ""); }
  void Store(const std::string& text) { prefs.SetString(UserDataSaveLoad::UserDataKey, text); }
  size_t Saves() const { return services.Calls("CloudSave").size(); }

  // The next values the random source hands out, in order; then the lowest of each range.
  std::vector<int> draws;
  int Draw(int lo, int hi) {
    if (draws.empty()) return lo;
    const int v = draws.front();
    draws.erase(draws.begin());
    EXPECT_TRUE(v >= lo && v < hi) << v << " outside [" << lo << "," << hi << ")";
    return v;
  }

  RecordingServices services;
  CapturedLog log;
  engine::MemoryPreferenceStore prefs;
  StageManager catalog;
  std::unique_ptr<CollectionManager> collection;
  LocalTime deviceNow = MakeLocalTime(2024, 3, 1, 12, 0, 0);
  bool trustedSynchronized = false;
  LocalTime trustedNow = MakeLocalTime(2024, 3, 1, 12, 0, 0);
};

}  // namespace jamgrid::test
