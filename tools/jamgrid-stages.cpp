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

#include "CommandLine.h"
#include "catalog/StageSetFile.h"
#include "stages/Checker.h"
#include "stages/Generator.h"
#include "stages/Plan.h"

namespace {

using namespace jamgrid;
using namespace jamgrid::stages;

// Every command's options, filled in by the command line.
struct GenerateOptions {
  // The catalog seed; CatalogPlan turns it into the seeds of the single slots.
  uint64_t seed = 1;
  int jobs = 0;  // 0: every core
  std::string out;
  // Either of these above zero makes the run a trial, which Generate refuses without an output
  // folder. The command line lets in no 0, so 0 can stand for an option that was not given.
  uint64_t maxIterations = 0, sample = 0;  // 0: not given
};

struct CheckOptions {
  std::string dir;
  int jobs = 0;
  bool quiet = false;
};

// Sizes and weights stay as text here until Probe parses them, while the plain numbers are bound
// straight to fields of request. An option left out therefore keeps the default StageRequest gives
// it.
struct ProbeOptions {
  std::string text, size, core, weights;
  StageRequest request;
};

// hardware_concurrency may return 0 when the count is unknown, so the result is held to at least
// 1; with no threads RunJobs would start no worker and hand back empty stages.
int Jobs(int given) { return given > 0 ? given : static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

std::filesystem::path Dir(const std::string& given) {
  return given.empty() ? StageSetFile::DefaultStagesDir() : std::filesystem::path(given);
}

// Builds a range check for a decimal option; an empty string as result means the value is
// accepted. Count(1, 1024) takes "8" and refuses "0", "2000", "-3" and "4x", the last two because
// a character is not a digit.
CLI::Validator Count(uint64_t least, uint64_t most) {
  return cli::Check([=](const std::string& v) {
    // The digit test runs before the conversion, and 19 digits come to at most
    // 9999999999999999999, which fits 64 bits, so strtoull cannot overflow and the comparisons see
    // the number as typed.
    const bool ok = !v.empty() && v.size() <= 19 && v.find_first_not_of("0123456789") == std::string::npos &&
                    std::strtoull(v.c_str(), nullptr, 10) >= least && std::strtoull(v.c_str(), nullptr, 10) <= most;
    return ok ? std::string()
              : "wants a whole number from " + std::to_string(least) +
                    (most == UINT64_MAX ? std::string(" up") : " to " + std::to_string(most)) + ", not \"" + v + "\"";
  });
}

// Minutes and seconds with the fraction cut off: 125.7 gives "2:05". Minutes do not roll over into
// hours, so 3725 gives "62:05".
std::string Clock(double seconds) {
  char buf[32];
  const int s = static_cast<int>(seconds);
  std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
  return buf;
}

// One progress line on stderr, redrawn in place.
class ProgressBar {
 public:
  // Keeps the pointer and not a copy of the text, so what must outlive the bar; the callers here
  // pass string literals. The clock starts at construction.
  explicit ProgressBar(const char* what, bool enabled) : what_(what), enabled_(enabled) {}
  // Takes no lock of its own although it changes lastShown_; RunJobs calls it with its mutex held.
  void Show(size_t done, size_t total) {
    if (!enabled_) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Redraw at most twice a second on a terminal, every 30 s into a log.
    const double gap = tty_ ? 0.5 : 30.0;
    // The first and the last state skip the time limit, so a short run still shows its start and
    // its finished bar.
    if (done != total && done != 0 && elapsed - lastShown_ < gap) return;
    lastShown_ = elapsed;
    const int width = 30;
    // Multiplies before dividing, as whole numbers: 7 of 20 gives 30 * 7 / 20 = 10 marks. A total
    // of zero draws a full bar and avoids the division.
    const int filled = total ? static_cast<int>(width * done / total) : width;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(width, '.');
    std::string left;
    if (estimate_ && done > 0 && done < total) left = ", about " + Clock(Left(elapsed)) + " left";
    // On a terminal the carriage return goes back over the old bar and the escape code clears what
    // a longer earlier text left behind. A finished bar, or any line in a log, ends with a newline
    // instead, so later output starts on a fresh line.
    std::fprintf(stderr, "%s%s [%s] %zu/%zu  %s%s%s", tty_ ? "\r" : "", what_, bar.c_str(), done, total,
                 Clock(elapsed).c_str(), left.c_str(), tty_ && done != total ? "\033[K" : "\n");
    std::fflush(stderr);
  }
  // A line of its own above the bar (which a terminal then redraws).
  void Line(const std::string& text, size_t done, size_t total) {
    if (!enabled_) return;
    std::fprintf(stderr, "%s%s\n", tty_ ? "\r\033[K" : "", text.c_str());
    if (tty_) {
      // Puts the last redraw far in the past, so the Show that follows passes its time limit and
      // the bar just erased comes back at once.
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
  // Scales the time spent by the work left over the work done: 60 s for 30 of 120 units gives 60 *
  // 90 / 30 = 180 s. Returns 0 while nothing is done, which also avoids dividing by zero, and when
  // nothing is left.
  double Left(double elapsed) const {
    return workDone_ > 0 && workTotal_ > workDone_ ? elapsed * (workTotal_ - workDone_) / workDone_ : 0;
  }

 private:
  const char* what_;
  bool enabled_;
  bool estimate_ = false;
  double workDone_ = 0, workTotal_ = 0;
  // Asks about stderr because the bar is written there; stdout may be sent to a file without
  // changing how the bar is drawn.
  bool tty_ = isatty(fileno(stderr));
  // Far enough in the past that the first Show is never held back by the time limit.
  double lastShown_ = -1e9;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// On failure prints the reason and returns an empty optional, so callers need only return their
// exit status, 2.
std::optional<StageCatalog> LoadCatalog(const std::filesystem::path& dir) {
  std::string error;
  auto catalog = StageSetFile::ReadCatalog(dir, &error);
  if (!catalog) std::fprintf(stderr, "jamgrid-stages: %s\n", error.c_str());
  return catalog;
}

// ---- generate ----

struct Job {
  // Index into the plans, and slot below is an index into that plan's slots; together they also
  // address the result in Generate's stages. attempt is the round that queued the job, and changes
  // the seeds used.
  size_t set = 0;
  size_t slot = 0;
  int attempt = 0;
};

// A stage for one slot: drawn by hand and proved, or searched for. A search that misses its range
// tries again with other seeds and keeps the closest.
GeneratedStage MakeStage(const SetPlan& plan, size_t slot, int attempt) {
  const StageSlot& s = plan.slots[slot];
  // A drawn stage ignores attempt and comes out the same in every round. Whether it could be
  // solved is judged later, by Generate, from its move count.
  if (!s.fixedText.empty()) {
    StageData data;
    data.Load(s.fixedText);
    GeneratedStage g;
    g.layout = LayoutFromStageData(data);
    g.layout.size = data.size;
    FinishStage(g, s.request.maxBoards, s.request.otherStates);
    return g;
  }
  // How far a move count lies outside the wanted range. With 10 to 12 wanted, 7 and 15 both give
  // 3, and 11 gives 0. A count of zero or less means no solution and gets 1048576, so a solvable
  // stage with an ordinary count wins over it.
  const auto distance = [&](int move) {
    if (move <= 0) return 1 << 20;
    if (move < s.request.minMove) return s.request.minMove - move;
    if (move > s.request.maxMove) return move - s.request.maxMove;
    return 0;
  };
  GeneratedStage best;
  const int maxTries = s.request.maxMove > 40 ? 3 : 4;
  for (int tries = 0; tries < maxTries; ++tries) {
    // From the fifth attempt on, the slot's fallback request replaces the first one, so a slot
    // that keeps failing or repeating is searched under other terms. The distance is still
    // measured against the range of s.request.
    StageRequest r = attempt >= 4 ? s.fallback : s.request;
    // The seed depends on the request, the attempt and the try and not on time or thread, which is
    // what lets a run be repeated exactly.
    r.seed = SlotSeed(r.seed, "", attempt, tries);
    GeneratedStage g = GenerateStage(r);
    // The first try is taken whatever it is, so best holds a real result from then on. The strict
    // comparison keeps the earlier of two equally close stages.
    if (tries == 0 || distance(g.move) < distance(best.move)) best = std::move(g);
    if (distance(best.move) == 0) break;
  }
  return best;
}

// Stages searched per set over the whole run, for a line as each set's round ends.
struct SetProgress {
  // Both are indexed by set and count searches, not different stages: a slot that is searched
  // again in a later round adds one more to each.
  std::vector<size_t> done, total;
  double workDone = 0, workTotal = 0;
};

// A job's share of the run: its search budget.
double JobWork(const SetPlan& plan, const Job& job) {
  const StageSlot& s = plan.slots[job.slot];
  // Never less than 1, so the total work is above zero as soon as there is a job. A drawn stage
  // needs no search and counts as one step.
  return s.fixedText.empty() ? static_cast<double>(std::max(s.request.maxIterations, 1)) : 1.0;
}

// Runs one round of jobs on a pool of threads and returns when the last has finished. jobs is a
// copy because it gets sorted here; each result is returned with its job so that the caller can
// put it back in its slot. done and sets carry on from round to round.
std::vector<std::pair<Job, GeneratedStage>> RunJobs(const std::vector<SetPlan>& plans, std::vector<Job> jobs, int threads,
                                                    ProgressBar& bar, size_t& done, size_t total, SetProgress& sets) {
  // The totals must be complete before a worker starts, since the workers divide by them.
  for (const Job& j : jobs) {
    ++sets.total[j.set];
    sets.workTotal += JobWork(plans[j.set], j);
  }
  // Hardest first, so the long searches do not end up alone at the tail.
  std::stable_sort(jobs.begin(), jobs.end(), [&](const Job& a, const Job& b) {
    return plans[a.set].slots[a.slot].request.maxMove > plans[b.set].slots[b.slot].request.maxMove;
  });
  // Has its full size from the start, so a result goes to the place of its job whatever order the
  // threads finish in.
  std::vector<std::pair<Job, GeneratedStage>> out(jobs.size());
  std::atomic<size_t> next{0};
  std::mutex mutex;
  auto work = [&] {
    // fetch_add hands each index to one thread; a thread that draws an index past the end stops.
    // More threads than jobs is therefore harmless.
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      GeneratedStage g = MakeStage(plans[jobs[i].set], jobs[i].slot, jobs[i].attempt);
      // Taken after the search, so the slow part runs in parallel. It is held to the end of the
      // pass and guards out, done, sets and the bar, which the workers share.
      std::lock_guard lock(mutex);
      out[i] = {jobs[i], std::move(g)};
      const size_t set = jobs[i].set;
      ++done;
      sets.workDone += JobWork(plans[set], jobs[i]);
      bar.SetWork(sets.workDone, sets.workTotal);
      // A line for a set at each quarter of its stages.
      const size_t before = sets.done[set]++, n = sets.total[set];
      // Whole-number division changes value when a quarter is passed. For 10 stages a line appears
      // at 3, 5, 8 and 10: 2 * 4 / 10 is 0 while 3 * 4 / 10 is 1. n is at least 1 because this job
      // was counted before the threads started.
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
  // The workers hold references to locals of this function, so they have to be joined before it
  // returns.
  for (auto& t : pool) t.join();
  return out;
}

// Sorts its own copy, so the caller's order stays. With an even number it takes the upper of the
// two middle values: 3, 5, 8, 9 gives 8.
std::string MedianText(std::vector<int> v) {
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  return std::to_string(v[v.size() / 2]);
}

int Generate(const CLI::App& command, const GenerateOptions& o) {
  const uint64_t seed = o.seed;
  const int threads = Jobs(o.jobs);
  const std::filesystem::path out = Dir(o.out);
  const bool trial = o.maxIterations > 0 || o.sample > 0;
  // Checked before any work, because without a folder Dir would fall back to the game's own stages
  // and the trial would overwrite them.
  if (trial && o.out.empty()) {
    return cli::Refuse(command, "generate: a trial run (--max-iterations, --sample) needs --out DIR");
  }

  const auto t0 = std::chrono::steady_clock::now();
  std::vector<SetPlan> plans = CatalogPlan(seed);
  if (o.maxIterations > 0) {
    for (SetPlan& p : plans) {
      for (StageSlot& slot : p.slots) {
        // Can lower a slot's budget but not raise it. The smaller value is picked in 64 bits
        // before the cast, so a huge N cannot overflow the int.
        slot.request.maxIterations = static_cast<int>(std::min<uint64_t>(o.maxIterations, slot.request.maxIterations));
      }
    }
  }
  if (o.sample > 0) {
    // Shortens the plan itself, before stages and jobs are laid out from it, so everything later
    // sees the smaller sets. A set with fewer than N slots keeps what it has.
    for (SetPlan& p : plans) p.slots.resize(std::min<size_t>(p.slots.size(), o.sample));
  }
  std::vector<std::vector<GeneratedStage>> stages(plans.size());
  std::vector<Job> jobs;
  for (size_t s = 0; s < plans.size(); ++s) {
    // Has the same shape as the plans, so that a set and slot index finds both a stage and the
    // slot it was made for.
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
    // A repeated search overwrites the stage its slot held; slots without a job in this round keep
    // theirs.
    for (auto& [job, g] : RunJobs(plans, jobs, threads, bar, done, total, setProgress)) stages[job.set][job.slot] = std::move(g);
    jobs.clear();
    // Today's stages are all different; the legacy sets, being an older release, only among
    // themselves.
    std::map<std::string, std::pair<size_t, size_t>> seen[2];
    // The whole catalog is walked afresh after each round, since a new stage may also match a
    // later one that had passed. The first in catalog order keeps the board: if sets 0 and 1 both
    // hold it, the slot in set 1 is searched again.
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
    // Rounds count from 0, so this gives up after 31 of them. It returns before anything is
    // written, and the output folder is left as it was.
    if (round >= 30 && !jobs.empty()) {
      std::fprintf(stderr, "\njamgrid-stages generate: %zu stages still missing or repeating others after %d rounds:",
                   jobs.size(), round + 1);
      for (const Job& j : jobs) std::fprintf(stderr, " %s[%zu]", plans[j.set].record.key.c_str(), j.slot);
      std::fprintf(stderr, "\n");
      return 1;
    }
    // done already equals the old total here, so adding the new searches lets the bar go on
    // without falling back to zero.
    total += jobs.size();
  }

  StageCatalog catalog;
  std::printf("%-12s %-8s %6s %6s %6s  boxes\n", "set", "list", "min", "median", "max");
  for (size_t s = 0; s < plans.size(); ++s) {
    const SetPlan& plan = plans[s];
    // Sorts indices and leaves the stages where they are. Move counts 9, 4, 6 give the order 1, 2,
    // 0.
    std::vector<size_t> order(stages[s].size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    if (plan.sortByMove) {
      // Stable, so stages with equal move counts stay in slot order and the files come out the
      // same on each run.
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t x, size_t y) { return stages[s][x].move < stages[s][y].move; });
    }
    StageSet set = plan.record;
    std::vector<int> moves;
    std::map<std::string, int> boxes;
    for (size_t i = 0; i < order.size(); ++i) {
      const GeneratedStage& g = stages[s][order[i]];
      StageAsset asset;
      // Named by final place and not by slot, so the names follow the sorted order.
      asset.name = plan.keyFor(set.key, static_cast<int>(i));
      asset.stage = g.layout.Text();
      asset.move = g.move;
      asset.solution = g.solution;
      asset.otherStates = g.otherStates;
      set.stages.push_back(std::move(asset));
      moves.push_back(g.move);
      // Tallies the stages by box size, such as "3x3x3", for the last column of the table.
      ++boxes[std::to_string(g.layout.size.x) + "x" + std::to_string(g.layout.size.y) + "x" +
              std::to_string(g.layout.size.z)];
    }
    std::string boxText;
    for (auto& [box, n] : boxes) boxText += " " + box + "×" + std::to_string(n);
    std::printf("%-12s %-8s %6d %6s %6d %s\n", set.key.c_str(), ListName(plan.list),
                *std::min_element(moves.begin(), moves.end()), MedianText(moves).c_str(),
                *std::max_element(moves.begin(), moves.end()), boxText.c_str());
    // Comes after the table line because set is moved away here. Main and legacy sets are added to
    // lists in plan order; the tutorial and the daily set have one place each, which a later plan
    // of the same kind would replace.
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

int Check(const CheckOptions& o) {
  const int threads = Jobs(o.jobs);
  const std::filesystem::path dir = Dir(o.dir);
  auto catalog = LoadCatalog(dir);
  if (!catalog) return 2;
  ProgressBar bar("checking", !o.quiet);
  const auto faults = CheckCatalog(*catalog, threads, [&](size_t d, size_t t) { bar.Show(d, t); });
  // Counted for the closing line; the tutorial and the daily set are single sets, the other two
  // are lists.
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

int Dump(const std::string& dirGiven) {
  auto catalog = LoadCatalog(Dir(dirGiven));
  if (!catalog) return 2;
  auto print = [](const char* list, const StageSet& set) {
    for (size_t i = 0; i < set.stages.size(); ++i) {
      const StageAsset& s = set.stages[i];
      // The ordered kind writes the members in the order they are set below; the plain json type
      // would sort them by name.
      nlohmann::ordered_json line;
      line["list"] = list;
      line["set"] = set.key;
      line["shownName"] = set.shownName;
      line["index"] = i;
      line["name"] = s.name;
      line["stage"] = s.stage;
      line["move"] = s.move;
      // Made an array explicitly, so a stage without moves prints [] and not null.
      nlohmann::ordered_json moves = nlohmann::ordered_json::array();
      // Two numbers in braces become an inner array, so a move prints as [index, delta].
      for (const Move& m : s.solution) moves.push_back({m.index, m.delta});
      line["solution"] = std::move(moves);
      std::fputs((line.dump() + "\n").c_str(), stdout);
    }
  };
  for (const StageSet& set : catalog->stageSets) print("main", set);
  print("tutorial", catalog->TutorialSet);
  print("daily", catalog->DailyPuzzleSet);
  for (const StageSet& set : catalog->stageSetLegacy) print("legacy", set);
  // The single writes are not tested; the stream remembers a failed one, and it is turned into the
  // exit status here.
  return std::ferror(stdout) ? 1 : 0;
}

// ---- probe ----

bool ParseSize(const std::string& text, Int3& out, int least = 2) {
  return std::sscanf(text.c_str(), "%dx%dx%d", &out.x, &out.y, &out.z) == 3 && out.x >= least && out.y >= least &&
         out.z >= least && out.x <= 6 && out.y <= 6 && out.z <= 6;
}

// Has two separate modes: with a text file it proves that stage and ignores the search options,
// otherwise it runs one search.
int Probe(const CLI::App& command, ProbeOptions& o) {
  if (!o.text.empty()) {
    std::ifstream in(o.text, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "jamgrid-stages probe: cannot open %s\n", o.text.c_str());
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    StageData data;
    data.Load(text.str());
    // Comes before the layout is built, so a malformed drawing ends with a reason and status 2.
    if (auto why = ValidateStage(data)) {
      std::fprintf(stderr, "jamgrid-stages probe: %s: %s\n", o.text.c_str(), why->c_str());
      return 2;
    }
    GeneratedStage g;
    g.layout = LayoutFromStageData(data);
    // The two numbers take the places where MakeStage passes a request's maxBoards and
    // otherStates. An unsolvable stage still ends with status 0, as the answer is in the printed
    // "solvable 0".
    const bool solved = FinishStage(g, 5000000, 5);
    std::printf("solvable %d move %d cluster %zu\n", solved, g.move, g.clusterSize);
    for (const Move& m : g.solution) std::printf("(%d,%d) ", m.index, m.delta);
    std::printf("\n");
    return 0;
  }
  StageRequest& r = o.request;
  // The result can be ignored because the option's own check ran the same parser, with the same
  // least side, while the command line was read.
  if (!o.size.empty()) ParseSize(o.size, r.size);
  if (!o.core.empty()) ParseSize(o.core, r.core, 1);
  if (!o.weights.empty()) {
    std::sscanf(o.weights.c_str(), "%lf,%lf,%lf", &r.axisWeight[0], &r.axisWeight[1], &r.axisWeight[2]);
  }
  // The axis is tested first, since it is used as an index into the size at the end. The target
  // must leave a spare cell along its axis: length 2 fits a side of 3, while length 3 needs a side
  // of at least 4.
  if (r.targetAxis < 0 || r.targetAxis > 2 || r.targetLen < 2 || r.targetLen > 3 || r.targetLen >= r.size[r.targetAxis]) {
    return cli::Refuse(command, "probe: the target does not fit its axis");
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
  CLI::App app{"Makes the game's stage sets, proves them, and lists them for tools.", "jamgrid-stages"};
  // Exactly one command has to be given, which is why the last line of main can take probe for
  // granted.
  app.require_subcommand(1);
  app.footer("Run `jamgrid-stages COMMAND --help` for the options of a command.\n"
             "Exit status: 0 done, 1 the work failed (a fault found, a file not written), 2 a command line\n"
             "or catalog it cannot use.");

  // The options write into these structs by reference during parsing, so they are declared here in
  // main and outlive the app's use of them.
  GenerateOptions gen;
  CLI::App* generate = app.add_subcommand("generate", "make every stage set from a seed and write them as JSON");
  generate->footer(
      "Generates the main list, the tutorial, the daily set and the legacy sets, deterministically from\n"
      "the seed (the same seed gives the same files whatever the number of jobs), and writes one JSON\n"
      "file per set plus catalog.json into DIR.\n"
      "\n"
      "A trial run (--max-iterations, --sample) needs --out, so the game's own stages are never\n"
      "replaced by a trial.");
  generate->add_option("--seed", gen.seed, "catalog seed (default 1)")->type_name("N")->check(Count(0, UINT64_MAX));
  generate->add_option("--jobs", gen.jobs, "worker threads (default: every core)")->type_name("N")->check(Count(1, 1024));
  generate->add_option("--out", gen.out, "output folder (default: the game's assets/stages)")->type_name("DIR");
  generate->add_option("--max-iterations", gen.maxIterations,
                       "trial run: at most N search steps per stage (the stages then miss their wanted difficulty)")
      ->type_name("N")
      ->check(Count(1, UINT64_MAX));
  generate->add_option("--sample", gen.sample, "trial run: only the first N stages of every set")
      ->type_name("N")
      ->check(Count(1, UINT64_MAX));

  CheckOptions chk;
  CLI::App* check = app.add_subcommand("check", "prove every stored stage (best move counts, solutions, keys)");
  check->footer(
      "Loads the catalog in DIR and proves it: every stored move is the solver's optimum, every stored\n"
      "solution and every otherStates way is legal and reaches the goal, keys are unique, boxes are at\n"
      "most 6 cells a side, blocks two or three cells, one target per stage, and the board-state number\n"
      "fits 64 bits. Prints each fault with its list, set and stage, and exits with 1 when there is any\n"
      "(2 when the catalog cannot be read).");
  check->add_option("--dir", chk.dir, "catalog folder (default: the game's assets/stages)")->type_name("DIR");
  check->add_option("--jobs", chk.jobs, "worker threads (default: every core)")->type_name("N")->check(Count(1, 1024));
  check->add_flag("--quiet", chk.quiet, "no progress line");

  std::string dumpDir;
  CLI::App* dump = app.add_subcommand("dump", "print one JSON object per line for every stage");
  dump->footer(
      "Prints one JSON object per line for every stage of the catalog in DIR, in catalog order (main,\n"
      "tutorial, daily, legacy), with the members list, set, shownName, index, name, stage, move and\n"
      "solution ([[index, delta], ...]).");
  dump->add_option("--dir", dumpDir, "catalog folder (default: the game's assets/stages)")->type_name("DIR");

  ProbeOptions pr;
  // A short name for the request inside pr, so the numeric options below land directly in what
  // Probe hands to the generator.
  StageRequest& r = pr.request;
  CLI::App* probe = app.add_subcommand("probe", "search for one stage and print it (for tuning the generator)");
  probe->footer(
      "Runs the generator once with the given request and prints the stage, its best move count and\n"
      "its cluster size; with --text, proves a stage drawn by hand instead.");
  // Makes a size check for a given least side: 2 for the box, 1 for the core. The parsed size is
  // thrown away; Probe parses the text again into the request.
  const auto box = [](int least) {
    return cli::Check([least](const std::string& v) {
      Int3 size;
      return ParseSize(v, size, least) ? std::string()
                                       : "wants XxYxZ with sides " + std::to_string(least) + " to 6, not \"" + v + "\"";
    });
  };
  probe->add_option("--text", pr.text, "prove the stage text in FILE instead of searching")->type_name("FILE");
  probe->add_option("--size", pr.size, "box size (default 3x3x3)")->type_name("XxYxZ")->check(box(2));
  probe->add_option("--axis", r.targetAxis, "axis of the target block, 0 to 2")->type_name("A");
  probe->add_option("--len", r.targetLen, "length of the target block, 2 or 3")->type_name("L");
  probe->add_option("--min", r.minMove, "least best move count wanted")->type_name("N");
  probe->add_option("--max", r.maxMove, "most best move count wanted")->type_name("N");
  probe->add_option("--iters", r.maxIterations, "search steps")->type_name("N");
  probe->add_option("--seed", r.seed, "seed of the search")->type_name("N");
  probe->add_option("--fill", r.fill, "share of the cells the first placement covers")->type_name("F");
  probe->add_option("--long", r.longShare, "share of blocks three cells long")->type_name("F");
  probe->add_option("--boards", r.maxBoards, "largest cluster of boards kept")->type_name("N");
  probe->add_option("--blocks", r.maxBlocks, "most blocks (0: as many as fit the board number)")->type_name("N");
  probe->add_option("--core", pr.core, "place new blocks inside this corner of the box only")
      ->type_name("XxYxZ")
      ->check(box(1));
  probe->add_option("--same", r.sameLineShare, "share of blocks put on the line of another")->type_name("F");
  probe->add_option("--weights", pr.weights, "how often new blocks run along x, y and z")
      ->type_name("WX,WY,WZ")
      ->check(cli::Check([](const std::string& v) {
        // Serves as scratch space for counting the numbers; Probe reads the weights into the
        // request later.
        double w[3];
        return std::sscanf(v.c_str(), "%lf,%lf,%lf", &w[0], &w[1], &w[2]) == 3 ? std::string()
                                                                               : "wants WX,WY,WZ, not \"" + v + "\"";
      }));

  // A word that is no command would otherwise be reported as a missing one.
  const std::string first = argc > 1 ? argv[1] : "";
  // Looks at the first word before the parser does. One that starts with a dash is left to the
  // parser, so --help still works, and an empty list of matches means that no command has that
  // name.
  if (!first.empty() && first[0] != '-' &&
      app.get_subcommands([&](CLI::App* c) { return c->check_name(first); }).empty()) {
    return cli::Refuse(app, std::string("unknown command \"") + argv[1] + "\" (generate, check, dump or probe)");
  }
  // A value here means the run is over, and it is the exit status; an empty optional lets the
  // chosen command start.
  if (const std::optional<int> status = cli::Parse(app, argc, argv)) return *status;
  if (generate->parsed()) return Generate(*generate, gen);
  if (check->parsed()) return Check(chk);
  if (dump->parsed()) return Dump(dumpDir);
  return Probe(*probe, pr);
}
