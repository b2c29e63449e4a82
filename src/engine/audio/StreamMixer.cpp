/*
 * Mixes several decoded music streams into the block of output the audio thread asks for. Mix goes
 * over the tracks in use: an audible one is decoded into its converter until that holds a full
 * block, a silent one just has the passing time noted, to be made up by a seek later. The game
 * thread takes and frees slots under the same mutex that Mix holds for the whole block, while
 * volumes are atomics set without it.
 */
#include "engine/audio/StreamMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr size_t DECODE_FRAMES = 1024;  // a little at a time: about 46 ms of 22 kHz music
}

StreamMixer::StreamMixer(int rate, SDL_AudioFormat format, int channels)
    : rate(rate), format(format), channels(channels), frameBytes(SDL_AUDIO_BITSIZE(format) / 8 * channels) {}

StreamMixer::~StreamMixer() {
  std::lock_guard lock(mutex);
  for (Track& t : tracks) {
    if (t.convert) SDL_FreeAudioStream(t.convert);
    t.convert = nullptr;
  }
}

int StreamMixer::Add(std::unique_ptr<VorbisStream> stream, bool loop) {
  if (!stream) return -1;
  // The converter is made before the lock is taken, so the audio thread does not wait for it; if
  // no slot is free it must be freed again below.
  SDL_AudioStream* convert = SDL_NewAudioStream(AUDIO_S16LSB, static_cast<Uint8>(stream->Channels()),
                                                stream->Rate(), format, static_cast<Uint8>(channels), rate);
  if (!convert) return -1;
  std::lock_guard lock(mutex);
  for (int i = 0; i < MAX_TRACKS; ++i) {
    Track& t = tracks[static_cast<size_t>(i)];
    if (t.used) continue;
    t.stream = std::move(stream);
    t.convert = convert;
    t.loop = loop;
    t.owedFrames = 0;
    t.volume = 0;
    t.ended = false;
    t.used = true;
    return i;
  }
  SDL_FreeAudioStream(convert);
  return -1;
}

void StreamMixer::Remove(int track) {
  if (track < 0 || track >= MAX_TRACKS) return;
  std::unique_ptr<VorbisStream> closing;
  {
    std::lock_guard lock(mutex);
    Track& t = tracks[static_cast<size_t>(track)];
    if (!t.used) return;
    closing = std::move(t.stream);
    SDL_FreeAudioStream(t.convert);
    t.convert = nullptr;
    t.used = false;
  }
  // The file is closed outside the lock: the audio thread need not wait for it.
}

void StreamMixer::SetVolume(int track, float volume) {
  // No lock here: the volume is atomic, so a fade on the game thread does not wait for a block
  // being mixed.
  if (track >= 0 && track < MAX_TRACKS) tracks[static_cast<size_t>(track)].volume = std::clamp(volume, 0.0f, 1.0f);
}

bool StreamMixer::Playing(int track) const {
  if (track < 0 || track >= MAX_TRACKS) return false;
  std::lock_guard lock(mutex);
  const Track& t = tracks[static_cast<size_t>(track)];
  return t.used && !t.ended;
}

int64_t StreamMixer::Position(int track) const {
  if (track < 0 || track >= MAX_TRACKS) return 0;
  std::lock_guard lock(mutex);
  const Track& t = tracks[static_cast<size_t>(track)];
  return t.used ? t.stream->Position() : 0;
}

void StreamMixer::Skip(Track& t, int bytes) {
  // Output frames become file frames: 4096 bytes of 16-bit stereo are 1024 frames, which at 44100
  // Hz out and 22050 Hz in the file make 512. The count is a double so that fractions add up over
  // many blocks.
  t.owedFrames += static_cast<double>(bytes / frameBytes) * t.stream->Rate() / rate;
}

void StreamMixer::MixTrack(Track& t, Uint8* out, int bytes, int volume) {
  VorbisStream& s = *t.stream;
  if (t.owedFrames >= 1) {
    // Back to where the track would be had it been heard all along.
    const int64_t owed = static_cast<int64_t>(t.owedFrames);
    t.owedFrames -= static_cast<double>(owed);
    int64_t to = s.Position() + owed;
    // Wraps by whole passes of the loop: with a loop from 1000 to 5000, position 4500 and 1500
    // owed, 6000 becomes 1000 + 5000 % 4000 = 2000.
    if (t.loop && to >= s.LoopEnd()) to = s.LoopStart() + (to - s.LoopStart()) % (s.LoopEnd() - s.LoopStart());
    if (!t.loop && to >= s.Frames()) {
      t.ended = true;
      return;
    }
    // Samples from before the jump are dropped, or they would be heard ahead of the new place.
    SDL_AudioStreamClear(t.convert);
    if (!s.Seek(to)) {
      t.ended = true;
      return;
    }
  }
  const size_t ch = static_cast<size_t>(s.Channels());
  decoded.resize(DECODE_FRAMES * ch);
  // What is left in the converter counts first, so decoding goes on just until this block is
  // covered; any surplus waits for the next one.
  while (SDL_AudioStreamAvailable(t.convert) < bytes) {
    const size_t got = s.Read(decoded.data(), DECODE_FRAMES, t.loop);
    if (got > 0) SDL_AudioStreamPut(t.convert, decoded.data(), static_cast<int>(got * ch * sizeof(int16_t)));
    if (got < DECODE_FRAMES && (!t.loop || s.Failed())) {
      SDL_AudioStreamFlush(t.convert);  // what the converter still holds is the end of the track
      break;
    }
  }
  converted.resize(static_cast<size_t>(bytes));
  const int got = SDL_AudioStreamGet(t.convert, converted.data(), bytes);
  if (got > 0) SDL_MixAudioFormat(out, converted.data(), format, static_cast<Uint32>(got), volume);
  // A short block alone is not the end; the converter must be empty as well.
  if (got < bytes && SDL_AudioStreamAvailable(t.convert) == 0) t.ended = true;
}

void StreamMixer::Mix(Uint8* out, int bytes) {
  std::lock_guard lock(mutex);
  for (Track& t : tracks) {
    if (!t.used || t.ended) continue;
    // Volumes that round to 0 of 128, those below 1/256, count as silent and are not decoded.
    const int volume = static_cast<int>(std::lround(t.volume.load() * SDL_MIX_MAXVOLUME));
    if (volume == 0) {
      Skip(t, bytes);
    } else {
      MixTrack(t, out, bytes, volume);
    }
  }
}

void SDLCALL StreamMixer::Callback(void* mixer, Uint8* stream, int len) {
  static_cast<StreamMixer*>(mixer)->Mix(stream, len);
}

}  // namespace engine
