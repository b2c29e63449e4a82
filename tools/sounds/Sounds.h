#pragma once
// Every sound the game ships, how each is made, and the checks run on the result.
#include <cstdint>
#include <string>
#include <vector>

#include "sounds/Dsp.h"
#include "sounds/Wav.h"

namespace jamgrid::sounds {

constexpr int EFFECT_RATE = 22050;  // mono 16-bit PCM
constexpr int MUSIC_RATE = 22050;   // stereo Ogg Vorbis

enum class SoundKind { Effect, Music };

struct SoundInfo {
  const char* name;
  SoundKind kind;
  const char* description;
};

// In the order they are made and listed.
const std::vector<SoundInfo>& AllSounds();
const SoundInfo* FindSound(const std::string& name);

// Effects: mono float samples at EFFECT_RATE, before the final level and fade. `rng` is seeded from
// the master seed and the sound's name.
Mono RenderEffect(const std::string& name, Rng& rng);
// Music: one loop, stereo at MUSIC_RATE, its frame count a whole number of ADPCM blocks; the end
// runs straight into the start.
Stereo RenderMusic(const std::string& name, Rng& rng);

// Level, fades and 16-bit conversion.
PcmAudio FinishEffect(const Mono& samples);
PcmAudio FinishMusic(const Stereo& samples);

struct Analysis {
  double seconds = 0;
  double peakDb = -120;
  double rmsDb = -120;
  size_t clipped = 0;       // samples at full scale
  double startLevel = 0;    // |first sample|, full scale 1
  double tailRmsDb = -120;  // last 10 ms
  double seamStep = 0;      // |first − last| across the loop point (music), full scale 1
  double typicalStep = 0;   // 99.9th percentile of |x[i+1] − x[i]| inside the loop
  bool ok = true;
  std::string problems;
};
Analysis Analyze(const PcmAudio& audio, bool loop);
std::string Describe(const Analysis& a, bool loop);
// Signal against the difference between `reference` and `coded`, in dB; with `treble`, both
// tilted toward the high end first.
double SignalToNoiseDb(const PcmAudio& reference, const PcmAudio& coded, bool treble);

}  // namespace jamgrid::sounds
