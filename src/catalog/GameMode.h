#pragma once
// The four ways a stage is played; the values are stored and reported, so they never move.
// What differs between the modes lives in one place each: what the play does in the mode's rule
// (session/ModeRule.h), and what the catalog and the screens need to know in the row of the mode
// in the table below. A new mode is a rule class and a row; nothing else compares modes.
#include <optional>
#include <string>

namespace jamgrid {

enum class GameMode { Tutorial = 0, Basic = 1, Challenge = 2, Daily = 3 };

// How the stage after a clear is found.
enum class NextStage {
  None,      // no next stage: the mode plays one stage
  Tutorial,  // the tutorial's next stage, then the first stage of Basic
  Themes,    // the first stage after this one in its set that the mode's record has not cleared
};

// How a stage of the mode is titled.
enum class TitleKind {
  Set,       // its set's name and its number
  Numbered,  // the mode's title and its number
  Fixed,     // the mode's title alone
};

// Which result screen a clear shows.
enum class ResultScreen { TutorialNext, Clear, Stars, Daily };

// What the play screen shows: nothing, the hint and undo buttons, or the day's clock and back.
enum class PlayButtons { None, HintUndo, Daily };

// The mode's badge at the stage top: the Basic clear mark or the Challenge stars.
enum class ModeBadge { None, Basic, Challenge };

// The stage top's row of centre buttons for a stage of the mode: the play button alone (shining),
// play before challenge, challenge before play, or the daily row's own arrangement.
enum class CenterRow { PlayAlone, Basic, Challenge, Daily };

// What the back key does while the mode is played.
enum class BackInPlay { Pause, AskQuit, DailyBack };

struct ModeTable {
  GameMode mode;
  const char* name;  // stored and reported: "Tutorial", "Basic", "Challenge", "Daily"
  NextStage next;
  TitleKind title;
  const char* titleText;  // for Numbered and Fixed titles
  ResultScreen result;
  PlayButtons playButtons;
  BackInPlay back;
  // Plays the themed stage sets: the arrows step between their stages, the mode remembers its own
  // last stage, the Basic and Challenge toggles show it, the set's achievements follow its clears.
  bool themed;
  // Clears are scored in stars by their moves: the move counter, the star marks, a next stage
  // short of three stars, the set's perfect achievement.
  bool stars;
  // The stage list the mode belongs to, and the one the list's mode toggle leads to from it.
  GameMode listMode;
  GameMode otherList;
  // The stage list opened from the mode's stage is the way on out of it: no way back, no mode
  // toggle yet.
  bool listLeadsOn;
  ModeBadge badge;
  CenterRow centerRow;
  // The title bar names the stage, and the stage top shows it with its buttons around it.
  bool showsTitleBar;
  bool restartButton;   // the restart button shows in play
  bool paysCoins;       // a clear pays coins
  bool tapToPlay;       // tapping the box before play starts it
  bool dated;           // a stage belongs to a day (its date string is the stage's)
  bool titleTextOnShow; // the stage's title text comes up with the stage's screens
  bool undoCounter;     // the undo button carries its counter mark
  // The analytics event of the stage the game starts on, with the stage's number (none: no event).
  const char* firstLoadEvent;
};

const ModeTable& ModeOf(GameMode mode);

// "Tutorial", "Basic", "Challenge", "Daily".
const char* GameModeName(GameMode mode);
// Exact, case-sensitive; none for any other text.
std::optional<GameMode> GameModeFromName(const std::string& name);

}  // namespace jamgrid
