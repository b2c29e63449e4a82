#pragma once
// WAV files as the game's audio layer reads them: 16-bit PCM for the short effects (and, with
// --pcm, music to compare by ear). The reader also takes the 4-bit Microsoft ADPCM WAV the music
// loops once were; the music is Ogg Vorbis now (Vorbis.h), and its loops keep the ADPCM block
// length so that their loop points stay where they were.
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

// Frames of one ADPCM block of the size the reader takes.
int AdpcmFramesPerBlock(int channels);

// A whole file as bytes.
std::vector<uint8_t> EncodePcmWav(const PcmAudio& audio);

// Reads plain 16-bit PCM WAV (what EncodePcmWav writes) and the ADPCM WAV above. False with
// `error` set for anything else.
bool DecodeWav(const std::vector<uint8_t>& bytes, PcmAudio& out, std::string& error);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace jamgrid::sounds
