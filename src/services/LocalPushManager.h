#pragma once
// The reminders the game schedules on the device. The scheduler sits behind a backend installed at
// start-up; without one the calls do nothing.
namespace jamgrid {

class LocalPushManager {
 public:
  class Backend {
   public:
    virtual ~Backend() = default;
    virtual void StartGame() {}
    virtual void OpenBox() {}
    virtual void FirstDailyPlay() {}
  };

  // Installs `backend` (not owned); nullptr restores the silent default.
  static void SetBackend(Backend* backend);
  // The game started: moves the return reminder on.
  static void StartGame();
  // The gift box was opened: sets the gift reminder for its next refill.
  static void OpenBox();
  // The first daily play of the day: moves the daily reminder on.
  static void FirstDailyPlay();
};

}  // namespace jamgrid
