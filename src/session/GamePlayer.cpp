// The play state machine of one stage: loading a box, play and pause, picking up, sliding and
// dropping blocks on the board, undo, the box's rotation and the finish.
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
#include "scene/ModelVectors.h"

namespace jamgrid {

namespace {


}  // namespace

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
  if (!ClockHeld) ElapsedTime += dt;
  if (Rule().Measured()) {
    lastMoveBlockTime += dt;
    if (GameUI* ui = FindGameUI()) ui->SetHintShine(!hintState && lastMoveBlockTime > hintShineTimeCut);
  }
}

AnalyticsManager::StageReport GamePlayer::Report() const {
  AnalyticsManager::StageReport r;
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
    if (cameraController) cameraController->ResetRotation(stageInfo && Rule().LocksCamera(*stageInfo));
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
  PrepareHintGuide();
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
  ClockHeld = false;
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
  PrepareHintGuide();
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
  Rule().ReportReset(*this);
  if (Rule().Measured()) IsFirstPlay = false;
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

bool GamePlayer::SelectBlock(Block* block) {
  if (selectedBlock || !block || state != State::Play) return false;
  if (stageInfo && Rule().HoldsBlocks(*this, *stageInfo)) return false;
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
  Rule().ReportUndo(*this);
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
  if (stageInfo) {
    const float dot = std::clamp(std::fabs(glm::dot(glm::normalize(rotation), glm::normalize(q))), 0.0f, 1.0f);
    Rule().Turned(*this, *stageInfo, glm::degrees(2 * std::acos(dot)));
  }
  rotation = q;
  if (stageParent) stageParent->GetTransform().SetRotation(q);
}

glm::vec3 GamePlayer::CameraRight() const {
  engine::Camera* cam = engine::Camera::Main(GetScene());
  return cam ? cam->GetTransform().Right() : glm::vec3(1, 0, 0);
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
    EarnCoins();
    AnalyticsManager::Instance().CoinEarnEvent(UserData::HasInstance() ? UserData::Instance().Coin : 0);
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

}  // namespace jamgrid
