/*
 * Runs four music tracks and a list of short-lived effects through one audio device. The music
 * calls only change target volumes; Update then advances the device each frame, removes finished
 * effects and moves the tracks toward their targets. Effects start at once in PlaySE and are
 * handed to Update through SEs. The constructor loads the clips, Awake publishes the instance and
 * Start creates the tracks, so replacement music clips must be in place before Start.
 */
#include "services/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/platform/AssetsDirectory.h"
#include "engine/platform/Log.h"

namespace jamgrid {

namespace {

AudioManager* instance = nullptr;

// GameMode's values are stored in saved records and never move; Daily is 3.
constexpr int DAILY_MODE_VALUE = 3;
bool IsDaily(GameMode mode) { return static_cast<int>(mode) == DAILY_MODE_VALUE; }

// The generator sits behind a shared_ptr, so copies of the returned function continue one
// sequence. With n of 1 or less the answer is 0 and no distribution is built.
AudioManager::RandomIndex MakeDefaultRandom() {
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine](int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(*engine); };
}

}  // namespace

void SoundEffect::UpdateSoundEffect() {
  if (!fadeout || !source) return;
  const float left = source->TimeLeft();
  // The square root makes the fade gentle at first: at volume 0.6 with 0.25 s left, √0.25 = 0.5
  // gives 0.3. max guards the root against a negative time.
  if (left < fadeOutTime) source->SetVolume(volume * std::sqrt(std::max(0.0f, left) / fadeOutTime));
}

AudioManager::AudioManager(engine::AudioDevice& device, engine::PreferenceStore& prefs, std::string soundsFolder,
                           RandomIndex random)
    : device(device),
      prefs(prefs),
      soundsFolder(std::move(soundsFolder)),
      random(random ? std::move(random) : MakeDefaultRandom()) {
  bgmOn = prefs.GetInt(BGM_ON_KEY, 1) > 0;
  sfxOn = prefs.GetInt(SFX_ON_KEY, 1) > 0;
  CubeMakeSfx = LoadSound(CUBE_MAKE_SOUND);
  ButtonOK = LoadSound(BUTTON_OK_SOUND);
  ButtonCancel = LoadSound(BUTTON_CANCEL_SOUND);
  GameClear = LoadSound(GAME_CLEAR_SOUND);
  BGM_Basic_UI = LoadSound(BASIC_UI_MUSIC);
  BGM_Basic_Game = LoadSound(BASIC_GAME_MUSIC);
  BGM_Daily_UI = LoadSound(DAILY_UI_MUSIC);
  BGM_Daily_Game = LoadSound(DAILY_GAME_MUSIC);
  SetBlockSounds({std::begin(DEFAULT_BLOCK_SOUNDS), std::end(DEFAULT_BLOCK_SOUNDS)});
}

AudioManager::~AudioManager() {
  if (instance == this) instance = nullptr;
}

AudioManager* AudioManager::Instance() { return instance; }

std::string AudioManager::DefaultSoundsFolder() {
  return (engine::AssetsDirectory() / "sounds").string();
}

SoundClip AudioManager::LoadSound(const std::string& name) {
  if (auto it = loaded.find(name); it != loaded.end()) return it->second;
  SoundClip clip{-1, name};
  // Effects are WAV, music Ogg Vorbis (streamed as it plays).
  const std::filesystem::path base = std::filesystem::path(soundsFolder) / name;
  std::string path = base.string() + ".wav";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) path = base.string() + ".ogg";
  // A name with a separator could lead out of the sounds folder, so it is refused before the
  // device is asked to load anything.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
    engine::Log::Error("sound \"" + name + "\" not loaded: not a plain clip name");
  } else if (!std::filesystem::is_regular_file(path, ec)) {
    engine::Log::Error("sound \"" + name + "\" not loaded: no file " + base.string() + ".wav or .ogg");
  } else {
    clip.Id = device.LoadClip(path);
    if (!clip) engine::Log::Error("sound \"" + name + "\" not loaded: " + device.LastError());
  }
  // Failures are remembered too, so a missing file is reported once and not looked for every hit.
  loaded.emplace(name, clip);
  return clip;
}

// Clips that fail to load are left out, so the list holds only playable ones. A repeated name
// stays in twice and is picked more often.
void AudioManager::SetBlockSounds(const std::vector<std::string>& names) {
  BlockBlockSFXs.clear();
  for (const auto& name : names)
    if (SoundClip clip = LoadSound(name)) BlockBlockSFXs.push_back(clip);
}

void AudioManager::SetBGMOn(bool on) {
  bgmOn = on;
  prefs.SetInt(BGM_ON_KEY, on ? 1 : 0);
}

// The switch is checked only when an effect starts, so effects already sounding play to their end
// after it goes off.
void AudioManager::SetSFXOn(bool on) {
  sfxOn = on;
  prefs.SetInt(SFX_ON_KEY, on ? 1 : 0);
}

void AudioManager::ClearTargetVolume() {
  targetBasicGameVolume = targetBasicUIVolume = targetDailyGameVolume = targetDailyUIVolume = 0;
  ++bgmIdx;
}

void AudioManager::StopBGM() { ClearTargetVolume(); }

// Clearing first leaves at most one non-zero target. Asking again for the track already playing
// causes no dip, since volumes move only in Update.
void AudioManager::PlayGameBGM(GameMode mode) {
  ClearTargetVolume();
  (IsDaily(mode) ? targetDailyGameVolume : targetBasicGameVolume) = BGMVolume;
}

void AudioManager::PlayUIBGM(GameMode mode) {
  ClearTargetVolume();
  (IsDaily(mode) ? targetDailyUIVolume : targetBasicUIVolume) = BGMVolume;
}

void AudioManager::PlayBGMAfter(bool isGame, GameMode mode, float delay) {
  StartTask(PlayBGMAfterSecond(isGame, mode, delay));
}

engine::Task AudioManager::PlayBGMAfterSecond(bool isGame, GameMode mode, float delay) {
  // Taken before the wait: if it is 4 here and StopBGM raises it to 5, the delayed change is
  // dropped. Of two delayed changes holding the same count, the first to fire cancels the other.
  const int idx = bgmIdx;
  co_await engine::Seconds(delay);
  if (idx != bgmIdx) co_return;
  if (isGame)
    PlayGameBGM(mode);
  else
    PlayUIBGM(mode);
}

void AudioManager::PlaySE(const SoundClip& clip, const glm::vec3& position, float volume, float /*pitch*/,
                          bool fadeout) {
  if (!clip || !sfxOn) return;
  volume = std::clamp(volume, 0.0f, 1.0f);
  engine::SceneObject* object = GetScene().CreateObject("SE", &Object());
  object->GetTransform().SetPosition(position);
  auto* source = object->AddComponent<AudioSource>(device, clip, volume, false);
  source->Play();
  SoundEffect effect(source, volume, fadeout);
  // Applied before the first frame so that a clip shorter than the fade does not open at full
  // volume.
  effect.UpdateSoundEffect();
  SEs.push_back(effect);
}

void AudioManager::PlayCubeMakeSound(const glm::vec3& position, float volume) {
  PlaySE(CubeMakeSfx, position, volume);
}

void AudioManager::PlayBlockBlockSound(const glm::vec3& position, float volume) {
  if (BlockBlockSFXs.empty()) return;
  const int n = static_cast<int>(BlockBlockSFXs.size());
  // The clamp keeps a caller-supplied random function inside the list; it needs n of at least 1,
  // hence the empty check above.
  const int pick = std::clamp(random(n), 0, n - 1);
  PlaySE(BlockBlockSFXs[static_cast<size_t>(pick)], position, volume);
}

void AudioManager::PlayButtonSound(ButtonSound sound) {
  switch (sound) {
    case ButtonSound::OK:
      PlaySE(ButtonOK, glm::vec3(0), ButtonVolume);
      break;
    case ButtonSound::Cancel:
      PlaySE(ButtonCancel, glm::vec3(0), ButtonVolume);
      break;
  }
}

void AudioManager::PlayGameClear() { PlaySE(GameClear, glm::vec3(0), SEVolume); }

void AudioManager::Awake() {
  instance = this;
  // The music runs on through scene changes.
  Object().SetDontDestroyOnLoad(true);
}

// Starts looping at volume 0, so a track is already running when a fade brings it up.
AudioSource* AudioManager::CreateBGMSource(const SoundClip& clip) {
  engine::SceneObject* object = GetScene().CreateObject("BGM_" + clip.Name, &Object());
  object->GetTransform().SetLocalPosition(glm::vec3(0));
  auto* source = object->AddComponent<AudioSource>(device, clip, 0.0f, true);
  source->Play();
  return source;
}

void AudioManager::Start() {
  BasicGameBGMSource = CreateBGMSource(BGM_Basic_Game);
  BasicUIBGMSource = CreateBGMSource(BGM_Basic_UI);
  DailyGameBGMSource = CreateBGMSource(BGM_Daily_Game);
  DailyUIBGMSource = CreateBGMSource(BGM_Daily_UI);
}

void AudioManager::Update() {
  const float dt = static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime);
  device.Update(dt);

  for (auto it = SEs.begin(); it != SEs.end();) {
    if (!it->source->IsPlaying()) {
      // Stop clears the voice id first, so the source's own OnDestroy has no voice left to stop.
      it->source->Stop();
      GetScene().Destroy(&it->source->Object());
      it = SEs.erase(it);
    } else {
      it->UpdateSoundEffect();
      ++it;
    }
  }

  // Fades and effect clean-up need the frames that follow, though nothing on screen moves.
  if (!SEs.empty()) GetEngine().RequestFrame();

  AudioSource* sources[] = {BasicGameBGMSource, BasicUIBGMSource, DailyGameBGMSource, DailyUIBGMSource};
  // Silence is immediate here, with no fade. The targets are kept, so the wanted track fades in
  // from 0 once music is allowed again.
  if (!bgmOn || pause) {
    for (AudioSource* s : sources)
      if (s) s->SetVolume(0);
    return;
  }
  const float targets[] = {targetBasicGameVolume, targetBasicUIVolume, targetDailyGameVolume, targetDailyUIVolume};
  // At 0.25 per second a frame of 0.02 s moves 0.005, and a full fade from 0 to 0.6 takes 2.4 s.
  const float step = BGMFadeSpeed * dt;
  for (int i = 0; i < 4; ++i) {
    AudioSource* s = sources[i];
    if (!s) continue;
    const float v = s->Volume();
    if (std::fabs(targets[i] - v) > step) {
      s->SetVolume(v + (targets[i] > v ? step : -step));
      GetEngine().RequestFrame();
    } else {
      // Within one step the volume lands exactly on its target, which stops it swinging around the
      // target and ends the frame requests.
      s->SetVolume(targets[i]);
    }
  }
}

void AudioManager::OnDestroy() {
  for (auto& e : SEs) e.source->Stop();
  SEs.clear();
  if (instance == this) instance = nullptr;
}

}  // namespace jamgrid
