#pragma once
// Streamed tracks mixed into one output, each at its own volume: the music of the SDL device.
// SDL2_mixer plays a single music stream; this is what fills it (through Mix_HookMusic), so the
// game's four looping tracks can all run and crossfade by volume while being read from disk a
// little at a time. Each track is converted to the output's rate, format and channels as it plays,
// so a loop joins itself inside one continuous stream.
//
// A silent track is not decoded: its place moves on by the time that passes, and it is sought to
// when it becomes audible again, so a faded-in track is where it would have been.
//
// Mix runs on the audio thread; everything else on the game thread.
#include <SDL2/SDL_audio.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/VorbisStream.h"

namespace engine {

class StreamMixer {
 public:
  static constexpr int MAX_TRACKS = 16;

  StreamMixer(int rate, SDL_AudioFormat format, int channels);
  ~StreamMixer();
  StreamMixer(const StreamMixer&) = delete;
  StreamMixer& operator=(const StreamMixer&) = delete;

  // Starts a track, silent; -1 when every slot is taken or the stream cannot be converted.
  int Add(std::unique_ptr<VorbisStream> stream, bool loop);
  void Remove(int track);
  // 0..1, applied from the next block the audio thread mixes.
  void SetVolume(int track, float volume);
  // False once a track that does not loop has played out (or its file failed), and for a removed one.
  bool Playing(int track) const;
  // Where the track's decoder stands, in its file's frames (tests).
  int64_t Position(int track) const;

  // Adds `bytes` of every audible track into `out`, which holds the output format already.
  void Mix(Uint8* out, int bytes);
  // Mix_HookMusic's callback; `mixer` is the StreamMixer.
  static void SDLCALL Callback(void* mixer, Uint8* stream, int len);

 private:
  struct Track {
    std::unique_ptr<VorbisStream> stream;
    SDL_AudioStream* convert = nullptr;
    bool loop = false;
    bool used = false;
    double owedFrames = 0;  // file frames that passed while the track was silent
    std::atomic<float> volume{0};
    std::atomic<bool> ended{false};
  };
  void MixTrack(Track& t, Uint8* out, int bytes, int volume);
  void Skip(Track& t, int bytes);

  const int rate;
  const SDL_AudioFormat format;
  const int channels;
  const int frameBytes;
  mutable std::mutex mutex;  // slots taken and freed; held by Mix for the whole block
  std::array<Track, MAX_TRACKS> tracks;
  std::vector<int16_t> decoded;
  std::vector<Uint8> converted;
};

}  // namespace engine
