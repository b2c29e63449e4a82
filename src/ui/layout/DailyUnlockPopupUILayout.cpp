// The popup that says the daily puzzle has opened: a day page over the dimmed stage top, the
// news, and an OK button that brings the daily button in.
#include "ui/DailyUnlockPopupUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {

DailyUnlockPopupUI* BuildDailyUnlockPopup(Builder& b, SceneObject* fullscreen) {
  SceneObject* root = b.Fill(fullscreen, "DailyUnlockPopupUI");
  b.Rounded(root, DIM, DIM, 0, true);
  auto* p = root->AddComponent<DailyUnlockPopupUI>();
  p->anim = b.Clips(root, {DailyUnlockPopupUI::ShowAnimName, DailyUnlockPopupUI::HideAnimName});
  SceneObject* box = b.At(root, "Box", {0.5f, 0.5f}, {0, 40}, {900, 820});
  b.Rounded(box, vec4(1, 1, 1, 1), vec4(0.94f, 0.95f, 1, 1), 64);
  SceneObject* disc = b.At(box, "Icon", {0.5f, 1}, {0, -150}, {200, 200});
  b.Rounded(disc, vec4(0.35f, 0.62f, 1, 1), vec4(0.2f, 0.45f, 0.92f, 1), 100);
  b.Icon(disc, "Calendar", "icon_calendar", {0.5f, 0.5f}, {0, 0}, 124, WHITE);
  b.TextNode(box, "Title", {0.5f, 1}, {0, -320}, {800, 90}, "DAILY_UNLOCK_TITLE", 60, PINK_BOTTOM, true);
  SceneObject* desc = b.Node(box, "Desc", {0.5f, 1}, {0.5f, 1}, {0, -470}, {800, 200});
  b.Text(desc, "DAILY_UNLOCK_DESC", 44, INK, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  Builder::ButtonStyle ok = b.Pill("POPUP_OK", true);
  p->OKButton = b.Button(box, "OK", {0.5f, 0}, {0, 110}, {420, 130}, ok);
  root->SetActive(false);
  return p;
}

}  // namespace jamgrid::ui::layout
