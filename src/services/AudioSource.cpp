/*
 * Ties one clip to at most one device voice, whose id is -1 whenever the source holds none.
 */
#include "services/AudioSource.h"

#include <algorithm>

namespace jamgrid {

AudioSource::AudioSource(engine::AudioDevice& device, SoundClip clip, float volume, bool loop)
    : device(device), clip(std::move(clip)), volume(std::clamp(volume, 0.0f, 1.0f)), loop(loop) {}

void AudioSource::Play() {
  // Ending the old voice first means a restart does not leave two voices sounding from one source.
  Stop();
  if (!clip) return;
  voice = device.Play(clip.Id, volume, loop);
}

void AudioSource::Stop() {
  if (voice < 0) return;
  device.Stop(voice);
  // Forgetting the id makes a second Stop, such as the one from OnDestroy, do nothing.
  voice = -1;
}

bool AudioSource::IsPlaying() const { return voice >= 0 && device.IsPlaying(voice); }

float AudioSource::TimeLeft() const { return IsPlaying() ? device.TimeLeft(voice) : 0.0f; }

float AudioSource::Length() const { return device.ClipLength(clip.Id); }

void AudioSource::SetVolume(float v) {
  volume = std::clamp(v, 0.0f, 1.0f);
  if (voice >= 0) device.SetVolume(voice, volume);
}

void AudioSource::OnDestroy() { Stop(); }

}  // namespace jamgrid
