// The rate-the-game dialog: title and message over three stacked answers, a close button at the
// corner.
#include "ui/ReviewPopupUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

// Builds the dialog hidden: a dim full-screen layer, a light box on it, and in the box two empty
// labels and four buttons. ReviewPopupUI receives the labels and buttons; title and message are
// filled in through it, while the answers take their text from keys set here.
const struct {
  Place box = Pin({0.5f, 0.5f}, {0, 40}, {900, 1000});
  Place title = Span({0, 1}, {1, 1}, {0, -110}, {-140, 110});
  // In the 1000 high box this is 360 high and ends 510 above the bottom, clear of the top answer,
  // which reaches 380 + 62 = 442.
  Place body = Span({0, 0}, {1, 1}, {0, 190}, {-140, -640});
  // The answers step by 144 and are 124 high, which leaves 20 between them; keep the step when
  // moving one.
  Place ok = Pin({0.5f, 0}, {0, 380}, {640, 124});
  Place no = Pin({0.5f, 0}, {0, 236}, {640, 124});
  Place later = Pin({0.5f, 0}, {0, 92}, {640, 124});
  Place close = Pin({1, 1}, {-70, -70}, {96, 96});
} kReview{};

}  // namespace

ReviewPopupUI* BuildReviewPopup(Builder& b, SceneObject* fullscreen) {
  SceneObject* root = b.Fill(fullscreen, "ReviewPopupUI");
  // The dim layer takes every tap, so nothing under the question moves.
  b.Rounded(root, DIM, DIM, 0, true);
  b.Clips(root, {"Popup_Show"});
  auto* p = root->AddComponent<ReviewPopupUI>();
  SceneObject* box = b.Node(root, "Box", kReview.box);
  b.Rounded(box, vec4(1, 1, 1, 1), vec4(0.94f, 0.95f, 1, 1), 60);
  p->TitleText = b.TextNode(box, "Title", kReview.title, "", 60, INK, true);
  SceneObject* body = b.Node(box, "Body", kReview.body);
  p->BodyText = b.Text(body, "", 46, INK, false, engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  Builder::ButtonStyle ok = b.Pill("REVIEW_POPUP_OK", true, "icon_star");
  Builder::ButtonStyle no = b.Pill("REVIEW_POPUP_NO", false);
  // The same grey on top and bottom gives a flat face that still stands out from the nearly white
  // box.
  no.top = no.bottom = vec4(0.9f, 0.91f, 0.96f, 1);
  Builder::ButtonStyle later = b.Pill("REVIEW_POPUP_LATER", false);
  later.top = later.bottom = vec4(0.9f, 0.91f, 0.96f, 1);
  p->OkButton = b.Button(box, "Rate", kReview.ok, ok);
  p->NoButton = b.Button(box, "No", kReview.no, no, ButtonSound::Cancel);
  p->LaterButton = b.Button(box, "Later", kReview.later, later, ButtonSound::Cancel);
  Builder::ButtonStyle close = b.Round("icon_close");
  close.top = close.bottom = vec4(0.9f, 0.91f, 0.96f, 1);
  close.effect = false;
  p->CloseButton = b.Button(box, "Close", kReview.close, close, ButtonSound::Cancel);
  root->SetActive(false);
  return p;
}

}  // namespace jamgrid::ui::layout
