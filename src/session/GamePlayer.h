#pragma once
// The play of one stage on screen: the block objects that show its StagePlay (board, moves, undo,
// hint, clocks, finish), the held block and how far it may slide, the play state machine, the
// hint marker, the box's rotation and the animations that bring boxes in and out.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "catalog/StageInfo.h"
#include "model/Stage.h"
#include "model/StageData.h"
#include "model/StageSolver.h"
#include "scene/BoxSession.h"
#include "session/FlowServices.h"
#include "session/HintGuideBuilder.h"
#include "session/ModeRule.h"
#include "session/StagePlay.h"

namespace engine {
class SceneObject;
}

namespace jamgrid {

class Block;
class Wall;
class Background;
class CameraController;
class SceneAssets;
class MainUI;
class GameUI;
class TutorialUI;
struct StageSkin;

class GamePlayer : public BoxSession {
  // The play itself; declared first, as the public clocks below refer into it.
  StagePlay play;

 public:
  enum class State { None = 0, StartAnimation = 1, BeforePlay = 2, Play = 3, Pause = 4, Finish = 5 };

  static constexpr int hintShineTimeCut = int(StagePlay::HintShineAfter);
  static constexpr float BeforePlayScale = 0.6f;
  using BoxSession::PlayScale;
  static constexpr glm::vec3 BeforePlayPosition{0, 0.12f, 0};
  using BoxSession::PlayPosition;
  static constexpr int StepDragStageIdx = 0;
  static constexpr int StepCamearStageIdx = 1;
  static constexpr const char* FintSolutionStrKey = "HINT_FIND_SOLUTION";
  static constexpr const char* FailHintStrKey = "ERROR_FAIL_HINT";

  using Callback = std::function<void()>;

  // ---- BoxSession ----
  bool IsPlay() const override { return state == State::Play; }
  bool IsBeforePlay() const override { return state == State::BeforePlay; }
  bool IsPause() const override { return state == State::Pause; }
  bool IsFinish() const { return state == State::Finish; }
  bool IsAnimation() const { return state == State::StartAnimation; }
  GameMode CurrentMode() const override { return stageInfo ? stageInfo->mode : GameMode::Basic; }
  // The rule of the current stage's mode (the basic rule while no stage is loaded).
  ModeRule& Rule() const;
  Int3 Size() const override { return play.Data() ? play.Data()->size : Int3Zero; }
  bool SelectBlock(Block* block) override;
  bool IsBlockSelected() const override { return selectedBlock != nullptr; }
  glm::vec3 BlockMovableDirection() const override;
  void MoveBlock(float magnitude) override;
  void ReleaseSelectedBlock() override;
  void RotateEvent() override { play.Turned(); }
  void PlayFromBox() override;
  void Finish() override;
  void InitRotation() override;
  void SetRotation(const glm::quat& rotation) override;
  glm::quat GetRotation() const override { return rotation; }
  SceneAudio& Audio() const override;
  SceneBackdrop& Backdrop() const override;
  // The sounds of the scene go here (none: silent); the game scene passes its audio in.
  void SetAudio(SceneAudio* audio) { sceneAudio = audio; }
  void InitRotationAR();

  // ---- Loading ----
  void LoadFirst(const StageInfo& info, Callback del);
  void ChangeStage(const StageInfo& info, Callback del);
  void LoadRestart(const StageInfo& info, Callback del);
  void LoadNext(const StageInfo& info, Callback del);
  void LoadPrev(const StageInfo& info, Callback del);
  void LoadDailyRemain(const StageInfo& info, const StageData& remainData, Callback del);

  // ---- Play ----
  bool Play();
  void Pause();
  void Restart();
  void Clear();
  void ClearAll();
  void UndoBlock();
  StageData CurrentStateStageData(bool addTargetblock) const;

  // ---- Hints ----
  void Hint();
  void TutorialHint();
  void HintMove(const Move& move);
  void MakeHintObj();
  void ClearHintObj();
  void HideHintObj();
  void ShowHintObj();
  bool IsHintNow() const { return play.Hinting(); }
  bool IsHintSearching() const { return hintSearching; }
  // Whether the hint guide of the stage in play has been handed over (hints then follow it).
  bool HintGuideReady() const { return stageInfo && hintGuides && hintGuides->Ready(stageInfo->stage) != nullptr; }
  // Whether a guide is being built on its worker thread.
  bool HintGuideBuilding() const { return hintGuides && hintGuides->Building(); }
  const HintState* CurrentHint() const { return play.Hint(); }
  engine::SceneObject* HintObj() const { return hintObj; }

  // ---- Transitions ----
  void ZoomIn(float time, Callback finishDel);
  void ZoomOut(float time);
  void DoBanishDown();
  void ResetTransform();
  void HideGame();
  void ShowGame();
  void SetSize(Int3 size);

  // ---- Reading ----
  int MoveCount() const { return play.MoveCount(); }
  int BestMove() const { return play.Data() ? play.Data()->BestMove : 0; }
  std::string Title() const { return stageFile ? stageFile->name : ""; }
  const StageInfo* GetStageInfo() const { return stageInfo ? &*stageInfo : nullptr; }
  State GetState() const { return state; }
  const std::vector<Block*>& Blocks() const { return blocks; }
  Block* TargetBlock() const { return targetblock; }
  Wall* GetWall() const { return wall; }
  engine::SceneObject* StageParent() const { return stageParent; }
  const StageData* GetStageData() const { return play.Data(); }
  // The play apart from its picture.
  const StagePlay& GetPlay() const { return play; }
  const std::unordered_set<Int3>& FilledPositions() const { return play.FilledPositions(); }
  float MovableMin() const { return movableMin; }
  float MovableMax() const { return movableMax; }
  float LastMoveBlockTime() const { return play.LastMoveTime(); }
  MainUI* GetMainUI() const;
  GameUI* FindGameUI() const;
  TutorialUI* FindTutorialUI() const;

  // ---- Results
  // Shows the result of `clear` after `seconds`, unless another box has come in meanwhile.
  void ShowResultAfter(const StageClear& clear, float seconds);
  // Shows the result of `clear` when called, unless another box has come in meanwhile.
  std::function<void()> ResultShower(const StageClear& clear);

  // The play's clocks, as the screens and the rules read them.
  float& ElapsedTime = play.ElapsedTime;
  // A question over the board (leave the daily puzzle?) stops the clock until it is answered.
  bool ClockHeld = false;
  int& RotateCount = play.RotateCount;
  bool IsFirstPlay = false;
  bool IsFirstDaily = false;
  int MadeIdx = 0;
  // Tutorial progress counter of the move-by-move events.
  int hintStep = 3;
  bool newHintSystem = true;
  // A skin that overrides the stage's skin when set.
  const StageSkin* skinForTest = nullptr;
  // The box's initial orientation, Euler degrees.
  glm::vec3 playerRotation{0.0f};
  // How far the box has turned while the tutorial's turning lesson shows, in degrees.
  float tutorialCameraMove = 0;

  void Awake() override;
  void Update() override;

  // The stage as analytics reports it, with the moves and time so far.
  AnalyticsManager::StageReport Report() const;

 private:
  void LoadStage(const StageInfo& info, const StageData* data);
  void MakeHolder(glm::vec3 position, float scale, bool keepRotation);
  void InitStage();
  void InitStageFromData(const StageData& data);
  void InitCommonTail();
  void createBlockObj(int index);
  void RestartStage(const StageInfo& info);
  void checkSelectedBlock();
  void DoMove();
  // Slides block `index` of the board by `delta` cells, and its object with it.
  bool ApplyToBoard(Block* block, int delta);
  int EarnCoins();
  void ApplySkin();
  engine::SceneObject* DetachHolder();
  engine::Task showResultPopupAfterSeconds(StageClear clear, float seconds);
  void showResultPopup(const StageClear& clear);

  // Transition tasks.
  engine::Task PlayStartAnimationB(float delay, int madeIdx, Callback del, bool toPlay);
  engine::Task BanishTo(engine::SceneObject* tm, glm::vec3 direction);
  engine::Task AppearFrom(engine::SceneObject* tm, glm::vec3 direction, int madeIdx, Callback del);
  engine::Task BanishDown(engine::SceneObject* tm, bool exceptTarget, int delayFrame);
  engine::Task finishBlockAnimation();
  engine::Task HintSearchTask(std::unique_ptr<HintSearch> search);
  // Starts building the hint guide of the stage in play (normal modes only).
  void PrepareHintGuide();
  engine::Task BlurForTime(float time);
  void CreateWall(engine::SceneObject* parent);
  void ZoomTo(engine::SceneObject* box, glm::vec3 position, float scale, float time);
  glm::vec3 CameraRight() const;

  State state = State::None;
  std::optional<StageInfo> stageInfo;
  mutable std::unique_ptr<ModeRule> rule;
  mutable std::unique_ptr<ModeRule> idleRule;
  std::optional<StageAsset> stageFile;
  const StageSkin* skin = nullptr;
  std::vector<Block*> blocks;
  Block* targetblock = nullptr;
  engine::SceneObject* stageParent = nullptr;
  Wall* wall = nullptr;
  Block* selectedBlock = nullptr;
  int selectedBlockIdx = -1;
  Int3 selectedBlockDirection;
  float movableMin = 0, movableMax = 0, moved = 0;
  bool hintSearching = false;
  std::unique_ptr<HintGuideBuilder> hintGuides;
  engine::SceneObject* hintObj = nullptr;
  Block* shineBlock = nullptr;
  glm::quat rotation{1, 0, 0, 0};
  mutable MainUI* mainUI = nullptr;
  SceneAudio* sceneAudio = nullptr;
  mutable GameUI* gameUI = nullptr;
  mutable TutorialUI* tutorialUI = nullptr;
  Background* background = nullptr;
  CameraController* cameraController = nullptr;
};

}  // namespace jamgrid
