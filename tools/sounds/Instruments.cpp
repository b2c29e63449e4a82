/*
 * Renders single notes and hits into mono buffers, then mixes them into longer tracks. A voice
 * sizes its buffer from the note, sums sine partials or filters noise, shapes the result with an
 * envelope and passes it through the closing fade. Voices that take an Rng advance the caller's
 * source, so the order of calls affects the samples. Placing a voice in time, with gain, pan and
 * loop wrapping, is left to the mixing functions.
 */
#include "sounds/Instruments.h"

#include <algorithm>

namespace jamgrid::sounds {

namespace {
// A negative duration counts as zero, and the added sample means a buffer is never empty: 0.5 s at
// 48000 gives 24001.
size_t Samples(double seconds, double rate) { return static_cast<size_t>(std::max(0.0, seconds) * rate) + 1; }
// Partials above this fraction of the rate are left out, so nothing folds back as aliasing.
constexpr double TOP = 0.45;

// Every voice ends on a short fade to silence: however quiet a tail is where its buffer stops,
// cutting it off is a step, and a step is a click.
Mono Ended(Mono m, double rate) {
  // The fade covers the last 12 ms, or the whole buffer if that is shorter. Index i counts back
  // from the end, so the final sample is multiplied by exactly 0.
  const size_t n = std::min(m.size(), static_cast<size_t>(0.012 * rate));
  for (size_t i = 0; i < n; ++i)
    m[m.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(PI * static_cast<double>(i) / static_cast<double>(n)));
  return m;
}
}  // namespace

Mono Pad(const Note& n, double brightnessHz, double attack, double release, Rng& rng, double rate) {
  const size_t len = Samples(n.length + release, rate);
  Mono out(len, 0.0f);
  struct Partial {
    double ratio, amp, phase, wobbleRate, wobblePhase;
  };
  std::vector<Partial> parts;
  for (int k = 1; k <= 24; ++k) {
    const double f = n.freq * k;
    // Frequency only rises and amplitude only falls with k, so the first harmonic to fail either
    // test ends the search.
    if (f > rate * TOP) break;
    const double amp = std::pow(k, -1.1) * std::exp(-f / brightnessHz);
    if (amp < 1e-3) break;
    // Braced initialisers run left to right, which fixes the order of the three draws. Their
    // number depends on how many harmonics survive, so a changed pitch or brightness shifts later
    // draws from the same source; GameClear forks one per pad for this.
    parts.push_back({static_cast<double>(k), amp, rng.Uniform(), rng.Range(0.08, 0.35), rng.Uniform()});
  }
  double norm = 0;
  for (auto& p : parts) norm += p.amp;
  // Dividing by the summed amplitudes keeps the peak within the velocity. If even the fundamental
  // was dropped, the sum is 0 and the pad is silent instead of dividing by zero.
  norm = norm > 0 ? 1.0 / norm : 0;
  for (size_t i = 0; i < len; ++i) {
    const double t = i / rate;
    double s = 0;
    for (auto& p : parts) {
      // Each partial swells a little on its own: the pad seems to move without changing pitch.
      const double wob = 0.75 + 0.25 * SineCycles(p.wobblePhase + p.wobbleRate * t);
      s += p.amp * wob * SineCycles(p.phase + p.ratio * n.freq * t);
    }
    out[i] = static_cast<float>(s * norm * n.velocity * SmoothGate(t, attack, n.length, release));
  }
  return Ended(std::move(out), rate);
}

Mono EPiano(const Note& n, double rate) {
  const double release = 0.35;
  // Higher notes die sooner: 261.6 Hz gives 2.4 s and 1046.4 Hz gives 1.2 s. The frequency must be
  // above zero.
  const double decay = std::clamp(2.4 * std::pow(261.6 / n.freq, 0.5), 0.6, 3.5);
  const size_t len = Samples(n.length + release + 0.5, rate);
  Mono out(len, 0.0f);
  // Strong modulation spreads energy into higher sidebands, so high notes get a low fixed index.
  // Otherwise velocity sets the brightness, from 0.7 at velocity 0 to 1.4 at velocity 1.
  const double modIndexTop = (n.freq * 6 > rate * TOP) ? 0.6 : 1.4 * (0.5 + 0.5 * n.velocity);
  for (size_t i = 0; i < len; ++i) {
    const double t = i / rate;
    const double index = modIndexTop * std::exp(-t / 0.35) + 0.15;
    const double mod = SineCycles(n.freq * t) * index;
    // The modulator is in radians while SineCycles takes cycles, hence the division.
    double s = SineCycles(n.freq * t + mod / TWO_PI * 1.0);
    // Faint tine an octave and a fifth up: the bell-like strike of the note.
    if (n.freq * 3 < rate * TOP) s += 0.12 * std::exp(-t / 0.08) * SineCycles(3 * n.freq * t);
    double env = AttackDecay(t, 0.004, decay);
    if (t > n.length) env *= std::max(0.0, 1.0 - (t - n.length) / release);
    out[i] = static_cast<float>(s * env * n.velocity);
  }
  return Ended(std::move(out), rate);
}

Mono Bell(const Note& n, double decay, double rate) {
  static const double ratios[] = {1.0, 2.0, 2.99, 4.16, 5.43};
  static const double amps[] = {1.0, 0.45, 0.22, 0.14, 0.08};
  static const double taus[] = {1.0, 0.6, 0.4, 0.25, 0.16};
  // Long notes are capped by the decay. With length 0.3 and decay 0.5, damping starts at 0.8 s and
  // the buffer runs to 2.05 s.
  const double damped = std::min(n.length, decay * 1.2) + decay;
  const size_t len = Samples(damped + decay * 2.5, rate);
  Mono out(len, 0.0f);
  for (int k = 0; k < 5; ++k) {
    const double f = n.freq * ratios[k];
    if (f > rate * TOP) continue;
    // Multiplying by this factor per sample reaches 1/e after taus[k] * decay seconds, without an
    // exp call for every sample.
    const double fall = std::exp(-1.0 / (taus[k] * decay * rate));
    double e = amps[k];
    for (size_t i = 0; i < len; ++i, e *= fall) out[i] += static_cast<float>(e * SineCycles(f * (i / rate)));
  }
  // Damped a little after the written length so long runs of notes do not smear.
  const double tailFall = std::exp(-1.0 / (0.3 * decay * rate));
  double tail = 1;
  for (size_t i = 0; i < len; ++i) {
    const double t = i / rate;
    double env = t < 0.002 ? t / 0.002 : 1.0;
    // The tail factor starts at 1 and shrinks only past the damping point, so the envelope stays
    // continuous there.
    if (t > damped) env *= (tail *= tailFall);
    out[i] = static_cast<float>(out[i] * env * n.velocity * 0.6);
  }
  return Ended(std::move(out), rate);
}

Mono Pluck(const Note& n, double decay, double brightness, double rate) {
  const double held = std::min(n.length, decay) + 0.05;
  const size_t len = Samples(held + 1.8, rate);
  Mono out(len, 0.0f);
  double norm = 0;
  for (int k = 1; k <= 16; ++k) {
    const double f = n.freq * k * (1 + 0.0004 * k * k);  // a string's slight stretch
    if (f > rate * TOP) break;
    // Brightness 1 gives a 1/k rolloff; brightness 0 steepens the exponent to -2.5.
    const double amp = std::pow(k, -1.0 - 1.5 * (1 - brightness)) * (k == 1 ? 1.0 : 0.8);
    // Upper partials fade faster: the third has its time constant divided by 2.1.
    const double fall = std::exp(-1.0 / (decay / (1 + 0.55 * (k - 1)) * rate));
    double e = amp;
    // Once a partial has decayed below 1e-5 the rest of it is skipped, as it can only get quieter.
    for (size_t i = 0; i < len && e > 1e-5; ++i, e *= fall) out[i] += static_cast<float>(e * SineCycles(f * (i / rate)));
    norm += amp;
  }
  // Let go after the written length: the string is damped within a quarter second.
  const double tailFall = std::exp(-1.0 / (0.25 * rate));
  double tail = 1;
  for (size_t i = 0; i < len; ++i) {
    const double t = i / rate;
    double env = t < 0.003 ? t / 0.003 : 1.0;
    if (t > held) env *= (tail *= tailFall);
    out[i] = static_cast<float>(out[i] / norm * env * n.velocity);
  }
  return Ended(std::move(out), rate);
}

Mono SubBass(const Note& n, double rate) {
  const double release = 0.6;
  const size_t len = Samples(n.length + release, rate);
  Mono out(len, 0.0f);
  for (size_t i = 0; i < len; ++i) {
    const double t = i / rate;
    const double s = SineCycles(n.freq * t) + 0.25 * SineCycles(2 * n.freq * t + 0.25) +
                     0.08 * SineCycles(3 * n.freq * t);
    // The three amplitudes add up to 1.33, and 0.75 brings that to just under 1, so the peak stays
    // within the velocity.
    out[i] = static_cast<float>(s * SmoothGate(t, 0.06, n.length, release) * n.velocity * 0.75);
  }
  return Ended(std::move(out), rate);
}

Mono Shaker(double velocity, Rng& rng, double rate) {
  const size_t len = Samples(0.12, rate);
  Mono out(len, 0.0f);
  Svf bp;
  // At low rates the centre moves down to stay under half the rate: 16000 gives 6400 Hz.
  bp.Set(std::min(7500.0, rate * 0.4), 1.2, rate);
  for (size_t i = 0; i < len; ++i) {
    const double t = i / rate;
    bp.Process(static_cast<float>(rng.Bipolar()));
    const double env = AttackDecay(t, 0.006, 0.025);
    out[i] = static_cast<float>(bp.band * env * velocity);
  }
  return Ended(std::move(out), rate);
}

Mono SoftKick(double velocity, double rate) {
  const size_t len = Samples(0.45, rate);
  Mono out(len, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < len; ++i) {
    const double t = i / rate;
    const double f = 48 + 70 * std::exp(-t / 0.035);
    // The pitch drops from 118 Hz towards 48 Hz, so phase is accumulated; f * t would misplace it
    // while f is changing.
    phase += f / rate;
    const double env = AttackDecay(t, 0.003, 0.16) * (t > 0.4 ? (0.45 - t) / 0.05 : 1.0);
    out[i] = static_cast<float>(SineCycles(phase) * env * velocity);
  }
  return Ended(std::move(out), rate);
}

Mono Modal(const std::vector<Mode>& modes, double seconds, double attack, double rate) {
  const size_t len = Samples(seconds, rate);
  Mono out(len, 0.0f);
  for (auto& m : modes) {
    // Modes may come in any order, so one that is too high is skipped without ending the loop.
    if (m.freq >= rate * TOP) continue;
    const double fall = std::exp(-1.0 / (m.tau * rate));
    double e = m.amp;
    for (size_t i = 0; i < len; ++i, e *= fall) out[i] += static_cast<float>(e * SineCycles(m.freq * (i / rate)));
  }
  if (attack > 0)
    for (size_t i = 0; i < len && i / rate < attack; ++i)
      out[i] *= static_cast<float>(0.5 - 0.5 * std::cos(PI * (i / rate) / attack));
  return Ended(std::move(out), rate);
}

Mono NoiseBurst(double seconds, double centreHz, double q, double tau, Rng& rng, double rate) {
  const size_t len = Samples(seconds, rate);
  Mono out(len, 0.0f);
  Svf bp;
  bp.Set(centreHz, q, rate);
  for (size_t i = 0; i < len; ++i) {
    const double t = i / rate;
    // One draw is taken per sample, so duration and rate decide how far the caller's source
    // advances.
    bp.Process(static_cast<float>(rng.Bipolar()));
    out[i] = static_cast<float>(bp.band * AttackDecay(t, 0.0015, tau));
  }
  return Ended(std::move(out), rate);
}

// The destination never grows. Without wrap, samples outside it are dropped; with wrap, a tail
// past the end is added to the start, and a source longer than the loop overlaps itself.
void MixInto(Mono& dst, const Mono& src, long long at, float gain, bool wrap) {
  const long long n = static_cast<long long>(dst.size());
  if (n == 0) return;
  for (size_t i = 0; i < src.size(); ++i) {
    long long j = at + static_cast<long long>(i);
    if (wrap) {
      j %= n;
      // The remainder keeps the sign of j: in a loop of 100, position -3 stays -3 and becomes 97
      // here.
      if (j < 0) j += n;
    } else if (j < 0 || j >= n) {
      continue;
    }
    dst[static_cast<size_t>(j)] += src[i] * gain;
  }
}

void MixInto(Stereo& dst, const Mono& src, long long at, float gain, float pan, bool wrap) {
  // Constant-power pan, -1 left .. 1 right.
  const double a = (std::clamp(pan, -1.0f, 1.0f) + 1) * PI / 4;
  // The root of 2 makes the centre neutral: pan 0 gives gain 1 on both sides, while pan 1 gives
  // about 1.414 right and 0 left.
  MixInto(dst.L, src, at, gain * static_cast<float>(std::cos(a) * std::sqrt(2.0)), wrap);
  MixInto(dst.R, src, at, gain * static_cast<float>(std::sin(a) * std::sqrt(2.0)), wrap);
}

}  // namespace jamgrid::sounds
