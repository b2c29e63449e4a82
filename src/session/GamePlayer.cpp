#include "session/GamePlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "catalog/JamgridHelper.h"
#include "catalog/StageManager.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/MeshRenderer.h"
#include "player/CollectionManager.h"
#include "player/UserData.h"
#include "scene/Background.h"
#include "scene/Block.h"
#include "scene/CameraController.h"
#include "engine/tween/Tween.h"
#include "scene/CollapsePile.h"
#include "scene/FallingBody.h"
#include "scene/SceneAssets.h"
#include "scene/SceneAudio.h"
#include "scene/UIBlur.h"
#include "scene/Wall.h"
#include "session/BasicRule.h"
#include "session/GameScreens.h"

namespace jamgrid {

namespace {

glm::vec3 ToVec(Int3 v) { return {float(v.x), float(v.y), float(v.z)}; }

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

HintState::HintState(std::shared_ptr<SolveResult> r, int count) : remainCount(count), result(std::move(r)) {
  if (result && !result->solution.empty()) result->solution.back().delta += 1;
}

// ---------------------------------------------------------------- lifecycle

void GamePlayer::Awake() {
  blocks.clear();
  filledPositions.clear();
  background = GetScene().FindObjectOfType<Background>();
  cameraController = GetScene().FindObjectOfType<CameraController>();
}

MainUI* GamePlayer::GetMainUI() {
  if (!mainUI) mainUI = GetScene().FindObjectOfType<MainUI>();
  return mainUI;
}

// The screens live as long as the scene; once found they are kept, so the frame loop does not
// search the scene every frame.
GameUI* GamePlayer::FindGameUI() const {
  if (!gameUI) gameUI = GetScene().FindObjectOfType<GameUI>(true);
  return gameUI;
}
TutorialUI* GamePlayer::FindTutorialUI() const {
  if (!tutorialUI) tutorialUI = GetScene().FindObjectOfType<TutorialUI>(true);
  return tutorialUI;
}

void GamePlayer::Update() {
  if (state != State::Play) return;
  float dt = float(GetEngine().GetTime().DeltaTime);
  ElapsedTime += dt;
  if (Rule().Measured()) {
    lastMoveBlockTime += dt;
    if (GameUI* ui = FindGameUI()) ui->SetHintShine(!hintState && lastMoveBlockTime > hintShineTimeCut);
  }
}

PlayAnalytics::StageReport GamePlayer::Report() const {
  PlayAnalytics::StageReport r;
  if (stageInfo) {
    r.setName = stageInfo->SetName;
    r.analyticsKey = stageInfo->analyticsKey;
    r.stageNumber = stageInfo->StageIdx + 1;
  }
  r.moveCount = MoveCount();
  r.elapsedTime = ElapsedTime;
  r.isFirstPlay = IsFirstPlay;
  return r;
}

// ---------------------------------------------------------------- loading

void GamePlayer::MakeHolder(glm::vec3 position, float scale, bool keepRotation) {
  std::string name = stageInfo ? stageInfo->SetName + std::to_string(stageInfo->StageIdx) : "Stage";
  stageParent = GetScene().CreateObject(name, &Object());
  auto& t = stageParent->GetTransform();
  t.SetLocalPosition(position);
  t.SetLocalRotation(glm::quat(1, 0, 0, 0));
  t.SetLocalScale(glm::vec3(scale));
  ++MadeIdx;
  if (keepRotation) {
    stageParent->GetTransform().SetRotation(rotation);
  } else {
    InitRotation();
    if (!cameraController) cameraController = GetScene().FindObjectOfType<CameraController>();
    bool tutorialFirst = stageInfo && stageInfo->mode == GameMode::Tutorial && stageInfo->StageIdx == 0;
    if (cameraController) cameraController->ResetRotation(tutorialFirst);
  }
}

void GamePlayer::LoadStage(const StageInfo& info, const StageData* data) {
  stageInfo = info;
  if (StageManager* sm = StageManager::Instance()) sm->SetLastStage(info);
  Rule().Loaded(*this, info);
  MakeHolder(BeforePlayPosition, BeforePlayScale, false);
  stageFile = stageInfo->stage;
  if (skinForTest) stageInfo->skin = skinForTest;
  skin = stageInfo->skin;
  ApplySkin();
  if (data) {
    InitStageFromData(*data);
  } else {
    InitStage();
  }
}

void GamePlayer::ApplySkin() {
  if (!skin) return;
  if (!background) background = GetScene().FindObjectOfType<Background>();
  if (background) {
    const SkinLook* look = nullptr;
    if (CollectionManager* cm = CollectionManager::Instance()) look = &cm->GetLook(*skin);
    if (look) {
      const Color& top = look->backgroundTopColor;
      const Color& bottom = look->backgroundBottomColor;
      auto tex = engine::Texture::VerticalGradient(glm::vec4(top.r, top.g, top.b, 1),
                                                   glm::vec4(bottom.r, bottom.g, bottom.b, 1));
      tex->name = skin->name;
      // The same skin again keeps its background without a fade.
      if (!background->CurrentTexture() || background->CurrentTexture()->name != skin->name)
        background->ChangeBackground(tex);
    }
  }
  FlowServices::Instance().SetBlockSounds(skin->BlockSounds);
}

void GamePlayer::InitStage() {
  if (!stageFile) return;
  stageData = std::make_unique<StageData>();
  stageData->Load(stageFile->stage);
  stageData->BestMove = stageFile->move;
  targetblock = nullptr;
  InitCommonTail();
}

void GamePlayer::InitStageFromData(const StageData& data) {
  stageData = std::make_unique<StageData>(data);
  targetblock = nullptr;
  InitCommonTail();
}

void GamePlayer::InitCommonTail() {
  blocks.clear();
  for (int i = 0; i < int(stageData->blocks.size()); ++i) createBlockObj(i);
  board = std::make_unique<Stage>(*stageData);
  RefreshFilledPositions();
  gameStatus = std::make_unique<GameStatus>();
  IsFirstDaily = false;
  state = State::StartAnimation;
  ElapsedTime = 0;
  RotateCount = 0;
}

void GamePlayer::createBlockObj(int index) {
  const BlockData& data = stageData->blocks[index];
  SceneAssets* assets = SceneAssets::Find(GetScene());
  engine::SceneObject* prefab = nullptr;
  int length = int(data.positions.size());
  if (assets) {
    if (data.isTarget) {
      prefab = assets->BlockPrefab_T;
    } else if (length == 2) {
      prefab = skin ? assets->SkinTemplate(skin->Block2, 2) : assets->BlockPrefab_2_1;
    } else if (length == 3) {
      prefab = skin ? assets->SkinTemplate(skin->Block3, 3) : assets->BlockPrefab_3_1;
    }
  }
  if (!prefab) {
    engine::Log::Error("null prefab");
    return;
  }
  engine::SceneObject* holder = GetScene().CreateObject("Block " + std::to_string(index), stageParent);
  engine::SceneObject* copy = GetScene().Instantiate(*prefab, holder);
  for (auto* b : copy->GetComponentsInChildren<Block>(true)) GetScene().Destroy(b);
  for (auto* c : copy->GetComponentsInChildren<engine::Collider>(true)) GetScene().Destroy(c);
  const SkinLook* look = nullptr;
  if (skin)
    if (CollectionManager* cm = CollectionManager::Instance()) look = &cm->GetLook(*skin);
  SceneAssets::DressBlockModel(*copy, look, data.isTarget, index);
  Block* block = holder->AddComponent<Block>();
  block->Init(index, &data, copy);
  block->ResetTransform(stageData->size, BlockScale, blockMargin);
  holder->SetActive(false);
  blocks.push_back(block);
  if (data.isTarget) targetblock = block;
}

void GamePlayer::RestartStage(const StageInfo& info) {
  stageInfo = info;
  MakeHolder(PlayPosition, PlayScale, true);
  stageFile = stageInfo->stage;
  InitStage();
}

engine::SceneObject* GamePlayer::DetachHolder() {
  engine::SceneObject* old = stageParent;
  if (!old) return nullptr;
  old->SetParent(nullptr, true);
  stageParent = nullptr;
  wall = nullptr;
  return old;
}

void GamePlayer::LoadFirst(const StageInfo& info, Callback del) {
  LoadStage(info, nullptr);
  StartTask(PlayStartAnimationB(0.5f, MadeIdx, std::move(del), false));
}

void GamePlayer::ChangeStage(const StageInfo& info, Callback del) {
  float delay = 0;
  if (engine::SceneObject* old = DetachHolder()) {
    StartTask(BanishTo(old, -CameraRight()));
    delay = 0.5f;
  }
  StageInfo copy = info;
  Clear();
  LoadStage(copy, nullptr);
  StartTask(PlayStartAnimationB(delay, MadeIdx, std::move(del), false));
}

void GamePlayer::LoadRestart(const StageInfo& info, Callback del) {
  if (engine::SceneObject* old = DetachHolder()) StartTask(BanishDown(old, false, 1));
  StageInfo copy = info;
  Clear();
  LoadStage(copy, nullptr);
  StartTask(PlayStartAnimationB(0.5f, MadeIdx, std::move(del), false));
}

void GamePlayer::LoadNext(const StageInfo& info, Callback del) {
  if (engine::SceneObject* old = DetachHolder()) StartTask(BanishTo(old, -CameraRight()));
  StageInfo copy = info;
  Clear();
  LoadStage(copy, nullptr);
  StartTask(AppearFrom(stageParent, CameraRight(), MadeIdx, std::move(del)));
}

void GamePlayer::LoadPrev(const StageInfo& info, Callback del) {
  if (engine::SceneObject* old = DetachHolder()) StartTask(BanishTo(old, CameraRight()));
  StageInfo copy = info;
  Clear();
  LoadStage(copy, nullptr);
  StartTask(AppearFrom(stageParent, -CameraRight(), MadeIdx, std::move(del)));
}

void GamePlayer::LoadDailyRemain(const StageInfo& info, const StageData& remainData, Callback del) {
  if (engine::SceneObject* old = DetachHolder()) StartTask(BanishTo(old, -CameraRight()));
  StageInfo copy = info;
  StageData board = remainData;
  Clear();
  LoadStage(copy, &board);
  StartTask(AppearFrom(stageParent, CameraRight(), MadeIdx, std::move(del)));
}

// ---------------------------------------------------------------- play states

void GamePlayer::PlayFromBox() {
  if (MainUI* ui = GetMainUI()) {
    ui->Play();
  } else {
    Play();
  }
}

ModeRule& GamePlayer::Rule() const {
  static BasicRule none;
  if (!stageInfo) return none;
  if (!rule || rule->Mode() != stageInfo->mode) rule = MakeModeRule(stageInfo->mode);
  return *rule;
}

bool GamePlayer::Play() {
  if (!stageInfo) return false;
  if (state == State::Pause) {
    state = State::Play;
    ZoomIn(0.5f, nullptr);
    if (GameUI* ui = FindGameUI()) ui->RefreshAndShow();
    if (MainUI* ui = GetMainUI()) ui->ShowChallengeTitle(false);
    if (hintState) ShowHintObj();
    FlowServices::Instance().PlayGameBGM(stageInfo->mode);
    Rule().Started(*this, *stageInfo, false);
    lastMoveBlockTime = 0;
    return true;
  }
  if (state != State::BeforePlay) return false;
  state = State::Play;
  ZoomIn(0.5f, [this, info = *stageInfo]() { Rule().ZoomedIn(*this, info); });
  IsFirstDaily = false;
  ElapsedTime = 0;
  RotateCount = 0;
  if (GameUI* ui = FindGameUI()) ui->SetupAndShow(*stageInfo);
  FlowServices::Instance().PlayGameBGM(stageInfo->mode);
  Rule().Started(*this, *stageInfo, true);
  lastMoveBlockTime = 0;
  return true;
}

void GamePlayer::Pause() {
  if (state != State::Play) return;
  FlowServices::Instance().PlayMenuBGM(CurrentMode());
  ZoomOut(0.5f);
  HideHintObj();
  if (MainUI* ui = GetMainUI()) ui->ShowChallengeTitle(true);
  state = State::Pause;
}

void GamePlayer::Restart() {
  if (state != State::Play || !stageInfo) return;
  if (Rule().Measured()) {
    PlayAnalytics::Instance().StageResetEvent(stageInfo->mode, Report());
    IsFirstPlay = false;
  }
  StageInfo info = *stageInfo;
  if (engine::SceneObject* old = DetachHolder()) StartTask(BanishDown(old, false, 1));
  Clear();
  RestartStage(info);
  StartTask(PlayStartAnimationB(0.5f, MadeIdx, nullptr, true));
}

void GamePlayer::Clear() {
  if (Rule().PaysCoins())
    if (MainUI* ui = GetMainUI()) ui->HideCoin();
  if (selectedBlock) selectedBlock->Selected = false;
  selectedBlock = nullptr;
  selectedBlockIdx = -1;
  movableMin = movableMax = moved = 0;
  stageInfo.reset();
  stageData.reset();
  board.reset();
  filledPositions.clear();
  for (Block* b : blocks)
    if (b && b->Object().IsDescendantOf(&Object())) GetScene().Destroy(&b->Object());
  blocks.clear();
  targetblock = nullptr;
  if (gameStatus) gameStatus->Clear();
  if (hintState)
    if (GameUI* ui = FindGameUI()) ui->HideHints();
  ClearHintObj();
  hintState.reset();
}

void GamePlayer::ClearAll() {
  stageInfo.reset();
  stageData.reset();
  board.reset();
  filledPositions.clear();
  blocks.clear();
  targetblock = nullptr;
  selectedBlock = nullptr;
  selectedBlockIdx = -1;
  ClearHintObj();
  hintState.reset();
  if (stageParent) GetScene().Destroy(stageParent);
  stageParent = nullptr;
  wall = nullptr;
  if (gameStatus) gameStatus->Clear();
  state = State::None;
  // Animations still running for the dropped box must see that it is gone.
  ++MadeIdx;
}

// ---------------------------------------------------------------- picking up, sliding, dropping

bool GamePlayer::TutorialCameraStepShowing() const {
  if (!stageInfo || stageInfo->mode != GameMode::Tutorial || stageInfo->StageIdx != StepCamearStageIdx) return false;
  TutorialUI* t = FindTutorialUI();
  return t && t->IsStepCamera();
}

bool GamePlayer::SelectBlock(Block* block) {
  if (selectedBlock || !block || state != State::Play) return false;
  if (TutorialCameraStepShowing()) return false;
  if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) return false;
  selectedBlock = block;
  block->Selected = true;
  checkSelectedBlock();
  return true;
}

void GamePlayer::checkSelectedBlock() {
  auto it = std::find(blocks.begin(), blocks.end(), selectedBlock);
  selectedBlockIdx = int(it - blocks.begin());
  selectedBlockDirection = selectedBlock->Direction;
  const int behind = board ? board->FreeRun(selectedBlock->Index, -1) : 0;
  const int ahead = board ? board->FreeRun(selectedBlock->Index, +1) : 0;
  movableMin = BlockScale * (-behind - 2 * blockMargin);
  movableMax = BlockScale * (ahead + 2 * blockMargin);
  moved = 0;
}

void GamePlayer::RefreshFilledPositions() {
  filledPositions.clear();
  if (!board) return;
  for (const BlockData& b : board->blocks)
    for (Int3 p : b.positions) filledPositions.insert(p);
}

bool GamePlayer::ApplyToBoard(Block* block, int delta) {
  if (!board || delta == 0) return false;
  const Move m(block->Index, delta);
  // Only the target may end past the box, and only out through the goal.
  if (!board->TryApply(m) && !board->TryExit(m)) return false;
  block->Move(block->Direction * delta);
  RefreshFilledPositions();
  return true;
}

glm::vec3 GamePlayer::BlockMovableDirection() const {
  if (!selectedBlock || !stageParent) return glm::vec3(0);
  return stageParent->GetTransform().TransformVector(ToVec(selectedBlock->Direction));
}

void GamePlayer::MoveBlock(float magnitude) {
  if (!selectedBlock) return;
  float scale = GetTransform().LocalScale().x;
  float m = magnitude / (scale * PlayScale);
  float next = std::clamp(moved + m, movableMin, movableMax);
  double dt = GetEngine().GetTime().DeltaTime;
  BlockSpeed = dt > 0 ? float(std::fabs(m / dt / 5)) : 0;
  auto& t = selectedBlock->GetTransform();
  t.SetLocalPosition(t.LocalPosition() + ToVec(selectedBlock->Direction) * (next - moved));
  moved = next;
}

void GamePlayer::DoMove() {
  glm::vec3 d = ToVec(selectedBlockDirection) * (moved / BlockScale);
  int delta = Int3::Dot(Int3(Vec3f{d.x, d.y, d.z}), selectedBlockDirection);
  if (state != State::Finish) {
    ApplyToBoard(selectedBlock, delta);
    selectedBlock->TweenPosition(stageData->size, BlockScale, blockMargin, nullptr, true);
  }
  if (delta != 0) {
    gameStatus->PushMove(Move(selectedBlockIdx, delta));
    lastMoveBlockTime = 0;
  }
}

void GamePlayer::ReleaseSelectedBlock() {
  if (!selectedBlock) return;
  bool guided = Rule().GuidedHints();
  if (hintState && !guided) {
    const auto& sol = hintState->result->solution;
    glm::vec3 d = ToVec(selectedBlockDirection) * (moved / BlockScale);
    int whole = Int3::Dot(Int3(Vec3f{d.x, d.y, d.z}), selectedBlockDirection);
    bool accepted = !sol.empty() && sol.front().index == selectedBlockIdx && whole != 0 &&
                    (whole > 0) == (sol.front().delta > 0);
    if (accepted) {
      Move hinted = sol.front();
      moved = BlockScale * float(hinted.delta);
      DoMove();
      HintMove(hinted);
    } else {
      selectedBlock->TweenPosition(stageData->size, BlockScale, blockMargin, nullptr, true);
    }
  } else {
    DoMove();
    if (guided && hintState) TutorialHint();
  }
  // At the goal wall, or already through it (a hinted exit goes one cell further).
  bool goal = selectedBlock->IsTarget() && board && board->IsClear();
  selectedBlockIdx = -1;
  selectedBlock->Selected = false;
  selectedBlock = nullptr;
  movableMin = movableMax = 0;
  if (goal) Finish();
}

void GamePlayer::UndoBlock() {
  if (state != State::Play || hintState || !gameStatus || gameStatus->MoveCount() == 0) return;
  if (Rule().Measured()) PlayAnalytics::Instance().StageUndoOkay(CurrentMode() == GameMode::Basic, Report());
  Move m = gameStatus->PopMove();
  if (m.index < 0 || m.index >= int(blocks.size())) return;
  Block* b = blocks[m.index];
  ApplyToBoard(b, -m.delta);
  b->TweenPosition(stageData->size, BlockScale, blockMargin, nullptr, true);
}

StageData GamePlayer::CurrentStateStageData(bool addTargetblock) const {
  StageData out;
  if (!stageData) return out;
  out.size = stageData->size;
  for (size_t i = 0; i < stageData->blocks.size(); ++i) {
    const BlockData& src = stageData->blocks[i];
    if (src.isTarget && !addTargetblock) continue;
    BlockData copy = src;
    if (board && i < board->blocks.size() && !src.positions.empty()) {
      // The board keeps each block's cells from its low end; the loaded data may list them the
      // other way round.
      const Int3 low = src.positions.size() >= 2 && Int3::Dot(src.positions.front(), Int3(1, 1, 1)) >
                                                        Int3::Dot(src.positions[1], Int3(1, 1, 1))
                           ? src.positions.back()
                           : src.positions.front();
      const Int3 offset = board->blocks[i].positions.front() - low;
      for (Int3& p : copy.positions) p += offset;
    }
    out.blocks.push_back(std::move(copy));
  }
  out.BestMove = 0;
  return out;
}

// ---------------------------------------------------------------- rotation

void GamePlayer::InitRotation() {
  rotation = engine::EulerToQuat(playerRotation);
  if (stageParent) stageParent->GetTransform().SetRotation(rotation);
}

void GamePlayer::InitRotationAR() {
  rotation = GetTransform().Rotation();
  if (stageParent) {
    stageParent->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    rotation = stageParent->GetTransform().Rotation();
  }
}

void GamePlayer::SetRotation(const glm::quat& q) {
  if (TutorialCameraStepShowing()) {
    float dot = std::clamp(std::fabs(glm::dot(glm::normalize(rotation), glm::normalize(q))), 0.0f, 1.0f);
    tutorialCameraMove += glm::degrees(2 * std::acos(dot));
    if (tutorialCameraMove > 45) {
      PlayAnalytics::Instance().DesignEvent("tutorial:stage_002:stage_001");
      if (TutorialUI* t = FindTutorialUI()) t->HideStepCamera();
      TutorialHint();
    }
  }
  rotation = q;
  if (stageParent) stageParent->GetTransform().SetRotation(q);
}

glm::vec3 GamePlayer::CameraRight() const {
  engine::Camera* cam = engine::Camera::Main(GetScene());
  return cam ? cam->GetTransform().Right() : glm::vec3(1, 0, 0);
}

// ---------------------------------------------------------------- hints

void GamePlayer::Hint() {
  if (state != State::Play || hintState || hintSearching || !stageInfo) return;
  StageData board = CurrentStateStageData(true);
  if (MainUI* ui = GetMainUI()) ui->ShowIndicator(FintSolutionStrKey);
  const StageAsset* asset = newHintSystem ? &stageInfo->stage : nullptr;
  int made = MadeIdx;
  auto search = StageSolver::SolveStageInGame(
      &board, asset,
      [this, made](const SolveResult& result) {
        hintSearching = false;
        if (MainUI* ui = GetMainUI()) ui->HideIndicator();
        // A search that outlived its stage must not hint moves of another board.
        if (made != MadeIdx || state != State::Play || hintState) return;
        if (!result.isClear) {
          if (MainUI* ui = GetMainUI()) ui->ShowCommonPopup(FailHintStrKey);
          return;
        }
        if (Rule().Measured()) PlayAnalytics::Instance().StageHintOkay(CurrentMode() == GameMode::Basic, Report());
        hintState = std::make_unique<HintState>(std::make_shared<SolveResult>(result), JamgridHelper::HintMoveCount(BestMove()));
        MakeHintObj();
        if (GameUI* ui = FindGameUI()) {
          ui->ShowHint();
          ui->UpdateHintButton();
        }
      },
      GetEngine().FixedStep() ? WorkClock() : std::function<double()>(SteadySeconds));
  hintSearching = true;
  StartTask(HintSearchTask(std::move(search)));
}

engine::Task GamePlayer::HintSearchTask(std::unique_ptr<HintSearch> search) {
  while (!search->Step()) co_await engine::NextFrame();
}

void GamePlayer::TutorialHint() {
  StageData board = CurrentStateStageData(true);
  SolveResult result = StageSolver::SolveStage(board);
  int len = int(result.solution.size());
  if (hintState && len > 0 && len < hintStep) {
    char name[64];
    std::snprintf(name, sizeof name, "tutorial:stage_002:stage_%03d", 4 - len);
    PlayAnalytics::Instance().DesignEvent(name);
    hintStep = len;
  }
  hintState = std::make_unique<HintState>(std::make_shared<SolveResult>(std::move(result)), 10);
  MakeHintObj();
}

void GamePlayer::HintMove(const Move&) {
  if (!hintState) return;
  auto& sol = hintState->result->solution;
  if (sol.empty()) {
    hintState.reset();
    return;
  }
  if (Rule().GuidedHints()) {
    TutorialHint();
    return;
  }
  sol.erase(sol.begin());
  hintState->remainCount -= 1;
  GameUI* ui = FindGameUI();
  if (hintState->remainCount > 0 && !sol.empty()) {
    if (ui) ui->UseHint(hintState->remainCount);
    MakeHintObj();
  } else {
    ClearHintObj();
    if (ui) ui->UseHint(hintState->remainCount);
    hintState.reset();
    if (ui) ui->HideHints();
  }
}

void GamePlayer::MakeHintObj() {
  ClearHintObj();
  if (!hintState || hintState->result->solution.empty() || !stageParent || !stageData) return;
  const Move& m = hintState->result->solution.front();
  if (m.index < 0 || m.index >= int(blocks.size())) return;
  Block* block = blocks[m.index];
  glm::vec3 offset = ToVec(block->Direction) * float(m.delta) * BlockScale;
  SceneAssets* assets = SceneAssets::Find(GetScene());
  engine::SceneObject* prefab = assets ? (block->Length() == 2 ? assets->HintPrefab_2 : assets->HintPrefab_3) : nullptr;
  glm::vec3 centre = block->GetWorldPosition(stageData->size, BlockScale);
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

// ---------------------------------------------------------------- finish

int GamePlayer::EarnCoins() {
  if (!stageInfo) return 0;
  CollectionManager* cm = CollectionManager::Instance();
  if (!cm) return 0;
  int previous = UserData::Instance().Coin;
  int amount = cm->EarnCoins(*stageInfo);
  if (amount != 0)
    if (MainUI* ui = GetMainUI()) ui->EarnCoins(previous, amount);
  return amount;
}

void GamePlayer::Finish() {
  if (state == State::Finish) return;
  ModeRule& modeRule = Rule();
  if (modeRule.PaysCoins() && stageInfo) {
    int amount = EarnCoins();
    PlayAnalytics::Instance().CoinEarnEvent(*stageInfo, amount);
    FlowServices::Instance().ReviewIncreasePlayCount();
  }
  if (wall) wall->CreateClearEffect(GetTransform().LocalScale().x);
  state = State::Finish;
  if (selectedBlock) ReleaseSelectedBlock();
  FlowServices& services = FlowServices::Instance();
  bool wasOpen = services.IsDailyPuzzleOpen();
  if (!stageInfo) return;

  // The clear, answered in turn by the record, the reports, the audio and the screens.
  StageClear clear;
  clear.info = *stageInfo;
  clear.stageKey = stageFile ? stageFile->name : stageInfo->stage.name;
  clear.moveCount = MoveCount();
  clear.clearTime = ElapsedTime;
  clear.rotateCount = RotateCount;
  clear.report = Report();
  // The first touch of the record loads it; a clear is always recorded.
  UserData::Instance();
  modeRule.Record(*this, clear);
  modeRule.Report(*this, clear);
  if (StageManager* sm = StageManager::Instance()) sm->CheckAchievement(clear.info);
  services.PlayGameClear();
  StartTask(finishBlockAnimation());
  if (wall) wall->HideAnim();
  if (MainUI* ui = GetMainUI()) ui->HideForFinish();
  if (services.IsDailyPuzzleOpen() && !wasOpen) services.DailyPuzzleOpenNow = true;
  modeRule.ClearShown(*this, clear);
  services.StopBGM();
  if (hintState) {
    ClearHintObj();
    hintState.reset();
  }
  services.ShowRewardClearStage();
}

void GamePlayer::ShowResultAfter(const StageClear& clear, float seconds) {
  StartTask(showResultPopupAfterSeconds(clear, seconds));
}

std::function<void()> GamePlayer::ResultShower(const StageClear& clear) {
  int made = MadeIdx;
  return [this, made, clear]() {
    if (made == MadeIdx) showResultPopup(clear);
  };
}

engine::Task GamePlayer::showResultPopupAfterSeconds(StageClear clear, float seconds) {
  int made = MadeIdx;
  co_await engine::Seconds(seconds);
  if (made != MadeIdx) co_return;
  showResultPopup(clear);
}

void GamePlayer::showResultPopup(const StageClear& clear) {
  MainUI* ui = GetMainUI();
  if (!ui || !stageInfo) return;
  Rule().ShowResult(*this, *ui, clear);
}

// ---------------------------------------------------------------- transitions

engine::Task GamePlayer::BlurForTime(float time) {
  while (time > 0) {
    UIBlur::NeedUpdate();
    co_await engine::NextFrame();
    time -= float(GetEngine().GetTime().DeltaTime);
  }
}

void GamePlayer::CreateWall(engine::SceneObject* parent) {
  SceneAssets* assets = SceneAssets::Find(GetScene());
  engine::SceneObject* o = nullptr;
  if (assets && assets->WallPrefab) {
    o = GetScene().Instantiate(*assets->WallPrefab, parent);
  } else {
    o = GetScene().CreateObject("Wall", parent);
    o->AddComponent<Wall>();
  }
  o->SetName("Wall");
  auto& t = o->GetTransform();
  t.SetLocalPosition(glm::vec3(0));
  t.SetLocalRotation(glm::quat(1, 0, 0, 0));
  t.SetLocalScale(glm::vec3(1));
  wall = o->GetComponent<Wall>();
}

engine::Task GamePlayer::PlayStartAnimationB(float delay, int madeIdx, Callback del, bool toPlay) {
  if (delay > 0) co_await engine::Seconds(delay);
  if (madeIdx != MadeIdx) co_return;
  SceneAssets* assets = SceneAssets::Find(GetScene());
  struct Unit {
    int idx;
    int score;
  };
  std::vector<Unit> units;
  for (Block* b : blocks) {
    auto cells = b->GetPositions();
    if (cells.empty()) continue;
    Int3 front = b->Direction == Int3(0, 0, 1) ? cells.back() : cells.front();
    units.push_back({b->Index, front.x + 3 * front.y - front.z});
  }
  std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.score < b.score; });
  float total = assets ? assets->BlockAppearTotalTime : 0.8f;
  float intervalMax = assets ? assets->BlockAppearIntervalMax : 0.1f;
  float wait = units.empty() ? 0 : std::min(total / float(units.size()), intervalMax);
  const AnimCurve* curve = assets ? &assets->BlockStartAnimCurve : nullptr;
  for (const Unit& u : units) {
    if (madeIdx != MadeIdx) co_return;
    Block* b = nullptr;
    for (Block* x : blocks)
      if (x->Index == u.idx) b = x;
    if (!b) continue;
    auto& t = b->GetTransform();
    t.SetLocalPosition(b->TrPosition + glm::vec3(0, 3, 0));
    b->Object().SetActive(true);
    b->TweenPosition(stageData->size, BlockScale, blockMargin, curve, true);
    StartTask(BlurForTime(wait));
    co_await engine::Seconds(wait);
  }
  float wallWait = assets ? assets->WallAppearWaitTime : 0.6f;
  StartTask(BlurForTime(wallWait));
  co_await engine::Seconds(wallWait);
  if (madeIdx != MadeIdx || !stageParent || !stageData) co_return;
  CreateWall(stageParent);
  wall->Init(*stageData);
  wall->createWave(glm::vec3(0), 1, glm::vec4(1), true);
  if (SceneAudio::PlayCubeBuild) SceneAudio::PlayCubeBuild(stageParent->GetTransform().Position(), 1);
  wall->CreateGoal();
  state = toPlay ? State::Play : State::BeforePlay;
  if (toPlay) lastMoveBlockTime = 0;
  if (del) del();
}

engine::Task GamePlayer::BanishTo(engine::SceneObject* tm, glm::vec3 direction) {
  if (tm->GetTransform().LocalScale().x > 0.8f) {
    ZoomTo(tm, GetTransform().Position() + BeforePlayPosition, BeforePlayScale, 0.5f);
    StartTask(BlurForTime(0.5f));
    co_await engine::Seconds(0.3);
  }
  engine::Tween::Stop(tm);
  engine::Tween::MoveTo(tm, engine::Hash("position", GetTransform().Position() + BeforePlayPosition + direction * 1.3f,
                                         "islocal", true, "time", 1.0f, "easetype", "easeOutExpo"));
  StartTask(BlurForTime(1.0f));
  co_await engine::Seconds(1.0);
  GetScene().Destroy(tm);
}

engine::Task GamePlayer::AppearFrom(engine::SceneObject* tm, glm::vec3 direction, int madeIdx, Callback del) {
  co_await engine::Seconds(0.3);
  if (madeIdx == MadeIdx && tm == stageParent) {
    glm::vec3 stand = tm->GetTransform().LocalPosition();
    tm->GetTransform().SetLocalPosition(GetTransform().Position() + BeforePlayPosition + direction * 1.3f);
    engine::Tween::MoveTo(tm, engine::Hash("position", stand, "islocal", true, "time", 1.0f, "easetype", "easeOutExpo"));
    StartTask(BlurForTime(1.0f));
    for (Block* b : blocks) b->Object().SetActive(true);
    if (targetblock) {
      CreateWall(tm);
      wall->Init(*stageData);
      wall->CreateGoal();
    } else {
      wall = nullptr;
    }
  }
  co_await engine::Seconds(1.0);
  if (madeIdx == MadeIdx) state = State::BeforePlay;
  if (del) del();
}

engine::Task GamePlayer::BanishDown(engine::SceneObject* tm, bool exceptTarget, int delayFrame) {
  std::vector<Block*> copied = tm->GetComponentsInChildren<Block>(true);
  if (Wall* w = tm->GetComponentInChildren<Wall>(true)) {
    if (w->GoalObj()) w->GoalObj()->SetActive(false);
    w->Object().SetActive(false);
  }
  if (delayFrame > 0) co_await engine::NextFrame{delayFrame};
  auto& rnd = engine::Random::Shared();
  auto uniform = [&rnd](float lo, float hi) { return lo + (hi - lo) * rnd.Value(); };
  glm::vec3 boxPos = tm->GetTransform().Position();
  for (Block* b : copied) {
    if (exceptTarget && b->IsTarget()) continue;
    engine::Tween::Stop(&b->Object());
    auto* body = b->Object().AddComponent<FallingBody>();
    body->angularVelocity = {uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)};
    body->velocity = glm::vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) + (b->GetTransform().Position() - boxPos);
    if (auto* c = b->GetComponent<engine::Collider>()) c->IsTrigger = false;
    b->SetEnabled(false);  // a falling block no longer knocks or glides
  }
  // The blocks land on a floor below the box and on each other, and shrink away before the box
  // goes, so the pile does not vanish at once.
  auto* pile = tm->AddComponent<CollapsePile>();
  pile->ShrinkStart = 0.9f;
  pile->ShrinkTime = 0.3f;
  StartTask(BlurForTime(1.0f));
  co_await engine::Seconds(1.2);
  GetScene().Destroy(tm);
}

void GamePlayer::ZoomTo(engine::SceneObject* box, glm::vec3 position, float scale, float time) {
  engine::Tween::Stop(box);
  engine::Tween::MoveTo(box, engine::Hash("position", position, "islocal", true, "time", time, "easetype", "easeOutExpo",
                                          "looptype", "none"));
  engine::Tween::ScaleTo(box, engine::Hash("scale", glm::vec3(scale), "time", time, "easetype", "easeOutExpo",
                                           "looptype", "none"));
}

void GamePlayer::ZoomIn(float time, Callback finishDel) {
  StartTask(BlurForTime(time));
  if (stageParent) {
    ZoomTo(stageParent, PlayPosition, PlayScale, time);
  }
  if (finishDel) finishDel();
}

void GamePlayer::ZoomOut(float time) {
  StartTask(BlurForTime(time));
  if (stageParent) {
    ZoomTo(stageParent, BeforePlayPosition, BeforePlayScale, time);
  }
}

void GamePlayer::DoBanishDown() {
  if (engine::SceneObject* old = DetachHolder()) StartTask(BanishDown(old, false, 0));
}

engine::Task GamePlayer::finishBlockAnimation() {
  co_await engine::NextFrame();
  Block* target = targetblock;
  if (!target || !stageData) co_return;
  // Out through the goal, along the target's own axis.
  target->Move(target->Direction * 12);
  SceneAssets* assets = SceneAssets::Find(GetScene());
  const AnimCurve* curve = assets ? &assets->BlockFinishAnimCurve : nullptr;
  target->TweenPosition(stageData->size, BlockScale, blockMargin, curve, false);
  co_await engine::Seconds(curve ? curve->LastKeyTime() : 0.5f);
  if (target == targetblock) target->Object().SetActive(false);
  co_await engine::NextFrame();
}

void GamePlayer::ResetTransform() {
  if (stageParent) {
    auto& t = stageParent->GetTransform();
    bool play = state == State::Play;
    t.SetLocalScale(glm::vec3(play ? PlayScale : BeforePlayScale));
    t.SetLocalPosition(play ? PlayPosition : BeforePlayPosition);
  }
  auto& own = GetTransform();
  own.SetPosition(glm::vec3(0));
  own.SetLocalScale(glm::vec3(1));
  own.SetLocalRotation(glm::quat(1, 0, 0, 0));
  SetRotation(own.Rotation());
}

void GamePlayer::HideGame() {
  if (stageParent) stageParent->SetActive(false);
}

void GamePlayer::ShowGame() {
  if (stageParent) stageParent->SetActive(true);
}

void GamePlayer::SetSize(Int3 size) {
  if (!stageData) stageData = std::make_unique<StageData>();
  stageData->size = size;
}

}  // namespace jamgrid
