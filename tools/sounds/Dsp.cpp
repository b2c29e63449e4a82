/*
 * Computes oscillator, envelope, filter and echo output one sample at a time. The oscillator and
 * gate depend only on their arguments, while the filter, delay and reverb carry state between
 * calls, so samples must be fed in time order. The delay lines are ring buffers that read the
 * oldest sample before overwriting it.
 */
#include "sounds/Dsp.h"

#include <algorithm>
#include <array>

namespace jamgrid::sounds {

uint64_t HashName(const char* name) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const char* p = name; *p; ++p) {
    // The unsigned cast makes bytes above 127 hash alike whether char is signed or not.
    h ^= static_cast<unsigned char>(*p);
    h *= 1099511628211ull;
  }
  return h;
}

double MidiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

namespace {
constexpr int SINE_SIZE = 8192;
const std::array<float, SINE_SIZE + 1>& SineTable() {
  static const auto table = [] {
    std::array<float, SINE_SIZE + 1> t{};
    // The extra last entry gives t[i + 1] a valid neighbour when i is 8191.
    for (int i = 0; i <= SINE_SIZE; ++i) t[i] = static_cast<float>(std::sin(TWO_PI * i / SINE_SIZE));
    return t;
  }();
  return table;
}
}  // namespace

float SineCycles(double phase) {
  const auto& t = SineTable();
  double p = phase - std::floor(phase);
  double x = p * SINE_SIZE;
  int i = static_cast<int>(x);
  // A tiny negative phase such as -1e-20 rounds to p = 1.0 and i = 8192; stepping back makes f =
  // 1, which lands on the last entry.
  if (i >= SINE_SIZE) i = SINE_SIZE - 1;
  float f = static_cast<float>(x - i);
  return t[i] + (t[i + 1] - t[i]) * f;
}

float SmoothGate(double t, double attack, double hold, double release) {
  if (t <= 0) return 0;
  double up = attack > 0 ? std::min(1.0, t / attack) : 1.0;
  double g = 0.5 - 0.5 * std::cos(PI * up);
  // Release scales whatever level the attack has reached, so a hold shorter than the attack causes
  // no jump.
  if (t > hold) {
    double d = release > 0 ? (t - hold) / release : 1.0;
    if (d >= 1) return 0;
    g *= 0.5 + 0.5 * std::cos(PI * d);
  }
  return static_cast<float>(g);
}

void Svf::Set(double cutoffHz, double q, double rate) {
  // The tangent runs off to infinity at half the rate, so the cutoff stops just short. The
  // integrator state is left alone, which lets CubeMake call this on every sample for a sweep.
  cutoffHz = std::clamp(cutoffHz, 10.0, rate * 0.49);
  g = std::tan(PI * cutoffHz / rate);
  k = 1.0 / std::max(0.05, q);
  a1 = 1.0 / (1.0 + g * (g + k));
  a2 = g * a1;
  a3 = g * a2;
}

float Svf::Process(float x) {
  double v3 = x - ic2;
  double v1 = a1 * ic1 + a2 * v3;
  double v2 = ic2 + a2 * ic1 + a3 * v3;
  ic1 = 2 * v1 - ic1;
  ic2 = 2 * v2 - ic2;
  low = static_cast<float>(v2);
  band = static_cast<float>(v1);
  high = static_cast<float>(x - k * v1 - v2);
  return low;
}

PingPongDelay::PingPongDelay(double seconds, double fb, double dampHz, double rate)
    : bufL(std::max<size_t>(1, static_cast<size_t>(seconds * rate)), 0.0f),
      bufR(bufL.size(), 0.0f),
      feedback(static_cast<float>(fb)) {
  dampL.SetLowpass(dampHz, rate);
  dampR.SetLowpass(dampHz, rate);
}

void PingPongDelay::Process(float inL, float inR, float& outL, float& outR) {
  const float dl = bufL[pos], dr = bufR[pos];
  // The left echo feeds the right line and back, so repeats bounce across the stereo field;
  // the input enters mono-summed on one side only, which keeps the first repeat off-centre.
  bufL[pos] = 0.5f * (inL + inR) + feedback * dampR.Lowpass(dr);
  // Input reaches this line only through the left one: with N-sample lines it is heard left after
  // N and right after 2N.
  bufR[pos] = feedback * dampL.Lowpass(dl);
  pos = (pos + 1) % bufL.size();
  outL = dl;
  outR = dr;
}

float Reverb::Comb::Process(float x, float fb, float dmp) {
  float y = buf[pos];
  store = y * (1 - dmp) + store * dmp;
  buf[pos] = x + store * fb;
  pos = (pos + 1) % buf.size();
  return y;
}

float Reverb::Allpass::Process(float x) {
  float b = buf[pos];
  float y = b - x;
  buf[pos] = x + b * 0.5f;
  pos = (pos + 1) % buf.size();
  return y;
}

// A roomSize of 0 to 1 maps to feedback 0.7 to 0.98; at 1 or more the combs would stop decaying.
Reverb::Reverb(double roomSize, double damping, double rate)
    : feedback(static_cast<float>(0.7 + 0.28 * roomSize)), damp(static_cast<float>(damping)) {
  // Mutually prime-ish delay lengths (in samples at 44.1 kHz), scaled to the rate.
  static const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const int allpasses[] = {556, 441, 341, 225};
  const double scale = rate / 44100.0;
  const int spread = 23;
  for (int c : combs) {
    combL.push_back({Mono(static_cast<size_t>(c * scale), 0.0f)});
    combR.push_back({Mono(static_cast<size_t>((c + spread) * scale), 0.0f)});
  }
  for (int a : allpasses) {
    allL.push_back({Mono(static_cast<size_t>(a * scale), 0.0f)});
    allR.push_back({Mono(static_cast<size_t>((a + spread) * scale), 0.0f)});
  }
}

void Reverb::Process(float inL, float inR, float& outL, float& outR) {
  // At feedback 0.98 a comb can build a steady input up 50 times, and eight are summed, hence the
  // small gain. The output is wet only; Roomy adds the dry sound itself.
  const float in = (inL + inR) * 0.015f;
  float l = 0, r = 0;
  for (auto& c : combL) l += c.Process(in, feedback, damp);
  for (auto& c : combR) r += c.Process(in, feedback, damp);
  for (auto& a : allL) l = a.Process(l);
  for (auto& a : allR) r = a.Process(r);
  outL = l;
  outR = r;
}

}  // namespace jamgrid::sounds
