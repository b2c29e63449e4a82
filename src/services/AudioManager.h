#pragma once
// The game's music and sound effects.
//
// Music is four looping tracks that all play from the first frame, silent except the one wanted:
// menu and in-game music of the ordinary modes, and menu and in-game music of the Daily puzzle.
// Changing the music only changes which track's target volume is non-zero; every frame each
// track's volume moves toward its target at BGMFadeSpeed, which crossfades one into the next.
//
// Effects are one-shot "SE" objects under the manager, removed when their clip ends and optionally
// faded out over their last second. Music and effects are switched on and off from the options
// screen; the switches live in the preference store ("BGM_ON", "SFX_ON").
//
// Clips are files <name>.wav (effects, decoded at load) or <name>.ogg (music, streamed from the file
// as it plays) in the sounds folder (assets/sounds), made by tools/jamgrid-sounds.
// A clip that cannot be loaded is logged once and then simply plays nothing.
//
// The manager advances the audio device once a frame (ending finished one-shots), so nothing else
// should call AudioDevice::Update on the same device.
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/platform/PreferenceStore.h"
#include "services/AudioSource.h"

namespace jamgrid {

// Defined with the stage catalog; only the Daily mode is told apart here.
enum class GameMode;

enum class ButtonSound { OK = 0, Cancel = 1 };

// One playing effect.
class SoundEffect {
 public:
  static constexpr float fadeOutTime = 1.0f;

  SoundEffect(AudioSource* source, float volume, bool fadeout)
      : source(source), volume(volume), fadeout(fadeout) {}

  // With fade-out, over the last fadeOutTime seconds the source plays at volume × √(left / fadeOutTime).
  void UpdateSoundEffect();

  AudioSource* source;
  float volume;
  bool fadeout;
};

class AudioManager : public engine::Component {
 public:
  static constexpr const char* BGM_ON_KEY = "BGM_ON";
  static constexpr const char* SFX_ON_KEY = "SFX_ON";
  static constexpr float BGMVolume = 0.6f;     // target volume of the playing music
  static constexpr float SEVolume = 0.6f;      // the clear jingle and other loud effects
  static constexpr float ButtonVolume = 0.2f;  // button clicks
  static constexpr float BGMFadeSpeed = 0.25f; // volume units per second

  // Names of the clips the manager loads itself.
  static constexpr const char* CUBE_MAKE_SOUND = "cube_make";
  static constexpr const char* BUTTON_OK_SOUND = "button_ok";
  static constexpr const char* BUTTON_CANCEL_SOUND = "button_cancel";
  static constexpr const char* GAME_CLEAR_SOUND = "game_clear";
  static constexpr const char* BASIC_UI_MUSIC = "music_basic_ui";
  static constexpr const char* BASIC_GAME_MUSIC = "music_basic_game";
  static constexpr const char* DAILY_UI_MUSIC = "music_daily_ui";
  static constexpr const char* DAILY_GAME_MUSIC = "music_daily_game";
  // Played by the result screen, one per star won, and when all three are won.
  static constexpr const char* STAR_SOUNDS[3] = {"star_1", "star_2", "star_3"};
  static constexpr const char* ALL_STAR_SOUND = "all_star";
  // The block sounds of a new player's skin, until a stage hands over its skin's own.
  static constexpr const char* DEFAULT_BLOCK_SOUNDS[3] = {"block_click_1", "block_click_2", "block_click_3"};

  // A uniform random index in [0, n); picks the block hit clip.
  using RandomIndex = std::function<int(int n)>;

  // Loads the clips above from `soundsFolder`. The device and the store must outlive the manager.
  AudioManager(engine::AudioDevice& device, engine::PreferenceStore& prefs,
               std::string soundsFolder = DefaultSoundsFolder(), RandomIndex random = {});
  ~AudioManager() override;

  // The live manager, or nullptr before one is made and after it is destroyed.
  static AudioManager* Instance();
  // sounds/ in the assets folder (engine::AssetsDirectory).
  static std::string DefaultSoundsFolder();

  // The clip <name>.wav (else <name>.ogg) of the sounds folder, loaded once and then shared. Invalid (and logged
  // once) when the file is missing or unreadable.
  SoundClip LoadSound(const std::string& name);
  // The block hit clips of the current skin, by name (a skin's BlockSounds).
  void SetBlockSounds(const std::vector<std::string>& names);

  // The switches: read from the preference store, stored as 1 or 0 when set; the next frame applies them.
  bool IsBGMOn() const { return bgmOn; }
  void SetBGMOn(bool on);
  bool IsSFXOn() const { return sfxOn; }
  void SetSFXOn(bool on);

  // In-game music of the mode (the Daily track for Daily, the ordinary one for any other mode).
  void PlayGameBGM(GameMode mode);
  // Menu music of the mode.
  void PlayUIBGM(GameMode mode);
  void StopBGM();
  void ClearTargetVolume();
  // After `delay` seconds, PlayGameBGM(mode) when isGame else PlayUIBGM(mode), unless the music
  // was changed meanwhile.
  void PlayBGMAfter(bool isGame, GameMode mode, float delay);
  // Silences the music while an advert plays.
  void Pause() { pause = true; }
  void Resume() { pause = false; }
  bool IsPaused() const { return pause; }

  // One effect at a world position; `pitch` is accepted and not applied. Nothing without a clip
  // or with effects off.
  void PlaySE(const SoundClip& clip, const glm::vec3& position, float volume, float pitch = 1,
              bool fadeout = false);
  void PlayCubeMakeSound(const glm::vec3& position, float volume);
  // A clip picked at random from BlockBlockSFXs; nothing when the list is empty.
  void PlayBlockBlockSound(const glm::vec3& position, float volume);
  void PlayButtonSound(ButtonSound sound);
  void PlayGameClear();

  // Music change counter: raised by every change, so a delayed change can tell it was overtaken.
  int BgmIdx() const { return bgmIdx; }
  float TargetBasicGameVolume() const { return targetBasicGameVolume; }
  float TargetBasicUIVolume() const { return targetBasicUIVolume; }
  float TargetDailyGameVolume() const { return targetDailyGameVolume; }
  float TargetDailyUIVolume() const { return targetDailyUIVolume; }
  engine::AudioDevice& Device() const { return device; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Clips; the scene may replace any of them before the first frame.
  SoundClip CubeMakeSfx;
  std::vector<SoundClip> BlockBlockSFXs;
  SoundClip BGM_Basic_UI;
  SoundClip BGM_Basic_Game;
  SoundClip BGM_Daily_UI;
  SoundClip BGM_Daily_Game;
  SoundClip ButtonOK;
  SoundClip ButtonCancel;
  SoundClip GameClear;

  // Live effects, oldest first.
  std::vector<SoundEffect> SEs;
  // The music sources, made on the first frame.
  AudioSource* BasicGameBGMSource = nullptr;
  AudioSource* BasicUIBGMSource = nullptr;
  AudioSource* DailyGameBGMSource = nullptr;
  AudioSource* DailyUIBGMSource = nullptr;

 private:
  engine::Task PlayBGMAfterSecond(bool isGame, GameMode mode, float delay);
  AudioSource* CreateBGMSource(const SoundClip& clip);

  engine::AudioDevice& device;
  engine::PreferenceStore& prefs;
  std::string soundsFolder;
  RandomIndex random;
  std::map<std::string, SoundClip> loaded;

  bool bgmOn = true;
  bool sfxOn = true;
  bool pause = false;
  int bgmIdx = 0;
  float targetBasicGameVolume = 0;
  float targetBasicUIVolume = 0;
  float targetDailyGameVolume = 0;
  float targetDailyUIVolume = 0;
};

}  // namespace jamgrid
