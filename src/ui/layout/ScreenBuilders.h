#pragma once
// The builders of the screens BuildScreens puts together, one file each under ui/layout/. Each
// takes the column (or the full-screen canvas) it is built into and returns the screen's
// component; the screens' placements are tables at the top of their files.
#include "engine/core/SceneObject.h"
#include "ui/ScreenBuilder.h"

namespace engine {
class PreferenceStore;
}

namespace jamgrid::ui {

class BasicUI;
class CenterButtonsUI;
class ChallengeUI;
class CommonButtonsUI;
class CommonPopupUI;
class DailyPuzzleUI;
class DailyResultUI;
class DailyUnlockPopupUI;
class GameUI;
class IndicatorUI;
class LanguageUI;
class LeftRightUI;
class OptionUI;
class PreviewManager;
class ResultUI;
class ReviewPopupUI;
class SelectPuzzleUI;
class SeparatorUI;
class TitleTextUI;
class TitleUI;
class TutorialUI;
class LeaderboardUI;
class AchievementUI;
class LinkDeviceUI;

namespace layout {

// In the centre column.
TitleUI* BuildTitle(Builder& b, SceneObject* column);
TitleTextUI* BuildTitleArt(Builder& b, SceneObject* column);
BasicUI* BuildBasicMark(Builder& b, SceneObject* column);
ChallengeUI* BuildChallengeMark(Builder& b, SceneObject* column);
CenterButtonsUI* BuildCenterButtons(Builder& b, SceneObject* column);
SeparatorUI* BuildSeparator(Builder& b, SceneObject* column);
CommonButtonsUI* BuildCommonButtons(Builder& b, SceneObject* column);
TutorialUI* BuildTutorial(Builder& b, SceneObject* column);
ResultUI* BuildResult(Builder& b, SceneObject* column);
DailyPuzzleUI* BuildDailyPuzzle(Builder& b, SceneObject* column);
DailyResultUI* BuildDailyResult(Builder& b, SceneObject* column);
// In the wide column.
GameUI* BuildHud(Builder& b, SceneObject* wide);
LeftRightUI* BuildArrows(Builder& b, SceneObject* wide);
// Over the whole canvas.
SelectPuzzleUI* BuildSelect(Builder& b, SceneObject* fullscreen);
OptionUI* BuildOptions(Builder& b, SceneObject* fullscreen, engine::PreferenceStore* prefs);
LanguageUI* BuildLanguages(Builder& b, SceneObject* fullscreen);
LeaderboardUI* BuildLeaderboard(Builder& b, SceneObject* fullscreen);
AchievementUI* BuildAchievements(Builder& b, SceneObject* fullscreen);
LinkDeviceUI* BuildLinkDevice(Builder& b, SceneObject* fullscreen);
CommonPopupUI* BuildPopup(Builder& b, SceneObject* fullscreen);
ReviewPopupUI* BuildReviewPopup(Builder& b, SceneObject* fullscreen);
// On a canvas of its own that survives scene changes; built once.
PreviewManager* BuildPreview(Builder& b);
IndicatorUI* BuildIndicator(Builder& b, SceneObject* parent);
DailyUnlockPopupUI* BuildDailyUnlockPopup(Builder& b, SceneObject* fullscreen);

}  // namespace layout
}  // namespace jamgrid::ui
