#include "stages/Plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace jamgrid::stages {
namespace {

struct Theme {
  const char* key;
  const char* shownName;
  const char* languageKey;
  StageSetDifficulty difficulty;
  int skinRepeatCount;
  Color left, right;
  int lowMove, highMove;  // best move count of the first and the last stage
};

Color Hex(unsigned rgb) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1.0f};
}

// The main list in play order; the curve rises within every set and from set to set.
const Theme kThemes[] = {
    {"TheEarth", "THE EARTH", "THEME_THE_EARTH", StageSetDifficulty::Easy, 6, Hex(0x3a7bd5), Hex(0x3ad59f), 2, 9},
    {"Mars", "MARS", "THEME_MARS", StageSetDifficulty::Easy, 6, Hex(0xc1440e), Hex(0xf0a04b), 4, 12},
    {"Saturn", "SATURN", "THEME_SATURN", StageSetDifficulty::Easy, 6, Hex(0xc9a66b), Hex(0xf3e1b6), 6, 15},
    {"Mercury", "MERCURY", "THEME_MERCURY", StageSetDifficulty::Normal, 6, Hex(0x8e8e93), Hex(0xd1d1d6), 8, 18},
    {"Pluto", "PLUTO", "THEME_PLUTO", StageSetDifficulty::Normal, 6, Hex(0x6a5acd), Hex(0xb7a8ff), 10, 21},
    {"Lunar", "LUNAR", "THEME_LUNAR", StageSetDifficulty::Normal, 6, Hex(0x4b6584), Hex(0xd1d8e0), 12, 24},
    {"Solar", "SOLAR", "THEME_SOLAR", StageSetDifficulty::Hard, 6, Hex(0xff8c00), Hex(0xffd700), 14, 27},
    {"Orion", "ORION", "THEME_ORION", StageSetDifficulty::Hard, 9, Hex(0x1e3799), Hex(0x4a69bd), 16, 30},
    {"Cassiopeia", "CASSIOPEIA", "THEME_CASSIOPEIA", StageSetDifficulty::Hard, 9, Hex(0x833471), Hex(0xd980fa), 18, 33},
    {"Nebula", "NEBULA", "THEME_NEBULA", StageSetDifficulty::Expert, 9, Hex(0x6f1e51), Hex(0xfd79a8), 20, 36},
    {"Andromeda", "ANDROMEDA", "THEME_ANDROMEDA", StageSetDifficulty::Expert, 9, Hex(0x0a3d62), Hex(0x38ada9), 22, 40},
    {"BlackHole", "BLACK HOLE", "THEME_BLACK_HOLE", StageSetDifficulty::Expert, 12, Hex(0x1e272e), Hex(0x808e9b), 25, 44},
    {"BigBang", "BIG BANG", "THEME_BIG_BANG", StageSetDifficulty::Master, 12, Hex(0xeb2f06), Hex(0xfad390), 28, 48},
    {"Supernova", "SUPERNOVA", "THEME_SUPERNOVA", StageSetDifficulty::Master, 12, Hex(0xe056fd), Hex(0xf9ca24), 32, 54},
};
constexpr int kStagesPerSet = 30;

// Box and tuning for a wanted best move count. Boxes grow with the count; the hardest stages use
// boxes three cells thin, which hold many interlocked blocks while their clusters stay small.
struct Shape {
  std::vector<Int3> sizes;
  double fill;
  double longShare;
  size_t maxBoards;
};

Shape ShapeFor(int move) {
  if (move <= 4) return {{{3, 3, 3}}, 0.35, 0.2, 20000};
  if (move <= 8) return {{{3, 3, 3}, {4, 3, 3}, {3, 3, 4}}, 0.6, 0.3, 20000};
  if (move <= 13) return {{{4, 3, 3}, {3, 3, 4}, {4, 3, 4}, {4, 4, 3}}, 0.7, 0.34, 30000};
  if (move <= 19) return {{{4, 3, 4}, {4, 4, 4}, {3, 4, 5}, {5, 3, 4}}, 0.8, 0.34, 40000};
  if (move <= 26) return {{{4, 4, 4}, {5, 3, 4}, {5, 3, 5}, {4, 4, 5}, {5, 5, 3}}, 0.9, 0.45, 40000};
  return {{{5, 3, 5}, {5, 5, 3}, {6, 3, 6}, {3, 5, 5}, {5, 3, 5}}, 0.9, 0.6, 40000};
}

// Iterations allowed per try: harder wishes get longer searches.
int IterationsFor(int move) { return std::min(400 + move * move * 10, 24000); }

StageRequest RequestFor(int move, int tolerance, int variant, uint64_t seed, bool cube) {
  StageRequest r;
  r.minMove = std::max(1, move - tolerance);
  r.maxMove = move + tolerance;
  r.maxIterations = IterationsFor(move);
  r.seed = seed;
  r.targetAxis = variant % 3;
  if (cube) {
    // A full 6 x 6 x 6 box leaves blocks too much play unless they share one layer: the puzzle
    // lies on the floor (or against the front wall for a rising target), crossed by a few blocks
    // standing up out of it that must be lifted to let others pass.
    r.size = {6, 6, 6};
    if (r.targetAxis == 1) {
      r.core = {6, 6, 1};
      r.axisWeight[2] = 0.1;
    } else {
      r.core = {6, 1, 6};
      r.axisWeight[1] = 0.1;
    }
    r.fill = 0.9;
    r.longShare = 0.5;
    r.maxBoards = 100000;
    return r;
  }
  const Shape shape = ShapeFor(move);
  r.size = shape.sizes[static_cast<size_t>(variant) % shape.sizes.size()];
  if (move > 26 && r.size[r.targetAxis] == 3) r.targetAxis = (r.targetAxis + 1) % 3;  // along a long side
  if (move > 26 && r.size[r.targetAxis] == 3) r.targetAxis = (r.targetAxis + 1) % 3;
  const int side = r.size[r.targetAxis];
  r.targetLen = (side >= 5 && variant % 4 == 3) ? 3 : 2;
  r.maxBoards = shape.maxBoards;
  r.fill = shape.fill;
  r.longShare = shape.longShare;
  return r;
}

// Big boxes now and then, from the middle of the main list on and in the daily set.
bool CubeSlot(int move, int variant) { return move >= 14 && move <= 34 && variant % 5 == 2; }

std::string TwoDigits(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

std::string MainKey(const std::string& setKey, int index) {
  // THE EARTH is in its fourth release; older saves translate onto these keys.
  if (setKey == "TheEarth") return "TheEarth_" + TwoDigits(index + 1) + "_v4";
  return setKey + "_" + TwoDigits(index + 1);
}
std::string TutorialKey(const std::string&, int index) { return "Tutorial_" + TwoDigits(index + 1); }
std::string DailyKey(const std::string&, int index) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Daily_%03d", index + 1);
  return buf;
}
std::string LegacyEarthV1Key(const std::string&, int index) { return "TheEarth_" + TwoDigits(index + 1); }
std::string LegacyEarthV2Key(const std::string&, int index) { return "TheEarth_" + TwoDigits(index + 1) + "_v2"; }
std::string LegacyEarthV3Key(const std::string&, int index) { return "TheEarth_" + TwoDigits(index + 1) + "_v3"; }
std::string LegacyMarsV2Key(const std::string&, int index) { return "Mars_" + TwoDigits(index + 1) + "_v2"; }

int Lerp(int lo, int hi, int i, int n) {
  return lo + static_cast<int>(std::lround(static_cast<double>(hi - lo) * i / std::max(n - 1, 1)));
}

SetPlan RisingSet(ListKind list, StageSet record, int count, int lo, int hi, uint64_t seed,
                  std::string (*keyFor)(const std::string&, int), bool cubes) {
  SetPlan plan;
  plan.list = list;
  plan.record = std::move(record);
  plan.keyFor = keyFor;
  for (int i = 0; i < count; ++i) {
    const int move = Lerp(lo, hi, i, count);
    const int tolerance = move < 10 ? 0 : move < 30 ? 1 : 2;
    const uint64_t slotSeed = SlotSeed(seed, plan.record.key, i, 0);
    plan.slots.push_back({RequestFor(move, tolerance, i, slotSeed, cubes && CubeSlot(move, i)), "",
                          RequestFor(move, tolerance, i, slotSeed, false)});
  }
  return plan;
}

StageSet Record(const char* key, const char* shownName, const char* languageKey, const char* analyticsKey,
                StageSetDifficulty difficulty, int skinRepeatCount, Color left, Color right) {
  StageSet s;
  s.key = key;
  s.name = key;
  s.shownName = shownName;
  s.languageKey = languageKey;
  s.analyticsKey = analyticsKey;
  s.difficulty = difficulty;
  s.skinRepeatCount = skinRepeatCount;
  s.ThemeUILeftColor = left;
  s.ThemeUIRightColor = right;
  return s;
}

SetPlan TutorialPlan(uint64_t seed) {
  SetPlan plan;
  plan.list = ListKind::Tutorial;
  plan.record = Record("Tutorial", "Tutorial", "", "00tutorial", StageSetDifficulty::Easy, 3,
                       Hex(0xc56f82), Hex(0xf1e4e4));
  plan.keyFor = TutorialKey;
  plan.sortByMove = false;
  // 0: drag the target once; it is the only block.
  plan.slots.push_back({{}, "...\t...\t...\t\n...\t...\t...\t\n...\t...\t**.\t\n", {}});
  // 1: the target runs along z to the far wall, away from the camera. The block in its way lies at
  // the back, out of sight behind a chain of three that must move first (the left one, then up,
  // then down) so it can step aside: only turning the box shows what holds the target.
  plan.slots.push_back({{}, "aad.\t....\t....\t\n*.d.\t....\t....\t\n*.c.\t..c.\t..bb\t\n", {}});
  // 2: three moves, for the hint that counts down from three.
  StageRequest three = RequestFor(3, 0, 0, SlotSeed(seed, "Tutorial", 2, 0), false);
  plan.slots.push_back({three, "", three});
  return plan;
}

// Every grade of the daily difficulty, weighted towards the middle ones, in a fixed mixed order.
SetPlan DailyPlan(uint64_t seed) {
  SetPlan plan;
  plan.list = ListKind::Daily;
  plan.record = Record("DailyPuzzles", "DailyPuzzles", "DAILY_TITLE", "", StageSetDifficulty::Normal, 3,
                       Hex(0x2d3436), Hex(0x74b9ff));
  plan.keyFor = DailyKey;
  plan.sortByMove = false;
  struct Grade {
    int lo, hi, count;
  };
  const Grade grades[] = {{5, 10, 36}, {11, 25, 114}, {26, 35, 110}, {36, 50, 82}, {51, 53, 26}};
  std::vector<int> wanted;
  for (const Grade& g : grades) {
    for (int k = 0; k < g.count; ++k) wanted.push_back(Lerp(g.lo, g.hi, k, g.count));
  }
  Rng rng(seed ^ 0xDA11D);
  for (size_t i = wanted.size(); i > 1; --i) std::swap(wanted[i - 1], wanted[static_cast<size_t>(rng.Below(static_cast<int>(i)))]);
  for (size_t i = 0; i < wanted.size(); ++i) {
    const int move = wanted[i];
    const int tolerance = move > 50 ? 0 : 1;
    const int variant = static_cast<int>(i);
    const uint64_t slotSeed = SlotSeed(seed, "DailyPuzzles", variant, 0);
    StageRequest r = RequestFor(move, tolerance, variant, slotSeed, CubeSlot(move, variant) && variant % 3 == 0);
    StageRequest fallback = RequestFor(move, tolerance, variant, slotSeed, false);
    if (move > 50) {
      r.minMove = 51;
      r.maxMove = 60;
    }
    // Stay inside the grade the count was drawn from.
    for (const Grade& g : grades) {
      if (move >= g.lo && move <= g.hi) {
        r.minMove = std::max(r.minMove, g.lo);
        r.maxMove = std::min(r.maxMove, g.hi == 53 ? 60 : g.hi);
      }
    }
    fallback.minMove = r.minMove;
    fallback.maxMove = r.maxMove;
    plan.slots.push_back({r, "", fallback});
  }
  return plan;
}

}  // namespace

const char* ListName(ListKind kind) {
  switch (kind) {
    case ListKind::Main:
      return "main";
    case ListKind::Tutorial:
      return "tutorial";
    case ListKind::Daily:
      return "daily";
    case ListKind::Legacy:
      return "legacy";
  }
  return "main";
}

uint64_t SlotSeed(uint64_t seed, const std::string& setKey, int index, int attempt) {
  uint64_t h = 1469598103934665603ull ^ seed;
  for (char c : setKey) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  h = (h ^ static_cast<uint64_t>(index)) * 1099511628211ull;
  h = (h ^ static_cast<uint64_t>(attempt) << 32) * 1099511628211ull;
  return h;
}

std::vector<SetPlan> CatalogPlan(uint64_t seed) {
  std::vector<SetPlan> plans;
  int order = 1;
  for (const Theme& t : kThemes) {
    char analytics[32];
    std::string lower;
    for (const char* c = t.shownName; *c; ++c) {
      if (*c != ' ') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    std::snprintf(analytics, sizeof analytics, "%02d%s", order++, lower.c_str());
    plans.push_back(RisingSet(ListKind::Main,
                              Record(t.key, t.shownName, t.languageKey, analytics, t.difficulty, t.skinRepeatCount,
                                     t.left, t.right),
                              kStagesPerSet, t.lowMove, t.highMove, seed, MainKey, order > 8));
  }
  plans.push_back(TutorialPlan(seed));
  plans.push_back(DailyPlan(seed));
  // Sets of the earlier releases: their own stages and counts, keys that translate onto today's.
  const Color earthL = kThemes[0].left, earthR = kThemes[0].right, marsL = kThemes[1].left, marsR = kThemes[1].right;
  plans.push_back(RisingSet(ListKind::Legacy,
                            Record("TheEarth_v1", "THE EARTH", "THEME_THE_EARTH", "01theearth",
                                   StageSetDifficulty::Easy, 9, earthL, earthR),
                            36, 2, 10, seed, LegacyEarthV1Key, false));
  plans.push_back(RisingSet(ListKind::Legacy,
                            Record("TheEarth_v2", "THE EARTH", "THEME_THE_EARTH", "01theearth",
                                   StageSetDifficulty::Easy, 6, earthL, earthR),
                            30, 3, 10, seed, LegacyEarthV2Key, false));
  plans.push_back(RisingSet(ListKind::Legacy,
                            Record("TheEarth_v3", "THE EARTH", "THEME_THE_EARTH", "01theearth",
                                   StageSetDifficulty::Easy, 6, earthL, earthR),
                            30, 2, 9, seed, LegacyEarthV3Key, false));
  plans.push_back(RisingSet(ListKind::Legacy,
                            Record("Mars_v2", "MARS", "THEME_MARS", "02mars", StageSetDifficulty::Easy, 6, marsL,
                                   marsR),
                            30, 4, 13, seed, LegacyMarsV2Key, false));
  return plans;
}

}  // namespace jamgrid::stages
