#pragma once
// Ogg Vorbis files for the music loops: the game streams them a little at a time instead of
// decoding whole tracks at start. The loop point travels in the LOOPSTART / LOOPLENGTH comments
// (in frames), which the game's decoder honours.
#include <cstdint>
#include <string>
#include <vector>

#include "sounds/Wav.h"

namespace jamgrid::sounds {

// The quality the checked-in music is encoded at (libvorbis' -0.1..1 scale).
constexpr float MUSIC_VORBIS_QUALITY = 0.4f;

struct LoopPoints {
  uint64_t start = 0;
  uint64_t length = 0;  // 0: none stored
};

// A whole file as bytes. The same audio always gives the same bytes: a fixed stream serial number
// and no time stamps (an Ogg stream has none of its own).
std::vector<uint8_t> EncodeVorbis(const PcmAudio& audio, float quality, LoopPoints loop);

// Reads a whole file back to 16-bit samples. False with `error` set when it is not Ogg Vorbis.
bool DecodeVorbis(const std::vector<uint8_t>& bytes, PcmAudio& out, LoopPoints& loop, std::string& error);

}  // namespace jamgrid::sounds
