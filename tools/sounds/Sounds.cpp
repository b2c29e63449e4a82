#include "sounds/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace jamgrid::sounds {

const std::vector<SoundInfo>& AllSounds() {
  static const std::vector<SoundInfo> sounds = {
      {"block_click_1", SoundKind::Effect, "Classic block knock"},
      {"block_click_2", SoundKind::Effect, "Classic block knock, lower"},
      {"block_click_3", SoundKind::Effect, "Classic block knock, higher"},
      {"block_wood_1", SoundKind::Effect, "Wood block knock"},
      {"block_wood_2", SoundKind::Effect, "Wood block knock, lower"},
      {"block_wood_3", SoundKind::Effect, "Wood block knock, higher"},
      {"block_stone_1", SoundKind::Effect, "Stone block knock"},
      {"block_stone_2", SoundKind::Effect, "Stone block knock, lower"},
      {"block_synth_1", SoundKind::Effect, "Neon synth blip, A"},
      {"block_synth_2", SoundKind::Effect, "Neon synth blip, B"},
      {"block_synth_3", SoundKind::Effect, "Neon synth blip, D"},
      {"block_pop_1", SoundKind::Effect, "Candy bubble pop"},
      {"block_pop_2", SoundKind::Effect, "Candy bubble pop, lower"},
      {"block_metal_1", SoundKind::Effect, "Metal block ring"},
      {"block_metal_2", SoundKind::Effect, "Metal block ring, lower"},
      {"block_metal_3", SoundKind::Effect, "Metal block ring, higher"},
      {"block_glass_1", SoundKind::Effect, "Glass block tap"},
      {"block_glass_2", SoundKind::Effect, "Glass block tap, lower"},
      {"block_rumble_1", SoundKind::Effect, "Lava block thud"},
      {"block_water_1", SoundKind::Effect, "Ocean water drop"},
      {"block_water_2", SoundKind::Effect, "Ocean water drop, lower"},
      {"block_water_3", SoundKind::Effect, "Ocean water drop, higher"},
      {"block_leaf_1", SoundKind::Effect, "Forest leaf rustle"},
      {"cube_make", SoundKind::Effect, "the box takes shape at a stage's start"},
      {"button_ok", SoundKind::Effect, "button: confirm"},
      {"button_cancel", SoundKind::Effect, "button: back or cancel"},
      {"game_clear", SoundKind::Effect, "stage cleared, gift opened, skin bought"},
      {"star_1", SoundKind::Effect, "first star won"},
      {"star_2", SoundKind::Effect, "second star won"},
      {"star_3", SoundKind::Effect, "third star won"},
      {"all_star", SoundKind::Effect, "all three stars won"},
      {"music_basic_ui", SoundKind::Music, "menu music, Tutorial, Basic and Challenge"},
      {"music_basic_game", SoundKind::Music, "in-game music, Tutorial, Basic and Challenge"},
      {"music_daily_ui", SoundKind::Music, "menu music, Daily puzzle"},
      {"music_daily_game", SoundKind::Music, "in-game music, Daily puzzle"},
  };
  return sounds;
}

const SoundInfo* FindSound(const std::string& name) {
  for (const auto& s : AllSounds())
    if (name == s.name) return &s;
  return nullptr;
}

namespace {

int16_t ToPcm(float x) {
  const double v = std::clamp(static_cast<double>(x), -1.0, 1.0) * 32767.0;
  return static_cast<int16_t>(std::lround(v));
}

// Transparent below `knee`, then bends smoothly toward `ceiling` so no peak reaches full scale.
float SoftLimit(float x, float knee, float ceiling) {
  const float a = std::fabs(x);
  if (a <= knee) return x;
  const float room = ceiling - knee;
  const float y = knee + room * std::tanh((a - knee) / room);
  return x < 0 ? -y : y;
}

// The frame around which a window of about 2 ms (both channels) holds the least energy.
size_t QuietestJoin(const Stereo& s, float gain) {
  const size_t n = s.Size();
  const size_t half = 24;
  if (n < 4 * half) return 0;
  auto energy = [&](size_t i) {
    const size_t j = i % n;
    return static_cast<double>(s.L[j] * gain) * (s.L[j] * gain) + static_cast<double>(s.R[j] * gain) * (s.R[j] * gain);
  };
  double window = 0;
  for (size_t k = 0; k < 2 * half; ++k) window += energy(n - half + k);
  double best = window;
  size_t bestAt = 0;
  for (size_t i = 1; i < n; ++i) {
    window += energy(i + half - 1) - energy(i - 1 + n - half);
    if (window < best) {
      best = window;
      bestAt = i;
    }
  }
  return bestAt;
}

double Db(double linear) { return linear > 1e-6 ? 20 * std::log10(linear) : -120; }

}  // namespace

PcmAudio FinishEffect(const Mono& in) {
  Mono m = in;
  // Remove any offset and rumble below hearing, so the sound starts and ends at rest.
  OnePole hp;
  hp.SetLowpass(30, EFFECT_RATE);
  for (float& x : m) x = hp.Highpass(x);
  float peak = 0;
  for (float x : m) peak = std::max(peak, std::fabs(x));
  const float gain = peak > 0 ? 0.8f / peak : 0.0f;
  // Trim the tail once it has fallen 66 dB below the peak.
  size_t end = m.size();
  while (end > 0 && std::fabs(m[end - 1]) * gain < 0.0005f) --end;
  const size_t fade = std::min<size_t>(end, static_cast<size_t>(0.012 * EFFECT_RATE));
  end = std::min(m.size(), end + fade);
  PcmAudio out;
  out.rate = EFFECT_RATE;
  out.channels = 1;
  out.samples.resize(end);
  for (size_t i = 0; i < end; ++i) {
    float g = gain;
    if (i + fade >= end) g *= static_cast<float>(end - i - 1) / static_cast<float>(fade);
    out.samples[i] = ToPcm(m[i] * g);
  }
  if (!out.samples.empty()) out.samples[0] = 0;
  return out;
}

PcmAudio FinishMusic(const Stereo& in) {
  const size_t n = in.Size();
  Stereo s = in;
  // High-pass at 25 Hz, run as a loop like the effects before it.
  OnePole hpL, hpR;
  hpL.SetLowpass(25, MUSIC_RATE);
  hpR.SetLowpass(25, MUSIC_RATE);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) {
      s.L[i] = hpL.Highpass(in.L[i]);
      s.R[i] = hpR.Highpass(in.R[i]);
    }
  // Every loop at the same loudness (-20 dBFS RMS), so a crossfade neither dips nor jumps.
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += s.L[i] * s.L[i] + s.R[i] * s.R[i];
  const double rms = std::sqrt(sum / std::max<size_t>(1, 2 * n));
  const float gain = rms > 0 ? static_cast<float>(0.1 / rms) : 0.0f;
  // The file starts (and so ends) at the quietest moment of the loop. A mixer that resamples a clip
  // as a whole sees silence past both ends: where the loop joins itself at full level that leaves
  // a small click on every repeat (the game streams the loop through one converter now, which sees
  // it carry on, but a quiet join also spares any other player). Where
  // both channels are near silent for a millisecond or two around the join, there is nothing for
  // it to disturb. Which moment the loop starts from does not matter: every track plays from
  // start-up and is only ever faded in.
  const size_t start = QuietestJoin(s, gain);
  PcmAudio out;
  out.rate = MUSIC_RATE;
  out.channels = 2;
  out.samples.resize(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (start + i) % n;
    out.samples[2 * i] = ToPcm(SoftLimit(s.L[j] * gain, 0.6f, 0.92f));
    out.samples[2 * i + 1] = ToPcm(SoftLimit(s.R[j] * gain, 0.6f, 0.92f));
  }
  return out;
}

Analysis Analyze(const PcmAudio& a, bool loop) {
  Analysis r;
  const size_t ch = static_cast<size_t>(std::max(1, a.channels));
  const size_t frames = a.Frames();
  r.seconds = a.rate > 0 ? static_cast<double>(frames) / a.rate : 0;
  if (frames == 0) {
    r.ok = false;
    r.problems = "empty";
    return r;
  }
  double peak = 0, sum = 0;
  for (int16_t s : a.samples) {
    const double x = s / 32768.0;
    peak = std::max(peak, std::fabs(x));
    sum += x * x;
    if (s >= 32767 || s <= -32767) ++r.clipped;
  }
  r.peakDb = Db(peak);
  r.rmsDb = Db(std::sqrt(sum / static_cast<double>(a.samples.size())));
  for (size_t c = 0; c < ch; ++c) r.startLevel = std::max(r.startLevel, std::fabs(a.samples[c] / 32768.0));
  const size_t tail = std::min(frames, static_cast<size_t>(0.01 * a.rate));
  double tailSum = 0;
  for (size_t i = (frames - tail) * ch; i < frames * ch; ++i) tailSum += std::pow(a.samples[i] / 32768.0, 2);
  r.tailRmsDb = Db(std::sqrt(tailSum / std::max<size_t>(1, tail * ch)));

  if (loop) {
    std::vector<double> steps;
    steps.reserve(frames * ch);
    for (size_t i = 0; i + 1 < frames; ++i)
      for (size_t c = 0; c < ch; ++c)
        steps.push_back(std::fabs(a.samples[(i + 1) * ch + c] - a.samples[i * ch + c]) / 32768.0);
    std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000), steps.end());
    r.typicalStep = steps[steps.size() * 999 / 1000];
    for (size_t c = 0; c < ch; ++c)
      r.seamStep = std::max(r.seamStep, std::fabs(a.samples[c] - a.samples[(frames - 1) * ch + c]) / 32768.0);
  }

  auto problem = [&](const std::string& p) {
    r.ok = false;
    r.problems += (r.problems.empty() ? "" : "; ") + p;
  };
  if (r.clipped > 0) problem("clipped samples");
  if (r.peakDb > -0.5) problem("peak too close to full scale");
  if (loop) {
    // A click is a jump across the seam larger than the music itself ever makes.
    if (r.seamStep > std::max(r.typicalStep, 0.002)) problem("jump at the loop point");
  } else {
    if (r.startLevel > 0.01) problem("does not start from silence");
    if (r.tailRmsDb > -50) problem("does not end in silence");
  }
  return r;
}

std::string Describe(const Analysis& a, bool loop) {
  char buf[256];
  if (loop)
    std::snprintf(buf, sizeof buf, "%6.2f s  peak %6.1f dBFS  rms %6.1f dBFS  clipped %zu  seam step %.4f (99.9%% step %.4f)",
                  a.seconds, a.peakDb, a.rmsDb, a.clipped, a.seamStep, a.typicalStep);
  else
    std::snprintf(buf, sizeof buf, "%6.2f s  peak %6.1f dBFS  rms %6.1f dBFS  clipped %zu  start %.4f  tail %6.1f dBFS",
                  a.seconds, a.peakDb, a.rmsDb, a.clipped, a.startLevel, a.tailRmsDb);
  std::string s = buf;
  s += a.ok ? "  ok" : "  PROBLEM: " + a.problems;
  return s;
}

double SignalToNoiseDb(const PcmAudio& reference, const PcmAudio& coded, bool treble) {
  const size_t n = std::min(reference.samples.size(), coded.samples.size());
  const size_t ch = static_cast<size_t>(std::max(1, reference.channels));
  double signal = 0, noise = 0;
  for (size_t i = ch; i < n; ++i) {
    double r = reference.samples[i], d = coded.samples[i] - r;
    if (treble) {
      // First difference: weighs each frequency by how far up it lies, as hiss is heard.
      r -= reference.samples[i - ch];
      d -= coded.samples[i - ch] - reference.samples[i - ch];
    }
    signal += r * r;
    noise += d * d;
  }
  return noise > 0 ? 10 * std::log10(signal / noise) : 120;
}

}  // namespace jamgrid::sounds
