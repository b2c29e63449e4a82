/*
 * Keeps two separate values: the recorded quality, which sets the anti-aliasing level, and the
 * engine's selected preset. Recording a quality never selects a preset, and selecting a preset
 * never changes the recorded quality. Either change ends in a handler call that carries both
 * values.
 */
#include "services/QualityManager.h"

#include "engine/platform/PreferenceStore.h"
#include "engine/render/RenderPreset.h"
#include "services/AnalyticsManager.h"

namespace jamgrid {

namespace {
engine::PreferenceStore* store = nullptr;
QualityManager::PresetHandler handler;
QualityManager::Quality quality = QualityManager::Quality::Low;

// Selects first, so a handler that asks for Preset() already sees the new one.
void Apply(int p) {
  engine::RenderPresets::Select(p);
  if (handler) handler(p, QualityManager::AntialiasingLevel());
}
}  // namespace

const char* QualityName(QualityManager::Quality q) { return q == QualityManager::Quality::High ? "high" : "low"; }

// Resets quality and preset without writing to the store or calling the handler.
void QualityManager::Configure(engine::PreferenceStore* prefs) {
  store = prefs;
  quality = Quality::Low;
  engine::RenderPresets::Select(LowPreset);
}

// Calls the new handler at once, so a view that installs it late still gets the current state.
void QualityManager::SetPresetHandler(PresetHandler h) {
  handler = std::move(h);
  if (handler) handler(Preset(), AntialiasingLevel());
}

void QualityManager::Init() { SetQuality(Quality::Low); }

void QualityManager::SetQuality(Quality q) {
  SetQualityLevel(q);
  AnalyticsManager::Instance().EventAnalytics_UserProperties("graphic", QualityName(q));
}

QualityManager::Quality QualityManager::QualityLevel() { return quality; }

void QualityManager::SetQualityLevel(Quality q) {
  quality = q;
  if (store) store->SetInt(prefs_key, static_cast<int>(q));
  // The view's anti-aliasing follows the quality on the preset in use.
  if (handler) handler(Preset(), AntialiasingLevel());
}

int QualityManager::AntialiasingLevel() { return quality == Quality::High ? 2 : 1; }
// The engine holds the preset in force, so the models built from it and this agree.
int QualityManager::Preset() { return engine::RenderPresets::Selected(); }

void QualityManager::SetQualityLow() { Apply(LowPreset); }
void QualityManager::SetQualityHigh() { Apply(HighPreset); }
void QualityManager::SetQualityAR() { Apply(ARPreset); }
void QualityManager::SetQualityAR(bool isAR) {
  // Leaving AR falls back on the recorded quality: with High recorded, false selects HighPreset at
  // anti-aliasing level 2.
  Apply(isAR ? ARPreset : quality == Quality::High ? HighPreset : LowPreset);
}

}  // namespace jamgrid
