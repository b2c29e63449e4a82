/*
 * Keeps the list of clips and the voices playing them, and works out how loud each voice is, while
 * the sound itself is left to hooks a device may override. Play starts a channel and files a voice
 * under a new id; later calls find the voice by that id and do nothing, or answer 0 or false, once
 * it is gone. Update must be given the time passed, since it ages voices, moves fades and drops
 * finished one-shots. The null device's loaders measure how long a file lasts, which is what ends
 * its one-shots.
 */
#include "engine/audio/AudioDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/VorbisStream.h"

namespace engine {

// The id is the clip's index, so a device that keeps its own list by clip must add to it in step
// with this one.
AudioClipId AudioDevice::AddClip(const std::string& name, float length) {
  clips.push_back({name, length});
  return static_cast<AudioClipId>(clips.size()) - 1;
}

float AudioDevice::ClipLength(AudioClipId clip) const {
  if (clip < 0 || clip >= static_cast<int>(clips.size())) return 0;
  return clips[static_cast<size_t>(clip)].length;
}

std::string AudioDevice::ClipName(AudioClipId clip) const {
  if (clip < 0 || clip >= static_cast<int>(clips.size())) return "";
  return clips[static_cast<size_t>(clip)].name;
}

// The square root holds a fading one-shot louder than a straight line would: with fadeOut 2 and
// 0.5 seconds left the factor is √0.25 = 0.5, not 0.25. The stored volume is untouched, so
// unmuting brings back the right level.
float AudioDevice::EffectiveVolume(const Voice& v) const {
  if (muted) return 0;
  float vol = v.volume;
  if (v.fadeOut > 0 && !v.loop) {
    float left = std::max(0.0f, ClipLength(v.clip) - v.elapsed);
    if (left < v.fadeOut) vol *= std::sqrt(left / v.fadeOut);
  }
  return std::clamp(vol, 0.0f, 1.0f);
}

VoiceId AudioDevice::Play(AudioClipId clip, float volume, bool loop) {
  if (clip < 0 || clip >= static_cast<int>(clips.size())) return -1;
  Voice v;
  v.clip = clip;
  v.volume = v.target = std::clamp(volume, 0.0f, 1.0f);
  v.loop = loop;
  v.channel = StartChannel(clip, loop);
  // No voice is stored when the channel fails to start, so every voice in the map has a channel of
  // 0 or more.
  if (v.channel < 0) return -1;
  SetChannelVolume(v.channel, EffectiveVolume(v));
  // Ids count up and are not taken from ended voices, so a caller's old id does not reach a newer
  // voice.
  VoiceId id = nextVoice++;
  voices.emplace(id, v);
  return id;
}

VoiceId AudioDevice::PlayOneShot(AudioClipId clip, float volume, float fadeOutSeconds) {
  VoiceId id = Play(clip, volume, false);
  if (id < 0) return id;
  Voice& v = voices[id];
  v.fadeOut = std::max(0.0f, fadeOutSeconds);
  // Sent again because Play set the volume before fadeOut was known; a fade longer than the clip
  // lowers it from the first moment.
  SetChannelVolume(v.channel, EffectiveVolume(v));
  return id;
}

void AudioDevice::Stop(VoiceId voice) {
  auto it = voices.find(voice);
  if (it == voices.end()) return;
  StopChannel(it->second.channel);
  voices.erase(it);
}

void AudioDevice::StopAll() {
  for (auto& [id, v] : voices) StopChannel(v.channel);
  voices.clear();
}

void AudioDevice::SetVolume(VoiceId voice, float volume) {
  auto it = voices.find(voice);
  if (it == voices.end()) return;
  // The target moves along with the volume and the speed is cleared, so a fade under way does not
  // pull the volume off again in Update.
  it->second.volume = it->second.target = std::clamp(volume, 0.0f, 1.0f);
  it->second.fadeSpeed = 0;
  SetChannelVolume(it->second.channel, EffectiveVolume(it->second));
}

float AudioDevice::Volume(VoiceId voice) const {
  auto it = voices.find(voice);
  return it == voices.end() ? 0.0f : it->second.volume;
}

void AudioDevice::FadeTo(VoiceId voice, float target, float unitsPerSecond) {
  auto it = voices.find(voice);
  if (it == voices.end()) return;
  it->second.target = std::clamp(target, 0.0f, 1.0f);
  it->second.fadeSpeed = std::max(0.0f, unitsPerSecond);
  // At speed 0 Update would leave the volume where it is, so it jumps to the target here.
  if (it->second.fadeSpeed == 0) SetVolume(voice, target);
}

void AudioDevice::SetMuted(bool m) {
  muted = m;
  for (auto& [id, v] : voices) SetChannelVolume(v.channel, EffectiveVolume(v));
}

bool AudioDevice::IsPlaying(VoiceId voice) const { return voices.count(voice) != 0; }

float AudioDevice::TimeLeft(VoiceId voice) const {
  auto it = voices.find(voice);
  if (it == voices.end()) return 0;
  float len = ClipLength(it->second.clip);
  // A loop's elapsed time runs on past the clip's length: 7.5 seconds into a 3 second loop, fmod
  // gives 1.5 and 1.5 are left. A zero length skips this, as fmod by 0 is not a number.
  if (it->second.loop && len > 0) return len - std::fmod(it->second.elapsed, len);
  return std::max(0.0f, len - it->second.elapsed);
}

int AudioDevice::PlayingCount() const { return static_cast<int>(voices.size()); }

void AudioDevice::Update(float dt) {
  for (auto it = voices.begin(); it != voices.end();) {
    Voice& v = it->second;
    v.elapsed += dt;
    // A one-shot ends by the clock or when its channel falls silent, whichever is first. The null
    // device's channels report that they still play, so there the clock decides.
    const bool over = !v.loop && (v.elapsed >= ClipLength(v.clip) || !ChannelStillPlaying(v.channel));
    if (over) {
      StopChannel(v.channel);
      it = voices.erase(it);
      continue;
    }
    if (v.fadeSpeed > 0 && v.volume != v.target) {
      float step = v.fadeSpeed * dt;
      // The last step lands on the target instead of passing it: at speed 2 and dt 0.1 the step is
      // 0.2, so 0.9 on the way to 1 becomes exactly 1.
      if (std::fabs(v.target - v.volume) > step)
        v.volume += v.target > v.volume ? step : -step;
      else
        v.volume = v.target;
    }
    SetChannelVolume(v.channel, EffectiveVolume(v));
    ++it;
  }
}

// Length of a WAV from its header, through SDL (works without an open audio device).
static bool WavLength(SDL_RWops* rw, float& seconds) {
  SDL_AudioSpec wav;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The 1 makes SDL close rw, on failure too, so callers must not close it themselves.
  if (!SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len)) return false;
  // 16-bit stereo has 4 bytes a frame, so at 22050 Hz 88200 bytes last one second.
  int bytesPerFrame = SDL_AUDIO_BITSIZE(wav.format) / 8 * wav.channels;
  seconds = bytesPerFrame > 0 && wav.freq > 0 ? static_cast<float>(len) / (bytesPerFrame * wav.freq) : 0;
  SDL_FreeWAV(buf);
  return true;
}

bool IsStreamedMusic(const std::string& path) {
  // The match is on lower-case letters, and a bare ".ogg" with no name before it does not count.
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
}

AudioClipId NullAudioDevice::LoadClip(const std::string& path) {
  if (IsStreamedMusic(path)) {
    // Opened like the SDL device opens it, so the same files fail on both.
    std::string why;
    auto stream = VorbisStream::Open(path, &why);
    if (!stream) {
      lastError = "cannot read sound " + path + ": " + why;
      return -1;
    }
    return AddClip(path, stream->Seconds());
  }
  float seconds = 0;
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) {
    lastError = "cannot open sound " + path + ": " + SDL_GetError();
    return -1;
  }
  if (!WavLength(rw, seconds)) {
    lastError = "cannot read sound " + path + ": " + SDL_GetError();
    return -1;
  }
  return AddClip(path, seconds);
}

AudioClipId NullAudioDevice::LoadClipFromMemory(const std::string& name, const std::vector<uint8_t>& bytes) {
  float seconds = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw || !WavLength(rw, seconds)) {
    lastError = "cannot read sound " + name + ": " + SDL_GetError();
    return -1;
  }
  return AddClip(name, seconds);
}

std::vector<uint8_t> MakeToneWav(float seconds, float frequency, int rate, float amplitude) {
  // Part frames are dropped: 0.5 seconds at 22050 Hz is 11025 frames, 22050 bytes of data. A
  // negative length gives a file with a header and no samples.
  const uint32_t frames = static_cast<uint32_t>(std::max(0.0f, seconds) * rate);
  const uint32_t dataBytes = frames * 2;
  std::vector<uint8_t> out(44 + dataBytes);
  // Written byte by byte, lowest first, as WAV wants it whatever the machine's own byte order.
  auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) out[at + k] = (v >> (8 * k)) & 0xFF; };
  auto put16 = [&](size_t at, uint16_t v) { out[at] = v & 0xFF; out[at + 1] = v >> 8; };
  std::memcpy(&out[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, hence 44 − 8 = 36 plus the data.
  put32(4, 36 + dataBytes);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, static_cast<uint32_t>(rate));
  put32(28, static_cast<uint32_t>(rate) * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    float t = static_cast<float>(i) / rate;
    // A short attack and release so the placeholder does not click.
    float env = std::min({1.0f, t / 0.01f, (seconds - t) / 0.02f});
    // The amplitude must stay within −1 to 1, or the product no longer fits an int16_t.
    auto s = static_cast<int16_t>(std::sin(6.2831853f * frequency * t) * amplitude * env * 32767.0f);
    put16(44 + i * 2, static_cast<uint16_t>(s));
  }
  return out;
}

}  // namespace engine
