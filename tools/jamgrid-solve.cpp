// jamgrid-solve: reads a stage text and prints its first-found shortest solution.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "model/Log.h"
#include "model/StageData.h"
#include "model/StageSolver.h"

using namespace jamgrid;

namespace {

const char* kHelp = R"(usage: jamgrid-solve [--asset STAGE_ASSET.json] [--stats] [FILE|-]

Reads a stage text from FILE (or standard input when FILE is "-" or missing) and prints
  solvable true|false
  moves N
  <index> <delta>      one line per move, in order
The solution is the first shortest one a breadth-first search finds.

Stage text: one line per horizontal layer, the last line the bottom layer (z = 0); one token per
row y separated by blanks or tabs; one character per cell x: "." empty, "*" the target block, any
other character a block. Blocks are two or three cells in a straight line; boxes at most 6 a side.

options:
  --asset FILE   run the in-game hint search instead: the board is put into the block order of the
                 asset's stage, the search joins the asset's stored solution (JSON with "name",
                 "stage", "move", "solution" as [[index, delta], ...], "otherStates" as
                 [{"stateHash": "<decimal>", "solution": [...]}, ...]) and the joined list is tidied
  --stats        print boards expanded, boards seen and the time taken to standard error
  -h, --help     show this help
exit codes: 0 solved or proven unsolvable, 2 bad input
)";

int Fail(const std::string& message) {
  std::cerr << "jamgrid-solve: " << message << "\n";
  return 2;
}

bool ReadAll(const std::string& path, std::string& out) {
  if (path == "-") {
    std::stringstream ss;
    ss << std::cin.rdbuf();
    out = ss.str();
    return true;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

std::vector<Move> ReadMoves(const nlohmann::json& j) {
  std::vector<Move> moves;
  for (const auto& m : j) {
    if (m.is_array() && m.size() == 2)
      moves.emplace_back(m[0].get<int>(), m[1].get<int>());
    else if (m.is_object())
      moves.emplace_back(m.at("index").get<int>(), m.at("delta").get<int>());
    else
      throw std::runtime_error("a move is neither [index, delta] nor {\"index\", \"delta\"}");
  }
  return moves;
}

StageAsset ReadAsset(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text);
  StageAsset a;
  a.name = j.value("name", "");
  a.stage = j.at("stage").get<std::string>();
  a.move = j.at("move").get<int>();
  a.solution = ReadMoves(j.at("solution"));
  if (j.contains("otherStates")) {
    for (const auto& e : j.at("otherStates")) {
      StateForHint s;
      const auto& h = e.at("stateHash");
      s.stateHash = h.is_string() ? std::stoull(h.get<std::string>()) : h.get<uint64_t>();
      s.solution = ReadMoves(e.at("solution"));
      a.otherStates.push_back(std::move(s));
    }
  }
  return a;
}

void Print(const SolveResult& r) {
  std::string out = std::string("solvable ") + (r.isClear ? "true" : "false") + "\n";
  out += "moves " + std::to_string(r.moveCount) + "\n";
  for (const Move& m : r.solution) out += std::to_string(m.index) + " " + std::to_string(m.delta) + "\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string assetPath, file = "-";
  bool stats = false, haveFile = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--stats") {
      stats = true;
    } else if (a == "--asset") {
      if (i + 1 >= argc) return Fail("--asset needs a file");
      assetPath = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail("unknown option " + a + " (see --help)");
    } else if (haveFile) {
      return Fail("only one stage file can be given (see --help)");
    } else {
      file = a;
      haveFile = true;
    }
  }

  std::string text;
  if (!ReadAll(file, text)) return Fail("cannot read " + file);
  // Stray "error" lines from the reader would only repeat what the check below says clearly.
  SetModelLogSink([](LogLevel, const std::string&) {});
  StageData board;
  board.Load(text);
  if (board.blocks.empty() && board.size == Int3::Zero) return Fail(file + ": the stage text is empty");
  if (auto why = ValidateStage(board)) return Fail(file + ": " + *why);
  SetModelLogSink({});

  const auto t0 = std::chrono::steady_clock::now();
  SolveResult result;
  SolveStats st;
  if (!assetPath.empty()) {
    std::string assetText;
    if (!ReadAll(assetPath, assetText)) return Fail("cannot read " + assetPath);
    StageAsset asset;
    try {
      asset = ReadAsset(assetText);
    } catch (const std::exception& e) {
      return Fail(assetPath + ": not a stage asset: " + e.what());
    }
    StageData stage;
    stage.Load(asset.stage);
    if (auto why = ValidateStage(stage)) return Fail(assetPath + ": the asset's stage: " + *why);
    std::string whyNot;
    auto aligned = AlignToStageOrder(board, stage, &whyNot);
    if (!aligned) return Fail(file + " is not a board of the asset's stage: " + whyNot);
    auto task = StageSolver::SolveStageInGame(&*aligned, &asset, [&](const SolveResult& r) { result = r; },
                                              [] { return 0.0; });
    while (!task->Step()) {
    }
    st = task->Stats();
  } else {
    result = StageSolver::SolveStage(board, &st);
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Print(result);
  if (stats) {
    std::fprintf(stderr, "boards expanded %llu\nboards seen %llu\ntime %.3f s\n",
                 static_cast<unsigned long long>(st.expanded), static_cast<unsigned long long>(st.seen), secs);
  }
  return 0;
}
