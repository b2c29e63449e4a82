// The short sounds: blocks knocking (one family per skin material), the box forming, buttons, the
// clear jingle and the stars of the result screen.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sounds/Instruments.h"
#include "sounds/Sounds.h"

namespace jamgrid::sounds {

namespace {

constexpr double EFFECT_HZ = EFFECT_RATE;

// Variant k of a family: the same material struck at another spot, a little higher or lower.
double VariantPitch(int variant, Rng& rng) {
  static const double steps[] = {1.0, 0.89, 1.12};
  return steps[variant % 3] * rng.Range(0.985, 1.015);
}

Mono Add(Mono a, const Mono& b, float gain, size_t at = 0) {
  if (a.size() < at + b.size()) a.resize(at + b.size(), 0.0f);
  for (size_t i = 0; i < b.size(); ++i) a[at + i] += b[i] * gain;
  return a;
}

// A little room around a dry sound, mono in and out.
Mono Roomy(const Mono& dry, double wet, double room, double tailSeconds) {
  Reverb verb(room, 0.45, EFFECT_HZ);
  Stereo in(dry.size());
  in.L = dry;
  in.R = dry;
  Stereo out = ProcessOnce(verb, in, static_cast<size_t>(tailSeconds * EFFECT_HZ));
  Mono mix(out.Size(), 0.0f);
  for (size_t i = 0; i < mix.size(); ++i)
    mix[i] = (i < dry.size() ? dry[i] : 0.0f) + static_cast<float>(wet) * 0.5f * (out.L[i] + out.R[i]);
  return mix;
}

Mono Click(int v, Rng& rng) {
  const double f = 1150 * VariantPitch(v, rng);
  Mono m = Modal({{f, 1.0, 0.022}, {f * 2.32, 0.45, 0.013}, {f * 0.46, 0.75, 0.035}, {f * 3.7, 0.2, 0.007}}, 0.18,
                 0.0008, EFFECT_HZ);
  return Add(m, NoiseBurst(0.03, 3600, 0.9, 0.004, rng, EFFECT_HZ), 2.0f);
}

Mono Wood(int v, Rng& rng) {
  const double f = 610 * VariantPitch(v, rng);
  Mono m = Modal({{f, 1.0, 0.055}, {f * 2.45, 0.42, 0.028}, {f * 4.1, 0.18, 0.014}, {f * 0.52, 0.3, 0.03}}, 0.32,
                 0.001, EFFECT_HZ);
  return Add(m, NoiseBurst(0.04, 1900, 0.7, 0.006, rng, EFFECT_HZ), 2.2f);
}

Mono Stone(int v, Rng& rng) {
  const double f = 360 * VariantPitch(v, rng);
  Mono m = Modal({{f, 1.0, 0.03}, {f * 1.73, 0.7, 0.024}, {f * 2.91, 0.45, 0.016}, {f * 4.62, 0.28, 0.009}}, 0.28,
                 0.001, EFFECT_HZ);
  return Add(m, NoiseBurst(0.08, 1300, 0.6, 0.013, rng, EFFECT_HZ), 3.0f);
}

// Neon: a soft synth blip on a note of a pentatonic scale, so a run of hits makes a small tune.
Mono Synth(int v, Rng& rng) {
  static const double notes[] = {81, 83, 86};  // A5, B5, D6
  const double f = MidiToHz(notes[v % 3]) * rng.Range(0.998, 1.002);
  const size_t len = static_cast<size_t>(0.32 * EFFECT_HZ);
  Mono m(len, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < len; ++i) {
    const double t = i / EFFECT_HZ;
    const double glide = 1 + 0.06 * std::exp(-t / 0.012);
    phase += f * glide / EFFECT_HZ;
    const double s = SineCycles(phase) + 0.3 * SineCycles(2 * phase) * std::exp(-t / 0.03) +
                     0.12 * SineCycles(3 * phase) * std::exp(-t / 0.015);
    m[i] = static_cast<float>(s * AttackDecay(t, 0.002, 0.07));
  }
  return Roomy(m, 0.25, 0.5, 0.25);
}

// Candy: a bubble pop, a sine sweeping quickly upward.
Mono Pop(int v, Rng& rng) {
  const double f0 = 430 * VariantPitch(v, rng);
  const size_t len = static_cast<size_t>(0.16 * EFFECT_HZ);
  Mono m(len, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < len; ++i) {
    const double t = i / EFFECT_HZ;
    const double f = f0 * (1 + 1.4 * (1 - std::exp(-t / 0.014)));
    phase += f / EFFECT_HZ;
    m[i] = static_cast<float>(SineCycles(phase) * AttackDecay(t, 0.0015, 0.03));
  }
  return Add(m, NoiseBurst(0.02, 5000, 1.0, 0.002, rng, EFFECT_HZ), 0.8f);
}

Mono Metal(int v, Rng& rng) {
  const double f = 1240 * VariantPitch(v, rng);
  Mono m = Modal({{f, 1.0, 0.16}, {f * 2.76, 0.45, 0.08}, {f * 5.40, 0.2, 0.04}, {f * 0.5, 0.25, 0.05}}, 1.1, 0.0008,
                 EFFECT_HZ);
  return Add(m, NoiseBurst(0.02, 4200, 1.2, 0.003, rng, EFFECT_HZ), 1.5f);
}

Mono Glass(int v, Rng& rng) {
  const double f = 2080 * VariantPitch(v, rng);
  Mono m = Modal({{f, 1.0, 0.14}, {f * 2.32, 0.35, 0.07}, {f * 3.9, 0.12, 0.035}, {f * 0.61, 0.2, 0.04}}, 1.0, 0.0006,
                 EFFECT_HZ);
  return Add(m, NoiseBurst(0.015, 6500, 1.5, 0.002, rng, EFFECT_HZ), 0.8f);
}

// Lava: a deep, soft thud with a warm rumble under it.
Mono Rumble(int /*v*/, Rng& rng) {
  const size_t len = static_cast<size_t>(0.5 * EFFECT_HZ);
  Mono m(len, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < len; ++i) {
    const double t = i / EFFECT_HZ;
    const double f = 62 + 50 * std::exp(-t / 0.04);
    phase += f / EFFECT_HZ;
    const double s = SineCycles(phase) + 0.45 * SineCycles(2 * phase) + 0.2 * SineCycles(3 * phase);
    m[i] = static_cast<float>(s * AttackDecay(t, 0.002, 0.11));
  }
  Mono noise = NoiseBurst(0.45, 320, 0.6, 0.09, rng, EFFECT_HZ);
  return Add(m, noise, 2.5f);
}

// Ocean: a drop falling into water, the pitch rising as the bubble closes.
Mono Water(int v, Rng& rng) {
  const double f0 = 640 * VariantPitch(v, rng);
  const size_t len = static_cast<size_t>(0.18 * EFFECT_HZ);
  Mono m(len, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < len; ++i) {
    const double t = i / EFFECT_HZ;
    const double f = f0 * (1 + 1.2 * (1 - std::exp(-t / 0.025)));
    phase += f / EFFECT_HZ;
    m[i] = static_cast<float>(SineCycles(phase) * AttackDecay(t, 0.003, 0.035));
  }
  m = Add(m, NoiseBurst(0.03, 2500, 0.8, 0.004, rng, EFFECT_HZ), 0.7f);
  return Roomy(m, 0.3, 0.6, 0.3);
}

// Forest: a rustle of leaves over a soft knock.
Mono Leaf(int /*v*/, Rng& rng) {
  Mono m = Modal({{300, 1.0, 0.03}, {740, 0.3, 0.015}, {1250, 0.1, 0.008}}, 0.25, 0.002, EFFECT_HZ);
  Mono rustle(static_cast<size_t>(0.25 * EFFECT_HZ), 0.0f);
  Svf bp;
  bp.Set(2600, 0.5, EFFECT_HZ);
  for (size_t i = 0; i < rustle.size(); ++i) {
    const double t = i / EFFECT_HZ;
    bp.Process(static_cast<float>(rng.Bipolar()));
    // A few quick swells, like leaves brushing one after another.
    const double flutter = 0.6 + 0.4 * SineCycles(t * 38 + 0.25);
    rustle[i] = static_cast<float>(bp.band * AttackDecay(t, 0.008, 0.045) * flutter);
  }
  return Add(m, rustle, 1.8f);
}

// The box takes shape: a breath of air rising into a soft sus2 chord (C G D fits every track's key).
Mono CubeMake(Rng& rng) {
  const size_t len = static_cast<size_t>(0.5 * EFFECT_HZ);
  Mono air(len, 0.0f);
  Svf lp;
  for (size_t i = 0; i < len; ++i) {
    const double t = i / EFFECT_HZ;
    lp.Set(400 + 5000 * std::min(1.0, t / 0.35), 0.9, EFFECT_HZ);
    lp.Process(static_cast<float>(rng.Bipolar()));
    air[i] = static_cast<float>(lp.low * SmoothGate(t, 0.3, 0.32, 0.18) * 0.5);
  }
  Mono m = air;
  const double notes[] = {72, 79, 86, 91};  // C5 G5 D6 G6
  for (int k = 0; k < 4; ++k)
    m = Add(m, Bell({MidiToHz(notes[k]), 0.4, 0.8 - 0.12 * k}, 0.45, EFFECT_HZ), 0.55f,
            static_cast<size_t>((0.26 + 0.055 * k) * EFFECT_HZ));
  return Roomy(m, 0.45, 0.75, 1.0);
}

Mono ButtonOk(Rng& rng) {
  Mono m = Pluck({MidiToHz(88), 0.05, 0.9}, 0.07, 0.5, EFFECT_HZ);                                   // E6
  m = Add(m, Pluck({MidiToHz(93), 0.08, 1.0}, 0.09, 0.5, EFFECT_HZ), 1.0f, static_cast<size_t>(0.045 * EFFECT_HZ));  // A6
  m = Add(m, NoiseBurst(0.01, 5000, 1.0, 0.0015, rng, EFFECT_HZ), 0.6f);
  return Roomy(m, 0.12, 0.4, 0.15);
}

Mono ButtonCancel(Rng& rng) {
  Mono m = Pluck({MidiToHz(81), 0.05, 0.9}, 0.07, 0.3, EFFECT_HZ);                                   // A5
  m = Add(m, Pluck({MidiToHz(76), 0.08, 0.8}, 0.09, 0.3, EFFECT_HZ), 1.0f, static_cast<size_t>(0.05 * EFFECT_HZ));   // E5
  m = Add(m, NoiseBurst(0.01, 3500, 1.0, 0.0015, rng, EFFECT_HZ), 0.5f);
  return Roomy(m, 0.12, 0.4, 0.15);
}

// The clear: a bright major arpeggio into a held chord, with a few sparkles above it.
Mono GameClear(Rng& rng) {
  Mono m;
  const double arp[] = {72, 76, 79, 84, 88};  // C5 E5 G5 C6 E6
  for (int k = 0; k < 5; ++k) {
    const size_t at = static_cast<size_t>(k * 0.085 * EFFECT_HZ);
    m = Add(m, Bell({MidiToHz(arp[k]), 0.3, 0.7 + 0.05 * k}, 0.5, EFFECT_HZ), 0.5f, at);
    m = Add(m, Pluck({MidiToHz(arp[k] - 12), 0.3, 0.6}, 0.5, 0.6, EFFECT_HZ), 0.35f, at);
  }
  const size_t chordAt = static_cast<size_t>(0.5 * EFFECT_HZ);
  for (double n : {72.0, 79.0, 84.0, 88.0, 91.0})
    m = Add(m, Bell({MidiToHz(n), 1.5, 0.75}, 1.0, EFFECT_HZ), 0.32f, chordAt);
  for (double n : {60.0, 64.0, 67.0, 71.0}) {
    Rng padRng = rng.Fork(static_cast<uint64_t>(n));
    m = Add(m, Pad({MidiToHz(n), 1.4, 0.5}, 2500, 0.25, 1.1, padRng, EFFECT_HZ), 0.5f, static_cast<size_t>(0.35 * EFFECT_HZ));
  }
  const double sparkle[] = {96, 100, 103, 98, 105, 108};  // C7 E7 G7 D7 A7 C8
  for (int k = 0; k < 6; ++k)
    m = Add(m, Bell({MidiToHz(sparkle[k]), 0.1, 0.35}, 0.25, EFFECT_HZ), 0.3f,
            static_cast<size_t>((0.7 + 0.17 * k + rng.Range(0, 0.05)) * EFFECT_HZ));
  return Roomy(m, 0.4, 0.8, 1.4);
}

// One star: a bell with its octave struck softly under it; each star a step higher.
Mono Star(int k, Rng& rng) {
  const double notes[] = {84, 88, 91};  // C6 E6 G6
  Mono m = Bell({MidiToHz(notes[k]), 0.5, 1.0}, 0.55, EFFECT_HZ);
  m = Add(m, Bell({MidiToHz(notes[k] - 12), 0.4, 0.4}, 0.5, EFFECT_HZ), 0.6f, static_cast<size_t>(0.01 * EFFECT_HZ));
  m = Add(m, Bell({MidiToHz(notes[k] + 12), 0.1, 0.25}, 0.2, EFFECT_HZ), 0.5f, static_cast<size_t>(0.06 * EFFECT_HZ));
  m = Add(m, NoiseBurst(0.04, 7000, 1.5, 0.01, rng, EFFECT_HZ), 0.4f);
  return Roomy(m, 0.35, 0.7, 0.9);
}

// All three stars: a rising pentatonic run into a shimmering chord.
Mono AllStar(Rng& rng) {
  Mono m;
  const double run[] = {84, 86, 88, 91, 93, 96, 98, 100};
  for (int k = 0; k < 8; ++k)
    m = Add(m, Bell({MidiToHz(run[k]), 0.15, 0.55 + 0.04 * k}, 0.3, EFFECT_HZ), 0.45f, static_cast<size_t>(k * 0.045 * EFFECT_HZ));
  const size_t at = static_cast<size_t>(0.4 * EFFECT_HZ);
  for (double n : {84.0, 88.0, 91.0, 96.0})
    m = Add(m, Bell({MidiToHz(n), 1.0, 0.6}, 0.8, EFFECT_HZ), 0.35f, at + static_cast<size_t>(rng.Range(0, 0.02) * EFFECT_HZ));
  return Roomy(m, 0.45, 0.8, 1.2);
}

bool Starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

Mono RenderEffect(const std::string& name, Rng& rng) {
  // Block families: block_<material>_<n>, n counting from 1.
  struct Family {
    const char* prefix;
    Mono (*make)(int, Rng&);
  };
  static const Family families[] = {{"block_click_", Click}, {"block_wood_", Wood},   {"block_stone_", Stone},
                                    {"block_synth_", Synth}, {"block_pop_", Pop},     {"block_metal_", Metal},
                                    {"block_glass_", Glass}, {"block_rumble_", Rumble}, {"block_water_", Water},
                                    {"block_leaf_", Leaf}};
  for (const auto& f : families)
    if (Starts(name, f.prefix)) return f.make(std::atoi(name.c_str() + std::strlen(f.prefix)) - 1, rng);
  if (name == "cube_make") return CubeMake(rng);
  if (name == "button_ok") return ButtonOk(rng);
  if (name == "button_cancel") return ButtonCancel(rng);
  if (name == "game_clear") return GameClear(rng);
  if (name == "star_1") return Star(0, rng);
  if (name == "star_2") return Star(1, rng);
  if (name == "star_3") return Star(2, rng);
  if (name == "all_star") return AllStar(rng);
  throw std::invalid_argument("no effect named " + name);
}

}  // namespace jamgrid::sounds
