#include "sounds/Wav.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace jamgrid::sounds {

namespace {

constexpr int IMA_BLOCK_BYTES_PER_CHANNEL = 512;

const int STEP_TABLE[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int INDEX_TABLE[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct ImaState {
  int predictor = 0;
  int index = 0;
};

// The decoder step, shared by the encoder so both always agree on the reconstructed signal.
int ImaExpand(ImaState& s, int code) {
  const int step = STEP_TABLE[s.index];
  int diff = step >> 3;
  if (code & 1) diff += step >> 2;
  if (code & 2) diff += step >> 1;
  if (code & 4) diff += step;
  if (code & 8) diff = -diff;
  s.predictor = std::clamp(s.predictor + diff, -32768, 32767);
  s.index = std::clamp(s.index + INDEX_TABLE[code], 0, 88);
  return s.predictor;
}

// Picks the code whose reconstruction lands nearest the sample (the textbook encoder rounds the
// step down; trying all sixteen codes costs little and halves the noise on quiet passages).
int ImaCompress(const ImaState& s, int sample) {
  int best = 0;
  int bestError = -1;
  for (int code = 0; code < 16; ++code) {
    ImaState t = s;
    const int e = std::abs(ImaExpand(t, code) - sample);
    if (bestError < 0 || e < bestError) {
      bestError = e;
      best = code;
    }
  }
  return best;
}

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back((v >> (8 * k)) & 0xFF);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(tag[k]));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

int ImaFramesPerBlock(int /*channels*/) {
  // Per channel: a 4-byte header holding the first sample, then two samples per byte.
  return (IMA_BLOCK_BYTES_PER_CHANNEL - 4) * 2 + 1;
}

std::vector<uint8_t> EncodePcmWav(const PcmAudio& a) {
  std::vector<uint8_t> b;
  const uint32_t dataBytes = static_cast<uint32_t>(a.samples.size() * 2);
  PutTag(b, "RIFF");
  Put32(b, 36 + dataBytes);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, static_cast<uint16_t>(a.channels));
  Put32(b, static_cast<uint32_t>(a.rate));
  Put32(b, static_cast<uint32_t>(a.rate * a.channels * 2));
  Put16(b, static_cast<uint16_t>(a.channels * 2));
  Put16(b, 16);
  PutTag(b, "data");
  Put32(b, dataBytes);
  for (int16_t s : a.samples) Put16(b, static_cast<uint16_t>(s));
  return b;
}

std::vector<uint8_t> EncodeImaWav(const PcmAudio& a) {
  const int ch = a.channels;
  const int fpb = ImaFramesPerBlock(ch);
  const size_t frames = a.Frames();
  const size_t blocks = frames / static_cast<size_t>(fpb);
  const uint16_t blockAlign = static_cast<uint16_t>(IMA_BLOCK_BYTES_PER_CHANNEL * ch);

  std::vector<uint8_t> data;
  data.reserve(blocks * blockAlign);
  std::vector<ImaState> state(static_cast<size_t>(ch));
  auto sample = [&](size_t frame, int c) {
    return static_cast<int>(a.samples[std::min(frame, frames - 1) * static_cast<size_t>(ch) + static_cast<size_t>(c)]);
  };
  for (size_t blk = 0; blk < blocks; ++blk) {
    const size_t first = blk * static_cast<size_t>(fpb);
    for (int c = 0; c < ch; ++c) {
      ImaState& s = state[static_cast<size_t>(c)];
      s.predictor = sample(first, c);  // the header carries the first sample exactly
      Put16(data, static_cast<uint16_t>(static_cast<int16_t>(s.predictor)));
      data.push_back(static_cast<uint8_t>(s.index));
      data.push_back(0);
    }
    // Then groups of 8 samples per channel, 4 bytes each, channels taking turns.
    for (int group = 0; group < (fpb - 1) / 8; ++group) {
      for (int c = 0; c < ch; ++c) {
        ImaState& s = state[static_cast<size_t>(c)];
        for (int k = 0; k < 8; k += 2) {
          const size_t f = first + 1 + static_cast<size_t>(group * 8 + k);
          int lo = ImaCompress(s, sample(f, c));
          ImaExpand(s, lo);
          int hi = ImaCompress(s, sample(f + 1, c));
          ImaExpand(s, hi);
          data.push_back(static_cast<uint8_t>(lo | (hi << 4)));
        }
      }
    }
  }

  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, static_cast<uint32_t>(4 + 8 + 20 + 8 + 4 + 8 + data.size()));
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 20);
  Put16(b, 0x11);
  Put16(b, static_cast<uint16_t>(ch));
  Put32(b, static_cast<uint32_t>(a.rate));
  Put32(b, static_cast<uint32_t>(static_cast<uint64_t>(a.rate) * blockAlign / static_cast<unsigned>(fpb)));
  Put16(b, blockAlign);
  Put16(b, 4);
  Put16(b, 2);
  Put16(b, static_cast<uint16_t>(fpb));
  PutTag(b, "fact");
  Put32(b, 4);
  Put32(b, static_cast<uint32_t>(blocks * static_cast<size_t>(fpb)));
  PutTag(b, "data");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

bool DecodeWav(const std::vector<uint8_t>& bytes, PcmAudio& out, std::string& error) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  int format = 0, ch = 0, rate = 0, bits = 0, blockAlign = 0, fpb = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint8_t* p = bytes.data() + at;
    const size_t size = Get32(p + 4);
    if (at + 8 + size > bytes.size()) {
      error = "chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(p, "fmt ", 4) == 0 && size >= 16) {
      format = Get16(p + 8);
      ch = Get16(p + 10);
      rate = static_cast<int>(Get32(p + 12));
      blockAlign = Get16(p + 20);
      bits = Get16(p + 22);
      if (size >= 20) fpb = Get16(p + 26);
    } else if (std::memcmp(p, "data", 4) == 0) {
      data = p + 8;
      dataSize = size;
    }
    at += 8 + size + (size & 1);
  }
  if (!data || ch < 1 || ch > 2 || rate <= 0) {
    error = "missing or unusable fmt/data chunk";
    return false;
  }
  out.rate = rate;
  out.channels = ch;
  out.samples.clear();
  if (format == 1 && bits == 16) {
    for (size_t i = 0; i + 1 < dataSize; i += 2) out.samples.push_back(static_cast<int16_t>(Get16(data + i)));
    return true;
  }
  if (format != 0x11 || bits != 4 || blockAlign != IMA_BLOCK_BYTES_PER_CHANNEL * ch || fpb != ImaFramesPerBlock(ch)) {
    error = "unsupported sample format";
    return false;
  }
  std::vector<std::vector<int16_t>> chans(static_cast<size_t>(ch));
  for (size_t blk = 0; blk + static_cast<size_t>(blockAlign) <= dataSize; blk += static_cast<size_t>(blockAlign)) {
    const uint8_t* p = data + blk;
    std::vector<ImaState> st(static_cast<size_t>(ch));
    for (int c = 0; c < ch; ++c) {
      st[static_cast<size_t>(c)].predictor = static_cast<int16_t>(Get16(p));
      st[static_cast<size_t>(c)].index = std::clamp<int>(p[2], 0, 88);
      chans[static_cast<size_t>(c)].push_back(static_cast<int16_t>(st[static_cast<size_t>(c)].predictor));
      p += 4;
    }
    for (int group = 0; group < (fpb - 1) / 8; ++group)
      for (int c = 0; c < ch; ++c)
        for (int k = 0; k < 4; ++k, ++p) {
          chans[static_cast<size_t>(c)].push_back(static_cast<int16_t>(ImaExpand(st[static_cast<size_t>(c)], *p & 0xF)));
          chans[static_cast<size_t>(c)].push_back(static_cast<int16_t>(ImaExpand(st[static_cast<size_t>(c)], *p >> 4)));
        }
  }
  const size_t frames = chans[0].size();
  out.samples.resize(frames * static_cast<size_t>(ch));
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < ch; ++c) out.samples[f * static_cast<size_t>(ch) + static_cast<size_t>(c)] = chans[static_cast<size_t>(c)][f];
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  // Written beside the target and renamed over it, so an interrupted run leaves the old file whole.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) {
      error = "cannot write " + tmp;
      return false;
    }
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
      error = "write failed for " + tmp;
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + tmp + " to " + path;
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace jamgrid::sounds
