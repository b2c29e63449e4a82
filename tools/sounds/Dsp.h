#pragma once
// Small signal-processing kit for the sound generator: a seeded random source, a sine table,
// envelopes, filters, a delay and a plate-like reverb. Everything is plain arithmetic on floats
// with no hidden state, so the same seed gives the same samples on every run.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jamgrid::sounds {

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2 * PI;

using Mono = std::vector<float>;

struct Stereo {
  Mono L, R;
  explicit Stereo(size_t n = 0) : L(n, 0.0f), R(n, 0.0f) {}
  size_t Size() const { return L.size(); }
};

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state(seed) {}
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // [0, 1)
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  double Bipolar() { return 2 * Uniform() - 1; }
  int Index(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // A child source for one part of the work, so adding a sound does not shift the others.
  Rng Fork(uint64_t salt) { return Rng(Next() ^ (salt * 0xD1B54A32D192ED03ull)); }

 private:
  uint64_t state;
};

// Stable hash of a name, to seed each sound from the master seed and its own name.
uint64_t HashName(const char* name);

double MidiToHz(double midi);
// sin(2π·phase) from a table with linear interpolation; phase in cycles, any value.
float SineCycles(double phase);

// Linear attack, then exponential decay with time constant `tau` (seconds).
inline float AttackDecay(double t, double attack, double tau) {
  if (t < 0) return 0;
  if (t < attack) return static_cast<float>(t / attack);
  return static_cast<float>(std::exp(-(t - attack) / tau));
}

// Smooth (raised-cosine) attack to 1, hold until `hold`, then raised-cosine release.
float SmoothGate(double t, double attack, double hold, double release);

// Topology-preserving state-variable filter (stable at any cutoff below Nyquist).
class Svf {
 public:
  void Set(double cutoffHz, double q, double rate);
  // Returns low-pass; band and high are left in the members.
  float Process(float x);
  float low = 0, band = 0, high = 0;

 private:
  double g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0;
  double ic1 = 0, ic2 = 0;
};

class OnePole {
 public:
  void SetLowpass(double cutoffHz, double rate) { a = static_cast<float>(1 - std::exp(-TWO_PI * cutoffHz / rate)); }
  float Lowpass(float x) { return z += a * (x - z); }
  float Highpass(float x) { return x - Lowpass(x); }

 private:
  float a = 1, z = 0;
};

// Stereo ping-pong echo with a darkening feedback path.
class PingPongDelay {
 public:
  PingPongDelay(double seconds, double feedback, double dampHz, double rate);
  void Process(float inL, float inR, float& outL, float& outR);

 private:
  Mono bufL, bufR;
  size_t pos = 0;
  float feedback;
  OnePole dampL, dampR;
};

// A dense, smooth reverb: parallel damped combs into series allpasses, per channel, with
// slightly different lengths left and right for width.
class Reverb {
 public:
  Reverb(double roomSize, double damping, double rate);
  void Process(float inL, float inR, float& outL, float& outR);

 private:
  struct Comb {
    Mono buf;
    size_t pos = 0;
    float store = 0;
    float Process(float x, float feedback, float damp);
  };
  struct Allpass {
    Mono buf;
    size_t pos = 0;
    float Process(float x);
  };
  std::vector<Comb> combL, combR;
  std::vector<Allpass> allL, allR;
  float feedback, damp;
};

// Runs a stateful stereo process over a loop as if it had been playing forever: the loop is fed
// through `warmups` times first, and the output of the last pass is kept. The result joins its own
// start without a seam.
template <class Fx>
Stereo ProcessLooped(Fx& fx, const Stereo& in, int warmups) {
  const size_t n = in.Size();
  Stereo out(n);
  for (int pass = 0; pass <= warmups; ++pass)
    for (size_t i = 0; i < n; ++i) fx.Process(in.L[i], in.R[i], out.L[i], out.R[i]);
  return out;
}

// The same for a one-shot: input followed by `tailSamples` of silence.
template <class Fx>
Stereo ProcessOnce(Fx& fx, const Stereo& in, size_t tailSamples) {
  Stereo out(in.Size() + tailSamples);
  for (size_t i = 0; i < out.Size(); ++i) {
    const float l = i < in.Size() ? in.L[i] : 0.0f, r = i < in.Size() ? in.R[i] : 0.0f;
    fx.Process(l, r, out.L[i], out.R[i]);
  }
  return out;
}

}  // namespace jamgrid::sounds
