#pragma once
// The one place through which the game reports what the player does. The outside analytics
// services are reached through an implementation installed at start-up; until one is installed,
// every report goes to a sink that does nothing, so every part of the game runs without them.
#include <string>

namespace jamgrid {

class AnalyticsManager {
 public:
  virtual ~AnalyticsManager() = default;

  // The installed reporter, or the silent default.
  static AnalyticsManager& Instance();
  // Installs `manager` (not owned); nullptr restores the silent default.
  static void SetInstance(AnalyticsManager* manager);

  // A user property of the event analytics service ("num_hints", "cleared_stages", ...).
  virtual void EventAnalytics_UserProperties(const std::string& name, const std::string& property) {
    (void)name;
    (void)property;
  }
  // The first-daily state, as its number (Undefined 0 .. Cleared 4).
  virtual void SetFirstDailyState(int state) { (void)state; }
  // A gift box draw was credited; `isOneMore` marks the additional draw of the same opening.
  virtual void GiftOpenEvent(bool isOneMore, int hint, int undo, const std::string& rewardStr) {
    (void)isOneMore;
    (void)hint;
    (void)undo;
    (void)rewardStr;
  }
  // A skin was bought with coins.
  virtual void SkinPurchaseEvent(const std::string& name) { (void)name; }
  // The gift popup or the skin purchase popup opened; `isFull`: the gift box was ready.
  virtual void GiftClickEvent(bool isFull) { (void)isFull; }
  // The player asked for the additional draw of an opened box.
  virtual void GiftMoreEvent() {}
  // The skins screen opened.
  virtual void SkinEnterEvent() {}
};

}  // namespace jamgrid
