// The AR preview's holder: off from the start, its button and text hidden, kept across scenes.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "ui/PreviewManager.h"
#include "UiWorld.h"

namespace jamgrid::ui::testing {
namespace {

TEST(PreviewManager, StartsOffHiddenAndOutlivesTheScreens) {
  for (int run = 0; run < 2; ++run) {  // a second game builds its own
    UiWorld w;
    PreviewManager* p = w.h.GetScene().FindObjectOfType<PreviewManager>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsPreview);
    EXPECT_FALSE(p->PreviewButton->IsShow());
    EXPECT_FALSE(p->PreviewText->Object().ActiveSelf());
    ASSERT_NE(p->PreviewStage, nullptr);
    w.h.GetEngine().LoadScene("Screens");
    w.h.Step();
    EXPECT_EQ(w.h.GetScene().FindObjectOfType<PreviewManager>(), p) << "the same holder after the scene change";
    EXPECT_EQ(w.h.GetScene().FindObjectsOfType<PreviewManager>().size(), 1u) << "and no second one";
  }
}

}  // namespace
}  // namespace jamgrid::ui::testing
