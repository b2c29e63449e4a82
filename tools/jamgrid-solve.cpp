// jamgrid-solve: reads a stage text and prints its first-found shortest solution.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "CommandLine.h"
#include "model/HintGuide.h"
#include "model/Log.h"
#include "model/SolverCore.h"
#include "model/Stage.h"
#include "model/StageData.h"
#include "model/StageSolver.h"

using namespace jamgrid;

namespace {

const char* kAbout = "Reads a stage text from FILE (or standard input when FILE is \"-\" or missing) and prints its\n"
                     "first-found shortest solution.";

// The help text repeats facts set elsewhere by hand: the 64 KB limit is kMaxStageText, status 2
// comes from Fail and status 3 from TooLarge. A change to either side must be made on both.
const char* kFooter = R"(It prints
  solvable true|false
  moves N
  <index> <delta>      one line per move, in order
The solution is the first shortest one a breadth-first search finds.

Stage text: one line per horizontal layer, the last line the bottom layer (z = 0); one token per
row y separated by blanks or tabs; one character per cell x: "." empty, "*" the target block, any
other character a block. Blocks are two or three cells in a straight line; boxes at most 6 a side.
A stage text is at most 64 KB; a UTF-8 byte-order mark at its start is skipped.

--threads spreads the large layers of a large search over several threads (layers of a hundred
thousand boards and more; smaller ones run on one thread); the solution and the boards seen are
the same for any number. --asset runs the in-game hint search instead (on one thread): the board is put into the block order of the asset's
stage, the search joins the asset's stored solution (JSON with "name", "stage", "move", "solution"
as [[index, delta], ...], "otherStates" as [{"stateHash": "<decimal>", "solution": [...]}, ...])
and the joined list is tidied. --guided makes that search the game's own: it first builds the
stage's guide (the distance of every board of the stage's cluster to the nearest stopping board, as
the game does off the frame) and then follows it; the moves are those of the plain hint search.
With --stats, "guide" is the time the build took and "time" the search's alone.

Exit status: 0 solved or proven unsolvable, 2 bad input or command line, 3 search too large (see
--max-boards).)";

// A stage text is a few hundred bytes; anything near this is not one, and reading it whole first
// would only waste memory.
constexpr size_t kMaxStageText = 64 * 1024;
// An asset is a stage text with a few short move lists.
constexpr size_t kMaxAssetText = 1024 * 1024;

// Hands back the exit status for bad input, so main can write `return Fail(...)`. The message goes
// to standard error, which leaves standard output for the solution alone.
int Fail(const std::string& message) {
  std::cerr << "jamgrid-solve: " << message << "\n";
  return 2;
}

// Reads at most `limit` bytes of a file (or standard input for "-"); a longer input is refused
// after reading one byte past the limit, never read whole. Empty when all went well, else why not.
std::string ReadLimited(const std::string& path, size_t limit, const char* what, std::string& out) {
  std::istream* in = &std::cin;
  // Declared outside the branch because `in` may point at it until the read below is done.
  std::ifstream f;
  if (path != "-") {
    std::error_code ec;
    // Opening a directory succeeds on some platforms and only the read then fails, so it is named
    // here. With `ec` the check does not throw; if it cannot tell, the open below decides.
    if (std::filesystem::is_directory(path, ec)) return path + " is a directory, not a file";
    f.open(path, std::ios::binary);
    if (!f) return "cannot read " + path;
    in = &f;
  }
  // One byte more than allowed tells "exactly full" from "too long": with a limit of 65536 the
  // buffer holds 65537, a read of 65536 bytes passes and one of 65537 is refused.
  out.assign(limit + 1, '\0');
  in->read(out.data(), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<size_t>(in->gcount()));
  // A short input sets the eof and fail bits, which is the normal case here, so only bad() counts
  // as an error. The true length comes from gcount() above.
  if (in->bad()) return "cannot read " + path;
  if (out.size() > limit) {
    return (path == "-" ? std::string("standard input") : path) + ": " + what + " is over " +
           std::to_string(limit / 1024) + " KB";
  }
  return {};
}

// A decimal number in 0..2^64-1, nothing else (no sign, no blanks, no exponent).
bool ParseU64(const std::string& text, uint64_t& out) {
  // 20 digits is the length of 18446744073709551615, the largest value. Leading zeros count
  // towards it, so a longer text is refused even when its value is small.
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, as unsigned arithmetic would wrap silently. With v =
    // 1844674407370955161 the digit 5 still passes, since (max - 5) / 10 equals v; the digit 6
    // gives a bound one lower and is refused.
    if (v > (~uint64_t{0} - digit) / 10) return false;
    v = v * 10 + digit;
  }
  // Written only on success, so a caller's value is untouched when the text is refused.
  out = v;
  return true;
}

// An asset whose moves name blocks it does not have, or slide farther than a line allows, must be
// refused here: the hint search trusts the stored ways it joins.
struct AssetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Turns a JSON list into moves, each written as a pair or as an object, and throws AssetError at
// the first bad one. `where` names the list in the message and moves are counted from 1 there.
// Each move is checked by itself against the block count and the block's line, not against the
// positions left by the moves before it.
std::vector<Move> ReadMoves(const nlohmann::json& j, const std::string& where, const Stage& stage) {
  if (!j.is_array()) throw AssetError(where + " is not a list of moves");
  std::vector<Move> moves;
  const int64_t blocks = static_cast<int64_t>(stage.blocks.size());
  for (size_t k = 0; k < j.size(); ++k) {
    const auto& m = j[k];
    const std::string at = where + " move " + std::to_string(k + 1);
    const nlohmann::json *index = nullptr, *delta = nullptr;
    if (m.is_array() && m.size() == 2) {
      index = &m[0];
      delta = &m[1];
    } else if (m.is_object() && m.contains("index") && m.contains("delta")) {
      index = &m.at("index");
      delta = &m.at("delta");
    } else {
      throw AssetError(at + " is neither [index, delta] nor {\"index\", \"delta\"}");
    }
    // Holds for signed and unsigned JSON integers alike, but not for 2.0 or for numbers too large
    // for 64 bits, which the JSON library keeps as floating point.
    if (!index->is_number_integer()) throw AssetError(at + ": the block index " + index->dump() + " is not a whole number");
    if (!delta->is_number_integer()) throw AssetError(at + ": the delta " + delta->dump() + " is not a whole number");
    // The library keeps a parsed non-negative integer as unsigned and a negative one as signed, so
    // each is compared in its own type.
    const bool indexInRange = index->is_number_unsigned() ? index->get<uint64_t>() < static_cast<uint64_t>(blocks)
                                                          : index->get<int64_t>() >= 0 && index->get<int64_t>() < blocks;
    if (!indexInRange) {
      throw AssetError(at + ": the block index " + index->dump() + " is out of range (the stage has " +
                       std::to_string(blocks) + " blocks, 0.." + std::to_string(blocks - 1) + ")");
    }
    const int i = static_cast<int>(index->get<int64_t>());
    const Int3 dir = stage.blockMovableDirection[static_cast<size_t>(i)];
    // The side of the box along the block's line less the block's own cells: in a side of 6, a
    // block of 2 cells has room 4, so its delta may be -4 to 4 but not 0.
    const int room = Int3::Dot(stage.size, dir) - static_cast<int>(stage.blocks[static_cast<size_t>(i)].positions.size());
    // Must come before the signed conversion: 18446744073709551615 would turn into -1 and pass as
    // an ordinary slide. The 64 only keeps the conversion exact; `room` sets the real bound.
    const bool deltaInRange = !delta->is_number_unsigned() || delta->get<uint64_t>() <= 64;
    const int64_t d = deltaInRange ? delta->get<int64_t>() : 0;
    if (!deltaInRange || d == 0 || d > room || d < -room) {
      throw AssetError(at + ": the delta " + delta->dump() + " of block " + std::to_string(i) +
                       " is out of range (-" + std::to_string(room) + ".." + std::to_string(room) + ", not 0)");
    }
    moves.emplace_back(i, static_cast<int>(d));
  }
  return moves;
}

// Builds the asset in a fixed order: the stage is loaded and validated first, because every move
// list is then checked against its blocks. "stage", "move" and "solution" are required, "name" and
// "otherStates" may be missing. Its own checks throw AssetError; a parse error, missing key or
// wrong type leaves as the JSON library's exception.
StageAsset ReadAsset(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text);
  if (!j.is_object()) throw AssetError("not a JSON object");
  StageAsset a;
  a.name = j.value("name", "");
  a.stage = j.at("stage").get<std::string>();
  // The asset file may be up to 1 MB, so the stage text inside it is held to the same limit as one
  // read directly.
  if (a.stage.size() > kMaxStageText) throw AssetError("its stage text is over 64 KB");
  StageData data;
  data.Load(a.stage);
  if (auto why = ValidateStage(data)) throw AssetError("the asset's stage: " + *why);
  const Stage stage(data);
  a.move = j.at("move").get<int>();
  a.solution = ReadMoves(j.at("solution"), "solution", stage);
  if (j.contains("otherStates")) {
    const auto& others = j.at("otherStates");
    if (!others.is_array()) throw AssetError("otherStates is not a list");
    for (size_t n = 0; n < others.size(); ++n) {
      const auto& e = others[n];
      const std::string where = "otherStates[" + std::to_string(n) + "]";
      if (!e.is_object() || !e.contains("stateHash")) throw AssetError(where + " has no stateHash");
      StateForHint s;
      const auto& h = e.at("stateHash");
      // A hash may be a string or a plain number; the string keeps all 64 bits even through tools
      // that store numbers as doubles. The comma expression stores the number and yields true,
      // while a negative or fractional one fails is_number_unsigned().
      const bool ok = h.is_string() ? ParseU64(h.get<std::string>(), s.stateHash)
                                    : h.is_number_unsigned() && (s.stateHash = h.get<uint64_t>(), true);
      if (!ok) {
        throw AssetError(where + ".stateHash " + h.dump() + " is not a decimal number in 0..18446744073709551615");
      }
      if (!e.contains("solution")) throw AssetError(where + " has no solution");
      s.solution = ReadMoves(e.at("solution"), where + ".solution", stage);
      a.otherStates.push_back(std::move(s));
    }
  }
  return a;
}

// Spread, the threads expand boards while the first looks their neighbours up, so the gain is
// small: measured on 15 cores, 2 threads took 0.9 to 1.05 times one thread's time on the bench's
// full sweeps, 4 to 8 threads 0.75 to 1.05 times, faster only on stages of twenty blocks and more.
// One thread is the default, so that no search is slower than it need be.
constexpr uint64_t kMaxThreads = 256;

// Tells the two ways a search stops early apart by the count: with a cap of 1000, 400 boards seen
// means memory ran out first, 1000 means the cap was reached.
int TooLarge(uint64_t maxBoards, uint64_t seen) {
  if (seen < maxBoards) {
    std::cerr << "jamgrid-solve: search too large: out of memory after " << seen << " boards (see --max-boards)\n";
  } else {
    std::cerr << "jamgrid-solve: search too large: it would keep more than " << maxBoards
              << " boards (see --max-boards)\n";
  }
  return 3;
}

// Writes the result in the form the help text promises; block 3 slid by -2 becomes the line "3
// -2".
void Print(const SolveResult& r) {
  std::string out = std::string("solvable ") + (r.isClear ? "true" : "false") + "\n";
  out += "moves " + std::to_string(r.moveCount) + "\n";
  for (const Move& m : r.solution) out += std::to_string(m.index) + " " + std::to_string(m.delta) + "\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

// Reads and validates the board, then takes one of two ways, the asset's hint search or the plain
// search. Both fill `result` and `st`, and everything after the branch works from those two alone.
int main(int argc, char** argv) {
  std::string assetPath, file = "-";
  bool stats = false;
  bool guided = false;
  uint64_t maxBoards = StageSolver::kDefaultMaxBoards;
  int threads = 1;
  CLI::App app{kAbout, "jamgrid-solve"};
  app.add_option("file", file, "the stage text, or - for standard input (the default)")->type_name("FILE");
  app.add_option("--asset", assetPath, "run the in-game hint search with this stage asset (JSON; see below)")
      ->type_name("FILE");
  app.add_option("--max-boards", maxBoards,
                 "give up once the search would keep more than N boards (default " +
                     std::to_string(StageSolver::kDefaultMaxBoards) + ", which stays within about 1 GB)")
      ->type_name("N")
      ->check(cli::Check([](const std::string& v) {
        // An empty string accepts the value, any other is the complaint shown. `n` serves only
        // this test.
        uint64_t n = 0;
        return ParseU64(v, n) && n > 0 ? std::string() : "wants a whole number above 0, not " + v;
      }));
  app.add_option("--threads", threads,
                 "spread the large layers of a large search over N threads, at most " +
                     std::to_string(detail::SearchParallel::kMostThreads) +
                     " of them (default 1; more pay only on large stages of many blocks); the solution is "
                     "the same for any N")
      ->type_name("N")
      ->check(cli::Check([](const std::string& v) {
        uint64_t n = 0;
        // Accepts up to kMaxThreads, which is separate from the number of threads the search
        // really uses, SearchParallel::kMostThreads.
        return ParseU64(v, n) && n >= 1 && n <= kMaxThreads
                   ? std::string()
                   : "wants a whole number from 1 to " + std::to_string(kMaxThreads) + ", not " + v;
      }));
  app.add_flag("--guided", guided,
               "with --asset: build the stage's hint guide first and search along it, as the game does")
      ->needs("--asset");
  app.add_flag("--stats", stats, "print boards expanded, boards seen and the time taken (with --guided also the guide's build time) to standard error");
  app.footer(kFooter);
  if (const std::optional<int> status = cli::Parse(app, argc, argv)) return *status;

  std::string text;
  if (auto why = ReadLimited(file, kMaxStageText, "the stage text", text); !why.empty()) return Fail(why);
  // Stray "error" lines from the reader would only repeat what the check below says clearly.
  SetModelLogSink([](LogLevel, const std::string&) {});
  StageData board;
  board.Load(text);
  if (board.blocks.empty() && board.size == Int3::Zero) return Fail(file + ": the stage text is empty");
  if (auto why = ValidateStage(board)) return Fail(file + ": " + *why);
  // Takes the silent sink out again. The returns above leave it in place, as the process ends
  // there.
  SetModelLogSink({});

  // Not const: building a guide moves the start forward, so that its time is not counted as the
  // search's.
  auto t0 = std::chrono::steady_clock::now();
  SolveResult result;
  SolveStats st;
  double guideSecs = -1;  // no guide was built
  std::string guideNote;
  if (!assetPath.empty()) {
    std::string assetText;
    if (auto why = ReadLimited(assetPath, kMaxAssetText, "the asset", assetText); !why.empty()) return Fail(why);
    StageAsset asset;
    SetModelLogSink([](LogLevel, const std::string&) {});
    try {
      // AssetError is itself a std::exception, so its handler has to stand first; otherwise its
      // precise message would be reported as "not a stage asset".
      asset = ReadAsset(assetText);
    } catch (const AssetError& e) {
      return Fail(assetPath + ": " + e.what());
    } catch (const std::exception& e) {
      return Fail(assetPath + ": not a stage asset: " + e.what());
    }
    SetModelLogSink({});
    StageData stage;
    stage.Load(asset.stage);
    std::string whyNot;
    // Stored moves name blocks by their place in the asset's stage, so the board must be put in
    // that order before the search can join them. The indexes printed on this path follow the
    // stage's order too, not that of FILE.
    auto aligned = AlignToStageOrder(board, stage, &whyNot);
    if (!aligned) return Fail(file + " is not a board of the asset's stage: " + whyNot);
    std::shared_ptr<const HintGuide> guide;
    if (guided) {
      HintGuide::BuildInfo info;
      const auto g0 = std::chrono::steady_clock::now();
      // A null guide is no failure: the search below runs without one and `info.outcome` only
      // words the note.
      guide = HintGuide::Build(stage, asset, HintGuide::kDefaultMaxBytes, nullptr, &info);
      t0 = std::chrono::steady_clock::now();
      guideSecs = std::chrono::duration<double>(t0 - g0).count();
      if (!guide) {
        guideNote = info.outcome == HintGuide::Outcome::TooLarge     ? "its cluster is too large for a guide"
                    : info.outcome == HintGuide::Outcome::Unsolvable ? "its stage cannot be solved"
                                                                     : "the guide could not be built";
      }
    }
    // The result arrives through the callback, which copies it into `result`. `aligned` and
    // `asset` are passed by address and stay alive in this scope until the stepping is over.
    auto task = StageSolver::SolveStageInGame(&*aligned, &asset, [&](const SolveResult& r) { result = r; },
                                              [] { return 0.0; }, maxBoards, guide);
    if (guide && !task->Guided()) guideNote = "the board is not one of the guide's";
    // Runs the whole search at once; the statistics are read only when Step reports the end.
    while (!task->Step()) {
    }
    st = task->Stats();
    // A guide that proved not to fit leaves the search to go on without it.
    if (guide && guideNote.empty() && !task->Guided()) guideNote = "the guide did not fit the board";
  } else {
    // Searches the board in its own block order, so the printed indexes are those of FILE. Only
    // this path uses `threads`.
    result = StageSolver::SolveStage(board, &st, maxBoards, threads);
  }
  // Taken before anything is printed, so output does not count as search time.
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // A search cut short prints no result, so a script cannot mistake it for "solvable false".
  if (!st.tooLarge) Print(result);
  if (!guideNote.empty()) std::cerr << "jamgrid-solve: " << guideNote << "; the hint search ran without it\n";
  if (stats) {
    // The starting -1 means no build was tried; a build that gave no guide still shows its time.
    if (guideSecs >= 0) std::fprintf(stderr, "guide %.6f s\n", guideSecs);
    // The casts match %llu on platforms where uint64_t is unsigned long. The thread count is the
    // one in effect: a request above kMostThreads shows that cap, and --asset shows 1.
    std::fprintf(stderr, "boards expanded %llu\nboards seen %llu\ntime %.6f s\nthreads %d\n",
                 static_cast<unsigned long long>(st.expanded), static_cast<unsigned long long>(st.seen), secs,
                 assetPath.empty() ? std::min(threads, detail::SearchParallel::kMostThreads) : 1);
  }
  // An unsolvable board also ends with 0, since proving that is a full answer.
  return st.tooLarge ? TooLarge(maxBoards, st.seen) : 0;
}
