#pragma once
// What the shipped catalog holds: every set with its record fields and, per stage, what the
// generator is asked for. Seeds derive from one catalog seed, so a seed fixes every stage.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/StageSet.h"
#include "stages/Generator.h"

namespace jamgrid::stages {

enum class ListKind { Main, Tutorial, Daily, Legacy };
const char* ListName(ListKind kind);  // "main", "tutorial", "daily", "legacy"

struct StageSlot {
  StageRequest request;
  std::string fixedText;  // a stage drawn by hand (tutorial); the generator only proves it
  StageRequest fallback;  // asked for instead when the request keeps finding nothing new
};

struct SetPlan {
  ListKind list = ListKind::Main;
  StageSet record;  // every field but the stages
  std::vector<StageSlot> slots;
  bool sortByMove = true;  // main and legacy sets rise in difficulty; the daily set is mixed
  // The stage key for a stage index (after sorting).
  std::string (*keyFor)(const std::string& setKey, int index) = nullptr;
};

std::vector<SetPlan> CatalogPlan(uint64_t seed);

// A generation seed for one stage, mixed from the catalog seed, the set key, the stage index and
// the attempt number (retries after a duplicate or a miss).
uint64_t SlotSeed(uint64_t seed, const std::string& setKey, int index, int attempt);

}  // namespace jamgrid::stages
