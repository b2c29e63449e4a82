#pragma once
// Achievement progress reports (0..100 percent). Without an installed backend they are dropped, as
// they are when the player is signed out.
#include <string>

namespace jamgrid {

class GameAchievementManager {
 public:
  class Backend {
   public:
    virtual ~Backend() = default;
    virtual void SendAchievement(const std::string& key, float progress) {
      (void)key;
      (void)progress;
    }
  };

  // Installs `backend` (not owned); nullptr restores the silent default.
  static void SetBackend(Backend* backend);
  static void SendAchievement(const std::string& key, float progress);
};

}  // namespace jamgrid
