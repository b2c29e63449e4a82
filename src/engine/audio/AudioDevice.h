#pragma once
// Sound output: clips loaded once, voices that play them, looping or once, each with its own
// volume. Music tracks are looping voices whose volumes are faded against each other; effects are
// one-shot voices that may fade out over their last moments.
//
// Two devices: SdlAudioDevice (SDL2_mixer) and NullAudioDevice, which plays nothing but keeps
// exactly the same bookkeeping (what plays, for how long, at which volume), so game logic and
// tests run the same with no sound card. CreateAudioDevice picks one.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

using AudioClipId = int;  // -1: no clip
using VoiceId = int;      // -1: not playing

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  virtual bool IsNull() const = 0;
  // Loads a WAV (or, on the SDL device, any format SDL2_mixer reads), decoded whole; an Ogg Vorbis
  // file (.ogg) is music, only checked here and streamed from the file while it plays. -1 and
  // LastError on failure.
  virtual AudioClipId LoadClip(const std::string& path) = 0;
  virtual AudioClipId LoadClipFromMemory(const std::string& name, const std::vector<uint8_t>& bytes) = 0;
  float ClipLength(AudioClipId clip) const;
  std::string ClipName(AudioClipId clip) const;

  // Starts a voice; volume is clamped to 0..1. -1 when the clip is unknown or no channel is free.
  VoiceId Play(AudioClipId clip, float volume, bool loop);
  // A one-shot that, when fadeOutSeconds > 0, is turned down over its last fadeOutSeconds as
  // volume × √(time left / fadeOutSeconds).
  VoiceId PlayOneShot(AudioClipId clip, float volume, float fadeOutSeconds = 0);
  void Stop(VoiceId voice);
  void StopAll();

  void SetVolume(VoiceId voice, float volume);
  float Volume(VoiceId voice) const;
  // Moves the volume toward `target` by `unitsPerSecond` each second (crossfading music).
  void FadeTo(VoiceId voice, float target, float unitsPerSecond);
  // Silences every voice without changing its volume (the game's pause); false resumes.
  void SetMuted(bool muted);
  bool Muted() const { return muted; }

  bool IsPlaying(VoiceId voice) const;
  // Seconds until a one-shot ends, or until the current pass of a loop ends; 0 when not playing.
  float TimeLeft(VoiceId voice) const;
  int PlayingCount() const;

  // Advances time by dt seconds: ends finished one-shots, applies fades. Call once a frame.
  void Update(float dt);

  const std::string& LastError() const { return lastError; }

 protected:
  struct Clip {
    std::string name;
    float length = 0;
  };
  struct Voice {
    AudioClipId clip = -1;
    float volume = 1;
    float target = 1;
    float fadeSpeed = 0;
    float fadeOut = 0;
    float elapsed = 0;
    bool loop = false;
    int channel = -1;
  };
  // Hardware hooks; the null device leaves them empty.
  virtual int StartChannel(AudioClipId /*clip*/, bool /*loop*/) { return 0; }
  virtual void StopChannel(int /*channel*/) {}
  virtual void SetChannelVolume(int /*channel*/, float /*volume*/) {}
  virtual bool ChannelStillPlaying(int /*channel*/) const { return true; }

  AudioClipId AddClip(const std::string& name, float length);
  float EffectiveVolume(const Voice& v) const;
  std::string lastError;

 private:
  std::vector<Clip> clips;
  std::unordered_map<VoiceId, Voice> voices;
  VoiceId nextVoice = 1;
  bool muted = false;
};

class NullAudioDevice : public AudioDevice {
 public:
  bool IsNull() const override { return true; }
  AudioClipId LoadClip(const std::string& path) override;
  AudioClipId LoadClipFromMemory(const std::string& name, const std::vector<uint8_t>& bytes) override;
};

// Opens SDL2_mixer on the default (or SDL_AUDIODRIVER) driver; on failure returns a null device
// and puts the reason in `why` (no sound card, JAMGRID_AUDIO=none, ...).
std::unique_ptr<AudioDevice> CreateAudioDevice(std::string* why = nullptr);

// Whether LoadClip streams this file rather than decoding it whole: Ogg Vorbis music.
bool IsStreamedMusic(const std::string& path);

// A 16-bit mono PCM WAV file of a sine tone, for tests and as a placeholder sound.
std::vector<uint8_t> MakeToneWav(float seconds, float frequency, int sampleRate = 22050, float amplitude = 0.3f);

}  // namespace engine
