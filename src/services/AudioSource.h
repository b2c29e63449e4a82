#pragma once
// An audio source in the scene: one clip on one voice of the audio device, looping or once, with
// its own volume. The voice stops when the source is destroyed, so removing the object it sits on
// is enough to silence it. The device must outlive the source.
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"

namespace jamgrid {

// A loaded clip and the name it was asked for ("block_wood_1"); Id -1 when it could not be loaded.
struct SoundClip {
  engine::AudioClipId Id = -1;
  std::string Name;

  bool Valid() const { return Id >= 0; }
  explicit operator bool() const { return Valid(); }
};

class AudioSource : public engine::Component {
 public:
  AudioSource(engine::AudioDevice& device, SoundClip clip, float volume, bool loop);

  // Starts the clip from its beginning (again, when it already plays). Nothing without a clip.
  void Play();
  void Stop();
  bool IsPlaying() const;
  // Seconds until the clip (or the current pass of a loop) ends; 0 when not playing.
  float TimeLeft() const;
  float Length() const;

  // Kept while stopped and applied to the next Play; clamped to 0..1.
  float Volume() const { return volume; }
  void SetVolume(float volume);

  const SoundClip& Clip() const { return clip; }
  bool Loop() const { return loop; }
  engine::VoiceId Voice() const { return voice; }

  void OnDestroy() override;

 private:
  engine::AudioDevice& device;
  SoundClip clip;
  float volume;
  bool loop;
  engine::VoiceId voice = -1;
};

}  // namespace jamgrid
