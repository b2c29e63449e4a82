// Streamed music: the decoder's loop points, and the mixer that plays the tracks at their volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/StreamMixer.h"
#include "engine/audio/VorbisStream.h"
#include "sounds/Vorbis.h"

namespace fs = std::filesystem;
using engine::StreamMixer;
using engine::VorbisStream;
using jamgrid::sounds::PcmAudio;

namespace {

// Stereo, two tones that change every 1000 frames, so a wrong place in the file shows.
PcmAudio Tones(size_t frames) {
  PcmAudio a;
  a.rate = 22050;
  a.channels = 2;
  for (size_t i = 0; i < frames; ++i) {
    // The integer division steps the pitch: frames 0 to 999 are at 220 Hz, 1000 to 1999 at 275 Hz,
    // and so on.
    const double f = 220.0 * (1 + static_cast<double>(i / 1000) * 0.25);
    const double t = static_cast<double>(i) / a.rate;
    a.samples.push_back(static_cast<int16_t>(8000 * std::sin(2 * M_PI * f * t)));
    a.samples.push_back(static_cast<int16_t>(6000 * std::sin(2 * M_PI * f * 1.5 * t)));
  }
  return a;
}

// A temporary Ogg file that lives as long as this object. The process id keeps parallel runs
// apart, and the name keeps files of one run apart. A failed write is recorded as a test failure
// but does not stop the constructor.
struct OggFile {
  fs::path path;
  OggFile(const std::string& name, const PcmAudio& audio, jamgrid::sounds::LoopPoints loop) {
    path = fs::temp_directory_path() / ("jamgrid-stream-" + std::to_string(getpid()) + "-" + name + ".ogg");
    const auto bytes = jamgrid::sounds::EncodeVorbis(audio, 0.4f, loop);
    std::string error;
    EXPECT_TRUE(jamgrid::sounds::WriteFile(path.string(), bytes, error)) << error;
  }
  ~OggFile() { fs::remove(path); }
};

// Read counts frames, the vector counts samples, hence the factor of the channel count. The result
// is cut to what was really read, so a short vector means the stream ended.
std::vector<int16_t> ReadAll(VorbisStream& s, size_t frames, bool loop) {
  std::vector<int16_t> out(frames * static_cast<size_t>(s.Channels()));
  out.resize(s.Read(out.data(), frames, loop) * static_cast<size_t>(s.Channels()));
  return out;
}

}  // namespace

TEST(MusicStream, LoopsBetweenItsStoredLoopPoints) {
  // The loop is given as start and length, so 1000 and 5000 make it end at frame 6000, short of
  // the file's 8000.
  const OggFile file("loop", Tones(8000), {1000, 5000});
  std::string why;
  auto straight = VorbisStream::Open(file.path.string(), &why);
  ASSERT_TRUE(straight) << why;
  EXPECT_EQ(straight->Frames(), 8000);
  EXPECT_EQ(straight->LoopStart(), 1000);
  EXPECT_EQ(straight->LoopEnd(), 6000);
  // Asks for more than the file holds. Without looping the loop points are ignored and all 8000
  // frames come out, which then serve as the reference.
  const std::vector<int16_t> once = ReadAll(*straight, 9000, false);
  ASSERT_EQ(once.size(), 8000u * 2) << "without looping it stops at the end of the file";

  auto looped = VorbisStream::Open(file.path.string(), &why);
  ASSERT_TRUE(looped);
  // Read in uneven pieces, as an audio callback would.
  std::vector<int16_t> got;
  // 12500 frames in all. The third piece runs from 3700 to 6200 and the fifth from 10300 to 11200,
  // so both jumps back, at 6000 and 11000, fall in the middle of a read.
  for (size_t piece : {700, 3000, 2500, 4100, 900, 1300}) {
    const std::vector<int16_t> part = ReadAll(*looped, piece, true);
    ASSERT_EQ(part.size(), piece * 2);
    got.insert(got.end(), part.begin(), part.end());
  }
  // The expected sound is the opening 6000 frames followed by two passes of frames 1000 to 6000,
  // cut to the length that was read.
  std::vector<int16_t> want(once.begin(), once.begin() + 6000 * 2);
  for (int pass = 0; pass < 2; ++pass) want.insert(want.end(), once.begin() + 1000 * 2, once.begin() + 6000 * 2);
  want.resize(got.size());
  size_t differing = 0;
  // Allows a difference of one for rounding, and counts mismatches so that a misplaced loop gives
  // one failure rather than thousands.
  for (size_t i = 0; i < got.size(); ++i) differing += std::abs(got[i] - want[i]) > 1;
  EXPECT_EQ(differing, 0u);
  // 6500 frames were played after the first pass; modulo 5000 that is 1500, so the position is
  // 2500.
  EXPECT_EQ(looped->Position(), 1000 + (12500 - 6000) % 5000);
}

TEST(MusicStream, LoopPointsItCannotHonourMeanTheWholeFile) {
  // In a file of 3000 frames these are a start beyond the end, a loop running past the end, and a
  // loop of no length. All three fall back to 0 and 3000.
  for (jamgrid::sounds::LoopPoints loop : {jamgrid::sounds::LoopPoints{9000, 100}, {100, 9000}, {0, 0}}) {
    SCOPED_TRACE(std::to_string(loop.start) + "+" + std::to_string(loop.length));
    const OggFile file("bad", Tones(3000), loop);
    std::string why;
    auto s = VorbisStream::Open(file.path.string(), &why);
    ASSERT_TRUE(s) << why;
    EXPECT_EQ(s->LoopStart(), 0);
    EXPECT_EQ(s->LoopEnd(), 3000);
  }
  const fs::path notOgg = fs::temp_directory_path() / ("jamgrid-stream-" + std::to_string(getpid()) + ".ogg");
  std::string error;
  ASSERT_TRUE(jamgrid::sounds::WriteFile(notOgg.string(), {'R', 'I', 'F', 'F', 0, 0, 0, 0}, error));
  std::string why;
  EXPECT_FALSE(VorbisStream::Open(notOgg.string(), &why));
  EXPECT_NE(why.find("not an Ogg Vorbis file"), std::string::npos) << why;
  EXPECT_FALSE(VorbisStream::Open("/nonexistent/music.ogg", &why));
  fs::remove(notOgg);
}

// Four tracks always run, three of them silent: those are not decoded, yet come back in where
// they would be had they been heard; a track's volume scales what it adds.
TEST(MusicStream, SilentTracksKeepTheirPlaceWithoutDecodingAndVolumesScale) {
  // The file is at 22050 Hz and the mixer at 44100, so one block of 1024 output frames uses about
  // 512 frames of the file.
  const OggFile file("mix", Tones(44100), {0, 44100});
  const int rate = 44100, block = 1024;
  StreamMixer mixer(rate, AUDIO_S16SYS, 2);
  std::string why;
  const int loud = mixer.Add(VorbisStream::Open(file.path.string(), &why), true);
  const int quiet = mixer.Add(VorbisStream::Open(file.path.string(), &why), true);
  ASSERT_GE(loud, 0);
  ASSERT_GE(quiet, 0);
  mixer.SetVolume(loud, 1);
  std::vector<int16_t> out(block * 2);
  // The length is in bytes: two channels of two bytes make four per frame.
  for (int i = 0; i < 40; ++i) mixer.Mix(reinterpret_cast<Uint8*>(out.data()), block * 4);  // 0.93 s
  EXPECT_EQ(mixer.Position(quiet), 0) << "a silent track is not decoded";
  // Positions are in file frames: 40 blocks use 20480, and the decoder must have gone beyond that.
  EXPECT_GT(mixer.Position(loud), 40 * block / 2);

  // Faded in, it plays from where the loud one is (they started together): the same samples.
  mixer.SetVolume(loud, 0);
  mixer.SetVolume(quiet, 1);
  // Mix adds to what the buffer already holds, so it has to be zeroed before a block that will be
  // compared.
  std::vector<int16_t> a(block * 2, 0);
  mixer.Mix(reinterpret_cast<Uint8*>(a.data()), block * 4);
  // The same block of the file heard alone from the start.
  auto reference = VorbisStream::Open(file.path.string(), &why);
  StreamMixer solo(rate, AUDIO_S16SYS, 2);
  const int only = solo.Add(std::move(reference), true);
  solo.SetVolume(only, 1);
  std::vector<int16_t> ref(block * 2);
  // Forty blocks to reach the same place and one more to compare; clearing on each pass leaves
  // just the last block in the buffer.
  for (int i = 0; i < 41; ++i) {
    std::fill(ref.begin(), ref.end(), 0);
    solo.Mix(reinterpret_cast<Uint8*>(ref.data()), block * 4);
  }
  // Compares the energy of the difference with that of the signal. Up to one percent is accepted,
  // so small resampling differences pass while a track at the wrong place does not.
  double diff = 0, level = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    diff += std::pow(a[i] - ref[i], 2);
    level += std::pow(ref[i], 2);
  }
  EXPECT_LT(diff, level * 0.01) << "the faded-in track is not where it should be";

  // Half the volume, half the amplitude.
  StreamMixer halfMixer(rate, AUDIO_S16SYS, 2);
  const int half = halfMixer.Add(VorbisStream::Open(file.path.string(), &why), true);
  halfMixer.SetVolume(half, 0.5f);
  StreamMixer fullMixer(rate, AUDIO_S16SYS, 2);
  const int full = fullMixer.Add(VorbisStream::Open(file.path.string(), &why), true);
  fullMixer.SetVolume(full, 1);
  std::vector<int16_t> h(block * 2, 0), f(block * 2, 0);
  halfMixer.Mix(reinterpret_cast<Uint8*>(h.data()), block * 4);
  fullMixer.Mix(reinterpret_cast<Uint8*>(f.data()), block * 4);
  // Both mixers start at the beginning of the same file, so the ratio of summed absolute samples
  // is the ratio of their volumes.
  double hs = 0, fs2 = 0;
  for (size_t i = 0; i < h.size(); ++i) {
    hs += std::abs(h[i]);
    fs2 += std::abs(f[i]);
  }
  EXPECT_NEAR(hs / fs2, 0.5, 0.02);

  // Removing one track must leave the other's id valid and that track playing.
  mixer.Remove(loud);
  EXPECT_FALSE(mixer.Playing(loud));
  EXPECT_TRUE(mixer.Playing(quiet));
}
