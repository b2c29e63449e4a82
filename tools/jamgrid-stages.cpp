// jamgrid-stages: makes the game's stage sets, proves them, and lists them for tools.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "catalog/StageSetFile.h"
#include "stages/Checker.h"
#include "stages/Generator.h"
#include "stages/Plan.h"

namespace {

using namespace jamgrid;
using namespace jamgrid::stages;

const char* kUsage =
    "usage: jamgrid-stages <command> [options]\n"
    "\n"
    "commands:\n"
    "  generate   make every stage set from a seed and write them as JSON\n"
    "  check      prove every stored stage (best move counts, solutions, keys)\n"
    "  dump       print one JSON object per line for every stage\n"
    "  probe      search for one stage and print it (for tuning the generator)\n"
    "\n"
    "Run `jamgrid-stages <command> --help` for the options of a command.\n";

const char* kGenerateHelp =
    "usage: jamgrid-stages generate [--seed N] [--jobs N] [--out DIR]\n"
    "                               [--max-iterations N --sample N --out DIR]\n"
    "\n"
    "Generates the main list, the tutorial, the daily set and the legacy sets, deterministically\n"
    "from the seed (the same seed gives the same files whatever the number of jobs), and writes\n"
    "one JSON file per set plus catalog.json into DIR.\n"
    "\n"
    "  --seed N   catalog seed (default 1)\n"
    "  --jobs N   worker threads (default: every core)\n"
    "  --out DIR  output folder (default: the game's assets/stages)\n"
    "\n"
    "Trial runs (they need --out, so the game's own stages are never replaced by a trial):\n"
    "  --max-iterations N  at most N search steps per stage; the stages then miss their\n"
    "             wanted difficulty\n"
    "  --sample N only the first N stages of every set\n";

const char* kCheckHelp =
    "usage: jamgrid-stages check [--dir DIR] [--jobs N] [--quiet]\n"
    "\n"
    "Loads the catalog in DIR and proves it: every stored move is the solver's optimum, every\n"
    "stored solution and every otherStates way is legal and reaches the goal, keys are unique,\n"
    "boxes are at most 6 cells a side, blocks two or three cells, one target per stage, and the\n"
    "board-state number fits 64 bits. Prints each fault with its list, set and stage, and exits\n"
    "with 1 when there is any (2 when the catalog cannot be read).\n"
    "\n"
    "  --dir DIR  catalog folder (default: the game's assets/stages)\n"
    "  --jobs N   worker threads (default: every core)\n"
    "  --quiet    no progress line\n";

const char* kDumpHelp =
    "usage: jamgrid-stages dump [--dir DIR]\n"
    "\n"
    "Prints one JSON object per line for every stage of the catalog in DIR, in catalog order\n"
    "(main, tutorial, daily, legacy), with the members list, set, shownName, index, name, stage,\n"
    "move and solution ([[index, delta], ...]).\n"
    "\n"
    "  --dir DIR  catalog folder (default: the game's assets/stages)\n";

const char* kProbeHelp =
    "usage: jamgrid-stages probe [--size XxYxZ] [--axis A] [--len L] [--min N] [--max N]\n"
    "                            [--iters N] [--seed N] [--fill F] [--long F] [--boards N]\n"
    "                            [--blocks N] [--core XxYxZ] [--same F]\n"
    "                            [--weights WX,WY,WZ]\n"
    "       jamgrid-stages probe --text FILE\n"
    "\n"
    "Runs the generator once with the given request and prints the stage, its best move count\n"
    "and its cluster size; with --text, proves a stage drawn by hand instead.\n";

struct Args {
  std::map<std::string, std::string> values;
  std::vector<std::string> flags;
  std::string error;
};

// Options are "--name value" pairs, or bare flags listed in `flagNames`.
Args ParseArgs(int argc, char** argv, const std::vector<std::string>& valueNames,
               const std::vector<std::string>& flagNames) {
  Args a;
  for (int i = 0; i < argc; ++i) {
    const std::string k = argv[i];
    if (std::find(flagNames.begin(), flagNames.end(), k) != flagNames.end()) {
      a.flags.push_back(k);
    } else if (std::find(valueNames.begin(), valueNames.end(), k) != valueNames.end()) {
      if (i + 1 >= argc) {
        a.error = k + " needs a value";
        return a;
      }
      a.values[k] = argv[++i];
    } else {
      a.error = "unknown option " + k;
      return a;
    }
  }
  return a;
}

bool Has(const Args& a, const char* flag) { return std::find(a.flags.begin(), a.flags.end(), flag) != a.flags.end(); }

bool ParseCount(const std::string& text, uint64_t& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) return false;
  out = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

int Jobs(const Args& a, bool& ok) {
  ok = true;
  auto it = a.values.find("--jobs");
  if (it == a.values.end()) return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  uint64_t n = 0;
  if (!ParseCount(it->second, n) || n == 0 || n > 1024) {
    std::fprintf(stderr, "jamgrid-stages: --jobs wants a number from 1 to 1024, not \"%s\"\n", it->second.c_str());
    ok = false;
    return 1;
  }
  return static_cast<int>(n);
}

std::filesystem::path Dir(const Args& a, const char* name) {
  auto it = a.values.find(name);
  return it == a.values.end() ? StageSetFile::DefaultStagesDir() : std::filesystem::path(it->second);
}

std::string Clock(double seconds) {
  char buf[32];
  const int s = static_cast<int>(seconds);
  std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
  return buf;
}

// One progress line on stderr, redrawn in place.
class ProgressBar {
 public:
  explicit ProgressBar(const char* what, bool enabled) : what_(what), enabled_(enabled) {}
  void Show(size_t done, size_t total) {
    if (!enabled_) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Redraw at most twice a second on a terminal, every 30 s into a log.
    const double gap = tty_ ? 0.5 : 30.0;
    if (done != total && done != 0 && elapsed - lastShown_ < gap) return;
    lastShown_ = elapsed;
    const int width = 30;
    const int filled = total ? static_cast<int>(width * done / total) : width;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(width, '.');
    std::string left;
    if (estimate_ && done > 0 && done < total) left = ", about " + Clock(Left(elapsed)) + " left";
    std::fprintf(stderr, "%s%s [%s] %zu/%zu  %s%s%s", tty_ ? "\r" : "", what_, bar.c_str(), done, total,
                 Clock(elapsed).c_str(), left.c_str(), tty_ && done != total ? "\033[K" : "\n");
    std::fflush(stderr);
  }
  // A line of its own above the bar (which a terminal then redraws).
  void Line(const std::string& text, size_t done, size_t total) {
    if (!enabled_) return;
    std::fprintf(stderr, "%s%s\n", tty_ ? "\r\033[K" : "", text.c_str());
    if (tty_) {
      lastShown_ = -1e9;
      Show(done, total);
    }
  }
  double Elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  void ShowEstimate() { estimate_ = true; }
  // The share of the work done, weighed by each job's search budget: jobs run hardest first, so a
  // count of jobs alone would promise far too much time at first.
  void SetWork(double done, double total) {
    workDone_ = done;
    workTotal_ = total;
  }
  double Left(double elapsed) const {
    return workDone_ > 0 && workTotal_ > workDone_ ? elapsed * (workTotal_ - workDone_) / workDone_ : 0;
  }

 private:
  const char* what_;
  bool enabled_;
  bool estimate_ = false;
  double workDone_ = 0, workTotal_ = 0;
  bool tty_ = isatty(fileno(stderr));
  double lastShown_ = -1e9;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::optional<StageCatalog> LoadCatalog(const std::filesystem::path& dir) {
  std::string error;
  auto catalog = StageSetFile::ReadCatalog(dir, &error);
  if (!catalog) std::fprintf(stderr, "jamgrid-stages: %s\n", error.c_str());
  return catalog;
}

// ---- generate ----

struct Job {
  size_t set = 0;
  size_t slot = 0;
  int attempt = 0;
};

// A stage for one slot: drawn by hand and proved, or searched for. A search that misses its range
// tries again with other seeds and keeps the closest.
GeneratedStage MakeStage(const SetPlan& plan, size_t slot, int attempt) {
  const StageSlot& s = plan.slots[slot];
  if (!s.fixedText.empty()) {
    StageData data;
    data.Load(s.fixedText);
    GeneratedStage g;
    g.layout = LayoutFromStageData(data);
    g.layout.size = data.size;
    FinishStage(g, s.request.maxBoards, s.request.otherStates);
    return g;
  }
  const auto distance = [&](int move) {
    if (move <= 0) return 1 << 20;
    if (move < s.request.minMove) return s.request.minMove - move;
    if (move > s.request.maxMove) return move - s.request.maxMove;
    return 0;
  };
  GeneratedStage best;
  const int maxTries = s.request.maxMove > 40 ? 3 : 4;
  for (int tries = 0; tries < maxTries; ++tries) {
    StageRequest r = attempt >= 4 ? s.fallback : s.request;
    r.seed = SlotSeed(r.seed, "", attempt, tries);
    GeneratedStage g = GenerateStage(r);
    if (tries == 0 || distance(g.move) < distance(best.move)) best = std::move(g);
    if (distance(best.move) == 0) break;
  }
  return best;
}

// Stages searched per set over the whole run, for a line as each set's round ends.
struct SetProgress {
  std::vector<size_t> done, total;
  double workDone = 0, workTotal = 0;
};

// A job's share of the run: its search budget.
double JobWork(const SetPlan& plan, const Job& job) {
  const StageSlot& s = plan.slots[job.slot];
  return s.fixedText.empty() ? static_cast<double>(std::max(s.request.maxIterations, 1)) : 1.0;
}

std::vector<std::pair<Job, GeneratedStage>> RunJobs(const std::vector<SetPlan>& plans, std::vector<Job> jobs, int threads,
                                                    ProgressBar& bar, size_t& done, size_t total, SetProgress& sets) {
  for (const Job& j : jobs) {
    ++sets.total[j.set];
    sets.workTotal += JobWork(plans[j.set], j);
  }
  // Hardest first, so the long searches do not end up alone at the tail.
  std::stable_sort(jobs.begin(), jobs.end(), [&](const Job& a, const Job& b) {
    return plans[a.set].slots[a.slot].request.maxMove > plans[b.set].slots[b.slot].request.maxMove;
  });
  std::vector<std::pair<Job, GeneratedStage>> out(jobs.size());
  std::atomic<size_t> next{0};
  std::mutex mutex;
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      GeneratedStage g = MakeStage(plans[jobs[i].set], jobs[i].slot, jobs[i].attempt);
      std::lock_guard lock(mutex);
      out[i] = {jobs[i], std::move(g)};
      const size_t set = jobs[i].set;
      ++done;
      sets.workDone += JobWork(plans[set], jobs[i]);
      bar.SetWork(sets.workDone, sets.workTotal);
      // A line for a set at each quarter of its stages.
      const size_t before = sets.done[set]++, n = sets.total[set];
      if (before * 4 / n != sets.done[set] * 4 / n) {
        const double elapsed = bar.Elapsed();
        char line[200];
        std::snprintf(line, sizeof line, "  %-12s %3zu/%zu stages at %s; %zu/%zu in all, about %s left",
                      plans[set].record.key.c_str(), sets.done[set], n, Clock(elapsed).c_str(), done, total,
                      Clock(bar.Left(elapsed)).c_str());
        bar.Line(line, done, total);
      }
      bar.Show(done, total);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  return out;
}

std::string MedianText(std::vector<int> v) {
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  return std::to_string(v[v.size() / 2]);
}

int Generate(int argc, char** argv) {
  Args a = ParseArgs(argc, argv, {"--seed", "--jobs", "--out", "--max-iterations", "--sample"}, {"--help", "-h"});
  if (Has(a, "--help") || Has(a, "-h")) {
    std::fputs(kGenerateHelp, stdout);
    return 0;
  }
  if (!a.error.empty()) {
    std::fprintf(stderr, "jamgrid-stages generate: %s\n%s", a.error.c_str(), kGenerateHelp);
    return 2;
  }
  uint64_t seed = 1;
  if (auto it = a.values.find("--seed"); it != a.values.end() && !ParseCount(it->second, seed)) {
    std::fprintf(stderr, "jamgrid-stages generate: --seed wants a whole number, not \"%s\"\n", it->second.c_str());
    return 2;
  }
  bool ok = true;
  const int threads = Jobs(a, ok);
  if (!ok) return 2;
  const std::filesystem::path out = Dir(a, "--out");
  const bool trial = a.values.count("--max-iterations") || a.values.count("--sample");
  if (trial && !a.values.count("--out")) {
    std::fprintf(stderr, "jamgrid-stages generate: a trial run (--max-iterations, --sample) needs --out DIR\n");
    return 2;
  }

  const auto t0 = std::chrono::steady_clock::now();
  std::vector<SetPlan> plans = CatalogPlan(seed);
  if (auto it = a.values.find("--max-iterations"); it != a.values.end()) {
    uint64_t cap = 0;
    if (!ParseCount(it->second, cap) || cap == 0) {
      std::fprintf(stderr, "jamgrid-stages generate: --max-iterations wants a positive number\n");
      return 2;
    }
    for (SetPlan& p : plans) {
      for (StageSlot& slot : p.slots) slot.request.maxIterations = static_cast<int>(std::min<uint64_t>(cap, slot.request.maxIterations));
    }
  }
  if (auto it = a.values.find("--sample"); it != a.values.end()) {
    uint64_t count = 0;
    if (!ParseCount(it->second, count) || count == 0) {
      std::fprintf(stderr, "jamgrid-stages generate: --sample wants a positive number\n");
      return 2;
    }
    for (SetPlan& p : plans) p.slots.resize(std::min<size_t>(p.slots.size(), count));
  }
  std::vector<std::vector<GeneratedStage>> stages(plans.size());
  std::vector<Job> jobs;
  for (size_t s = 0; s < plans.size(); ++s) {
    stages[s].resize(plans[s].slots.size());
    for (size_t k = 0; k < plans[s].slots.size(); ++k) jobs.push_back({s, k, 0});
  }
  ProgressBar bar("generating", true);
  bar.ShowEstimate();
  SetProgress setProgress{std::vector<size_t>(plans.size(), 0), std::vector<size_t>(plans.size(), 0)};
  size_t done = 0, total = jobs.size();
  bar.Show(0, total);
  // Rounds: a stage that repeats an earlier one (in catalog order) is searched again with the next
  // attempt's seeds until every board is new. The order is fixed, so the result does not depend
  // on the number of threads.
  for (int round = 0; !jobs.empty(); ++round) {
    for (auto& [job, g] : RunJobs(plans, jobs, threads, bar, done, total, setProgress)) stages[job.set][job.slot] = std::move(g);
    jobs.clear();
    // Today's stages are all different; the legacy sets, being an older release, only among
    // themselves.
    std::map<std::string, std::pair<size_t, size_t>> seen[2];
    for (size_t s = 0; s < plans.size(); ++s) {
      auto& group = seen[plans[s].list == ListKind::Legacy ? 1 : 0];
      for (size_t k = 0; k < stages[s].size(); ++k) {
        const GeneratedStage& g = stages[s][k];
        // Nothing solvable, or a board already used: search again with the next attempt's seeds.
        if (g.move <= 0 || !group.emplace(g.layout.Text(), std::make_pair(s, k)).second) {
          jobs.push_back({s, k, round + 1});
        }
      }
    }
    if (round >= 30 && !jobs.empty()) {
      std::fprintf(stderr, "\njamgrid-stages generate: %zu stages still missing or repeating others after %d rounds:",
                   jobs.size(), round + 1);
      for (const Job& j : jobs) std::fprintf(stderr, " %s[%zu]", plans[j.set].record.key.c_str(), j.slot);
      std::fprintf(stderr, "\n");
      return 1;
    }
    total += jobs.size();
  }

  StageCatalog catalog;
  std::printf("%-12s %-8s %6s %6s %6s  boxes\n", "set", "list", "min", "median", "max");
  for (size_t s = 0; s < plans.size(); ++s) {
    const SetPlan& plan = plans[s];
    std::vector<size_t> order(stages[s].size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    if (plan.sortByMove) {
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t x, size_t y) { return stages[s][x].move < stages[s][y].move; });
    }
    StageSet set = plan.record;
    std::vector<int> moves;
    std::map<std::string, int> boxes;
    for (size_t i = 0; i < order.size(); ++i) {
      const GeneratedStage& g = stages[s][order[i]];
      StageAsset asset;
      asset.name = plan.keyFor(set.key, static_cast<int>(i));
      asset.stage = g.layout.Text();
      asset.move = g.move;
      asset.solution = g.solution;
      asset.otherStates = g.otherStates;
      set.stages.push_back(std::move(asset));
      moves.push_back(g.move);
      ++boxes[std::to_string(g.layout.size.x) + "x" + std::to_string(g.layout.size.y) + "x" +
              std::to_string(g.layout.size.z)];
    }
    std::string boxText;
    for (auto& [box, n] : boxes) boxText += " " + box + "×" + std::to_string(n);
    std::printf("%-12s %-8s %6d %6s %6d %s\n", set.key.c_str(), ListName(plan.list),
                *std::min_element(moves.begin(), moves.end()), MedianText(moves).c_str(),
                *std::max_element(moves.begin(), moves.end()), boxText.c_str());
    switch (plan.list) {
      case ListKind::Main:
        catalog.stageSets.push_back(std::move(set));
        break;
      case ListKind::Tutorial:
        catalog.TutorialSet = std::move(set);
        break;
      case ListKind::Daily:
        catalog.DailyPuzzleSet = std::move(set);
        break;
      case ListKind::Legacy:
        catalog.stageSetLegacy.push_back(std::move(set));
        break;
    }
  }
  std::string error;
  if (!StageSetFile::WriteCatalog(out, catalog, &error)) {
    std::fprintf(stderr, "jamgrid-stages generate: %s\n", error.c_str());
    return 1;
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("wrote %s in %s with %d jobs (seed %llu)\n", out.string().c_str(), Clock(secs).c_str(), threads,
              static_cast<unsigned long long>(seed));
  return 0;
}

// ---- check ----

int Check(int argc, char** argv) {
  Args a = ParseArgs(argc, argv, {"--dir", "--jobs"}, {"--help", "-h", "--quiet"});
  if (Has(a, "--help") || Has(a, "-h")) {
    std::fputs(kCheckHelp, stdout);
    return 0;
  }
  if (!a.error.empty()) {
    std::fprintf(stderr, "jamgrid-stages check: %s\n%s", a.error.c_str(), kCheckHelp);
    return 2;
  }
  bool ok = true;
  const int threads = Jobs(a, ok);
  if (!ok) return 2;
  const std::filesystem::path dir = Dir(a, "--dir");
  auto catalog = LoadCatalog(dir);
  if (!catalog) return 2;
  ProgressBar bar("checking", !Has(a, "--quiet"));
  const auto faults = CheckCatalog(*catalog, threads, [&](size_t d, size_t t) { bar.Show(d, t); });
  size_t count = catalog->TutorialSet.stages.size() + catalog->DailyPuzzleSet.stages.size();
  for (const auto& s : catalog->stageSets) count += s.stages.size();
  for (const auto& s : catalog->stageSetLegacy) count += s.stages.size();
  for (const std::string& f : faults) std::fprintf(stderr, "fault: %s\n", f.c_str());
  if (!faults.empty()) {
    std::fprintf(stderr, "jamgrid-stages check: %zu faults in %s\n", faults.size(), dir.string().c_str());
    return 1;
  }
  std::printf("%zu stages in %s: all proved\n", count, dir.string().c_str());
  return 0;
}

// ---- dump ----

int Dump(int argc, char** argv) {
  Args a = ParseArgs(argc, argv, {"--dir"}, {"--help", "-h"});
  if (Has(a, "--help") || Has(a, "-h")) {
    std::fputs(kDumpHelp, stdout);
    return 0;
  }
  if (!a.error.empty()) {
    std::fprintf(stderr, "jamgrid-stages dump: %s\n%s", a.error.c_str(), kDumpHelp);
    return 2;
  }
  auto catalog = LoadCatalog(Dir(a, "--dir"));
  if (!catalog) return 2;
  auto print = [](const char* list, const StageSet& set) {
    for (size_t i = 0; i < set.stages.size(); ++i) {
      const StageAsset& s = set.stages[i];
      nlohmann::ordered_json line;
      line["list"] = list;
      line["set"] = set.key;
      line["shownName"] = set.shownName;
      line["index"] = i;
      line["name"] = s.name;
      line["stage"] = s.stage;
      line["move"] = s.move;
      nlohmann::ordered_json moves = nlohmann::ordered_json::array();
      for (const Move& m : s.solution) moves.push_back({m.index, m.delta});
      line["solution"] = std::move(moves);
      std::fputs((line.dump() + "\n").c_str(), stdout);
    }
  };
  for (const StageSet& set : catalog->stageSets) print("main", set);
  print("tutorial", catalog->TutorialSet);
  print("daily", catalog->DailyPuzzleSet);
  for (const StageSet& set : catalog->stageSetLegacy) print("legacy", set);
  return std::ferror(stdout) ? 1 : 0;
}

// ---- probe ----

bool ParseSize(const std::string& text, Int3& out, int least = 2) {
  return std::sscanf(text.c_str(), "%dx%dx%d", &out.x, &out.y, &out.z) == 3 && out.x >= least && out.y >= least &&
         out.z >= least && out.x <= 6 && out.y <= 6 && out.z <= 6;
}

int Probe(int argc, char** argv) {
  Args a = ParseArgs(argc, argv,
                     {"--text", "--size", "--axis", "--len", "--min", "--max", "--iters", "--seed", "--fill", "--long",
                      "--boards", "--blocks", "--core", "--same", "--weights"},
                     {"--help", "-h"});
  if (Has(a, "--help") || Has(a, "-h")) {
    std::fputs(kProbeHelp, stdout);
    return 0;
  }
  if (!a.error.empty()) {
    std::fprintf(stderr, "jamgrid-stages probe: %s\n%s", a.error.c_str(), kProbeHelp);
    return 2;
  }
  if (auto it = a.values.find("--text"); it != a.values.end()) {
    std::ifstream in(it->second, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "jamgrid-stages probe: cannot open %s\n", it->second.c_str());
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    StageData data;
    data.Load(text.str());
    if (auto why = ValidateStage(data)) {
      std::fprintf(stderr, "jamgrid-stages probe: %s: %s\n", it->second.c_str(), why->c_str());
      return 2;
    }
    GeneratedStage g;
    g.layout = LayoutFromStageData(data);
    const bool solved = FinishStage(g, 5000000, 5);
    std::printf("solvable %d move %d cluster %zu\n", solved, g.move, g.clusterSize);
    for (const Move& m : g.solution) std::printf("(%d,%d) ", m.index, m.delta);
    std::printf("\n");
    return 0;
  }
  StageRequest r;
  auto num = [&](const char* name, auto& field) {
    if (auto it = a.values.find(name); it != a.values.end()) {
      using T = std::remove_reference_t<decltype(field)>;
      if constexpr (std::is_floating_point_v<T>) field = std::atof(it->second.c_str());
      else field = static_cast<T>(std::strtoull(it->second.c_str(), nullptr, 10));
    }
  };
  if (auto it = a.values.find("--size"); it != a.values.end() && !ParseSize(it->second, r.size)) {
    std::fprintf(stderr, "jamgrid-stages probe: --size wants XxYxZ with sides 2 to 6\n");
    return 2;
  }
  if (auto it = a.values.find("--core"); it != a.values.end() && !ParseSize(it->second, r.core, 1)) {
    std::fprintf(stderr, "jamgrid-stages probe: --core wants XxYxZ with sides 1 to 6\n");
    return 2;
  }
  num("--axis", r.targetAxis);
  num("--len", r.targetLen);
  num("--min", r.minMove);
  num("--max", r.maxMove);
  num("--iters", r.maxIterations);
  num("--seed", r.seed);
  num("--fill", r.fill);
  num("--long", r.longShare);
  num("--boards", r.maxBoards);
  num("--blocks", r.maxBlocks);
  num("--same", r.sameLineShare);
  if (auto it = a.values.find("--weights"); it != a.values.end()) {
    std::sscanf(it->second.c_str(), "%lf,%lf,%lf", &r.axisWeight[0], &r.axisWeight[1], &r.axisWeight[2]);
  }
  if (r.targetAxis < 0 || r.targetAxis > 2 || r.targetLen < 2 || r.targetLen > 3 || r.targetLen >= r.size[r.targetAxis]) {
    std::fprintf(stderr, "jamgrid-stages probe: the target does not fit its axis\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  GeneratedStage s = GenerateStage(r);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("move %d blocks %zu cluster %zu iters %d time %.2fs\n%s\n", s.move, s.layout.blocks.size(), s.clusterSize,
              s.iterations, secs, s.layout.Text().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  if (command == "generate") return Generate(argc - 2, argv + 2);
  if (command == "check") return Check(argc - 2, argv + 2);
  if (command == "dump") return Dump(argc - 2, argv + 2);
  if (command == "probe") return Probe(argc - 2, argv + 2);
  std::fprintf(stderr, "jamgrid-stages: unknown command \"%s\"\n%s", command.c_str(), kUsage);
  return 2;
}
