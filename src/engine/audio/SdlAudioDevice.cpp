#include "engine/audio/SdlAudioDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>

namespace engine {

namespace {
constexpr int CHANNELS = 32;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (opened) {
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks) Mix_FreeChunk(c);
    Mix_CloseAudio();
  }
  if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::Open() {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      lastError = std::string("no audio device: ") + SDL_GetError();
      return false;
    }
    ownsSubsystem = true;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    lastError = std::string("audio device would not open: ") + Mix_GetError();
    return false;
  }
  opened = true;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
  Mix_AllocateChannels(CHANNELS);
  return true;
}

AudioClipId SdlAudioDevice::AddChunk(const std::string& name, Mix_Chunk* chunk) {
  const float bytesPerSecond = static_cast<float>(frequency) * channels * bytesPerSample;
  chunks.push_back(chunk);
  return AddClip(name, bytesPerSecond > 0 ? chunk->alen / bytesPerSecond : 0);
}

AudioClipId SdlAudioDevice::LoadClip(const std::string& path) {
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    lastError = "cannot read sound " + path + ": " + Mix_GetError();
    return -1;
  }
  return AddChunk(path, chunk);
}

AudioClipId SdlAudioDevice::LoadClipFromMemory(const std::string& name, const std::vector<uint8_t>& bytes) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) {
    lastError = "cannot read sound " + name + ": " + Mix_GetError();
    return -1;
  }
  return AddChunk(name, chunk);
}

int SdlAudioDevice::StartChannel(AudioClipId clip, bool loop) {
  if (clip < 0 || clip >= static_cast<int>(chunks.size())) return -1;
  int channel = Mix_PlayChannel(-1, chunks[static_cast<size_t>(clip)], loop ? -1 : 0);
  if (channel < 0) lastError = std::string("no free sound channel: ") + Mix_GetError();
  return channel;
}

void SdlAudioDevice::StopChannel(int channel) {
  if (channel >= 0) Mix_HaltChannel(channel);
}

void SdlAudioDevice::SetChannelVolume(int channel, float volume) {
  if (channel >= 0) Mix_Volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f));
}

bool SdlAudioDevice::ChannelStillPlaying(int channel) const { return channel >= 0 && Mix_Playing(channel) != 0; }

std::unique_ptr<AudioDevice> CreateAudioDevice(std::string* why) {
  const char* setting = std::getenv("JAMGRID_AUDIO");
  if (setting && std::string(setting) == "none") {
    if (why) *why = "sound off (JAMGRID_AUDIO=none)";
    return std::make_unique<NullAudioDevice>();
  }
  auto device = std::make_unique<SdlAudioDevice>();
  if (device->Open()) return device;
  if (why) *why = device->LastError() + "; playing without sound";
  return std::make_unique<NullAudioDevice>();
}

}  // namespace engine
