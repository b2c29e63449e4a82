#pragma once
// What differs between the modes of play, behind one interface: what a play's start reports and
// marks, how its hints and clocks behave, what a clear records, pays and reports, and which
// result follows. The play session asks the rule of its stage's mode and never tells the modes
// apart itself; a new mode is a new rule class and one line in MakeModeRule.
#include <functional>
#include <memory>
#include <string>

#include "catalog/StageInfo.h"
#include "session/FlowServices.h"

namespace jamgrid {

class GamePlayer;
class MainUI;

// One cleared stage: the event the record, the reports, the audio and the screens each answer.
struct StageClear {
  StageInfo info;
  std::string stageKey;  // the record's key of the stage
  int moveCount = 0;
  float clearTime = 0;  // seconds of play
  int rotateCount = 0;
  AnalyticsManager::StageReport report;
  int fromStar = 0;  // the stage's stars before this clear; the record fills it in
};

class ModeRule {
 public:
  virtual ~ModeRule() = default;
  virtual GameMode Mode() const = 0;

  // ---- What starts
  // A stage of this mode is loaded into the box.
  virtual void Loaded(GamePlayer& /*play*/, const StageInfo& /*info*/) {}
  // A play of the stage begins (`fresh`) or resumes after a pause: the screens it reports and
  // what it marks in the record.
  virtual void Started(GamePlayer& play, const StageInfo& info, bool fresh) = 0;
  // The box has zoomed in for a fresh play.
  virtual void ZoomedIn(GamePlayer& /*play*/, const StageInfo& /*info*/) {}
  // Whether the player's own play is measured: the idle hint shine, and the reports of a reset,
  // an undo and a hint.
  virtual bool Measured() const { return false; }
  // Whether a hint is solved again from the board after every move instead of followed step by
  // step, and a wrong move is kept rather than sent back.
  virtual bool GuidedHints() const { return false; }
  // The reports of the player's own tools in a measured mode: a reset, an undo, a hint taken.
  virtual void ReportReset(GamePlayer& /*play*/) {}
  virtual void ReportUndo(GamePlayer& /*play*/) {}
  virtual void ReportHint(GamePlayer& /*play*/) {}

  // ---- The box and the camera
  // Whether the camera stays still on this stage when its box comes in.
  virtual bool LocksCamera(const StageInfo& /*info*/) const { return false; }
  // Whether the blocks may not be picked up for now.
  virtual bool HoldsBlocks(const GamePlayer& /*play*/, const StageInfo& /*info*/) const { return false; }
  // The player turned the box by `degrees`.
  virtual void Turned(GamePlayer& /*play*/, const StageInfo& /*info*/, float /*degrees*/) {}

  // ---- What a clear records and pays
  virtual bool PaysCoins() const { return true; }
  virtual void Record(GamePlayer& play, StageClear& clear) = 0;

  // ---- What is reported
  virtual void Report(GamePlayer& play, const StageClear& clear) = 0;

  // ---- Which result is shown
  // The screens' answer to a clear: by default the result follows once the box has cleared.
  virtual void ClearShown(GamePlayer& play, const StageClear& clear);
  virtual void ShowResult(GamePlayer& play, MainUI& ui, const StageClear& clear);
};

std::unique_ptr<ModeRule> MakeModeRule(GameMode mode);

}  // namespace jamgrid
