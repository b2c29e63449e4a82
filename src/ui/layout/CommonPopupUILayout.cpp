// The common question box: a text with OK and Cancel, or a single OK.
#include "ui/CommonPopupUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  Place box = Pin({0.5f, 0.5f}, {0, 60}, {880, 560});
  Place desc = Span({0, 0}, {1, 1}, {0, 80}, {-120, -260});
  Place cancel = Pin({0.5f, 0}, {-200, 110}, {340, 120});
  Place ok = Pin({0.5f, 0}, {200, 110}, {340, 120});
  Place singleOk = Pin({0.5f, 0}, {0, 110}, {400, 120});
} kPopup{};

}  // namespace

CommonPopupUI* BuildPopup(Builder& b, SceneObject* fullscreen) {
  SceneObject* root = b.Fill(fullscreen, "CommonPopupUI");
  b.Rounded(root, DIM, DIM, 0, true);
  b.Clips(root, {"Popup_Show"});
  auto* p = root->AddComponent<CommonPopupUI>();
  SceneObject* box = b.Node(root, "Box", kPopup.box);
  // Opaque: the box and the goal's glow must not show through the question.
  b.Rounded(box, vec4(1, 1, 1, 1), vec4(0.94f, 0.95f, 1, 1), 60);
  SceneObject* desc = b.Node(box, "Desc", kPopup.desc);
  p->DescText = b.Text(desc, "", 50, INK, true, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  Builder::ButtonStyle ok = b.Pill("POPUP_OK", true);
  Builder::ButtonStyle cancel = b.Pill("POPUP_CANCEL", false);
  cancel.top = cancel.bottom = vec4(0.9f, 0.91f, 0.96f, 1);
  p->CancelButton = b.Button(box, "Cancel", kPopup.cancel, cancel, ButtonSound::Cancel);
  p->OKButton = b.Button(box, "OK", kPopup.ok, ok);
  p->SingleOKButton = b.Button(box, "SingleOK", kPopup.singleOk, ok);
  root->SetActive(false);
  return p;
}

}  // namespace jamgrid::ui::layout
