// The play state machine of one stage on screen: loading a box, play and pause, picking up,
// sliding and dropping blocks (the StagePlay moves the board), undo, the box's rotation and the
// finish.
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
#include "scene/Wall.h"
#include "session/GameScreens.h"
#include "scene/ModelVectors.h"

namespace jamgrid {

namespace {


}  // namespace

// ---------------------------------------------------------------- lifecycle

void GamePlayer::Awake() {
  blocks.clear();
  background = GetScene().FindObjectOfType<Background>();
  cameraController = GetScene().FindObjectOfType<CameraController>();
}

MainUI* GamePlayer::GetMainUI() const {
  if (!mainUI) mainUI = GetScene().FindObjectOfType<MainUI>();
  return mainUI;
}

// Falls back to the base session's audio while SetAudio has handed nothing in, so callers get a
// usable reference without a null check.
SceneAudio& GamePlayer::Audio() const { return sceneAudio ? *sceneAudio : BoxSession::Audio(); }

// The screens keep the blurred copy of the scene; without them nobody listens.
SceneBackdrop& GamePlayer::Backdrop() const {
  MainUI* screens = GetMainUI();
  SceneBackdrop* backdrop = screens ? screens->Backdrop() : nullptr;
  return backdrop ? *backdrop : BoxSession::Backdrop();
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

// Time passes only in the Play state, so pausing, finishing or an incoming box stops the clocks
// without any further call. ClockHeld is handed to the play rather than tested here, because Tick
// still runs while a question covers the board.
void GamePlayer::Update() {
  if (state != State::Play) return;
  float dt = float(GetEngine().GetTime().DeltaTime);
  const bool measured = Rule().Measured();
  play.Tick(dt, measured, ClockHeld);
  if (measured)
    if (GameUI* ui = FindGameUI()) ui->SetHintShine(play.HintShine());
}

// Works without a stage too: the set name, key and number then keep their defaults, while the
// moves and time are still filled in. StageIdx counts from zero and the report from one, so index
// 0 is reported as stage 1.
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
  // Each new box gets its own number. Delayed work remembers the number it started with and
  // compares it with MadeIdx later, so work for box 4 can tell that box 5 has replaced it. The
  // load methods therefore read MadeIdx after LoadStage, not before.
  ++MadeIdx;
  // A restart puts the new box at the angle the player had turned the old one to. A fresh load
  // goes back to playerRotation and resets the camera as well, with the mode's rule deciding
  // whether the camera is locked.
  if (keepRotation) {
    stageParent->GetTransform().SetRotation(rotation);
  } else {
    InitRotation();
    if (!cameraController) cameraController = GetScene().FindObjectOfType<CameraController>();
    if (cameraController) cameraController->ResetRotation(stageInfo && Rule().LocksCamera(*stageInfo));
  }
}

// Builds the box in its small before-play pose. With `data` the board comes from there, as for a
// partly played daily puzzle; with null it is read from the stage asset. stageInfo must be set
// first, since Rule() and the holder's name depend on it, and the skin must be settled before the
// blocks are made, since their models are chosen by it.
void GamePlayer::LoadStage(const StageInfo& info, const StageData* data) {
  stageInfo = info;
  if (StageManager* sm = StageManager::Instance()) sm->SetLastStage(info);
  Rule().Loaded(*this, info);
  MakeHolder(BeforePlayPosition, BeforePlayScale, false);
  stageFile = stageInfo->stage;
  // Changes this player's own copy of the stage info, so the caller's info keeps its skin.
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

// Without a skin both the background and the block sounds stay as they were. Without a
// CollectionManager there is no look, so the background stays but the sounds still change.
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
      // The texture carries the skin's name because the check below compares names, not pixels, to
      // see whether this skin is already showing.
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
  StageData data;
  data.Load(stageFile->stage);
  data.BestMove = stageFile->move;
  InitStageFromData(data);
}

void GamePlayer::InitStageFromData(const StageData& data) {
  play.Load(data);
  targetblock = nullptr;
  InitCommonTail();
}

// Rebuilds the block objects from the board just loaded, so play.Load must come first. The state
// becomes StartAnimation, in which Play() and SelectBlock() both refuse, so a box on its way in
// cannot be started or moved.
void GamePlayer::InitCommonTail() {
  blocks.clear();
  for (int i = 0; i < int(play.Data()->blocks.size()); ++i) createBlockObj(i);
  IsFirstDaily = false;
  state = State::StartAnimation;
  ClockHeld = false;
}

void GamePlayer::createBlockObj(int index) {
  // The play keeps its loaded data in place, so the blocks may point into it.
  const StageData& stage = *play.Data();
  const BlockData& data = stage.blocks[index];
  SceneAssets* assets = SceneAssets::Find(GetScene());
  engine::SceneObject* prefab = nullptr;
  int length = int(data.positions.size());
  if (assets) {
    // The target has a model of its own whatever its length. Other blocks are chosen by the number
    // of cells they fill, 2 or 3; a different length finds no prefab and ends in the error below.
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
  // The template's own Block and Collider components are removed, leaving the Block added to the
  // holder below as the one that stands for this piece of the board.
  for (auto* b : copy->GetComponentsInChildren<Block>(true)) GetScene().Destroy(b);
  for (auto* c : copy->GetComponentsInChildren<engine::Collider>(true)) GetScene().Destroy(c);
  const SkinLook* look = nullptr;
  if (skin)
    if (CollectionManager* cm = CollectionManager::Instance()) look = &cm->GetLook(*skin);
  SceneAssets::DressBlockModel(*copy, look, data.isTarget, index);
  Block* block = holder->AddComponent<Block>();
  block->Session = this;
  block->Init(index, &data, copy);
  block->ResetTransform(stage.size, BlockScale, blockMargin);
  holder->SetActive(false);
  blocks.push_back(block);
  if (data.isTarget) targetblock = block;
}

// Lighter than LoadStage: the new box appears directly at play position and scale, keeps its
// rotation, and neither the rule's Loaded nor the last-stage record is touched. The skin and
// background stay from the first load.
void GamePlayer::RestartStage(const StageInfo& info) {
  stageInfo = info;
  MakeHolder(PlayPosition, PlayScale, true);
  stageFile = stageInfo->stage;
  InitStage();
  PrepareHintGuide();
}

// Takes the current box out from under this object and hands it to the caller for its exit
// animation; returns null when there is no box. Call it before Clear(), which destroys only blocks
// still below this object: the detached box then keeps its blocks while it leaves. The holder and
// wall pointers are dropped so that later steps cannot reach the leaving box.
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

// The new box waits half a second when an old one has to leave first, and starts at once when
// there was none.
void GamePlayer::ChangeStage(const StageInfo& info, Callback del) {
  float delay = 0;
  if (engine::SceneObject* old = DetachHolder()) {
    StartTask(BanishTo(old, -CameraRight()));
    delay = 0.5f;
  }
  // `info` may refer to this player's own stageInfo, which GetStageInfo() exposes and Clear()
  // resets, so it is copied before clearing. The other load methods do the same.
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

// The old box leaves to the camera's left and the new one enters from its right; LoadPrev mirrors
// this. The directions come from the camera, so they hold on screen however it is turned.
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
  // Copied for the same reason as the info: the board may belong to the play, which Clear()
  // resets.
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

// Keeps one rule object and replaces it only when the stage's mode differs, so a rule's state
// carries over between stages of the same mode. The returned reference must not be held across a
// change of mode, because the old rule is destroyed then.
ModeRule& GamePlayer::Rule() const {
  // With no stage loaded, the basic rule answers; the last stage's rule keeps its state.
  if (!stageInfo) {
    if (!idleRule) idleRule = MakeModeRule(GameMode::Basic);
    return *idleRule;
  }
  if (!rule || rule->Mode() != stageInfo->mode) rule = MakeModeRule(stageInfo->mode);
  return *rule;
}

// Handles two entries into play. From Pause it resumes: the clocks are not started again, the game
// screen is refreshed rather than set up, and the hint marker comes back. From BeforePlay it
// starts afresh. The last argument of the rule's Started tells the two apart. Returns false with
// no stage or in any other state.
bool GamePlayer::Play() {
  if (!stageInfo) return false;
  if (state == State::Pause) {
    state = State::Play;
    ZoomIn(0.5f, nullptr);
    if (GameUI* ui = FindGameUI()) ui->RefreshAndShow();
    if (MainUI* ui = GetMainUI()) ui->ShowChallengeTitle(false);
    if (play.Hinting()) ShowHintObj();
    FlowServices::Instance().PlayGameBGM(stageInfo->mode);
    Rule().Started(*this, *stageInfo, false);
    play.RestartIdle();
    return true;
  }
  if (state != State::BeforePlay) return false;
  state = State::Play;
  // The stage info is captured by value because the callback runs after the zoom, when stageInfo
  // may already have changed.
  ZoomIn(0.5f, [this, info = *stageInfo]() { Rule().ZoomedIn(*this, info); });
  IsFirstDaily = false;
  play.StartClocks();
  if (GameUI* ui = FindGameUI()) ui->SetupAndShow(*stageInfo);
  FlowServices::Instance().PlayGameBGM(stageInfo->mode);
  Rule().Started(*this, *stageInfo, true);
  play.RestartIdle();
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

// Restarts in place, from the Play state only. The reset is reported first, while the moves and
// time of the abandoned attempt still exist; Clear() wipes them. In measured modes the next
// attempt no longer counts as the first play.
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
  // The rule has to be asked before stageInfo is reset below, since without a stage Rule() answers
  // with the basic rule. In the same way play.Hinting() is read before play.Reset().
  if (Rule().PaysCoins())
    if (MainUI* ui = GetMainUI()) ui->HideCoin();
  if (selectedBlock) selectedBlock->Selected = false;
  selectedBlock = nullptr;
  selectedBlockIdx = -1;
  movableMin = movableMax = moved = 0;
  stageInfo.reset();
  for (Block* b : blocks)
    if (b && b->Object().IsDescendantOf(&Object())) GetScene().Destroy(&b->Object());
  blocks.clear();
  targetblock = nullptr;
  if (play.Hinting())
    if (GameUI* ui = FindGameUI()) ui->HideHints();
  ClearHintObj();
  play.Reset();
}

// Drops everything at once, including the box itself and without an exit animation, and ends in
// state None. Clear() by contrast leaves the holder and the state to the load that follows it.
void GamePlayer::ClearAll() {
  stageInfo.reset();
  blocks.clear();
  targetblock = nullptr;
  selectedBlock = nullptr;
  selectedBlockIdx = -1;
  ClearHintObj();
  play.Reset();
  if (stageParent) GetScene().Destroy(stageParent);
  stageParent = nullptr;
  wall = nullptr;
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

// Works out how far the held block may be dragged, in the holder's local units along the block's
// direction. With 1 free cell behind and 2 ahead, the range runs from -(1 + 2 * blockMargin) to 2
// + 2 * blockMargin, times BlockScale. The margin lets the block close the visual gap to its
// neighbour. The range is computed once per pick-up, so the board must not change while a block is
// held.
void GamePlayer::checkSelectedBlock() {
  auto it = std::find(blocks.begin(), blocks.end(), selectedBlock);
  selectedBlockIdx = int(it - blocks.begin());
  selectedBlockDirection = selectedBlock->Direction;
  const int behind = play.FreeRun(selectedBlock->Index, -1);
  const int ahead = play.FreeRun(selectedBlock->Index, +1);
  movableMin = BlockScale * (-behind - 2 * blockMargin);
  movableMax = BlockScale * (ahead + 2 * blockMargin);
  moved = 0;
}

// The board decides: if the play refuses the slide, the object is not moved either, which keeps
// the two in step.
bool GamePlayer::ApplyToBoard(Block* block, int delta) {
  if (!play.Slide(Move(block->Index, delta))) return false;
  block->Move(block->Direction * delta);
  return true;
}

glm::vec3 GamePlayer::BlockMovableDirection() const {
  if (!selectedBlock || !stageParent) return glm::vec3(0);
  return stageParent->GetTransform().TransformVector(ToVec(selectedBlock->Direction));
}

// Turns a world-space drag into the holder's local units, then moves the block by the part that
// fits its range. With moved at 0.9, a limit of 1.0 and m at 0.3, the block advances 0.1.
// BlockSpeed uses the full 0.3, so pushing against a stop still reads as movement; a zero frame
// time gives speed 0 instead of a division by zero.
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

// Turns the dragged distance into whole cells and commits it. The dot product brings the sign back
// to the block's own direction: two cells along (0,-1,0) make (0,-2,0), and the product is +2.
// After a finish the board and object are left as they are. A drag of 0 cells still tweens the
// block into its cell but is not counted as a move.
void GamePlayer::DoMove() {
  glm::vec3 d = ToVec(selectedBlockDirection) * (moved / BlockScale);
  int delta = Int3::Dot(Int3(Vec3f{d.x, d.y, d.z}), selectedBlockDirection);
  if (state != State::Finish) {
    ApplyToBoard(selectedBlock, delta);
    selectedBlock->TweenPosition(play.Data()->size, BlockScale, blockMargin, nullptr, true);
  }
  if (delta != 0) play.Count(Move(selectedBlockIdx, delta));
}

// While an ordinary hint shows, only the hinted move is accepted; any other drag slides back
// without touching the board or the move count. Guided modes let every move through and then
// update their own hint.
void GamePlayer::ReleaseSelectedBlock() {
  if (!selectedBlock) return;
  bool guided = Rule().GuidedHints();
  if (play.Hinting() && !guided) {
    glm::vec3 d = ToVec(selectedBlockDirection) * (moved / BlockScale);
    int whole = Int3::Dot(Int3(Vec3f{d.x, d.y, d.z}), selectedBlockDirection);
    if (play.FollowsHint(selectedBlockIdx, whole)) {
      // The hinted move is copied before the board changes, and `moved` is set to its full length,
      // so the block lands where the hint says and not where the finger stopped.
      Move hinted = play.Hint()->result->solution.front();
      moved = BlockScale * float(hinted.delta);
      DoMove();
      HintMove(hinted);
    } else {
      selectedBlock->TweenPosition(play.Data()->size, BlockScale, blockMargin, nullptr, true);
    }
  } else {
    DoMove();
    if (guided && play.Hinting()) TutorialHint();
  }
  // At the goal wall, or already through it (a hinted exit goes one cell further).
  bool goal = selectedBlock->IsTarget() && play.IsClear();
  // The selection is let go before Finish(), which would otherwise find a held block and release
  // it a second time.
  selectedBlockIdx = -1;
  selectedBlock->Selected = false;
  selectedBlock = nullptr;
  movableMin = movableMax = 0;
  if (goal) Finish();
}

// The undo is reported before it happens, so the rule sees the play as it was. play.Undo() takes
// back the board and returns the move; the object follows by the opposite delta, so a move of +2
// cells sends it back 2.
void GamePlayer::UndoBlock() {
  if (state != State::Play || !play.CanUndo()) return;
  Rule().ReportUndo(*this);
  const std::optional<Move> m = play.Undo();
  if (!m || m->index < 0 || m->index >= int(blocks.size())) return;
  Block* b = blocks[m->index];
  b->Move(b->Direction * -m->delta);
  b->TweenPosition(play.Data()->size, BlockScale, blockMargin, nullptr, true);
}

StageData GamePlayer::CurrentStateStageData(bool addTargetblock) const {
  return play.Current(addTargetblock);
}

// ---------------------------------------------------------------- rotation

void GamePlayer::InitRotation() {
  rotation = engine::EulerToQuat(playerRotation);
  if (stageParent) stageParent->GetTransform().SetRotation(rotation);
}

// Takes the orientation from the parent: the box is set to no local rotation and the world
// rotation that results is stored, so GetRotation() agrees with what is shown.
void GamePlayer::InitRotationAR() {
  rotation = GetTransform().Rotation();
  if (stageParent) {
    stageParent->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    rotation = stageParent->GetTransform().Rotation();
  }
}

void GamePlayer::SetRotation(const glm::quat& q) {
  if (stageInfo) {
    // The angle between the old and the new orientation, taken before `rotation` is overwritten.
    // The absolute value is needed because q and -q are the same rotation; the clamp keeps
    // rounding errors from making acos return NaN. A quarter turn gives a dot of about 0.707 and
    // so 90 degrees.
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
  // Read before the coins are added, because the screen is given both the old total and the amount
  // gained.
  int previous = UserData::Instance().Coin;
  int amount = cm->EarnCoins(*stageInfo);
  if (amount != 0)
    if (MainUI* ui = GetMainUI()) ui->EarnCoins(previous, amount);
  return amount;
}

// Ends the stage once; repeated calls return at the first line. The order matters: the figures are
// gathered into one StageClear before the rule records and reports it, and the hint is ended only
// after the rule has shown the clear.
void GamePlayer::Finish() {
  if (state == State::Finish) return;
  ModeRule& modeRule = Rule();
  if (modeRule.PaysCoins() && stageInfo) {
    EarnCoins();
    AnalyticsManager::Instance().CoinEarnEvent(UserData::HasInstance() ? UserData::Instance().Coin : 0);
    FlowServices::Instance().ReviewIncreasePlayCount();
  }
  if (wall) wall->CreateClearEffect(GetTransform().LocalScale().x);
  // Set before a still-held block is released below: DoMove then leaves the board alone, and the
  // Finish() that the release may call returns at once.
  state = State::Finish;
  play.Finish();
  if (selectedBlock) ReleaseSelectedBlock();
  FlowServices& services = FlowServices::Instance();
  // Remembered before the clear is recorded, so that DailyPuzzleOpenNow is set only when this
  // clear opened the daily puzzle, not when it was open already.
  bool wasOpen = services.IsDailyPuzzleOpen();
  if (!stageInfo) return;

  // The clear, answered in turn by the record, the reports, the audio and the screens.
  StageClear clear;
  clear.info = *stageInfo;
  clear.stageKey = stageFile ? stageFile->name : stageInfo->stage.name;
  const PlayFigures figures = play.Figures();
  clear.moveCount = figures.moveCount;
  clear.clearTime = figures.clearTime;
  clear.rotateCount = figures.rotateCount;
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
  if (play.Hinting()) {
    ClearHintObj();
    play.EndHint();
  }
  services.ShowRewardClearStage();
}

void GamePlayer::ShowResultAfter(const StageClear& clear, float seconds) {
  StartTask(showResultPopupAfterSeconds(clear, seconds));
}

// The returned function owns a copy of the clear, so it may be called long after Finish() has
// returned. It does refer to this player, which must still exist then.
std::function<void()> GamePlayer::ResultShower(const StageClear& clear) {
  int made = MadeIdx;
  return [this, made, clear]() {
    if (made == MadeIdx) showResultPopup(clear);
  };
}

// `clear` is taken by value so that it lives in the task across the wait; a reference would point
// at Finish()'s local, which is gone by then.
engine::Task GamePlayer::showResultPopupAfterSeconds(StageClear clear, float seconds) {
  int made = MadeIdx;
  co_await engine::Seconds(seconds);
  if (made != MadeIdx) co_return;
  showResultPopup(clear);
}

// Does nothing without the screens or once the stage has been cleared; otherwise the mode's rule
// chooses what to show.
void GamePlayer::showResultPopup(const StageClear& clear) {
  MainUI* ui = GetMainUI();
  if (!ui || !stageInfo) return;
  Rule().ShowResult(*this, *ui, clear);
}

}  // namespace jamgrid
