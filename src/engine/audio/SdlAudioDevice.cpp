/*
 * Plays clips through SDL2_mixer by two routes: decoded chunks go to mixer channels, Ogg Vorbis
 * files to tracks of a StreamMixer hooked in as the music. Open must succeed before clips are
 * loaded or played, since it finds the output format and creates the StreamMixer. The base class
 * calls the channel hooks with one number, whose size tells which route it belongs to. The factory
 * at the end falls back to the null device, so callers get a device either way.
 */
#include "engine/audio/SdlAudioDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>

#include "engine/audio/VorbisStream.h"

namespace engine {

namespace {
constexpr int CHANNELS = 32;
// Voices of streamed tracks are told from mixer channels by their number.
constexpr int STREAM_CHANNEL_BASE = 1000;
}

// The order matters: the hook goes first so the audio thread no longer uses the StreamMixer,
// channels are halted before their chunks are freed, and the StreamMixer is destroyed last of
// these. A device whose Open failed skips the mixer calls but still gives back the SDL subsystem
// if it started it.
SdlAudioDevice::~SdlAudioDevice() {
  if (opened) {
    Mix_HookMusic(nullptr, nullptr);  // returns once the audio thread is out of the mixer
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks) {
      if (c) Mix_FreeChunk(c);
    }
    Mix_CloseAudio();
  }
  music.reset();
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
  // The format actually opened is read back, since chunk lengths and the StreamMixer's conversion
  // both depend on it.
  Mix_QuerySpec(&frequency, &format, &channels);
  bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
  Mix_AllocateChannels(CHANNELS);
  music = std::make_unique<StreamMixer>(frequency, format, channels);
  Mix_HookMusic(StreamMixer::Callback, music.get());
  return true;
}

AudioClipId SdlAudioDevice::AddChunk(const std::string& name, Mix_Chunk* chunk) {
  // SDL2_mixer has already converted the chunk to the output format, so its length is counted in
  // output bytes: at 44100 Hz, 2 channels and 2 bytes a sample, 88200 bytes are 0.5 seconds.
  const float bytesPerSecond = static_cast<float>(frequency) * channels * bytesPerSample;
  chunks.push_back(chunk);
  return AddClip(name, bytesPerSecond > 0 ? chunk->alen / bytesPerSecond : 0);
}

AudioClipId SdlAudioDevice::LoadClip(const std::string& path) {
  if (IsStreamedMusic(path)) {
    // Checked now, so a broken file is reported at load as a WAV is; played from the file later.
    std::string why;
    auto stream = VorbisStream::Open(path, &why);
    if (!stream) {
      lastError = "cannot read sound " + path + ": " + why;
      return -1;
    }
    // The empty entry keeps chunks in step with the clip ids AddClip hands out; without it later
    // clips would play the wrong chunk.
    chunks.push_back(nullptr);
    const AudioClipId clip = AddClip(path, stream->Seconds());
    streamed[clip] = path;
    return clip;
  }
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
  if (auto it = streamed.find(clip); it != streamed.end()) {
    std::string why;
    // Each voice opens the file anew, so two voices of one track keep separate places in it.
    auto stream = VorbisStream::Open(it->second, &why);
    const int track = stream && music ? music->Add(std::move(stream), loop) : -1;
    if (track < 0) {
      lastError = "cannot stream " + it->second + (why.empty() ? ": no free music track" : ": " + why);
      return -1;
    }
    // Track 3 becomes channel 1003, well clear of the 32 mixer channels, and the other hooks
    // subtract the base again.
    return STREAM_CHANNEL_BASE + track;
  }
  // The first −1 asks for any free channel; as the loop count −1 repeats for ever and 0 plays
  // once.
  int channel = Mix_PlayChannel(-1, chunks[static_cast<size_t>(clip)], loop ? -1 : 0);
  if (channel < 0) lastError = std::string("no free sound channel: ") + Mix_GetError();
  return channel;
}

void SdlAudioDevice::StopChannel(int channel) {
  if (channel >= STREAM_CHANNEL_BASE) {
    music->Remove(channel - STREAM_CHANNEL_BASE);
  } else if (channel >= 0) {
    Mix_HaltChannel(channel);
  }
}

void SdlAudioDevice::SetChannelVolume(int channel, float volume) {
  if (channel >= STREAM_CHANNEL_BASE) {
    music->SetVolume(channel - STREAM_CHANNEL_BASE, volume);
  } else if (channel >= 0) {
    // The 0.5 rounds to the nearest of the mixer's steps: 0.3 × 128 = 38.4 gives 38.
    Mix_Volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f));
  }
}

bool SdlAudioDevice::ChannelStillPlaying(int channel) const {
  if (channel >= STREAM_CHANNEL_BASE) return music->Playing(channel - STREAM_CHANNEL_BASE);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

std::unique_ptr<AudioDevice> CreateAudioDevice(std::string* why) {
  const char* setting = std::getenv("JAMGRID_AUDIO");
  if (setting && std::string(setting) == "none") {
    if (why) *why = "sound off (JAMGRID_AUDIO=none)";
    return std::make_unique<NullAudioDevice>();
  }
  auto device = std::make_unique<SdlAudioDevice>();
  if (device->Open()) return device;
  // The reason is copied out now because the failed device, and its LastError, are destroyed on
  // return.
  if (why) *why = device->LastError() + "; playing without sound";
  return std::make_unique<NullAudioDevice>();
}

}  // namespace engine
