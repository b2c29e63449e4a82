// The hints of a play: the search on the board as it stands, the marker, following the solution.
#include "session/GamePlayer.h"

#include <chrono>
#include <cstdio>

#include "catalog/JamgridHelper.h"
#include "engine/core/Engine.h"
#include "scene/Block.h"
#include "engine/tween/Tween.h"
#include "scene/SceneAssets.h"
#include "session/GameScreens.h"
#include "scene/ModelVectors.h"

namespace jamgrid {

namespace {


double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The hint search's clock when frames are of fixed length: each look at it counts as a fixed
// slice of work, so a search ends on the same frame on every machine.
std::function<double()> WorkClock() {
  return [calls = 0.0]() mutable { return (calls += 1) * HintSearch::kFrameBudgetSeconds / 1000; };
}

// The hint marker glides from the block's place to where the hint wants it, again and again.
constexpr float HintMarkerTime = 1.0f;
constexpr float HintMarkerDelay = 0.1f;

}  // namespace

// ---------------------------------------------------------------- hints

void GamePlayer::Hint() {
  if (state != State::Play || play.Hinting() || hintSearching || !stageInfo) return;
  StageData board = CurrentStateStageData(true);
  if (MainUI* ui = GetMainUI()) ui->ShowIndicator(FintSolutionStrKey);
  const StageAsset* asset = newHintSystem ? &stageInfo->stage : nullptr;
  // Scripted and test runs step frames of fixed length and must come out the same on any machine:
  // they wait for the guide rather than search without it while it is built.
  std::shared_ptr<const HintGuide> guide;
  if (asset && hintGuides) guide = GetEngine().FixedStep() ? hintGuides->WaitReady(*asset) : hintGuides->Ready(*asset);
  int made = MadeIdx;
  auto search = StageSolver::SolveStageInGame(
      &board, asset,
      [this, made](const SolveResult& result) {
        hintSearching = false;
        if (MainUI* ui = GetMainUI()) ui->HideIndicator();
        // A search that outlived its stage must not hint moves of another board.
        if (made != MadeIdx || state != State::Play || play.Hinting()) return;
        if (!result.isClear) {
          if (MainUI* ui = GetMainUI()) ui->ShowCommonPopup(FailHintStrKey);
          return;
        }
        Rule().ReportHint(*this);
        play.StartHint(result, JamgridHelper::HintMoveCount(BestMove()));
        MakeHintObj();
        if (GameUI* ui = FindGameUI()) {
          ui->ShowHint();
          ui->UpdateHintButton();
        }
      },
      GetEngine().FixedStep() ? WorkClock() : std::function<double()>(SteadySeconds), StageSolver::kDefaultMaxBoards,
      std::move(guide));
  hintSearching = true;
  StartTask(HintSearchTask(std::move(search)));
}

void GamePlayer::PrepareHintGuide() {
  if (!stageInfo || !newHintSystem || Rule().GuidedHints()) return;
  if (!hintGuides) hintGuides = std::make_unique<HintGuideBuilder>(GetEngine().MainThread());
  hintGuides->Prepare(stageInfo->stage);
}

engine::Task GamePlayer::HintSearchTask(std::unique_ptr<HintSearch> search) {
  while (!search->Step()) co_await engine::NextFrame();
}

void GamePlayer::TutorialHint() {
  StageData board = CurrentStateStageData(true);
  SolveResult result = StageSolver::SolveStage(board);
  int len = int(result.solution.size());
  // The events count the camera stage's moves; later tutorial stages are not part of that count.
  const bool cameraStage = stageInfo && stageInfo->StageIdx == StepCamearStageIdx;
  if (cameraStage && play.Hinting() && len > 0 && len < hintStep) {
    char name[64];
    std::snprintf(name, sizeof name, "tutorial:stage_002:stage_%03d", 4 - len);
    AnalyticsManager::Instance().DesignEvent(name);
    hintStep = len;
  }
  const bool target = !result.solution.empty() && result.solution.front().index >= 0 &&
                      result.solution.front().index < int(board.blocks.size()) &&
                      board.blocks[size_t(result.solution.front().index)].isTarget;
  play.StartHint(std::move(result), 10);
  MakeHintObj();
  if (TutorialUI* t = FindTutorialUI()) t->SetHintedTarget(target);
}

void GamePlayer::HintMove(const Move&) {
  if (!play.Hinting()) return;
  if (play.Hint()->result->solution.empty()) {
    play.EndHint();
    return;
  }
  if (Rule().GuidedHints()) {
    TutorialHint();
    return;
  }
  const std::optional<int> remain = play.HintStepped();
  if (!remain) return;
  GameUI* ui = FindGameUI();
  if (play.Hinting()) {
    if (ui) ui->UseHint(*remain);
    MakeHintObj();
  } else {
    ClearHintObj();
    if (ui) ui->UseHint(*remain);
    if (ui) ui->HideHints();
  }
}

void GamePlayer::MakeHintObj() {
  ClearHintObj();
  const HintState* hint = play.Hint();
  if (!hint || hint->result->solution.empty() || !stageParent || !play.Data()) return;
  const Move& m = hint->result->solution.front();
  if (m.index < 0 || m.index >= int(blocks.size())) return;
  Block* block = blocks[m.index];
  glm::vec3 offset = ToVec(block->Direction) * float(m.delta) * BlockScale;
  SceneAssets* assets = SceneAssets::Find(GetScene());
  engine::SceneObject* prefab = assets ? (block->Length() == 2 ? assets->HintPrefab_2 : assets->HintPrefab_3) : nullptr;
  glm::vec3 centre = block->GetWorldPosition(play.Data()->size, BlockScale);
  if (prefab) {
    hintObj = GetScene().Instantiate(*prefab, stageParent);
    hintObj->SetName("HintMarker");
    auto& t = hintObj->GetTransform();
    t.SetLocalPosition(centre);
    glm::quat modelRot = block->MeshObj() ? block->MeshObj()->GetTransform().LocalRotation() : glm::quat(1, 0, 0, 0);
    t.SetLocalRotation(modelRot);
    glm::vec3 s = block->GetTransform().LocalScale() * 0.9f * Block::blockModelScaleFactor;
    if (block->IsTarget()) s.y *= 0.8f;
    t.SetLocalScale(s);
    engine::Tween::MoveTo(hintObj, engine::Hash("position", centre + offset, "islocal", true, "time", HintMarkerTime,
                                                 "easyType", "easeInOutExpo", "looptype", "loop", "delay",
                                                 HintMarkerDelay));
  }
  shineBlock = block;
  block->HintShine();
}

void GamePlayer::ClearHintObj() {
  if (hintObj) GetScene().Destroy(hintObj);
  hintObj = nullptr;
  if (shineBlock) shineBlock->StopShine();
  shineBlock = nullptr;
}

void GamePlayer::HideHintObj() {
  if (hintObj) hintObj->SetActive(false);
  if (shineBlock) shineBlock->StopShine();
}

void GamePlayer::ShowHintObj() {
  if (hintObj) hintObj->SetActive(true);
  if (shineBlock) shineBlock->HintShine();
}

}  // namespace jamgrid
