// The progress half of the stage catalog: which stage comes next or resumes, the last stage played
// per mode, per-set progress, set achievements and the daily play count and half-played board.
#include <cmath>

#include "catalog/StageManager.h"
#include "model/Log.h"
#include "services/GameAchievementManager.h"
#include "services/PlatformDependent.h"

namespace jamgrid {

namespace {

// Reads as a record with nothing cleared, for a catalog used before the record is attached.
class NoProgress : public StageProgress {
 public:
  bool GetBasicClear(const std::string&) const override { return false; }
  bool GetChallengeClear(const std::string&) const override { return false; }
  // Minus one stands for no challenge clear, which earns no stars.
  int GetChallengeMove(const std::string&) const override { return -1; }
  // Step 0 makes FindCurrentStage begin at the first tutorial stage, if the tutorial set has one.
  int GetTutorialStep() const override { return 0; }
};

// Lives as long as the program, so Progress() can hand out a reference to it. It has no state, so
// all catalogs can share it.
const NoProgress noProgress;

// Whether the record counts the stage cleared in the mode: a star mode keeps its own clears.
bool Cleared(const StageProgress& record, GameMode mode, const std::string& key) {
  return ModeOf(mode).stars ? record.GetChallengeClear(key) : record.GetBasicClear(key);
}

// Holds the addresses of the identifier strings, not copies, so an identifier is read at the time
// it is looked up.
struct SetAchievements {
  const char* shownName;
  const std::string* clear;
  const std::string* perfect;
};

const std::vector<SetAchievements>& AchievementTable() {
  using P = PlatformDependent;
  // Built once, on the first call. Rows are matched by the set's shown name, so renaming a set
  // means changing its row too.
  static const std::vector<SetAchievements> table = {
      {"THE EARTH", &P::ACHIEVEMENT_THE_EARTH_CLEAR, &P::ACHIEVEMENT_THE_EARTH_PERFECT},
      {"MARS", &P::ACHIEVEMENT_MARS_CLEAR, &P::ACHIEVEMENT_MARS_PERFECT},
      {"SATURN", &P::ACHIEVEMENT_SATURN_CLEAR, &P::ACHIEVEMENT_SATURN_PERFECT},
      {"MERCURY", &P::ACHIEVEMENT_MERCURY_CLEAR, &P::ACHIEVEMENT_MERCURY_PERFECT},
      {"PLUTO", &P::ACHIEVEMENT_PLUTO_CLEAR, &P::ACHIEVEMENT_PLUTO_PERFECT},
      {"LUNAR", &P::ACHIEVEMENT_LUNAR_CLEAR, &P::ACHIEVEMENT_LUNAR_PERFECT},
      {"SOLAR", &P::ACHIEVEMENT_SOLAR_CLEAR, &P::ACHIEVEMENT_SOLAR_PERFECT},
      {"ORION", &P::ACHIEVEMENT_ORION_CLEAR, &P::ACHIEVEMENT_ORION_PERFECT},
      {"CASSIOPEIA", &P::ACHIEVEMENT_CASSIOPEIA_CLEAR, &P::ACHIEVEMENT_CASSIOPEIA_PERFECT},
      {"NEBULA", &P::ACHIEVEMENT_NEBULA_CLEAR, &P::ACHIEVEMENT_NEBULA_PERFECT},
      {"ANDROMEDA", &P::ACHIEVEMENT_ANDROMEDA_CLEAR, &P::ACHIEVEMENT_ANDROMEDA_PERFECT},
      {"BLACK HOLE", &P::ACHIEVEMENT_BLACK_HOLE_CLEAR, &P::ACHIEVEMENT_BLACK_HOLE_PERFECT},
      {"BIG BANG", &P::ACHIEVEMENT_BIG_BANG_CLEAR, &P::ACHIEVEMENT_BIG_BANG_PERFECT},
      {"SUPERNOVA", &P::ACHIEVEMENT_SUPERNOVA_CLEAR, &P::ACHIEVEMENT_SUPERNOVA_PERFECT},
  };
  return table;
}

// The pointer goes into the static table and stays valid. A set without a row is logged and gives
// null, which the key getters turn into "".
const SetAchievements* FindAchievements(const StageSet& stageSet) {
  for (const auto& row : AchievementTable()) {
    if (stageSet.shownName == row.shownName) return &row;
  }
  ModelLog(LogLevel::Error, "unknown stage set shown name");
  return nullptr;
}

int StageCount(const StageSet& s) { return static_cast<int>(s.stages.size()); }

}  // namespace

const StageProgress& StageManager::Progress() const { return progress ? *progress : noProgress; }

// A missing store answers with the fallback, so callers need no separate case for it.
std::string StageManager::ReadString(const char* key, const std::string& fallback) const {
  return prefs ? prefs->GetString(key, fallback) : fallback;
}

int StageManager::ReadInt(const char* key, int fallback) const {
  return prefs ? static_cast<int>(prefs->GetInt(key, fallback)) : fallback;
}

// Follows the order of the main list. The last set and an unknown name both give null, which
// CreateStageInfo turns into none.
const StageSet* StageManager::FollowingSet(const std::string& shownName) const {
  for (size_t i = 0; i < stageSets.size(); ++i) {
    if (stageSets[i].shownName == shownName) {
      return i + 1 < stageSets.size() ? &stageSets[i + 1] : nullptr;
    }
  }
  return nullptr;
}

std::optional<StageInfo> StageManager::LeftStage(const StageInfo* current) const {
  if (!current || !ModeOf(current->mode).themed) {
    return std::nullopt;
  }
  if (current->StageIdx <= 0) return std::nullopt;
  // The record carries the set's name and no pointer to it, so the set is looked up again. An
  // unknown name gives null and so none.
  return StageInfo::CreateStageInfo(*this, current->mode, GetStageSet(current->SetName),
                                    current->StageIdx - 1);
}

std::optional<StageInfo> StageManager::RightStage(const StageInfo* current) const {
  if (!current || !ModeOf(current->mode).themed) {
    return std::nullopt;
  }
  // The upper end is left to CreateStageInfo: from index 19 of 20 stages this asks for 20 and gets
  // none.
  return StageInfo::CreateStageInfo(*this, current->mode, GetStageSet(current->SetName),
                                    current->StageIdx + 1);
}

// Builds a fresh record from the mode, set name and index. The name is looked up in the main list,
// so one not found there gives none.
std::optional<StageInfo> StageManager::RestartStage(const StageInfo* current) const {
  if (!current) return std::nullopt;
  return StageInfo::CreateStageInfo(*this, current->mode, GetStageSet(current->SetName),
                                    current->StageIdx);
}

// For themed modes the choices are tried in a fixed order: a later stage not cleared, then in a
// star mode a later one short of three stars, then simply the next stage, then the first stage of
// the following set. Stages before the current one are not offered, even when they are still open.
std::optional<StageInfo> StageManager::FindNextStage(const StageInfo* current) const {
  if (!current) return std::nullopt;
  const StageProgress& record = Progress();
  const int i = current->StageIdx;
  switch (ModeOf(current->mode).next) {
    case NextStage::None: return std::nullopt;
    case NextStage::Tutorial:
      // With 5 tutorial stages, index 3 leads to 4, and index 4 leads on to the first Basic stage.
      if (i + 1 < TutorialMax()) return StageInfo::CreateTutorialStageInfo(*this, i + 1);
      return StageInfo::CreateStageInfo(*this, GameMode::Basic,
                                        stageSets.empty() ? nullptr : &stageSets[0], 0);
    case NextStage::Themes: break;
  }

  const GameMode mode = current->mode;
  const bool stars = ModeOf(mode).stars;
  const StageSet* set = GetStageSet(current->SetName);
  if (!set) return std::nullopt;
  const int count = StageCount(*set);

  // Clears are judged in the current mode. From index 1 of 5 stages, with 2 cleared and 3 open,
  // this gives 3.
  for (int j = i + 1; j < count; ++j) {
    if (!Cleared(record, mode, set->stages[j].name)) {
      return StageInfo::CreateStageInfo(*this, mode, set, j);
    }
  }
  if (stars) {
    // Everything after is cleared: offer the first stage short of three stars.
    for (int j = i + 1; j < count; ++j) {
      const StageAsset& s = set->stages[j];
      // Every later stage is cleared by now, so the recorded move count is that of a real clear.
      // Three stars need the best count or fewer: with a best of 10, a clear in 12 is offered and
      // a clear in 10 is passed over.
      if (s.move < record.GetChallengeMove(s.name)) {
        return StageInfo::CreateStageInfo(*this, mode, set, j);
      }
    }
  }

  // Nothing is left to improve, so it moves on by one. With 5 stages, index 3 gives 4, and index 4
  // goes on to the next set.
  if (i < count - 1) return StageInfo::CreateStageInfo(*this, mode, set, i + 1);
  if (!nextThemeStageImmediatly) return std::nullopt;
  // The following set opens at its first stage, cleared or not. After the last set there is none.
  return StageInfo::CreateStageInfo(*this, mode, FollowingSet(set->shownName), 0);
}

// Resumes a mode from its own pair of stored keys. The callers must pass the keys that
// SetLastStage writes for that mode, or one mode would resume at another's stage.
std::optional<StageInfo> StageManager::FindLastStageOf(GameMode mode, const char* setKey,
                                                       const char* indexKey) const {
  const std::string s = ReadString(setKey, "");
  const int n = ReadInt(indexKey, -1);
  const StageSet* first = stageSets.empty() ? nullptr : &stageSets[0];
  // The fallbacks -1 and "" mark that nothing was stored. The search then takes the first stage
  // the mode has not cleared, in list order across all the sets.
  if (n < 0 || s.empty()) {
    const StageProgress& record = Progress();
    for (const StageSet& set : stageSets) {
      for (int j = 0; j < StageCount(set); ++j) {
        const std::string& key = set.stages[j].name;
        if (!Cleared(record, mode, key)) return StageInfo::CreateStageInfo(*this, mode, &set, j);
      }
    }
    // Reached when every stage is cleared or there are none. With an empty list `first` is null
    // and the result is none.
    return StageInfo::CreateStageInfo(*this, mode, first, 0);
  }
  // A stored name that matches no set falls through to the first stage of the first set. An index
  // outside the set that was found gives none.
  if (const StageSet* set = GetStageSet(s)) return StageInfo::CreateStageInfo(*this, mode, set, n);
  return StageInfo::CreateStageInfo(*this, mode, first, 0);
}

std::optional<StageInfo> StageManager::FindLastBasicStage() const {
  return FindLastStageOf(GameMode::Basic, LAST_BASIC_SET, LAST_BASIC_INDEX);
}

std::optional<StageInfo> StageManager::FindLastChallengeStage() const {
  return FindLastStageOf(GameMode::Challenge, LAST_CHALLENGE_SET, LAST_CHALLENGE_INDEX);
}

std::optional<StageInfo> StageManager::FindCurrentStage() const {
  // An unfinished tutorial comes before any remembered stage. The step serves as the index to
  // play: with 5 tutorial stages, steps 0 to 4 stay in the tutorial and 5 goes past it. An empty
  // tutorial set is skipped even at step 0.
  const int step = Progress().GetTutorialStep();
  if (step < TutorialMax()) return StageInfo::CreateTutorialStageInfo(*this, step);

  const std::string s = ReadString(LAST_STAGE_SET, "");
  const int n = ReadInt(LAST_STAGE_INDEX, -1);
  // The fallback matters when a set and an index are stored but no mode is: the stage then resumes
  // in Challenge.
  const std::string m = ReadString(LAST_STAGE_MODE, "Challenge");
  GameMode mode = GameMode::Basic;
  if (n >= 0 && !s.empty()) {
    // Only a themed mode's last stage is taken up again here; anything else starts Basic.
    const std::optional<GameMode> stored = GameModeFromName(m);
    if (stored && ModeOf(*stored).themed) mode = *stored;
    if (const StageSet* set = GetStageSet(s)) {
      return StageInfo::CreateStageInfo(*this, mode, set, n);
    }
  }
  // Reached when nothing usable was stored or the stored set is unknown. In the second case the
  // mode read above is kept.
  return StageInfo::CreateStageInfo(*this, mode, stageSets.empty() ? nullptr : &stageSets[0], 0);
}

// A mode without a next stage writes nothing, so the stage remembered before it stays the one to
// resume.
void StageManager::SetLastStage(const StageInfo& info) {
  switch (ModeOf(info.mode).next) {
    case NextStage::None: return;
    case NextStage::Tutorial: SetLastStage(info.mode, TutorialSetName, info.StageIdx); return;
    case NextStage::Themes: SetLastStage(info.mode, info.SetName, info.StageIdx); return;
  }
}

// Mode, set and index are written together because FindCurrentStage reads them as one position.
// For Challenge, "MARS" and 4, the general keys and the LAST_CHALLENGE pair are written, and the
// LAST_BASIC pair keeps its values.
void StageManager::SetLastStage(GameMode mode, const std::string& setName, int idx) {
  if (!prefs) return;
  prefs->SetString(LAST_STAGE_MODE, GameModeName(mode));
  prefs->SetString(LAST_STAGE_SET, setName);
  prefs->SetInt(LAST_STAGE_INDEX, idx);
  // A themed mode also keeps its own last stage, for its list.
  const ModeTable& row = ModeOf(mode);
  if (!row.themed) return;
  prefs->SetString(row.stars ? LAST_CHALLENGE_SET : LAST_BASIC_SET, setName);
  prefs->SetInt(row.stars ? LAST_CHALLENGE_INDEX : LAST_BASIC_INDEX, idx);
}

// Counts Basic clears, whichever mode is being played.
int StageManager::GetClearCount(const StageSet& stageSet) const {
  int n = 0;
  for (const StageAsset& s : stageSet.stages) n += Progress().GetBasicClear(s.name) ? 1 : 0;
  return n;
}

int StageManager::GetStarCount(const StageSet& stageSet) const {
  int n = 0;
  for (const StageAsset& s : stageSet.stages) {
    // Each stage adds 0 to 3 stars, worked out from its best move count and the player's recorded
    // moves.
    n += ChallengeStar(s.move, Progress().GetChallengeMove(s.name));
  }
  return n;
}

float StageManager::GetBasicProgress(const StageSet& stageSet) const {
  if (stageSet.stages.empty()) return 0.0f;
  // The cast comes before the division, which would otherwise drop the fraction: 5 clears of 20
  // give 0.25. The test above keeps an empty set from dividing by zero.
  return static_cast<float>(GetClearCount(stageSet)) / StageCount(stageSet);
}

float StageManager::GetChallengeProgress(const StageSet& stageSet) const {
  if (stageSet.stages.empty()) return 0.0f;
  // A full set is three stars per stage, so 45 stars over 20 stages is 45 / 60 = 0.75.
  return static_cast<float>(GetStarCount(stageSet)) / (StageCount(stageSet) * 3);
}

// Uses the recorded moves, not those of a game in progress.
int StageManager::ChallengeStar(const StageInfo* info) const {
  if (!info) return 0;
  return ChallengeStar(info->stage.move, Progress().GetChallengeMove(info->stage.name));
}

std::string StageManager::GetAchievementClearKey(const StageSet& stageSet) {
  const SetAchievements* row = FindAchievements(stageSet);
  return row ? *row->clear : "";
}

std::string StageManager::GetAchievementPerfectKey(const StageSet& stageSet) {
  const SetAchievements* row = FindAchievements(stageSet);
  return row ? *row->perfect : "";
}

// The counts are read from the player's record, so a clear that is not yet recorded would leave
// the set one short and report nothing.
void StageManager::CheckAchievement(const StageInfo& info) const {
  using P = PlatformDependent;
  switch (ModeOf(info.mode).next) {
    case NextStage::None: return;
    case NextStage::Tutorial:
      // Indexes start at 0, so this is the second tutorial stage.
      if (info.StageIdx == 1) {
        GameAchievementManager::SendAchievement(P::ACHIEVEMENT_TUTORIAL_CLEAR, 100);
      }
      // Sent with 0 for whichever tutorial stage was cleared, not just the one tested above.
      for (const std::string* id :
           {&P::ACHIEVEMENT_MERCURY_CLEAR, &P::ACHIEVEMENT_ORION_CLEAR, &P::ACHIEVEMENT_SOLAR_CLEAR,
            &P::ACHIEVEMENT_LUNAR_CLEAR, &P::ACHIEVEMENT_SATURN_CLEAR, &P::ACHIEVEMENT_MARS_CLEAR,
            &P::ACHIEVEMENT_THE_EARTH_CLEAR}) {
        GameAchievementManager::SendAchievement(*id, 0);
      }
      return;
    case NextStage::Themes: break;
  }
  const StageSet* set = GetStageSet(info.SetName);
  if (!set) return;
  const int count = StageCount(*set);
  // The test is on Basic clears in star modes as well, and the perfect achievement below is not
  // reached until it passes.
  if (GetClearCount(*set) != count) return;
  const std::string clearKey = GetAchievementClearKey(*set);
  if (clearKey.empty()) return;
  GameAchievementManager::SendAchievement(clearKey, 100);
  // A set's perfect achievement is reported from a star mode alone.
  if (!ModeOf(info.mode).stars) return;
  // The total can match only when every stage holds three stars: 20 stages need 60.
  if (GetStarCount(*set) == 3 * count) {
    const std::string perfectKey = GetAchievementPerfectKey(*set);
    if (!perfectKey.empty()) GameAchievementManager::SendAchievement(perfectKey, 100);
  }
}

int StageManager::DailyPuzzlePlayCount(const std::string& dateStr) const {
  return prefs ? static_cast<int>(prefs->GetInt("DAILY_COUNT_" + dateStr, 0)) : 0;
}

void StageManager::SetDailyPuzzlePlayCount(const std::string& dateStr, int count) {
  if (prefs) prefs->SetInt("DAILY_COUNT_" + dateStr, count);
}

// Without a store the answer is "", the same as for nothing saved. Saving "" for a day therefore
// makes LoadDailyPuzzleRemainStage treat it as having no board.
std::string StageManager::DailyPuzzleRemainStage(const std::string& dateStr) const {
  return prefs ? prefs->GetString("DAILY_REMAIN_" + dateStr, "") : "";
}

void StageManager::SaveDailyPuzzleRemainStage(const std::string& dateStr, const std::string& stage) {
  if (prefs) prefs->SetString("DAILY_REMAIN_" + dateStr, stage);
}

// The saved text passes two tests before it is used: it must form a valid stage, and its blocks
// must match those of `start`. A failure in either is logged and gives none, so the caller can
// tell a restored board by the optional alone.
std::optional<StageData> StageManager::LoadDailyPuzzleRemainStage(const std::string& dateStr,
                                                                 const StageData& start) const {
  const std::string text = DailyPuzzleRemainStage(dateStr);
  if (text.empty()) return std::nullopt;
  StageData board;
  board.Load(text);
  std::string whyNot;
  // Load gives no result that is checked here, so this is where unreadable text is caught, before
  // the board is aligned.
  if (auto problem = ValidateStage(board)) {
    ModelLog(LogLevel::Error, "saved daily board unreadable : " + dateStr + " : " + *problem);
    return std::nullopt;
  }
  auto aligned = AlignToStageOrder(board, start, &whyNot);
  if (!aligned) {
    ModelLog(LogLevel::Error,
             "saved daily board does not fit its stage : " + dateStr + " : " + whyNot);
    return std::nullopt;
  }
  // The best move count is taken from the day's stage, whatever the saved text held.
  aligned->BestMove = start.BestMove;
  return aligned;
}

}  // namespace jamgrid
