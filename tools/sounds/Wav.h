#pragma once
// WAV files as the game's audio layer reads them: 16-bit PCM for the short effects (and, with
// --pcm, music to compare by ear). The 4-bit Microsoft ADPCM writer and reader remain from when the
// music loops were ADPCM WAV; the music is Ogg Vorbis now (Vorbis.h).
#include <cstdint>
#include <string>
#include <vector>

namespace jamgrid::sounds {

struct PcmAudio {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Frames of one ADPCM block of the size we write.
int AdpcmFramesPerBlock(int channels);

// Whole files as bytes.
std::vector<uint8_t> EncodePcmWav(const PcmAudio& audio);
// The frame count must be a whole number of blocks, so that a loop ends exactly on its last frame.
std::vector<uint8_t> EncodeAdpcmWav(const PcmAudio& audio);

// Reads back what the two encoders write (and any plain 16-bit PCM WAV). False with `error` set
// for anything else.
bool DecodeWav(const std::vector<uint8_t>& bytes, PcmAudio& out, std::string& error);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace jamgrid::sounds
