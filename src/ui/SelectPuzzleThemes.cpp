// The selection screen's theme list: the pool of theme items, their data, layout and scrolling.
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
#include "session/FlowServices.h"
#include "ui/CloneRemap.h"
#include "ui/RoundedImage.h"
#include "ui/UITextLanguage.h"
#include "ui/SelectPuzzleParts.h"
#include "scene/ModelVectors.h"

namespace jamgrid::ui {

namespace {

std::string UpperDifficulty(StageSetDifficulty d) {
  std::string s = StageSetDifficultyName(d);
  // toupper is undefined for negative values, so the char goes through unsigned char first.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

// BuildList clones the sample theme and then destroys it, so pointers left unmapped would refer to
// a destroyed object.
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

// Fills a theme button from its set and the player's progress. It can be run again at any time, as
// UpdateData does after progress or mode may have changed. Without a StageManager the figures fall
// back to zero.
void ThemeItem::Init(bool showStar, const jamgrid::StageSet& set) {
  if (auto* l = NameText ? NameText->Object().GetComponent<UITextLanguage>() : nullptr) l->SetKey(set.languageKey);
  // The object's name doubles as the lookup key: FindItem and OnClickedThemeButton match it
  // against shownName, so renaming the object or giving two sets one shownName breaks the link.
  Object().SetName(set.shownName);
  HasSet = true;
  Key = set.key;
  const StageManager* sm = StageManager::Instance();
  // In Challenge mode the bar and the count are of the stages with stars: Basic clears there
  // read as a finished set when only one stage has been tried.
  int starred = 0;
  // Adds 1 for a stage with at least one star, however many it has.
  if (showStar && sm && UserData::HasInstance())
    for (const StageAsset& s : set.stages) starred += sm->GetStar(s.name, UserData::Instance().GetChallengeMove(s.name)) > 0;
  const float basic = !sm ? 0.0f
                      : showStar ? (set.stages.empty() ? 0.0f : static_cast<float>(starred) / set.stages.size())
                                 : sm->GetBasicProgress(set);
  // The width runs from the minimum to the maximum: at progress 0.25, with limits 40 and 440, it
  // is 140. An empty bar thus keeps its minimum width.
  if (BasicProgress)
    BasicProgress->SizeDelta.x = BasicProgressWidthMin + std::clamp(basic, 0.0f, 1.0f) * (basicBarWidthMax - BasicProgressWidthMin);
  const float challenge = sm ? sm->GetChallengeProgress(set) : 0.0f;
  if (ChallengeProgressObj) ChallengeProgressObj->SetActive(showStar);
  if (showStar)
    SetLabelText(ChallengeProgressText, std::to_string(static_cast<int>(std::lround(challenge * 100))) + "%", false);
  // Compared with a small tolerance because the progress is a float. The label rounds while the
  // glow does not: 0.996 reads 100% but does not glow.
  if (glowObj) glowObj->SetActive(showStar && std::fabs(challenge - 1.0f) < 0.001f);
  const int clear = !sm ? 0 : showStar ? starred : sm->GetClearCount(set);
  SetLabelText(ProgressText, Format(ProgressTextFormat, std::to_string(clear), std::to_string(set.stages.size())), false);
  if (auto* l = DifficultyText ? DifficultyText->Object().GetComponent<UITextLanguage>() : nullptr)
    l->SetKey("DIFFICULTY_" + UpperDifficulty(set.difficulty));
  const glm::vec4 left = ToVec(set.ThemeUILeftColor), right = ToVec(set.ThemeUIRightColor);
  // The right end takes the colour reached so far, so the full gradient appears at progress 1 and
  // an empty bar is one plain colour.
  if (BasicProgressImage) BasicProgressImage->SetColors(left, Mix(left, right, basic));
  if (BackgroundImage) BackgroundImage->SetColors(left * 0.7f + WHITE * 0.3f, right * 0.7f + WHITE * 0.3f);
}

// Opens or closes the fold with a single clip, run backwards to close. The immediate form jumps to
// the clip's last or first pose, for resets where nothing should be seen moving.
void ThemeItem::Fold(bool open, bool immediately) {
  if (!FoldAnim) return;
  if (immediately) FoldAnim->Sample(foldAnimName, open ? FoldAnim->ClipLength(foldAnimName) : 0);
  else if (open) FoldAnim->Play(foldAnimName);
  else FoldAnim->PlayBackwards(foldAnimName);
}

// Creates the rows and spacers once; later panels reuse them through LayoutRows, which cannot show
// more than the pool holds. If a sample or the parent is missing it returns without setting
// stageInit, so a later call can still build.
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
      // The listener keeps the item's pointer, which works because pooled rows are hidden and
      // reused instead of destroyed.
      if (item->button) item->button->OnClick.AddListener([this, item] { OnClickedStageItem(item); });
    }
    buttonRows.push_back(r);
  }
  for (int i = 0; i < spaceMax; ++i) {
    engine::SceneObject* sp = scene.Instantiate(*spaceSample, &StagesParent->Object());
    sp->SetActive(false);
    spaces.push_back(sp);
  }
  // Sizes are read from the samples before these are destroyed; LayoutRows steps by them.
  if (auto* rt = RectOf(stageRowSample)) rowSize = rt->SizeDelta.y;
  if (auto* rt = RectOf(spaceSample)) spaceSize = rt->SizeDelta.y;
  scene.Destroy(stageRowSample);
  scene.Destroy(spaceSample);
  stageRowSample = spaceSample = nullptr;
  StagesParent->Object().SetActive(false);
}

// Creates the theme buttons on the first call and refreshes their data on later ones. Without a
// StageManager nothing is built and isInit stays false, so the next call tries again.
void SelectPuzzleUI::BuildList() {
  const StageManager* sm = StageManager::Instance();
  if (!isInit && ThemeButtonSample && Content && sm) {
    isInit = true;
    for (const jamgrid::StageSet& set : sm->Sets()) {
      engine::SceneObject* o = GetScene().Instantiate(*ThemeButtonSample, &Content->Object());
      o->SetActive(true);
      o->GetTransform().SetLocalScale(glm::vec3(1.0f));
      auto* item = o->GetComponent<ThemeItem>();
      item->Init(ModeOf(mode).stars, set);
      if (item->button) item->button->OnClick.AddListener([this, item] { OnClickedThemeButton(item); });
      themeButtons.push_back(item);
    }
    if (auto* rt = RectOf(ThemeButtonSample)) themeHeight = rt->SizeDelta.y;
    GetScene().Destroy(ThemeButtonSample);
    ThemeButtonSample = nullptr;
    // Takes the last child index of Content, after the themes just added, so the panel draws over
    // them.
    if (StagesParent) StagesParent->Object().SetSiblingIndex(static_cast<int>(Content->Object().ChildCount()) - 1);
    BuildPool();
  } else {
    UpdateData();
  }
  // The set after the one just completed (the first set after the tutorial) shines.
  if (sm && !clearSetName.empty()) {
    // Stays -1 when no set matches. Completing set 2 lights index 3; completing the last set gives
    // an index past the end, which the bounds check drops.
    int shineIdx = -1;
    if (clearSetName == sm->TutorialSet.name || clearSetName == StageManager::TutorialSetName) {
      shineIdx = 0;
    } else {
      for (size_t i = 0; i < sm->Sets().size(); ++i)
        if (sm->Sets()[i].name == clearSetName || sm->Sets()[i].key == clearSetName) shineIdx = static_cast<int>(i) + 1;
    }
    if (shineIdx >= 0 && shineIdx < static_cast<int>(themeButtons.size()) && themeButtons[shineIdx]->effect)
      themeButtons[shineIdx]->effect->Play("Theme_ButtonEffect_Shine");
    // Forgotten once handled, so the shine does not repeat the next time the screen opens.
    clearSetName.clear();
  }
  Relayout();
}

void SelectPuzzleUI::UpdateData() {
  const StageManager* sm = StageManager::Instance();
  if (!sm) return;
  const bool star = ModeOf(mode).stars;
  // Item i belongs to set i because BuildList creates the buttons in the order of Sets();
  // reordering either one would mix up their data.
  for (size_t i = 0; i < themeButtons.size() && i < sm->Sets().size(); ++i) themeButtons[i]->Init(star, sm->Sets()[i]);
  // Cells of the open panel are refreshed in place from their stored Idx, without moving rows or
  // changing the height.
  if (stageSet && openIndex >= 0) {
    for (StageItemRowUI* row : buttonRows) {
      if (!row->Object().ActiveSelf()) continue;
      for (StageItem* item : row->stageItems)
        if (item->Object().ActiveSelf() && item->Idx < static_cast<int>(stageSet->stages.size()))
          item->Init(star, item->Idx, *stageSet, stageSet->stages[static_cast<size_t>(item->Idx)]);
    }
  }
}

// Distance from the top of the content to a theme, counting the open panel for themes below it.
// With padding 50, height 200, spacing 20 and a 700-unit panel open at index 0, theme 1 lies at 50
// + 220 + 700 = 970. The open theme itself does not shift.
float SelectPuzzleUI::ThemeY(int index) const {
  float y = topPadding;
  for (int i = 0; i < index; ++i) {
    y += themeHeight + spacing;
    if (i == openIndex) y += panelHeight;
  }
  return y;
}

// Applies the current openIndex and panelHeight to the themes, the panel and the content height.
// It has to follow a change to either value; the animations call it each frame. Positions are
// negated because the list grows downwards from the top.
void SelectPuzzleUI::Relayout() {
  if (!Content) return;
  for (size_t i = 0; i < themeButtons.size(); ++i)
    if (auto* rt = RectOf(&themeButtons[i]->Object())) rt->AnchoredPosition.y = -ThemeY(static_cast<int>(i));
  if (StagesParent && openIndex >= 0) {
    StagesParent->AnchoredPosition.y = -(ThemeY(openIndex) + themeHeight);
    StagesParent->SizeDelta.y = panelHeight;
  }
  const float n = static_cast<float>(themeButtons.size());
  // panelHeight is added even with no panel open, so closing must set it to zero. The max keeps an
  // empty list from subtracting a spacing.
  Content->SizeDelta.y = topPadding + bottomPadding + n * themeHeight + std::max(0.0f, n - 1) * spacing + panelHeight;
}

// Null for a null set or one with no button; ShowTask then shows the plain list.
ThemeItem* SelectPuzzleUI::FindItem(const jamgrid::StageSet* set) const {
  if (!set) return nullptr;
  for (ThemeItem* t : themeButtons)
    if (t->Object().Name() == set->shownName) return t;
  return nullptr;
}

// Jumps where Scroll glides, with the same limits. The content height must be current, so call
// Relayout first.
void SelectPuzzleUI::ScrollTo(float y) {
  if (!Content || !ViewPort) return;
  const float maxY = std::max(0.0f, Content->SizeDelta.y - ViewPort->LocalRect().Height);
  Content->AnchoredPosition.y = std::clamp(y, 0.0f, maxY);
}

void SelectPuzzleUI::OnClickedThemeButton(ThemeItem* item) {
  if (isAnim || !item) return;
  // Locks out further taps before anything else happens. The early returns below must release the
  // lock; otherwise ShowStages does so when its animation ends.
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
  // Counts the first tap on this set during the tutorial; the step check stops it from being
  // reported again when the panel is closed or reopened.
  if (isTuto && set->shownName == EarthShownName && tutorialStep == 0) {
    AnalyticsManager::Instance().DesignEvent("tutorial:stage_003:stage_001");
    tutorialStep = 1;
  }
  const int idx = static_cast<int>(std::find(themeButtons.begin(), themeButtons.end(), item) - themeButtons.begin());
  // ShowStages keeps the set's pointer in stageSet beyond this call, so the manager's sets must
  // stay in place while the screen uses them.
  StartTask(ShowStages(set, idx));
}

}  // namespace jamgrid::ui
