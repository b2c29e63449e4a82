#pragma once
// The one gate through which a screen grants a reward offered on a "free" button. The game shows
// no advertising: a request grants its reward at once. A request that arrives while the last one
// is still settling (a double tap, a tap during the grant's animation) is ignored, so one tap can
// never grant twice.
#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace jamgrid {

class GameAdManager : public engine::Component {
 public:
  // How long after a grant further requests are ignored.
  static constexpr double RequestGuardSeconds = 3.0;

  // The run's gate, or null while none exists.
  static GameAdManager* Instance();

  GameAdManager();
  ~GameAdManager() override;
  GameAdManager(const GameAdManager&) = delete;

  // Asks for the reward `successDel` grants. The labels name the offer (place, category, action,
  // label, event name); they are kept for the offer's own reports and change nothing here.
  // Returns whether the reward was granted.
  bool ShowAdVideo(const std::string& str_place, const std::string& str_category,
                   const std::string& action_hit, const std::string& label_hit,
                   const std::string& name_event, const std::function<void()>& successDel);

  // Lets `seconds` of the guard run out; Update calls it with the frame's unscaled length, so a
  // paused game (time scale 0) does not hold the gate shut.
  void Advance(double seconds);

  double VideoClickNow() const { return videoClickNow; }
  const std::string& LastPlace() const { return lastPlace; }

  void Update() override;

 private:
  double videoClickNow = 0;
  std::string lastPlace;
};

}  // namespace jamgrid
