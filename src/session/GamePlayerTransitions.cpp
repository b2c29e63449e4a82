// How boxes come in and go out, zoom between the stage top and play, and the finish animation:
// the frame tasks of a play.
#include "session/GamePlayer.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Platform.h"
#include "scene/Block.h"
#include "engine/tween/Tween.h"
#include "scene/CollapsePile.h"
#include "scene/FallingBody.h"
#include "scene/SceneAssets.h"
#include "scene/Wall.h"
#include "session/GameScreens.h"

namespace jamgrid {

// ---------------------------------------------------------------- transitions

engine::Task GamePlayer::BlurForTime(float time) {
  // Asks for a fresh backdrop each frame while time is left. The frame's length is taken off after
  // the wait, so a positive time gets at least one update, and zero or less gets none.
  while (time > 0) {
    Backdrop().NeedUpdate();
    co_await engine::NextFrame();
    time -= float(GetEngine().GetTime().DeltaTime);
  }
}

// Leaves the new wall at the parent's origin, unrotated and at full scale, whichever branch made
// it. The caller still has to call Init and CreateGoal on it.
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

// Drops the blocks in one by one, then adds the wall, and only then sets the state. If MadeIdx
// moves on during a wait, the task ends without calling del, so a caller can't count on the
// callback for a replaced stage.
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
    // Low scores come in first, and height weighs most: a front cell at (1, 0, 2) scores -1, one
    // at (0, 1, 0) scores 3. The index is kept instead of the pointer because blocks may be
    // replaced while the task waits.
    units.push_back({b->Index, front.x + 3 * front.y - front.z});
  }
  // Stable, so blocks with equal scores keep their order in the block list.
  std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.score < b.score; });
  float total = assets ? assets->BlockAppearTotalTime : 0.8f;
  float intervalMax = assets ? assets->BlockAppearIntervalMax : 0.1f;
  // Shares the total time among the blocks but caps the gap. With the fallback values, 16 blocks
  // get 0.05 seconds each, while 4 blocks would get 0.2 and are held to 0.1.
  float wait = units.empty() ? 0 : std::min(total / float(units.size()), intervalMax);
  const engine::Curve<float>* curve = assets ? &assets->BlockStartAnimCurve : nullptr;
  for (const Unit& u : units) {
    if (madeIdx != MadeIdx) co_return;
    Block* b = nullptr;
    for (Block* x : blocks)
      if (x->Index == u.idx) b = x;
    if (!b) continue;
    auto& t = b->GetTransform();
    // Placed above its resting position before it is activated, so it does not show in its final
    // place before dropping.
    t.SetLocalPosition(b->TrPosition + glm::vec3(0, 3, 0));
    b->Object().SetActive(true);
    b->TweenPosition(play.Data()->size, BlockScale, blockMargin, curve, true);
    StartTask(BlurForTime(wait));
    co_await engine::Seconds(wait);
  }
  float wallWait = assets ? assets->WallAppearWaitTime : 0.6f;
  StartTask(BlurForTime(wallWait));
  co_await engine::Seconds(wallWait);
  // The stage may have gone during the wait, and everything below needs both its box and its data.
  if (madeIdx != MadeIdx || !stageParent || !play.Data()) co_return;
  CreateWall(stageParent);
  wall->Init(*play.Data());
  wall->createWave(glm::vec3(0), 1, glm::vec4(1), true);
  Audio().PlayCubeBuild(stageParent->GetTransform().Position(), 1);
  wall->CreateGoal();
  // The state is set before del runs, so the callback already sees the new one.
  state = toPlay ? State::Play : State::BeforePlay;
  if (toPlay) play.RestartIdle();
  if (del) del();
}

// Slides a box out along direction and destroys it. The task owns tm to the end, so nothing else
// may destroy it meanwhile.
engine::Task GamePlayer::BanishTo(engine::SceneObject* tm, glm::vec3 direction) {
  if (tm->GetTransform().LocalScale().x > 0.8f) {
    ZoomTo(tm, GetTransform().Position() + BeforePlayPosition, BeforePlayScale, 0.5f);
    StartTask(BlurForTime(0.5f));
    // The 0.5 second zoom is cut off after 0.3 by the Stop below; an exponential ease-out has
    // covered about 98 percent of its way by then.
    co_await engine::Seconds(0.3);
  }
  engine::Tween::Stop(tm);
  engine::Tween::MoveTo(tm, engine::Hash("position", GetTransform().Position() + BeforePlayPosition + direction * 1.3f,
                                         "islocal", true, "time", 1.0f, "easetype", "easeOutExpo"));
  StartTask(BlurForTime(1.0f));
  co_await engine::Seconds(1.0);
  GetScene().Destroy(tm);
}

// Slides the new box in from the side. Unlike PlayStartAnimationB, it calls del even when the
// stage was replaced, after the full 1.3 seconds.
engine::Task GamePlayer::AppearFrom(engine::SceneObject* tm, glm::vec3 direction, int madeIdx, Callback del) {
  co_await engine::Seconds(0.3);
  // Tested before tm is touched, since a replaced box may already be destroyed.
  if (madeIdx == MadeIdx && tm == stageParent) {
    // The place where the box stands now is the end of the slide, so it must be read before the
    // box is moved out.
    glm::vec3 stand = tm->GetTransform().LocalPosition();
    tm->GetTransform().SetLocalPosition(GetTransform().Position() + BeforePlayPosition + direction * 1.3f);
    engine::Tween::MoveTo(tm, engine::Hash("position", stand, "islocal", true, "time", 1.0f, "easetype", "easeOutExpo"));
    StartTask(BlurForTime(1.0f));
    for (Block* b : blocks) b->Object().SetActive(true);
    if (targetblock) {
      CreateWall(tm);
      wall->Init(*play.Data());
      wall->CreateGoal();
    } else {
      wall = nullptr;
    }
  }
  co_await engine::Seconds(1.0);
  if (madeIdx == MadeIdx) state = State::BeforePlay;
  if (del) del();
}

// Lets the blocks of a discarded box tumble down, then destroys the box. With exceptTarget the
// target block does not fall, but it still goes with the box at the end.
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
    // A running tween would keep setting the position against the falling body.
    engine::Tween::Stop(&b->Object());
    auto* body = b->Object().AddComponent<FallingBody>();
    body->angularVelocity = {uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)};
    // The block's offset from the box is added to the random part, so the pile bursts outwards: a
    // block 2 units to the right starts with a sideways speed between 1 and 3.
    body->velocity = glm::vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) + (b->GetTransform().Position() - boxPos);
    if (auto* c = b->GetComponent<engine::Collider>()) c->IsTrigger = false;
    b->SetEnabled(false);  // a falling block no longer knocks or glides
  }
  // The blocks land on a floor below the box and on each other, and shrink away before the box
  // goes, so the pile does not vanish at once.
  auto* pile = tm->AddComponent<CollapsePile>();
  pile->ShrinkStart = 0.9f;
  // Shrinking ends at 0.9 + 0.3 = 1.2, the same as the wait before the box is destroyed; change
  // them together.
  pile->ShrinkTime = 0.3f;
  // Above the hint and undo buttons at the foot of the play screen (their tops lie at about a
  // sixth of its height): a reset must not fly the old blocks across them.
  pile->ViewFloor = 0.2f;
  StartTask(BlurForTime(1.0f));
  co_await engine::Seconds(1.2);
  GetScene().Destroy(tm);
}

void GamePlayer::ZoomTo(engine::SceneObject* box, glm::vec3 position, float scale, float time) {
  // Ends any earlier zoom or slide first, so that two tweens don't pull the box to different
  // places.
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
  // Called at once, while the zoom is still running, and also when there is no box.
  if (finishDel) finishDel();
}

void GamePlayer::ZoomOut(float time) {
  StartTask(BlurForTime(time));
  if (stageParent) {
    ZoomTo(stageParent, BeforePlayPosition, BeforePlayScale, time);
  }
}

void GamePlayer::DoBanishDown() {
  // DetachHolder hands over the old box, so the falling pile no longer belongs to the current
  // stage. Without a box nothing happens.
  if (engine::SceneObject* old = DetachHolder()) StartTask(BanishDown(old, false, 0));
}

engine::Task GamePlayer::finishBlockAnimation() {
  co_await engine::NextFrame();
  Block* target = targetblock;
  if (!target || !play.Data()) co_return;
  // Out through the goal, along the target's own axis.
  target->Move(target->Direction * 12);
  SceneAssets* assets = SceneAssets::Find(GetScene());
  const engine::Curve<float>* curve = assets ? &assets->BlockFinishAnimCurve : nullptr;
  target->TweenPosition(play.Data()->size, BlockScale, blockMargin, curve, false);
  co_await engine::Seconds(curve ? curve->LastKeyTime() : 0.5f);
  // Another stage may have been made during the animation. The pointers are compared before target
  // is used, so an old block is not touched.
  if (target == targetblock) target->Object().SetActive(false);
  co_await engine::NextFrame();
}

void GamePlayer::ResetTransform() {
  if (stageParent) {
    auto& t = stageParent->GetTransform();
    // This local hides the member of the same name for the rest of the block.
    bool play = state == State::Play;
    t.SetLocalScale(glm::vec3(play ? PlayScale : BeforePlayScale));
    t.SetLocalPosition(play ? PlayPosition : BeforePlayPosition);
  }
  auto& own = GetTransform();
  own.SetPosition(glm::vec3(0));
  own.SetLocalScale(glm::vec3(1));
  own.SetLocalRotation(glm::quat(1, 0, 0, 0));
  // Comes after the reset above, so the rotation passed on is the cleared one.
  SetRotation(own.Rotation());
}

void GamePlayer::HideGame() {
  if (stageParent) stageParent->SetActive(false);
}

void GamePlayer::ShowGame() {
  if (stageParent) stageParent->SetActive(true);
}

void GamePlayer::SetSize(Int3 size) {
  play.SetSize(size);
}

}  // namespace jamgrid
