#pragma once
// Asks the player, now and then, to rate the game: at a stage start when the total of cleared
// stages has just reached one of the milestones, and only after more than `reviewThreshold` stages
// were finished in this run. A "rate" or "no" answer ends the prompts for good; "later" or closing
// the dialog lets a later milestone ask again. Until Configure gives it a store, it never asks.
#include <array>
#include <functional>
#include <string>

namespace engine {
class PreferenceStore;
}

namespace jamgrid {

class ReviewPopupManager {
 public:
  enum class Answer { Rate, No, Later, Dismiss };

  // What the dialog shows, in the current language, and where "rate" takes the player.
  struct Dialog {
    std::string title, body, ok, no, later;
    std::string url;
  };
  // Shows the dialog and calls `answered` once with the player's answer.
  using ShowDialog = std::function<void(const Dialog&, std::function<void(Answer)> answered)>;
  using TotalClear = std::function<int()>;
  // A language key -> its text in the current language.
  using Texts = std::function<std::string(const std::string& key)>;

  static constexpr int reviewThreshold = 5;
  static constexpr const char* PopupFinishKey = "REVIEW_POPUP_FINISH";
  static constexpr const char* PopupShowKey = "REVIEW_POPUP_{0}";
  static constexpr const char* TitleKey = "REVIEW_POPUP_TITLE";
  static constexpr const char* BodyKey = "REVIEW_POPUP_BODY";
  static constexpr const char* OkKey = "REVIEW_POPUP_OK";
  static constexpr const char* NoKey = "REVIEW_POPUP_NO";
  static constexpr const char* LaterKey = "REVIEW_POPUP_LATER";
  static constexpr std::array<int, 40> showPopupStages = {
      9,   18,  36,  54,  72,  90,  108, 123, 138, 153, 168, 183, 198, 213, 228, 243, 258, 303, 318, 333,
      348, 363, 378, 393, 408, 423, 438, 453, 468, 483, 498, 513, 528, 543, 558, 573, 588, 603, 618, 633};

  // The store page "rate" opens (a setting).
  static inline std::string androidAppURL;

  // `prefs` is not owned; nullptr turns the manager back into a no-op. Empty `texts` shows the
  // keys. The play count starts again at 0.
  static void Configure(engine::PreferenceStore* prefs, TotalClear totalClear, Texts texts);
  // The dialog the screens provide; empty: nothing is asked (and no milestone is used up).
  static void SetShowDialog(ShowDialog showDialog);

  // A stage outside the tutorial was finished in this run.
  static void IncreasePlayCount();
  static int PlayCount();

  static bool IsPopupFinish();
  static void SetPopupFinish(bool finished);
  // The milestone `idx` may still ask, and enough stages were finished in this run.
  static bool IsShowPopup(int idx);
  static void SetShowPopup(int idx);
  // "REVIEW_POPUP_{0}" for `idx`.
  static std::string ShowKey(int idx);

  // At a stage start: asks when the total of cleared stages is a milestone not asked at yet.
  static void CheckShowPopup();
  static void ShowPopup();
  // What an answer stores and reports; the dialog calls it through the callback.
  static void Answered(Answer answer);
  // The analytics name of an answer: "yes", "no", "later", "dismiss".
  static const char* AnswerName(Answer answer);
};

}  // namespace jamgrid
