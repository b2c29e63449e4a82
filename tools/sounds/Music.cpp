// The four music loops. Each is a short piece written out below (chords, bass, an arpeggio, a
// melody or scattered bells, soft percussion for the Daily play), rendered note by note into a
// loop whose notes ring over the loop point into its start, then passed through an echo and a
// reverb that have been "playing forever", so the loop has no seam.
#include <algorithm>
#include <stdexcept>

#include "sounds/Instruments.h"
#include "sounds/Sounds.h"

namespace jamgrid::sounds {

namespace {

constexpr double MUSIC_HZ = MUSIC_RATE;

struct Chord {
  int bass;
  std::vector<int> pad;  // the voicing, low to high
};

struct MelodyNote {
  double beat, length;
  int midi;
  double velocity = 0.8;
};

enum class Voice { Pluck, EPiano, Bell };

struct Piece {
  double bpm;
  int bars;
  double beatsPerChord;
  std::vector<Chord> chords;
  double padBrightness, padGain;
  Voice arpVoice;
  std::vector<int> arpPattern;  // indexes into the chord's tones, wrapping up an octave
  double arpStep, arpGain;
  int arpOctave;
  Voice melodyVoice;
  std::vector<MelodyNote> melody;
  double melodyGain;
  std::vector<int> sparkleScale;  // scattered bell notes (MIDI), chosen from the seed
  double sparklePerBar, sparkleGain;
  bool pulse;  // soft kick on 1 and 3, shaker on the off-beats
  double delayBeats, delayFeedback, reverbRoom, reverbWet;
};

Mono Play(Voice v, const Note& n) {
  switch (v) {
    case Voice::Pluck:
      return Pluck(n, 0.9, 0.55, MUSIC_HZ);
    case Voice::EPiano:
      return EPiano(n, MUSIC_HZ);
    case Voice::Bell:
      return Bell(n, 0.9, MUSIC_HZ);
  }
  return {};
}

struct Buses {
  Stereo dry, echo, verb;
  explicit Buses(size_t n) : dry(n), echo(n), verb(n) {}
  void Add(const Mono& m, long long at, float gain, float pan, float echoSend, float verbSend) {
    MixInto(dry, m, at, gain, pan, true);
    if (echoSend > 0) MixInto(echo, m, at, gain * echoSend, pan, true);
    if (verbSend > 0) MixInto(verb, m, at, gain * verbSend, pan, true);
  }
};

Stereo Render(const Piece& p, Rng& rng) {
  const int beats = p.bars * 4;
  // The loop is a whole number of compression blocks; the tempo gives way by a hair to fit.
  const double fpb = AdpcmFramesPerBlock(2);
  const size_t frames = static_cast<size_t>(std::llround(beats * 60.0 / p.bpm * MUSIC_HZ / fpb) * fpb);
  const double spb = frames / MUSIC_HZ / beats;  // seconds per beat
  auto at = [&](double beat) { return static_cast<long long>(std::llround(beat * spb * MUSIC_HZ)); };
  auto humanize = [&](double beat) { return beat + rng.Range(-0.012, 0.012); };
  Buses bus(frames);

  const int chordCount = static_cast<int>(beats / p.beatsPerChord);
  for (int c = 0; c < chordCount; ++c) {
    const Chord& chord = p.chords[static_cast<size_t>(c) % p.chords.size()];
    const double start = c * p.beatsPerChord;
    const double held = p.beatsPerChord * spb;

    // Pad: two slightly detuned voices per note, spread left and right; each swells in over the
    // previous chord's release so the changes are seamless.
    for (int note : chord.pad)
      for (int side = -1; side <= 1; side += 2) {
        Rng voiceRng = rng.Fork(static_cast<uint64_t>(c * 1000 + note * 2 + (side > 0)));
        const double cents = side * 6.0;
        Mono m = Pad({MidiToHz(note + cents / 100), held, 1.0}, p.padBrightness, 1.4, 2.2, voiceRng, MUSIC_HZ);
        bus.Add(m, at(start) - static_cast<long long>(0.6 * MUSIC_HZ), static_cast<float>(p.padGain), 0.45f * side, 0,
                0.6f);
      }

    // Bass: the root, held, with its octave faintly above.
    bus.Add(SubBass({MidiToHz(chord.bass), held - 0.25, 0.9}, MUSIC_HZ), at(start), 0.2f, 0, 0, 0.05f);

    // Arpeggio over the chord tones.
    std::vector<int> tones = chord.pad;
    for (int& t : tones) t += 12 * p.arpOctave;
    if (p.arpGain > 0)
      for (double b = 0; b < p.beatsPerChord - 1e-9; b += p.arpStep) {
        const int step = static_cast<int>(std::llround(b / p.arpStep));
        const int idx = p.arpPattern[static_cast<size_t>(step) % p.arpPattern.size()];
        const int midi = tones[static_cast<size_t>(idx) % tones.size()] + 12 * (idx / static_cast<int>(tones.size()));
        const bool onBeat = std::fmod(b, 1.0) < 1e-9;
        const double vel = (onBeat ? 0.85 : 0.62) * rng.Range(0.9, 1.05);
        Mono m = Play(p.arpVoice, {MidiToHz(midi), p.arpStep * spb * 0.9, vel});
        bus.Add(m, at(humanize(start + b)), static_cast<float>(p.arpGain), step % 2 ? 0.3f : -0.3f, 0.35f, 0.35f);
      }
  }

  for (const MelodyNote& n : p.melody) {
    Mono m = Play(p.melodyVoice, {MidiToHz(n.midi), n.length * spb, n.velocity * rng.Range(0.92, 1.0)});
    bus.Add(m, at(humanize(n.beat)), static_cast<float>(p.melodyGain), 0.1f, 0.3f, 0.45f);
  }

  if (!p.sparkleScale.empty()) {
    int last = -1;
    for (int eighth = 0; eighth < beats * 2; ++eighth) {
      if (rng.Uniform() >= p.sparklePerBar / 8) continue;
      int pick = rng.Index(static_cast<int>(p.sparkleScale.size()));
      if (pick == last) pick = (pick + 1) % static_cast<int>(p.sparkleScale.size());
      last = pick;
      Mono m = Bell({MidiToHz(p.sparkleScale[static_cast<size_t>(pick)]), 0.4, rng.Range(0.45, 0.8)}, 1.1, MUSIC_HZ);
      // Two draws: named first, as the order of a call's arguments differs between compilers.
      const float pan = static_cast<float>(rng.Range(-0.6, 0.6));
      const long long start = at(humanize(eighth * 0.5));
      bus.Add(m, start, static_cast<float>(p.sparkleGain), pan, 0.5f, 0.6f);
    }
  }

  if (p.pulse)
    for (int b = 0; b < beats; ++b) {
      if (b % 2 == 0) bus.Add(SoftKick(b % 4 == 0 ? 0.9 : 0.7, MUSIC_HZ), at(b), 0.3f, 0, 0, 0.05f);
      Rng shakeRng = rng.Fork(static_cast<uint64_t>(b));
      bus.Add(Shaker(0.8, shakeRng, MUSIC_HZ), at(humanize(b + 0.5)), 0.1f, 0.25f, 0.15f, 0.2f);
      bus.Add(Shaker(0.4, shakeRng, MUSIC_HZ), at(humanize(b)), 0.1f, -0.25f, 0.1f, 0.2f);
    }

  // Echo, then reverb over the dry sends and the echo, each run as a loop that has been playing.
  PingPongDelay delay(p.delayBeats * spb, p.delayFeedback, 3500, MUSIC_HZ);
  Stereo echoed = ProcessLooped(delay, bus.echo, 2);
  for (size_t i = 0; i < frames; ++i) {
    bus.verb.L[i] += 0.5f * echoed.L[i];
    bus.verb.R[i] += 0.5f * echoed.R[i];
  }
  Reverb verb(p.reverbRoom, 0.4, MUSIC_HZ);
  Stereo wet = ProcessLooped(verb, bus.verb, 2);
  Stereo out(frames);
  for (size_t i = 0; i < frames; ++i) {
    out.L[i] = bus.dry.L[i] + 0.6f * echoed.L[i] + static_cast<float>(p.reverbWet) * wet.L[i];
    out.R[i] = bus.dry.R[i] + 0.6f * echoed.R[i] + static_cast<float>(p.reverbWet) * wet.R[i];
  }
  return out;
}

// Menu music of the ordinary modes: D major, an open and friendly arpeggio under a piano melody.
Piece BasicUi() {
  Piece p;
  p.bpm = 92;
  p.bars = 16;
  p.beatsPerChord = 8;
  p.chords = {{38, {54, 57, 61, 64}},   // Dmaj9
              {35, {54, 57, 61, 62}},   // Bm9
              {43, {54, 57, 59, 62}},   // Gmaj9
              {45, {52, 57, 59, 62}},   // Asus4(add9)
              {42, {52, 57, 61, 64}},   // F#m7
              {43, {54, 59, 61, 62}},   // Gmaj7#11
              {40, {54, 55, 59, 62}},   // Em9
              {45, {55, 57, 62, 64}}};  // A7sus4
  p.padBrightness = 1400;
  p.padGain = 0.16;
  p.arpVoice = Voice::Pluck;
  p.arpPattern = {0, 2, 1, 3, 2, 4, 3, 1};
  p.arpStep = 0.5;
  p.arpGain = 0.34;
  p.arpOctave = 1;
  p.melodyVoice = Voice::EPiano;
  p.melody = {{0, 1.5, 78},   {1.5, 0.5, 76}, {2, 2, 74},     {5, 1, 69},     {6, 2, 71},
              {8, 1.5, 73},   {9.5, 0.5, 74}, {10, 3, 78},    {14, 2, 76},
              {16, 1, 74},    {17, 1, 78},    {18, 2.5, 81},  {21, 1, 78},    {22, 2, 76},
              {24, 1.5, 74},  {25.5, 0.5, 76}, {26, 3, 71},   {30, 2, 69},
              {32, 1, 73},    {33, 1, 76},    {34, 2, 81},    {37, 1, 78},    {38, 2, 76},
              {40, 1, 74},    {41, 1, 73},    {42, 2, 71},    {45, 1, 78},    {46, 2, 81},
              {48, 1.5, 78},  {49.5, 0.5, 76}, {50, 1, 74},   {51, 3, 71},    {55, 1, 69},
              {56, 2, 76},    {58, 1, 74},    {59, 1, 76},    {60, 3.5, 69, 0.7}};
  p.melodyGain = 0.42;
  p.sparkleScale = {86, 88, 90, 93, 95};  // D major pentatonic, high
  p.sparklePerBar = 0.35;
  p.sparkleGain = 0.14;
  p.pulse = false;
  p.delayBeats = 0.75;
  p.delayFeedback = 0.35;
  p.reverbRoom = 0.85;
  p.reverbWet = 0.35;
  return p;
}

// In-game music of the ordinary modes: F major with a lydian colour, slow chords, a gentle pulse
// of plucks and bells scattered like stars; nothing that pulls attention from the puzzle.
Piece BasicGame() {
  Piece p;
  p.bpm = 76;
  p.bars = 16;
  p.beatsPerChord = 16;
  p.chords = {{41, {57, 60, 64, 67}},   // Fmaj9
              {38, {57, 60, 64, 65}},   // Dm9
              {46, {57, 60, 62, 64}},   // Bbmaj9#11
              {36, {55, 60, 62, 67}}};  // Csus2
  p.padBrightness = 1100;
  p.padGain = 0.14;
  p.arpVoice = Voice::Pluck;
  p.arpPattern = {0, 2, 1, 3, 4, 3, 2, 1};
  p.arpStep = 1;
  p.arpGain = 0.26;
  p.arpOctave = 1;
  p.melodyVoice = Voice::Bell;
  p.melodyGain = 0;
  p.sparkleScale = {77, 79, 81, 84, 86, 89, 91};  // F pentatonic
  p.sparklePerBar = 1.4;
  p.sparkleGain = 0.5;
  p.pulse = false;
  p.delayBeats = 1.5;
  p.delayFeedback = 0.45;
  p.reverbRoom = 0.9;
  p.reverbWet = 0.45;
  return p;
}

// Menu music of the Daily puzzle: A minor turning hopeful, a music-box melody over soft piano.
Piece DailyUi() {
  Piece p;
  p.bpm = 88;
  p.bars = 16;
  p.beatsPerChord = 8;
  p.chords = {{45, {55, 59, 60, 64}},   // Am9
              {41, {55, 57, 60, 64}},   // Fmaj9
              {36, {52, 55, 59, 60}},   // Cmaj7
              {43, {52, 57, 59, 62}},   // G6(add9)
              {38, {53, 57, 60, 64}},   // Dm9
              {46, {53, 57, 62, 64}},   // Bbmaj7#11
              {41, {52, 57, 60, 64}},   // Fmaj7
              {40, {52, 57, 59, 62}}};  // E7sus4
  p.padBrightness = 1300;
  p.padGain = 0.16;
  p.arpVoice = Voice::EPiano;
  p.arpPattern = {0, 1, 2, 3, 4, 3, 2, 1};
  p.arpStep = 0.5;
  p.arpGain = 0.2;
  p.arpOctave = 0;
  p.melodyVoice = Voice::Bell;
  p.melody = {{0, 1.5, 76},   {1.5, 0.5, 79}, {2, 2, 81},     {5, 1, 79},     {6, 2, 76},
              {8, 1.5, 72},   {9.5, 0.5, 74}, {10, 3, 76},    {14, 2, 79},
              {16, 1, 76},    {17, 1, 79},    {18, 2.5, 83},  {21, 1, 81},    {22, 2, 79},
              {24, 1.5, 74},  {25.5, 0.5, 76}, {26, 3, 71},   {30, 2, 74},
              {32, 1, 77},    {33, 1, 76},    {34, 2, 72},    {37, 1, 74},    {38, 2, 76},
              {40, 1, 74},    {41, 1, 76},    {42, 3, 81},    {46, 2, 77},
              {48, 1.5, 76},  {49.5, 0.5, 74}, {50, 1, 72},   {51, 3, 69},    {55, 1, 71},
              {56, 2, 74},    {58, 1, 71},    {59, 1, 74},    {60, 3.5, 76, 0.7}};
  p.melodyGain = 0.65;
  p.sparklePerBar = 0;
  p.sparkleGain = 0;
  p.pulse = false;
  p.delayBeats = 0.75;
  p.delayFeedback = 0.4;
  p.reverbRoom = 0.88;
  p.reverbWet = 0.4;
  return p;
}

// In-game music of the Daily puzzle: C minor, a steady pulse for playing against the clock,
// still soft: dotted echoes on the plucks, a felt kick and a brushed shaker.
Piece DailyGame() {
  Piece p;
  p.bpm = 100;
  p.bars = 16;
  p.beatsPerChord = 8;
  p.chords = {{36, {51, 55, 58, 62}},   // Cm9
              {44, {51, 55, 58, 60}},   // Abmaj9
              {39, {50, 55, 58, 65}},   // Ebmaj9
              {46, {50, 53, 55, 60}},   // Bb6(add9)
              {41, {51, 56, 60, 67}},   // Fm9
              {44, {50, 55, 60, 63}},   // Abmaj7#11
              {36, {51, 55, 58, 62}},   // Cm9
              {43, {50, 53, 55, 60}}};  // G7sus4
  p.padBrightness = 1200;
  p.padGain = 0.15;
  p.arpVoice = Voice::Pluck;
  p.arpPattern = {0, 2, 1, 3, 2, 4, 3, 2};
  p.arpStep = 0.5;
  p.arpGain = 0.32;
  p.arpOctave = 1;
  p.melodyVoice = Voice::Bell;
  p.melodyGain = 0;
  p.sparkleScale = {84, 87, 89, 91, 94, 96};  // C minor pentatonic
  p.sparklePerBar = 0.8;
  p.sparkleGain = 0.35;
  p.pulse = true;
  p.delayBeats = 0.75;
  p.delayFeedback = 0.4;
  p.reverbRoom = 0.8;
  p.reverbWet = 0.3;
  return p;
}

}  // namespace

Stereo RenderMusic(const std::string& name, Rng& rng) {
  if (name == "music_basic_ui") return Render(BasicUi(), rng);
  if (name == "music_basic_game") return Render(BasicGame(), rng);
  if (name == "music_daily_ui") return Render(DailyUi(), rng);
  if (name == "music_daily_game") return Render(DailyGame(), rng);
  throw std::invalid_argument("no music named " + name);
}

}  // namespace jamgrid::sounds
