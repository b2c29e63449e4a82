/*
 * Builds 16-bit PCM WAV files in memory and reads those, or 4-bit Microsoft ADPCM ones, back into
 * interleaved samples, with whole-file disk access beside that. Encoding writes a fixed 44-byte
 * header and then the samples, low byte first. Decoding first walks the chunks for the format and
 * the place of the data, then copies PCM or expands ADPCM. Every ADPCM block brings its own
 * predictor state, so none carries over between blocks.
 */
#include "sounds/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace jamgrid::sounds {

namespace {

// Microsoft ADPCM, as the reader expands it: a two-tap predictor chosen per block from seven fixed
// pairs, and an error step that grows and shrinks with the residual.
constexpr int MS_BLOCK_BYTES_PER_CHANNEL = 512;
const int MS_COEFS[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
// Indexed by the raw nibble, in 256ths: small residuals shrink the step to about 0.9 of itself
// (230), while nibble 8, the residual -8, triples it (768).
const int MS_ADAPT[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

struct MsState {
  int coef1 = 256, coef2 = 0;
  int delta = 16;
  int s1 = 0, s2 = 0;  // the last and the one before
};

// Integer division truncating toward zero, as the decoder does.
int MsPredict(const MsState& s) { return (s.s1 * s.coef1 + s.s2 * s.coef2) / 256; }

// The sample is computed with the old step and the old two samples before either moves on. With
// history 0, delta 16 and nibble 15, e is -1 and y is -16; the step would fall to 16 * 230 / 256 =
// 14 and is held at 16, so it never dies away.
int MsExpand(MsState& s, int nibble) {
  const int e = nibble >= 8 ? nibble - 16 : nibble;
  const int y = std::clamp(MsPredict(s) + s.delta * e, -32768, 32767);
  s.delta = std::clamp(s.delta * MS_ADAPT[nibble] / 256, 16, 65535);
  s.s2 = s.s1;
  s.s1 = y;
  return y;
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

std::vector<uint8_t> EncodePcmWav(const PcmAudio& a) {
  std::vector<uint8_t> b;
  const uint32_t dataBytes = static_cast<uint32_t>(a.samples.size() * 2);
  PutTag(b, "RIFF");
  // Counts what follows this field: 4 bytes of tag, 24 of fmt chunk, 8 of data header, then the
  // samples. 100 stereo frames give 400 data bytes and 436 here.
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

// (512 - 7) * 2 + 2 = 1012, the same for mono and stereo because a block grows with its channels.
int AdpcmFramesPerBlock(int /*channels*/) {
  // Per channel: a 7-byte header holding the first two samples, then two samples per byte.
  return (MS_BLOCK_BYTES_PER_CHANNEL - 7) * 2 + 2;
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
      // Frames per block sits behind the 16 basic bytes and a 2-byte extension size; a 16-byte PCM
      // chunk lacks it, so fpb stays 0.
      if (size >= 20) fpb = Get16(p + 26);
    } else if (std::memcmp(p, "data", 4) == 0) {
      data = p + 8;
      dataSize = size;
    }
    // An odd-sized chunk is followed by a pad byte that its size leaves out.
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
  if (format == 2 && bits == 4 && blockAlign == MS_BLOCK_BYTES_PER_CHANNEL * ch && fpb == AdpcmFramesPerBlock(ch)) {
    const size_t chs = static_cast<size_t>(ch);
    for (size_t blk = 0; blk + static_cast<size_t>(blockAlign) <= dataSize; blk += static_cast<size_t>(blockAlign)) {
      const uint8_t* p = data + blk;
      std::vector<MsState> st(chs);
      // Header fields are grouped by kind, not by channel: in stereo, predictor numbers at bytes
      // 0-1, steps at 2-5, newer samples at 6-9 and older ones at 10-13.
      for (size_t c = 0; c < chs; ++c) {
        const int k = std::min<int>(p[c], 6);
        st[c].coef1 = MS_COEFS[k][0];
        st[c].coef2 = MS_COEFS[k][1];
        st[c].delta = Get16(p + chs + 2 * c);
        st[c].s1 = static_cast<int16_t>(Get16(p + 3 * chs + 2 * c));
        st[c].s2 = static_cast<int16_t>(Get16(p + 5 * chs + 2 * c));
      }
      // The older sample plays first, though the header stores it last.
      for (size_t c = 0; c < chs; ++c) out.samples.push_back(static_cast<int16_t>(st[c].s2));
      for (size_t c = 0; c < chs; ++c) out.samples.push_back(static_cast<int16_t>(st[c].s1));
      p += 7 * chs;
      size_t c = 0;
      // High nibble first, channels in turn: a stereo byte is one frame, a mono byte two.
      for (const uint8_t* end = data + blk + blockAlign; p < end; ++p)
        for (int nib : {*p >> 4, *p & 15}) {
          out.samples.push_back(static_cast<int16_t>(MsExpand(st[c], nib)));
          c = (c + 1) % chs;
        }
    }
    return true;
  }
  error = "unsupported sample format";
  return false;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  // Written beside the target and renamed over it, so an interrupted run leaves the old file whole.
  const std::string tmp = path + ".tmp";
  {
    // The stream's scope ends before the rename, which closes the file and writes out what is
    // still buffered.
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
