// jamgrid-stages as its users see it: the checker proves the shipped catalog and names every fault
// it finds in a broken one; dump lists every stage; the generator is repeatable from its seed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/LiteralSolver.h"
#include "catalog/StageSetFile.h"
#include "model/StageData.h"

namespace {

using namespace jamgrid;
namespace fs = std::filesystem;

// Runs the jamgrid-stages program as a child process and judges it by its exit code and by the
// text it prints. The tests for broken catalogs start from a small sound one built in memory,
// spoil it, write it to a temporary folder and pass that folder with --dir; without --dir the tool
// works on the shipped catalog. Exit code 0 stands for success, 1 for a catalog with faults, and 2
// for a command line or catalog that cannot be used. Runs within one process share their output
// files, so they have to follow one another.
struct StagesRun {
  // Stays -1 when the child was ended by a signal; a real exit status lies in 0 to 255, so the two
  // cannot be confused.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs jamgrid-stages; its output goes through files, so a long dump cannot block on a pipe.
StagesRun RunStages(const std::vector<std::string>& args) {
  // The process id keeps test processes that run side by side apart. Within one process the folder
  // is reused, and the next run overwrites both files.
  const fs::path dir = fs::path(::testing::TempDir()) / ("stages-run-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string outPath = (dir / "out").string(), errPath = (dir / "err").string();
  const pid_t pid = fork();
  if (pid == 0) {
    // The redirection has to come before execv, since the new program inherits the open
    // descriptors. 126 here and 127 after a failed execv differ from the 0, 1 and 2 the tests
    // expect, so a launch problem cannot pass for an answer of the tool.
    if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(126);
    const std::string tool = std::string(JAMGRID_BIN_DIR) + "/jamgrid-stages";
    // execv takes non-const pointers, so argv points into this copy, which has to stay unchanged
    // until the call.
    std::vector<std::string> copy = args;
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    // Reached when execv fails. _exit skips the exit handlers and the unflushed output that the
    // child inherited from the test process.
    _exit(127);
  }
  int status = 0;
  // The output files are complete once the child has ended, so they are read after this wait.
  waitpid(pid, &status, 0);
  StagesRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  return r;
}

// The worked example of the stage text: the target needs block 1 out of its way, then one slide.
StageAsset Example(const std::string& name) {
  StageAsset a;
  a.name = name;
  // The target ** and block b share the second row: b fills the cell beside the target and runs on
  // into the second group. Blocks are numbered 0 for the target, 1 for b and 2 for a.
  a.stage = "aa. ... ...\n**b ..b ...\n";
  a.move = 2;
  // Pairs of block number and cells to slide. {1, 1} shifts b from groups one and two to groups
  // two and three, which frees the cell that {0, 1} then moves the target into.
  a.solution = {{1, 1}, {0, 1}};
  // A board number holds one base-2 digit per block, block 0 lowest: 4 = 0 * 1 + 0 * 2 + 1 * 4.
  // Block a lies in the other row, so the same two moves still solve the board.
  a.otherStates.push_back({4, {{1, 1}, {0, 1}}});  // block 2 slid one cell: number 1 * 2^2
  return a;
}

// One word serves as key, name, shown name and analytics key, so the tests can expect the same
// word in a file name, a message and a dump row.
StageSet OneStageSet(const std::string& key, StageAsset stage) {
  StageSet s;
  s.key = s.name = key;
  s.shownName = key;
  s.languageKey = "THEME_" + key;
  s.analyticsKey = key;
  s.stages.push_back(std::move(stage));
  return s;
}

// The starting point of the broken catalogs, so it must itself be free of faults. Alpha, Beta and
// Tutorial hold the same board and still pass, while a repeat within the daily set is a fault.
StageCatalog SoundCatalog() {
  StageCatalog c;
  c.stageSets.push_back(OneStageSet("Alpha", Example("Alpha_01")));
  c.stageSets.push_back(OneStageSet("Beta", Example("Beta_01")));
  c.TutorialSet = OneStageSet("Tutorial", Example("Tutorial_01"));
  StageAsset other = Example("Daily_001");
  other.stage = "... ... ...\n**b ..b ...\n";  // a board of its own: no block on top
  // The inherited board number 4 needs a third block. This board has two, whose largest number is
  // 1 + 2 = 3, so keeping the entry would be a fault of its own.
  other.otherStates.clear();
  c.DailyPuzzleSet = OneStageSet("DailyPuzzles", other);
  return c;
}

std::string WriteCatalogDir(const std::string& name, const StageCatalog& catalog) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("stages-" + name + "-" + std::to_string(getpid()));
  // Files left from an earlier catalog of the same name would otherwise mix with the new ones.
  fs::remove_all(dir);
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(StageSetFile::WriteCatalog(dir, catalog, &error)) << error;
  return dir.string();
}

TEST(StagesTool, CheckAcceptsASoundCatalog) {
  const StagesRun r = RunStages({"check", "--quiet", "--dir", WriteCatalogDir("sound", SoundCatalog())});
  // The count covers the four lists' stages together: two main, one tutorial and one daily. It is
  // printed even with --quiet.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("4 stages"), std::string::npos) << r.out;
}

// Each broken catalog must fail, with a message that names where and what.
TEST(StagesTool, CheckNamesEveryFault) {
  struct Case {
    const char* name;
    // Changes a fresh sound catalog in place before it is written to disk.
    std::function<void(StageCatalog&)> spoil;
    std::string where;
    std::string what;
  };
  const std::vector<Case> cases = {
      {"move-not-optimal",
       [](StageCatalog& c) {
         StageAsset& a = c.stageSets[1].stages[0];
         // The move count and the solution grow together. Raising the count alone would bring up
         // the length mismatch of the short-solution case instead.
         a.move = 3;
         a.solution = {{2, 1}, {1, 1}, {0, 1}};  // legal and three moves long, but not the best
       },
       "main Beta[0] Beta_01", "the stored move is 3 but the solver's optimum is 2"},
      {"blocked-solution", [](StageCatalog& c) { c.stageSets[0].stages[0].solution = {{0, 1}, {1, 1}}; },
       "main Alpha[0] Alpha_01", "the stored solution: move 0 (0, 1) is blocked"},
      {"short-solution", [](StageCatalog& c) { c.stageSets[0].stages[0].solution = {{1, 1}}; },
       "main Alpha[0] Alpha_01", "the stored solution has 1 move, the stored move is 2"},
      {"board-number-overlaps",
       [](StageCatalog& c) { c.TutorialSet.stages[0].otherStates[0].stateHash = 1; },  // target onto block 1
       "tutorial Tutorial[0] Tutorial_01", "otherStates[0]: the board number 1 puts block 1 over another block"},
      {"board-number-outside", [](StageCatalog& c) { c.TutorialSet.stages[0].otherStates[0].stateHash = 64; },
       "tutorial Tutorial[0] Tutorial_01", "has digits beyond the last block"},
      {"other-way-misses-the-goal",
       [](StageCatalog& c) { c.TutorialSet.stages[0].otherStates[0].solution = {{1, 1}}; },
       "tutorial Tutorial[0] Tutorial_01", "otherStates[0]: the target is not at the goal after 1 move"},
      {"duplicate-key", [](StageCatalog& c) { c.stageSets[1].stages[0].name = "Alpha_01"; },
       "main Beta[0] Alpha_01", "the key is already used by main Alpha[0] Alpha_01"},
      {"two-targets",
       [](StageCatalog& c) { c.stageSets[0].stages[0].stage = "*a. .a. ...\n**b ..b ...\n"; },
       "main Alpha[0] Alpha_01", "the stage text is not a sound stage"},
      {"no-target",
       [](StageCatalog& c) { c.stageSets[0].stages[0].stage = "aa. ... ...\nccb ..b ...\n"; },
       "main Alpha[0] Alpha_01", "the stage has 0 target blocks; it needs exactly one"},
      {"too-long-block",
       [](StageCatalog& c) { c.stageSets[0].stages[0].stage = "aaaa .... ....\n**b. ..b. ....\n"; },
       "main Alpha[0] Alpha_01", "a block has two or three"},
      {"box-too-large",
       [](StageCatalog& c) { c.stageSets[0].stages[0].stage = "....... ....... .......\n**b.... ..b.... .......\n"; },
       "main Alpha[0] Alpha_01", "larger than 6 cells"},
      {"panel-beyond-the-spacers",
       [](StageCatalog& c) {
         // 30 stages in groups of one row need nine spacers between them; the list has four.
         StageSet& set = c.stageSets[0];
         // Four spacers separate five groups, and five groups of three stages reach stage 15,
         // hence the 1-15 in the expected message.
         set.skinRepeatCount = 3;
         // Adds 29 stages to the one already there. The numbers are not padded, so Alpha_2 and the
         // rest cannot clash with the key Alpha_01.
         for (int i = 2; i <= 30; ++i) set.stages.push_back(Example("Alpha_" + std::to_string(i)));
       },
       "main Alpha", "skinRepeatCount 3 makes groups that need more than the list's 4 spacers: only stages 1-15 of 30"},
      {"daily-repeat", [](StageCatalog& c) { c.DailyPuzzleSet.stages.push_back(c.DailyPuzzleSet.stages[0]); c.DailyPuzzleSet.stages[1].name = "Daily_002"; },
       "daily DailyPuzzles[1] Daily_002", "the same board as Daily_001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one case's fault does not carry over into the next.
    StageCatalog catalog = SoundCatalog();
    c.spoil(catalog);
    const StagesRun r = RunStages({"check", "--quiet", "--dir", WriteCatalogDir(c.name, catalog)});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string line = "fault: " + c.where + ": ";
    // The place and the message are looked up separately, so a spoilt catalog may report further
    // faults without failing its case.
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.what), std::string::npos) << r.err;
  }
}

TEST(StagesTool, UnreadableCatalogIsAnErrorNamingTheFile) {
  const std::string dir = WriteCatalogDir("broken", SoundCatalog());
  // Opening the file empties it, and the temporary stream closes at the end of the statement, so
  // the tool finds JSON that breaks off after the key.
  std::ofstream(fs::path(dir) / "Beta.json") << "{ \"key\": ";
  const StagesRun r = RunStages({"check", "--dir", dir});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("Beta.json"), std::string::npos) << r.err;
  // A folder that does not exist gets the same exit code as a file that cannot be parsed.
  EXPECT_EQ(RunStages({"dump", "--dir", dir + "/missing"}).exitCode, 2);
}

TEST(StagesTool, EveryCommandExplainsItselfAndRefusesUnknownOptions) {
  for (const char* command : {"generate", "check", "dump", "probe"}) {
    SCOPED_TRACE(command);
    // Help goes to standard output with exit code 0, while a refused command line is explained on
    // standard error with exit code 2.
    const StagesRun help = RunStages({command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find(std::string("Usage: jamgrid-stages ") + command + " [OPTIONS]"), std::string::npos)
        << help.out;
    const StagesRun bad = RunStages({command, "--bogus"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("jamgrid-stages: The following argument was not expected: --bogus"), std::string::npos)
        << bad.err;
  }
  const StagesRun help = RunStages({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"generate", "check", "dump", "probe"}) EXPECT_NE(help.out.find(command), std::string::npos);
  struct Bad {
    std::vector<std::string> args;
    const char* message;
  };
  // Each message is matched as a fragment, so the last entry asks just that the error names
  // --axis.
  const Bad bad[] = {
      {{}, "A subcommand is required"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"generate", "--jobs", "0", "--out", ::testing::TempDir() + "/never"}, "--jobs: wants a whole number from 1 to 1024"},
      {{"check", "--jobs"}, "--jobs: 1 required N missing"},
      {{"probe", "--size", "7x3x3"}, "--size: wants XxYxZ with sides 2 to 6"},
      {{"probe", "--axis", "x"}, "--axis"},
  };
  for (const Bad& b : bad) {
    const StagesRun r = RunStages(b.args);
    EXPECT_EQ(r.exitCode, 2) << b.message;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
  }
}

TEST(StagesTool, DumpPrintsOneLinePerStageInCatalogOrder) {
  const StagesRun r = RunStages({"dump", "--dir", WriteCatalogDir("dump", SoundCatalog())});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<nlohmann::json> rows;
  // A stage text contains line breaks, but JSON escapes them inside strings, so splitting at line
  // ends still gives one whole object per stage.
  for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
  // Must stop the test on a mismatch, as the loop below uses the row number to index arrays of
  // four.
  ASSERT_EQ(rows.size(), 4u);
  const char* lists[] = {"main", "main", "tutorial", "daily"};
  const char* names[] = {"Alpha_01", "Beta_01", "Tutorial_01", "Daily_001"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]["list"], lists[i]);
    EXPECT_EQ(rows[i]["name"], names[i]);
    // The index counts within a set, and each set here holds one stage.
    EXPECT_EQ(rows[i]["index"], 0);
    EXPECT_EQ(rows[i]["move"], 2);
    EXPECT_EQ(rows[i]["solution"], nlohmann::json::parse("[[1,1],[0,1]]"));
  }
  EXPECT_EQ(rows[1]["set"], "Beta");
  EXPECT_EQ(rows[1]["shownName"], "Beta");
  EXPECT_EQ(rows[3]["stage"], "... ... ...\n**b ..b ...\n");
}

TEST(StagesTool, ProbeIsRepeatableFromItsSeed) {
  const std::vector<std::string> args = {"probe", "--size", "4x3x3", "--min", "6", "--max", "8", "--iters", "300",
                                         "--seed", "42"};
  const StagesRun a = RunStages(args), b = RunStages(args);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  // The first line carries the run time; the stage below it must be the same.
  EXPECT_EQ(a.out.substr(a.out.find('\n')), b.out.substr(b.out.find('\n')));
  // Compares the first line up to the word time, which leaves out the run time and whatever
  // follows it on that line.
  EXPECT_EQ(a.out.substr(0, a.out.find(" time")), b.out.substr(0, b.out.find(" time")));
}

// Maps file names to their bytes, so comparing two maps finds a missing file, an extra file and a
// changed byte alike.
std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files[entry.path().filename().string()] = text.str();
  }
  return files;
}

// A small trial catalog (two stages a set, short searches, so duplicates and retry rounds happen)
// comes out byte for byte the same on one thread and on four, and passes the checker.
TEST(StagesTool, GenerateWritesTheSameFilesWhateverTheNumberOfJobs) {
  const fs::path root = fs::path(::testing::TempDir()) / ("stages-jobs-" + std::to_string(getpid()));
  // Files from an earlier run would otherwise be counted and compared as if this run had written
  // them.
  fs::remove_all(root);
  std::map<std::string, std::string> results[2];
  const char* jobs[] = {"1", "4"};
  for (int k = 0; k < 2; ++k) {
    const fs::path out = root / jobs[k];
    const StagesRun r = RunStages({"generate", "--seed", "3", "--jobs", jobs[k], "--sample", "2", "--max-iterations",
                                   "20", "--out", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    results[k] = FilesIn(out);
  }
  // Together with the catalog.json check this keeps two equal but nearly empty folders from
  // passing.
  EXPECT_GT(results[0].size(), 15u);
  EXPECT_TRUE(results[0].count("catalog.json"));
  EXPECT_EQ(results[0], results[1]);
  const StagesRun check = RunStages({"check", "--quiet", "--dir", (root / "4").string()});
  EXPECT_EQ(check.exitCode, 0) << check.err.substr(0, 2000);
  // The sum is 28 + 2 + 2 + 8 = 40, where 28 is the fourteen main themes with the two stages that
  // --sample asks for.
  EXPECT_NE(check.out.find(std::to_string(14 * 2 + 2 + 2 + 4 * 2) + " stages"), std::string::npos) << check.out;
}

TEST(StagesTool, TrialRunsNeverReplaceTheGamesStages) {
  // The first list spells out its type so that the loop can deduce the element type; the second is
  // then converted to it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"generate", "--sample", "1"}, {"generate", "--max-iterations", "5"}}) {
    const StagesRun r = RunStages(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("needs --out"), std::string::npos) << r.err;
  }
  // Here --out is given, so the refusal is about the sample size of 0 itself.
  EXPECT_EQ(RunStages({"generate", "--sample", "0", "--out", ::testing::TempDir() + "/never"}).exitCode, 2);
}

// The shipped catalog passes the checker, and stages picked from the dump have the best move count
// that a plain breadth-first search written from the rules finds.
TEST(StagesTool, ShippedCatalogIsProvedAndAgreesWithAPlainSearch) {
  const StagesRun check = RunStages({"check", "--quiet"});
  EXPECT_EQ(check.exitCode, 0) << check.err.substr(0, 4000);

  const StagesRun dump = RunStages({"dump"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  std::istringstream lines(dump.out);
  std::map<std::string, size_t> perList;
  std::vector<std::string> mainSets;
  size_t row = 0, picked = 0;
  for (std::string line; std::getline(lines, line); ++row) {
    const nlohmann::json j = nlohmann::json::parse(line);
    ++perList[j["list"].get<std::string>()];
    // A set is noted when its name differs from the last one noted. A set whose rows were split by
    // another would appear twice and fail the comparison with the theme list.
    if (j["list"] == "main" && (mainSets.empty() || mainSets.back() != j["set"])) mainSets.push_back(j["set"]);
    // Every 37th stage, small enough for the plain search.
    if (row % 37 != 0 || j["move"].get<int>() > 40) continue;
    // Rows 0, 37, 74 and so on come this far. With thirty stages to a main set they fall on index
    // 0, 7, 14 and so on, so the picks do not keep to one place in the sets.
    StageData data;
    data.Load(j["stage"].get<std::string>());
    const literal::Result best = literal::Solve(data);
    ASSERT_TRUE(best.solved) << j["name"];
    EXPECT_EQ(static_cast<int>(best.solution.size()), j["move"].get<int>()) << j["name"];
    ++picked;
  }
  // Guards against the limit of 40 moves skipping nearly everything. The counts below make at
  // least 790 rows, which offer 22 candidates, the last of them row 777.
  EXPECT_GT(picked, 10u);
  EXPECT_EQ(perList["main"], 14u * 30u);
  EXPECT_EQ(perList["tutorial"], 3u);
  EXPECT_GE(perList["daily"], 366u);
  EXPECT_GT(perList["legacy"], 0u);
  const std::vector<std::string> themes = {"TheEarth", "Mars",      "Saturn",    "Mercury", "Pluto",
                                           "Lunar",    "Solar",     "Orion",     "Cassiopeia", "Nebula",
                                           "Andromeda", "BlackHole", "BigBang", "Supernova"};
  // Compares the order as well as the names.
  EXPECT_EQ(mainSets, themes);
}

}  // namespace
