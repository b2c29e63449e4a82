#include "ui/SelectPuzzleUI.h"

#include <algorithm>
#include <cmath>

#include "catalog/StageInfo.h"
#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "player/UserData.h"
#include "session/GameManager.h"
#include "session/GameServices.h"
#include "ui/CloneRemap.h"
#include "ui/RoundedImage.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

namespace {

glm::vec4 ToVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }
glm::vec4 Mix(glm::vec4 a, glm::vec4 b, float f) { return a * (1 - f) + b * f; }
const glm::vec4 WHITE{1, 1, 1, 1};

std::string UpperDifficulty(StageSetDifficulty d) {
  std::string s = StageSetDifficultyName(d);
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

engine::RectTransform* RectOf(engine::SceneObject* o) { return o ? o->GetComponent<engine::RectTransform>() : nullptr; }

}  // namespace

// ---- StageItem -------------------------------------------------------------------------------

void StageItem::Init(bool showStar, int idx, const jamgrid::StageSet& set, const StageAsset& asset) {
  Idx = idx;
  SetLabelText(TitleText, std::to_string(idx + 1), false);
  const bool cleared = UserData::HasInstance() && UserData::Instance().GetBasicClear(asset.name);
  const int stars = [&] {
    if (!showStar || !UserData::HasInstance()) return 0;
    const int move = UserData::Instance().GetChallengeMove(asset.name);
    const StageManager* sm = StageManager::Instance();
    return move > 0 && sm ? sm->GetStar(asset.name, move) : 0;
  }();
  for (size_t i = 0; i < Stars.size(); ++i) Stars[i]->SetActive(showStar && static_cast<int>(i) < stars);
  if (engine::SceneObject* starRow = Stars.empty() ? nullptr : Stars[0]->Parent()) starRow->SetActive(showStar);
  if (BasicClearObj) BasicClearObj->SetActive(cleared && !showStar);
  if (ChallengeClearObj) ChallengeClearObj->SetActive(showStar && stars > 0);
  if (ButtonBackground) {
    const bool colored = showStar ? stars > 0 : cleared;
    if (colored) {
      const int rowsInSet = std::max(1, static_cast<int>(set.stages.size()) / StageManager::StageInRow);
      const float f = std::clamp((static_cast<float>(idx / StageManager::StageInRow) + 0.5f) / rowsInSet, 0.0f, 1.0f);
      const glm::vec4 c = Mix(ToVec(set.ThemeUILeftColor), ToVec(set.ThemeUIRightColor), f) * 0.9f + WHITE * 0.1f;
      ButtonBackground->SetColors(c, c * glm::vec4(0.85f, 0.85f, 0.85f, 1));
      if (TitleText) TitleText->Color = WHITE;
    } else {
      // Nearly opaque: a stage not yet cleared is still open to play, and the box behind the list
      // must not show through its number.
      ButtonBackground->SetColors(glm::vec4(1, 1, 1, 0.9f), glm::vec4(0.93f, 0.94f, 0.98f, 0.88f));
      if (TitleText) TitleText->Color = glm::vec4(0.16f, 0.18f, 0.26f, 1);
    }
  }
  if (button) button->Interactable = true;
}

void StageItem::OnCloned(const engine::CloneMap& map) {
  Remap(button, map);
  Remap(anim, map);
  Remap(effect, map);
  Remap(TitleText, map);
  RemapAll(Stars, map);
  Remap(BasicClearObj, map);
  Remap(ChallengeClearObj, map);
  Remap(ButtonBackground, map);
}

void StageItemRowUI::OnCloned(const engine::CloneMap& map) {
  RemapAll(stageItems, map);
  Remap(anim, map);
}

void ThemeItem::OnCloned(const engine::CloneMap& map) {
  Remap(NameText, map);
  Remap(BackgroundImage, map);
  Remap(BasicProgressImage, map);
  Remap(BasicProgress, map);
  Remap(ChallengeProgressObj, map);
  Remap(ChallengeProgressText, map);
  Remap(glowObj, map);
  Remap(anim, map);
  Remap(effect, map);
  Remap(ProgressText, map);
  Remap(DifficultyText, map);
  Remap(FoldAnim, map);
  Remap(button, map);
}

void StageItem::OnEnable() {
  if (!shine || !effect) return;
  shine = false;
  StartTask([](StageItem* self) -> engine::Task {
    co_await WaitClip(self->anim);
    self->effect->Play("Stage_ButtonEffect_Shine");
  }(this));
}

// ---- ThemeItem -------------------------------------------------------------------------------

void ThemeItem::Init(bool showStar, const jamgrid::StageSet& set) {
  if (auto* l = NameText ? NameText->Object().GetComponent<UITextLanguage>() : nullptr) l->SetKey(set.languageKey);
  Object().SetName(set.shownName);
  HasSet = true;
  Key = set.key;
  const StageManager* sm = StageManager::Instance();
  const float basic = sm ? sm->GetBasicProgress(set) : 0.0f;
  if (BasicProgress)
    BasicProgress->SizeDelta.x = BasicProgressWidthMin + std::clamp(basic, 0.0f, 1.0f) * (basicBarWidthMax - BasicProgressWidthMin);
  const float challenge = sm ? sm->GetChallengeProgress(set) : 0.0f;
  if (ChallengeProgressObj) ChallengeProgressObj->SetActive(showStar);
  if (showStar)
    SetLabelText(ChallengeProgressText, std::to_string(static_cast<int>(std::lround(challenge * 100))) + "%", false);
  if (glowObj) glowObj->SetActive(showStar && std::fabs(challenge - 1.0f) < 0.001f);
  const int clear = sm ? sm->GetClearCount(set) : 0;
  SetLabelText(ProgressText, Format(ProgressTextFormat, std::to_string(clear), std::to_string(set.stages.size())), false);
  if (auto* l = DifficultyText ? DifficultyText->Object().GetComponent<UITextLanguage>() : nullptr)
    l->SetKey("DIFFICULTY_" + UpperDifficulty(set.difficulty));
  const glm::vec4 left = ToVec(set.ThemeUILeftColor), right = ToVec(set.ThemeUIRightColor);
  if (BasicProgressImage) BasicProgressImage->SetColors(left, Mix(left, right, basic));
  if (BackgroundImage) BackgroundImage->SetColors(left * 0.7f + WHITE * 0.3f, right * 0.7f + WHITE * 0.3f);
}

void ThemeItem::Fold(bool open, bool immediately) {
  if (!FoldAnim) return;
  if (immediately) FoldAnim->Sample(foldAnimName, open ? FoldAnim->Length(foldAnimName) : 0);
  else if (open) FoldAnim->Play(foldAnimName);
  else FoldAnim->PlayBackwards(foldAnimName);
}

// ---- SelectPuzzleUI --------------------------------------------------------------------------

void SelectPuzzleUI::Awake() {
  if (!anim) anim = GetComponent<ClipPlayer>();
  if (OpenCurve.Empty()) OpenCurve = AnimCurve::EaseInOut(1.6f);
  if (CloseCurve.Empty()) CloseCurve = AnimCurve::Line(1.2f, 1, 0);
  if (OpenButtonMoveCurve.Empty()) OpenButtonMoveCurve = AnimCurve::EaseInOut(0.35f);
  if (CloseButtonMoveCurve.Empty()) CloseButtonMoveCurve = AnimCurve::EaseInOut(0.3f);
  BaseUI::Awake();
}

void SelectPuzzleUI::Start() {
  if (ModeToggleButton) ModeToggleButton->SetDel([this] { OnClickedModeToggle(); });
}

SelectPuzzleUI::PanelPlan SelectPuzzleUI::PlanPanel(int stageCount, int skinRepeatCount) {
  const StagePanelPlan p = PlanStagePanel(stageCount, skinRepeatCount);
  if (p.rowsCut) engine::Log::Error("invalid row count");
  if (p.spacersCut) engine::Log::Error("invalid space idx");
  PanelPlan plan;
  plan.rowCount = p.rowCount;
  plan.spacerAfterRow = p.spacerAfterRow;
  return plan;
}

float SelectPuzzleUI::PanelHeight() const { return panelHeight; }

void SelectPuzzleUI::SetMode(GameMode m) {
  mode = m == GameMode::Challenge ? GameMode::Challenge : GameMode::Basic;
  const bool challenge = mode == GameMode::Challenge;
  if (auto* l = TitleText ? TitleText->Object().GetComponent<UITextLanguage>() : nullptr)
    l->SetKey(challenge ? CHALLENGE_MODE_TITLE : BASIC_MODE_TITLE);
  if (auto* l = ModeToggleText ? ModeToggleText->Object().GetComponent<UITextLanguage>() : nullptr)
    l->SetKey(challenge ? BASIC_MODE_TITLE : CHALLENGE_MODE_TITLE);
  if (TitleIconBasic) TitleIconBasic->SetActive(!challenge);
  if (TitleIconChallenge) TitleIconChallenge->SetActive(challenge);
  if (ChallengePuzzleButtonYet)
    ChallengePuzzleButtonYet->SetActive(!challenge && !(UserData::HasInstance() && UserData::Instance().ChallengeOpened()));
}

void SelectPuzzleUI::ChangeMode(GameMode m) {
  SetMode(m);
  UpdateData();
}

void SelectPuzzleUI::OnClickedModeToggle() {
  if (isAnim) return;
  ChangeMode(mode == GameMode::Challenge ? GameMode::Basic : GameMode::Challenge);
}

void SelectPuzzleUI::ShowUI(GameMode m, bool tuto, const jamgrid::StageSet* set) {
  if (isAnim || isShow) return;
  Object().SetActive(true);
  isTuto = tuto;
  if (isTuto) PlayAnalytics::Instance().DesignEvent("tutorial:stage_003:start");
  PlayAnalytics::Instance().ScreenEvent("select_puzzle", set ? set->analyticsKey : "");
  SetMode(m);
  if (ModeToggleButton) {
    // The tutorial leads straight to the first Basic stage: no mode switch yet.
    if (isTuto) ModeToggleButton->HideImmediatly();
    else ModeToggleButton->ShowAnim();
  }
  stageSet = set;
  isShow = true;
  StartTask(ShowTask());
}

void SelectPuzzleUI::BuildPool() {
  if (stageInit || !StagesParent || !stageRowSample || !spaceSample) return;
  stageInit = true;
  engine::Scene& scene = GetScene();
  for (int i = 0; i < stageRowMax; ++i) {
    engine::SceneObject* row = scene.Instantiate(*stageRowSample, &StagesParent->Object());
    row->SetName("Row" + std::to_string(i));
    row->SetActive(false);
    auto* r = row->GetComponent<StageItemRowUI>();
    for (StageItem* item : r->stageItems) {
      if (item->button) item->button->OnClick.AddListener([this, item] { OnClickedStageItem(item); });
    }
    buttonRows.push_back(r);
  }
  for (int i = 0; i < spaceMax; ++i) {
    engine::SceneObject* sp = scene.Instantiate(*spaceSample, &StagesParent->Object());
    sp->SetActive(false);
    spaces.push_back(sp);
  }
  if (auto* rt = RectOf(stageRowSample)) rowSize = rt->SizeDelta.y;
  if (auto* rt = RectOf(spaceSample)) spaceSize = rt->SizeDelta.y;
  scene.Destroy(stageRowSample);
  scene.Destroy(spaceSample);
  stageRowSample = spaceSample = nullptr;
  StagesParent->Object().SetActive(false);
}

void SelectPuzzleUI::BuildList() {
  const StageManager* sm = StageManager::Instance();
  if (!isInit && ThemeButtonSample && Content && sm) {
    isInit = true;
    for (const jamgrid::StageSet& set : sm->Sets()) {
      engine::SceneObject* o = GetScene().Instantiate(*ThemeButtonSample, &Content->Object());
      o->SetActive(true);
      o->GetTransform().SetLocalScale(glm::vec3(1.0f));
      auto* item = o->GetComponent<ThemeItem>();
      item->Init(mode == GameMode::Challenge, set);
      if (item->button) item->button->OnClick.AddListener([this, item] { OnClickedThemeButton(item); });
      themeButtons.push_back(item);
    }
    if (auto* rt = RectOf(ThemeButtonSample)) themeHeight = rt->SizeDelta.y;
    GetScene().Destroy(ThemeButtonSample);
    ThemeButtonSample = nullptr;
    if (StagesParent) StagesParent->Object().SetSiblingIndex(static_cast<int>(Content->Object().ChildCount()) - 1);
    BuildPool();
  } else {
    UpdateData();
  }
  // The set after the one just completed (the first set after the tutorial) shines.
  if (sm && !clearSetName.empty()) {
    int shineIdx = -1;
    if (clearSetName == sm->TutorialSet.name || clearSetName == StageManager::TutorialSetName) {
      shineIdx = 0;
    } else {
      for (size_t i = 0; i < sm->Sets().size(); ++i)
        if (sm->Sets()[i].name == clearSetName || sm->Sets()[i].key == clearSetName) shineIdx = static_cast<int>(i) + 1;
    }
    if (shineIdx >= 0 && shineIdx < static_cast<int>(themeButtons.size()) && themeButtons[shineIdx]->effect)
      themeButtons[shineIdx]->effect->Play("Theme_ButtonEffect_Shine");
    clearSetName.clear();
  }
  Relayout();
}

void SelectPuzzleUI::UpdateData() {
  const StageManager* sm = StageManager::Instance();
  if (!sm) return;
  const bool star = mode == GameMode::Challenge;
  for (size_t i = 0; i < themeButtons.size() && i < sm->Sets().size(); ++i) themeButtons[i]->Init(star, sm->Sets()[i]);
  if (stageSet && openIndex >= 0) {
    for (StageItemRowUI* row : buttonRows) {
      if (!row->Object().ActiveSelf()) continue;
      for (StageItem* item : row->stageItems)
        if (item->Object().ActiveSelf() && item->Idx < static_cast<int>(stageSet->stages.size()))
          item->Init(star, item->Idx, *stageSet, stageSet->stages[static_cast<size_t>(item->Idx)]);
    }
  }
}

float SelectPuzzleUI::ThemeY(int index) const {
  float y = topPadding;
  for (int i = 0; i < index; ++i) {
    y += themeHeight + spacing;
    if (i == openIndex) y += panelHeight;
  }
  return y;
}

void SelectPuzzleUI::Relayout() {
  if (!Content) return;
  for (size_t i = 0; i < themeButtons.size(); ++i)
    if (auto* rt = RectOf(&themeButtons[i]->Object())) rt->AnchoredPosition.y = -ThemeY(static_cast<int>(i));
  if (StagesParent && openIndex >= 0) {
    StagesParent->AnchoredPosition.y = -(ThemeY(openIndex) + themeHeight);
    StagesParent->SizeDelta.y = panelHeight;
  }
  const float n = static_cast<float>(themeButtons.size());
  Content->SizeDelta.y = topPadding + bottomPadding + n * themeHeight + std::max(0.0f, n - 1) * spacing + panelHeight;
}

ThemeItem* SelectPuzzleUI::FindItem(const jamgrid::StageSet* set) const {
  if (!set) return nullptr;
  for (ThemeItem* t : themeButtons)
    if (t->Object().Name() == set->shownName) return t;
  return nullptr;
}

void SelectPuzzleUI::ScrollTo(float y) {
  if (!Content || !ViewPort) return;
  const float maxY = std::max(0.0f, Content->SizeDelta.y - ViewPort->LocalRect().Height);
  Content->AnchoredPosition.y = std::clamp(y, 0.0f, maxY);
}

engine::Task SelectPuzzleUI::Scroll(const AnimCurve* curve, float target) {
  if (!Content || !ViewPort) co_return;
  if (scrollRect) scrollRect->StopMovement();
  const float maxY = std::max(0.0f, Content->SizeDelta.y - ViewPort->LocalRect().Height);
  target = std::clamp(target, 0.0f, maxY);
  const float start = Content->AnchoredPosition.y;
  const float length = curve->LastKeyTime();
  float t = 0;
  while (t < length) {
    co_await engine::NextFrame();
    t += static_cast<float>(GetEngine().GetTime().DeltaTime);
    Content->AnchoredPosition.y = start + curve->Evaluate(std::min(t, length)) * (target - start);
  }
  Content->AnchoredPosition.y = target;
}

engine::Task SelectPuzzleUI::ShowThemes(bool show, int from, int to, float total) {
  const char* clip = show ? "Theme_Button_Show" : "Theme_Button_Hide";
  std::vector<ThemeItem*> visible, outside;
  const engine::Rect view = ViewPort ? ViewPort->ScreenRect() : engine::Rect{};
  for (int i = from; i < to && i < static_cast<int>(themeButtons.size()); ++i) {
    engine::RectTransform* rt = RectOf(&themeButtons[static_cast<size_t>(i)]->Object());
    const engine::Rect r = rt ? rt->ScreenRect() : engine::Rect{};
    const bool inView = r.YMax() > view.Y && r.Y < view.YMax();
    (inView ? visible : outside).push_back(themeButtons[static_cast<size_t>(i)]);
  }
  for (ThemeItem* t : outside)
    if (t->anim) t->anim->Play(clip);
  if (!show) std::reverse(visible.begin(), visible.end());
  // Hiding an open panel: its rows go between the themes below it and those above it.
  std::vector<StageItemRowUI*> rows;
  if (!show && openIndex >= 0)
    for (auto it = buttonRows.rbegin(); it != buttonRows.rend(); ++it)
      if ((*it)->Object().ActiveSelf()) rows.push_back(*it);
  const size_t steps = std::max<size_t>(1, visible.size() + rows.size());
  const double wait = total / static_cast<double>(steps);
  bool rowsDone = rows.empty();
  for (ThemeItem* t : visible) {
    const int idx = static_cast<int>(std::find(themeButtons.begin(), themeButtons.end(), t) - themeButtons.begin());
    if (!rowsDone && idx <= openIndex) {
      for (StageItemRowUI* r : rows) {
        if (r->anim) r->anim->Play(StageItemRowUI::HIDE_ANIM);
        co_await engine::Seconds(wait);
      }
      rowsDone = true;
    }
    if (t->anim) t->anim->Play(clip);
    co_await engine::Seconds(wait);
  }
  if (!rowsDone)
    for (StageItemRowUI* r : rows)
      if (r->anim) r->anim->Play(StageItemRowUI::HIDE_ANIM);
}

engine::Task SelectPuzzleUI::ShowTask() {
  isAnim = true;
  animState = AnimState::Showing;
  for (ThemeItem* t : themeButtons)
    if (t->anim) t->anim->Sample("Theme_Button_Show", 0);
  if (anim) anim->Play("Select_Theme_Show");
  co_await engine::Seconds(0.3);
  BuildList();
  if (!stageSet) {
    CloseImmediately();
    ScrollTo(0);
  }
  co_await engine::NextFrame();
  const jamgrid::StageSet* wanted = stageSet;
  ThemeItem* item = FindItem(wanted);
  for (ThemeItem* t : themeButtons) t->Fold(false, true);
  if (!item) {
    co_await ShowThemes(true, 0, static_cast<int>(themeButtons.size()), 0.1f);
  } else {
    const int idx = static_cast<int>(std::find(themeButtons.begin(), themeButtons.end(), item) - themeButtons.begin());
    CloseImmediately();
    ScrollTo(ThemeY(idx) - 130);
    for (int i = 0; i <= idx; ++i)
      if (themeButtons[static_cast<size_t>(i)]->anim) themeButtons[static_cast<size_t>(i)]->anim->SampleEnd("Theme_Button_Show");
    co_await ShowStages(wanted, idx);
    co_await ShowThemes(true, idx + 1, static_cast<int>(themeButtons.size()), 0.1f);
  }
  if (animState == AnimState::Showing) {
    animState = AnimState::Show;
    isAnim = false;
  }
}

void SelectPuzzleUI::OnClickedThemeButton(ThemeItem* item) {
  if (isAnim || !item) return;
  isAnim = true;
  if (item->effect) item->effect->Play("Theme_ButtonEffect_Click");
  PlayButtonSound(ButtonSound::OK);
  const StageManager* sm = StageManager::Instance();
  if (!sm) {
    isAnim = false;
    return;
  }
  const jamgrid::StageSet* set = nullptr;
  for (const jamgrid::StageSet& s : sm->Sets())
    if (s.shownName == item->Object().Name()) set = &s;
  if (!set) {
    isAnim = false;
    return;
  }
  if (isTuto && set->shownName == EarthShownName && tutorialStep == 0) {
    PlayAnalytics::Instance().DesignEvent("tutorial:stage_003:stage_001");
    tutorialStep = 1;
  }
  const int idx = static_cast<int>(std::find(themeButtons.begin(), themeButtons.end(), item) - themeButtons.begin());
  StartTask(ShowStages(set, idx));
}

void SelectPuzzleUI::CloseImmediately() {
  if (openIndex >= 0 && openIndex < static_cast<int>(themeButtons.size())) themeButtons[static_cast<size_t>(openIndex)]->Fold(false, true);
  for (StageItemRowUI* r : buttonRows) r->Object().SetActive(false);
  for (engine::SceneObject* s : spaces) s->SetActive(false);
  if (StagesParent) StagesParent->Object().SetActive(false);
  openIndex = -1;
  panelHeight = 0;
  stageSet = nullptr;
  Relayout();
}

void SelectPuzzleUI::LayoutRows(const jamgrid::StageSet& set) {
  const PanelPlan plan = PlanPanel(static_cast<int>(set.stages.size()), set.skinRepeatCount);
  float y = 20;
  size_t spacer = 0;
  const bool star = mode == GameMode::Challenge;
  for (int r = 0; r < plan.rowCount && r < static_cast<int>(buttonRows.size()); ++r) {
    StageItemRowUI* row = buttonRows[static_cast<size_t>(r)];
    row->Object().SetActive(true);
    row->stageSet = &set;
    row->delIdx = r * StageManager::StageInRow;
    row->mode = mode;
    if (auto* rt = RectOf(&row->Object())) rt->AnchoredPosition.y = -y;
    y += rowSize;
    for (size_t k = 0; k < row->stageItems.size(); ++k) {
      StageItem* item = row->stageItems[k];
      const int idx = r * StageManager::StageInRow + static_cast<int>(k);
      const bool present = idx < static_cast<int>(set.stages.size());
      item->Object().SetActive(present);
      if (present) item->Init(star, idx, set, set.stages[static_cast<size_t>(idx)]);
      item->shine = isTuto && set.shownName == EarthShownName && idx == 0;
      if (item->shine && item->effect) {
        item->shine = false;
        item->effect->Play("Stage_ButtonEffect_Shine");
      }
    }
    if (row->anim) row->anim->Sample(StageItemRowUI::SHOW_ANIM, 0);
    if (spacer < plan.spacerAfterRow.size() && plan.spacerAfterRow[spacer] == r && spacer < spaces.size()) {
      spaces[spacer]->SetActive(true);
      if (auto* rt = RectOf(spaces[spacer])) rt->AnchoredPosition.y = -y;
      y += spaceSize;
      ++spacer;
    }
  }
  panelHeight = y + 50;
}

engine::Task SelectPuzzleUI::ShowStages(const jamgrid::StageSet* set, int index) {
  isAnim = true;
  if (stageSet == set && openIndex == index) {
    StartTask(CloseStages(0.3f));
    co_await engine::Seconds(0.5);
    themeButtons[static_cast<size_t>(index)]->Fold(false, false);
    if (scrollRect) scrollRect->Vertical = true;
    co_await engine::Seconds(0.3);
    PlayAnalytics::Instance().ScreenEvent("select_puzzle", "");
    isAnim = false;
    co_return;
  }
  // Another panel open: shut it at once, keeping the tapped theme where it is on screen.
  if (openIndex >= 0) {
    const float before = ThemeY(index);
    const float scroll = Content ? Content->AnchoredPosition.y : 0;
    CloseImmediately();
    if (Content) Content->AnchoredPosition.y = scroll - (before - ThemeY(index));
  }
  PlayAnalytics::Instance().ScreenEvent("select_puzzle", set->analyticsKey);
  stageSet = set;
  openIndex = index;
  LayoutRows(*set);
  const float full = panelHeight;
  panelHeight = 0;
  if (StagesParent) StagesParent->Object().SetActive(true);
  Relayout();
  co_await engine::NextFrame();
  themeButtons[static_cast<size_t>(index)]->Fold(true, false);
  // Content grows as the panel opens; scroll after measuring the final height.
  panelHeight = full;
  Relayout();
  StartTask(Scroll(&OpenButtonMoveCurve, ThemeY(index) - 130));
  panelHeight = 0;
  Relayout();
  const int rows = std::max(1, static_cast<int>(std::count_if(buttonRows.begin(), buttonRows.end(),
                                                              [](StageItemRowUI* r) { return r->Object().ActiveSelf(); })));
  const float timeMag = 20.0f / static_cast<float>(rows);
  const float duration = OpenCurve.LastKeyTime() / timeMag;
  float t = 0;
  int revealed = 0;
  while (t < duration) {
    co_await engine::NextFrame();
    t += static_cast<float>(GetEngine().GetTime().DeltaTime);
    panelHeight = full * OpenCurve.Evaluate(std::min(t, duration) * timeMag);
    Relayout();
    const int upTo = std::min(rows, static_cast<int>(t * static_cast<float>(rows) / duration) + 1);
    for (; revealed < upTo; ++revealed)
      if (buttonRows[static_cast<size_t>(revealed)]->anim) buttonRows[static_cast<size_t>(revealed)]->anim->Play(StageItemRowUI::SHOW_ANIM);
  }
  panelHeight = full;
  Relayout();
  for (; revealed < rows; ++revealed)
    if (buttonRows[static_cast<size_t>(revealed)]->anim) buttonRows[static_cast<size_t>(revealed)]->anim->Play(StageItemRowUI::SHOW_ANIM);
  isAnim = false;
  if (scrollRect) scrollRect->Vertical = true;
}

engine::Task SelectPuzzleUI::CloseStages(float delay) {
  if (openIndex < 0) co_return;
  const int rows = std::max(1, static_cast<int>(std::count_if(buttonRows.begin(), buttonRows.end(),
                                                              [](StageItemRowUI* r) { return r->Object().ActiveSelf(); })));
  // Scroll back when the list would end above the bottom of the view once closed.
  if (Content && ViewPort) {
    const float n = static_cast<float>(themeButtons.size());
    const float closedEnd = themeHeight * n + topPadding + bottomPadding + spacing * (n - 1) - ViewPort->LocalRect().Height;
    if (Content->AnchoredPosition.y > closedEnd) StartTask(Scroll(&CloseButtonMoveCurve, std::max(0.0f, closedEnd)));
  }
  const float start = panelHeight;
  const float timeMag = 20.0f / static_cast<float>(std::min(rows, 15));
  const float duration = CloseCurve.LastKeyTime() / timeMag + delay;
  float t = 0;
  while (t < duration) {
    co_await engine::NextFrame();
    t += static_cast<float>(GetEngine().GetTime().DeltaTime);
    const float f = CloseCurve.Evaluate(std::max(0.0f, t - delay) * timeMag);
    panelHeight = start * f;
    Relayout();
    const int keep = static_cast<int>(std::ceil(f * static_cast<float>(rows)));
    for (int r = keep; r < rows; ++r) {
      StageItemRowUI* row = buttonRows[static_cast<size_t>(r)];
      if (row->anim && !row->anim->IsPlaying(StageItemRowUI::HIDE_ANIM) && row->Object().ActiveSelf())
        row->anim->Play(StageItemRowUI::HIDE_ANIM);
    }
  }
  CloseImmediately();
}

void SelectPuzzleUI::OnClickedStageItem(StageItem* item) {
  if (isAnim || !item || !stageSet) return;
  if (item->effect) item->effect->Play("Stage_ButtonEffect_Click");
  PlayButtonSound(ButtonSound::OK);
  std::optional<StageInfo> info = StageInfo::CreateStageInfo(mode, stageSet, item->Idx);
  GameManager* gm = GameManager::Instance;
  if (!info || !gm) return;
  if (isTuto) {
    if (stageSet->shownName == EarthShownName && item->Idx == 0) {
      PlayAnalytics::Instance().DesignEvent("tutorial:stage_003:stage_002");
      tutorialStep = 2;
    }
    PlayAnalytics::Instance().DesignEvent("tutorial:stage_003:complete");
  }
  gm->SelectStage(info);
  HideUI();
}

void SelectPuzzleUI::HideUI() {
  if (isAnim || !isShow) return;
  if (ModeToggleButton) ModeToggleButton->HideAnim();
  isShow = false;
  StartTask(HideTask());
}

engine::Task SelectPuzzleUI::HideTask() {
  isAnim = true;
  animState = AnimState::Hiding;
  co_await ShowThemes(false, 0, static_cast<int>(themeButtons.size()), 0.1f);
  if (anim) {
    anim->Play("Select_Theme_Hide");
    co_await WaitClip(anim);
  }
  isAnim = false;
  animState = AnimState::Hide;
  Object().SetActive(false);
}

}  // namespace jamgrid::ui
