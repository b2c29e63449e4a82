// The selection screen's panel animations: themes in and out, the stage panel opening and closing.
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

namespace jamgrid::ui {

namespace {


}  // namespace

// Moves the content along the curve from its present position to the target, with the curve's last
// key time as the duration. The curve must not be null and must outlive the task, since it is read
// after each wait.
engine::Task SelectPuzzleUI::Scroll(const engine::Curve<float>* curve, float target) {
  if (!Content || !ViewPort) co_return;
  if (scrollRect) scrollRect->StopMovement();
  const float maxY = std::max(0.0f, Content->SizeDelta.y - ViewPort->LocalRect().Height);
  // The limit is measured once, at the start. With content 3000 high in a view of 1800 the
  // furthest scroll is 1200, so a target of 1500 becomes 1200. Callers must therefore have the
  // final content height in place beforehand.
  target = std::clamp(target, 0.0f, maxY);
  const float start = Content->AnchoredPosition.y;
  const float length = curve->LastKeyTime();
  float t = 0;
  while (t < length) {
    co_await engine::NextFrame();
    t += static_cast<float>(GetEngine().GetTime().DeltaTime);
    Content->AnchoredPosition.y = start + curve->Evaluate(std::min(t, length)) * (target - start);
  }
  // Lands exactly on the target even if the curve does not end at 1 or has no length.
  Content->AnchoredPosition.y = target;
}

// Plays the show or hide clip on themes from (inclusive) to to (exclusive), spreading total
// seconds over what is on screen. Themes outside the view get their clip at once, with no wait, so
// a long list does not slow the effect.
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
  // Showing runs from top to bottom and hiding from bottom to top, which is also why the rows
  // below are gathered in reverse.
  if (!show) std::reverse(visible.begin(), visible.end());
  // Hiding an open panel: its rows go between the themes below it and those above it.
  std::vector<StageItemRowUI*> rows;
  if (!show && openIndex >= 0)
    for (auto it = buttonRows.rbegin(); it != buttonRows.rend(); ++it)
      if ((*it)->Object().ActiveSelf()) rows.push_back(*it);
  // At least one step, so an empty view does not divide by zero. Four themes and six rows sharing
  // 0.1 s wait 0.01 s each.
  const size_t steps = std::max<size_t>(1, visible.size() + rows.size());
  const double wait = total / static_cast<double>(steps);
  bool rowsDone = rows.empty();
  for (ThemeItem* t : visible) {
    const int idx = static_cast<int>(std::find(themeButtons.begin(), themeButtons.end(), t) - themeButtons.begin());
    // The first theme at or above the open panel lets the rows go before it. With openIndex 2 and
    // themes 4, 3, 2, 1 visible, the rows hide after 3 and before 2.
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
  // No visible theme was at or above the panel, so the rows have not been hidden yet; they go
  // together, without waits.
  if (!rowsDone)
    for (StageItemRowUI* r : rows)
      if (r->anim) r->anim->Play(StageItemRowUI::HIDE_ANIM);
}

// Brings the screen in, then either shows the theme list closed or reopens the panel that stageSet
// still names. HideTask leaves stageSet alone, which is how the player returns to the same panel.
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
  // Copied because CloseImmediately clears stageSet before ShowStages needs it.
  const jamgrid::StageSet* wanted = stageSet;
  ThemeItem* item = FindItem(wanted);
  for (ThemeItem* t : themeButtons) t->Fold(false, true);
  if (!item) {
    co_await ShowThemes(true, 0, static_cast<int>(themeButtons.size()), 0.1f);
  } else {
    const int idx = static_cast<int>(std::find(themeButtons.begin(), themeButtons.end(), item) - themeButtons.begin());
    // Resetting the open state matters here: if stageSet and openIndex still matched, ShowStages
    // would take the call as a second tap and close the panel.
    CloseImmediately();
    // Leaves 130 units above the theme: one at 700 scrolls to 570, and ScrollTo holds a negative
    // result at 0.
    ScrollTo(ThemeY(idx) - 130);
    // Themes down to the chosen one appear finished, without animation; those below it follow once
    // the panel has opened.
    for (int i = 0; i <= idx; ++i)
      if (themeButtons[static_cast<size_t>(i)]->anim) themeButtons[static_cast<size_t>(i)]->anim->SampleEnd("Theme_Button_Show");
    co_await ShowStages(wanted, idx);
    co_await ShowThemes(true, idx + 1, static_cast<int>(themeButtons.size()), 0.1f);
  }
  // If another task, such as HideTask, changed the state during the waits, the flags now belong to
  // it and are left alone.
  if (animState == AnimState::Showing) {
    animState = AnimState::Show;
    isAnim = false;
  }
}

// Resets the panel without animation. The fold needs openIndex before it is cleared, and Relayout
// comes last because positions and content height depend on openIndex and panelHeight. It also
// forgets stageSet, so a caller that still needs it must copy it first.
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

// Opens the panel of a set under theme index, or closes it when that same panel is already open.
// The index must be valid in themeButtons. It holds isAnim for its whole run, which makes taps on
// themes and stages do nothing meanwhile.
engine::Task SelectPuzzleUI::ShowStages(const jamgrid::StageSet* set, int index) {
  isAnim = true;
  if (stageSet == set && openIndex == index) {
    // Closing runs as its own task and holds the panel still for 0.3 s; the fold played here at
    // 0.5 s overlaps it.
    StartTask(CloseStages(0.3f));
    co_await engine::Seconds(0.5);
    themeButtons[static_cast<size_t>(index)]->Fold(false, false);
    if (scrollRect) scrollRect->Vertical = true;
    co_await engine::Seconds(0.3);
    AnalyticsManager::Instance().ScreenEvent("select_puzzle", true);
    isAnim = false;
    co_return;
  }
  // Another panel open: shut it at once, keeping the tapped theme where it is on screen.
  if (openIndex >= 0) {
    // If a 900-unit panel above the tapped theme vanishes, ThemeY drops from 2000 to 1100 and a
    // scroll of 1500 becomes 600, so the theme stays put. A panel below it changes neither.
    const float before = ThemeY(index);
    const float scroll = Content ? Content->AnchoredPosition.y : 0;
    CloseImmediately();
    if (Content) Content->AnchoredPosition.y = scroll - (before - ThemeY(index));
  }
  AnalyticsManager::Instance().ScreenEvent("select_puzzle", set->analyticsKey, "/" + set->analyticsKey);
  stageSet = set;
  openIndex = index;
  // LayoutRows leaves the finished height in panelHeight. It is kept in full and the panel starts
  // from zero.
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
  // Duration grows with the row count: 20 rows take the curve's own length, 5 rows a quarter of
  // it.
  const float timeMag = 20.0f / static_cast<float>(rows);
  const float duration = OpenCurve.LastKeyTime() / timeMag;
  float t = 0;
  int revealed = 0;
  while (t < duration) {
    co_await engine::NextFrame();
    t += static_cast<float>(GetEngine().GetTime().DeltaTime);
    panelHeight = full * OpenCurve.Evaluate(std::min(t, duration) * timeMag);
    Relayout();
    // Rows appear evenly over the opening, the first one straight away. With 5 rows and 0.5 s, at
    // 0.25 s the result is 2 + 1 = 3 rows.
    const int upTo = std::min(rows, static_cast<int>(t * static_cast<float>(rows) / duration) + 1);
    for (; revealed < upTo; ++revealed)
      if (buttonRows[static_cast<size_t>(revealed)]->anim) buttonRows[static_cast<size_t>(revealed)]->anim->Play(StageItemRowUI::SHOW_ANIM);
  }
  // Settles the exact height and plays rows not yet revealed, which also covers a duration of
  // zero.
  panelHeight = full;
  Relayout();
  for (; revealed < rows; ++revealed)
    if (buttonRows[static_cast<size_t>(revealed)]->anim) buttonRows[static_cast<size_t>(revealed)]->anim->Play(StageItemRowUI::SHOW_ANIM);
  isAnim = false;
  if (scrollRect) scrollRect->Vertical = true;
}

// Shrinks the panel after the delay, hiding rows from the bottom up, and ends in CloseImmediately
// so that the next tap opens afresh. Does nothing when no panel is open.
engine::Task SelectPuzzleUI::CloseStages(float delay) {
  if (openIndex < 0) co_return;
  const int rows = std::max(1, static_cast<int>(std::count_if(buttonRows.begin(), buttonRows.end(),
                                                              [](StageItemRowUI* r) { return r->Object().ActiveSelf(); })));
  // Scroll back when the list would end above the bottom of the view once closed.
  if (Content && ViewPort) {
    const float n = static_cast<float>(themeButtons.size());
    // The furthest scroll once the panel is gone. Ten themes of 200, spacing 20 and paddings of 50
    // make 2280; less a view of 1800 that is 480, so a list scrolled to 900 glides back to 480.
    const float closedEnd = themeHeight * n + topPadding + bottomPadding + spacing * (n - 1) - ViewPort->LocalRect().Height;
    if (Content->AnchoredPosition.y > closedEnd) StartTask(Scroll(&CloseButtonMoveCurve, std::max(0.0f, closedEnd)));
  }
  const float start = panelHeight;
  // Beyond 15 rows the time stops growing, at three quarters of the curve's length plus the delay.
  const float timeMag = 20.0f / static_cast<float>(std::min(rows, 15));
  const float duration = CloseCurve.LastKeyTime() / timeMag + delay;
  float t = 0;
  while (t < duration) {
    co_await engine::NextFrame();
    t += static_cast<float>(GetEngine().GetTime().DeltaTime);
    const float f = CloseCurve.Evaluate(std::max(0.0f, t - delay) * timeMag);
    panelHeight = start * f;
    Relayout();
    // Rows that still fit, rounded up: 8 rows at f = 0.6 give 5, so rows 5 to 7 hide. The
    // IsPlaying check keeps a running clip from restarting each frame.
    const int keep = static_cast<int>(std::ceil(f * static_cast<float>(rows)));
    for (int r = keep; r < rows; ++r) {
      StageItemRowUI* row = buttonRows[static_cast<size_t>(r)];
      if (row->anim && !row->anim->IsPlaying(StageItemRowUI::HIDE_ANIM) && row->Object().ActiveSelf())
        row->anim->Play(StageItemRowUI::HIDE_ANIM);
    }
  }
  CloseImmediately();
}

// Plays the list out, then the screen's own clip, and deactivates the object last so the clips can
// be seen. The open panel's state is not cleared.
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
