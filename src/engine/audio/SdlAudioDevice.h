#pragma once
// AudioDevice on SDL2_mixer: one mixer channel per voice of a short clip (WAV, decoded at load), so
// every voice has its own volume; voices of Ogg Vorbis music are streamed tracks of one StreamMixer,
// which fills SDL2_mixer's music stream, each with its own volume too.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/StreamMixer.h"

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
  std::vector<Mix_Chunk*> chunks;  // by clip; nullptr for a streamed one
  std::map<AudioClipId, std::string> streamed;  // clip -> its file
  std::unique_ptr<StreamMixer> music;
  bool opened = false;
  bool ownsSubsystem = false;
  int frequency = 44100;
  int channels = 2;
  int bytesPerSample = 2;
};

}  // namespace engine
