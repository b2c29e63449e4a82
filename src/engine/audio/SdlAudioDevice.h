#pragma once
// AudioDevice on SDL2_mixer: one mixer channel per voice, so every voice has its own volume.
#include <vector>

#include "engine/audio/AudioDevice.h"

struct Mix_Chunk;

namespace engine {

class SdlAudioDevice : public AudioDevice {
 public:
  // Opens the audio device; Open() false (with LastError) when there is none.
  SdlAudioDevice() = default;
  ~SdlAudioDevice() override;
  bool Open();

  bool IsNull() const override { return false; }
  AudioClipId LoadClip(const std::string& path) override;
  AudioClipId LoadClipFromMemory(const std::string& name, const std::vector<uint8_t>& bytes) override;

 protected:
  int StartChannel(AudioClipId clip, bool loop) override;
  void StopChannel(int channel) override;
  void SetChannelVolume(int channel, float volume) override;
  bool ChannelStillPlaying(int channel) const override;

 private:
  AudioClipId AddChunk(const std::string& name, Mix_Chunk* chunk);
  std::vector<Mix_Chunk*> chunks;
  bool opened = false;
  bool ownsSubsystem = false;
  int frequency = 44100;
  int channels = 2;
  int bytesPerSample = 2;
};

}  // namespace engine
