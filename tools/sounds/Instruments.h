#pragma once
// The voices the music and effects are made of. Each renders one note as a mono buffer that starts
// at the note's onset and already contains its release tail; the caller places and pans it.
#include "sounds/Dsp.h"

namespace jamgrid::sounds {

struct Note {
  double freq = 440;     // Hz
  double length = 1;     // seconds the note is held (the tail rings on after it)
  double velocity = 1;   // 0..1
};

// Warm additive pad: harmonics rolled off above `brightnessHz`, each breathing slowly on its own,
// slow swell in and out.
Mono Pad(const Note& n, double brightnessHz, double attack, double release, Rng& rng, double rate);
// Soft electric piano: two-operator FM whose brightness fades as the note decays.
Mono EPiano(const Note& n, double rate);
// Glassy bell / music box: a few slightly inharmonic partials, upper ones dying first.
Mono Bell(const Note& n, double decay, double rate);
// Harp-like pluck: harmonic partials, the higher the faster they fade.
Mono Pluck(const Note& n, double decay, double brightness, double rate);
// Round sub bass with a touch of the octave so small speakers still carry it.
Mono SubBass(const Note& n, double rate);
// Brush-soft shaker: high band of noise, very short.
Mono Shaker(double velocity, Rng& rng, double rate);
// A felt-soft kick: falling sine, no click.
Mono SoftKick(double velocity, double rate);

// A struck object: decaying sine modes plus an optional filtered noise tap.
struct Mode {
  double freq;
  double amp;
  double tau;  // seconds to fall by 1/e
};
Mono Modal(const std::vector<Mode>& modes, double seconds, double attack, double rate);
// Band of noise with a fast attack and exponential decay (the tap or scrape of a contact).
Mono NoiseBurst(double seconds, double centreHz, double q, double tau, Rng& rng, double rate);

// Adds `src` × gain into `dst` from sample `at`; with `wrap` what runs past the end continues at
// the start (loops), otherwise it is cut.
void MixInto(Mono& dst, const Mono& src, long long at, float gain, bool wrap);
void MixInto(Stereo& dst, const Mono& src, long long at, float gain, float pan, bool wrap);

}  // namespace jamgrid::sounds
