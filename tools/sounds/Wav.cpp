/*
 * Packs 16-bit samples into WAV bytes and unpacks them again, next to two file helpers that know
 * nothing of the format. The PCM encoder puts the samples behind a fixed header. The ADPCM encoder
 * searches each block and channel for the predictor and starting step with the least squared
 * error, running the same MsExpand as the decoder, so both stay in step. DecodeWav walks all
 * chunks before it turns out samples. Failures come back as false with a message in `error`.
 */
#include "sounds/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace jamgrid::sounds {

namespace {

// Microsoft ADPCM: a two-tap predictor chosen per block from seven fixed pairs, and an error step
// that grows and shrinks with the residual. For soft, dark music a two-tap predictor leaves a far
// smaller residual than IMA's "same as the last sample", so the coding noise is much lower.
constexpr int MS_BLOCK_BYTES_PER_CHANNEL = 512;
// A block names its pair by index, so order and values must match on both sides. They are in
// 256ths: {512, -256} continues a straight line, so 100 followed by 110 predicts (110 * 512 - 100
// * 256) / 256 = 120.
const int MS_COEFS[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
// Indexed by the raw nibble: entries 8 to 15 belong to the codes -8 to -1. In 256ths, so small
// codes shrink the step and large ones grow it.
const int MS_ADAPT[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

struct MsState {
  int coef1 = 256, coef2 = 0;
  int delta = 16;
  int s1 = 0, s2 = 0;  // the last and the one before
};

// Integer division truncating toward zero, as the decoder does.
int MsPredict(const MsState& s) { return (s.s1 * s.coef1 + s.s2 * s.coef2) / 256; }

// Reads the nibble as a signed code from -8 to 7. The sample uses the old step, and only then is
// the step adapted for the next one. With prediction 100, step 16 and nibble 13 the code is -3 and
// the result 52; the step becomes 16 * 230 / 256 = 14, lifted to 16 so that it cannot shrink to
// zero.
int MsExpand(MsState& s, int nibble) {
  const int e = nibble >= 8 ? nibble - 16 : nibble;
  const int y = std::clamp(MsPredict(s) + s.delta * e, -32768, 32767);
  s.delta = std::clamp(s.delta * MS_ADAPT[nibble] / 256, 16, 65535);
  s.s2 = s.s1;
  s.s1 = y;
  return y;
}

// The nibble whose reconstruction lands nearest `x`.
int MsChoose(const MsState& s, int x) {
  const int pred = MsPredict(s);
  // Rounding the residual over the step gives the likely code; its neighbours are tried too,
  // because the 16-bit clamp can change which one lands closest. Prediction 100, step 16 and x =
  // 150 give 3: codes 2, 3 and 4 miss by 18, 2 and 14, so 3 stays. On a tie the lower code wins.
  const int e = std::clamp(static_cast<int>(std::lround(static_cast<double>(x - pred) / s.delta)), -8, 7);
  int best = e, bestError = -1;
  for (int t = std::max(-8, e - 1); t <= std::min(7, e + 1); ++t) {
    const int err = std::abs(std::clamp(pred + s.delta * t, -32768, 32767) - x);
    if (bestError < 0 || err < bestError) {
      bestError = err;
      best = t;
    }
  }
  return best & 15;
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
  // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the fmt chunk and 8
  // for the data header make 36.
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

int AdpcmFramesPerBlock(int /*channels*/) {
  // Per channel: a 7-byte header holding the first two samples, then two samples per byte.
  return (MS_BLOCK_BYTES_PER_CHANNEL - 7) * 2 + 2;
}

std::vector<uint8_t> EncodeAdpcmWav(const PcmAudio& a) {
  const int ch = a.channels;
  const size_t chs = static_cast<size_t>(ch);
  const int fpb = AdpcmFramesPerBlock(ch);
  const size_t frames = a.Frames();
  const size_t blocks = frames / static_cast<size_t>(fpb);
  const uint16_t blockAlign = static_cast<uint16_t>(MS_BLOCK_BYTES_PER_CHANNEL * ch);
  auto x = [&](size_t frame, size_t c) { return static_cast<int>(a.samples[frame * chs + c]); };

  std::vector<uint8_t> data;
  data.reserve(blocks * blockAlign);
  std::vector<int> lastDelta(chs, 16);
  std::vector<std::vector<int>> nibbles(chs, std::vector<int>(static_cast<size_t>(fpb - 2)));
  std::vector<int> predictor(chs), delta(chs);
  for (size_t blk = 0; blk < blocks; ++blk) {
    const size_t first = blk * static_cast<size_t>(fpb);
    for (size_t c = 0; c < chs; ++c) {
      // Try every predictor pair with a few starting steps and keep the one with the least error.
      long long bestError = -1;
      std::vector<int> trial(static_cast<size_t>(fpb - 2));
      // The step that ended the channel's previous block is the first guess. It is copied because
      // lastDelta[c] changes at each improvement. A value of 40 tries 40, 20, 16 (10 raised to the
      // minimum) and 80.
      const int d0 = lastDelta[c];
      const int deltas[] = {d0, std::max(16, d0 / 2), std::max(16, d0 / 4), std::min(65535, d0 * 2)};
      for (int k = 0; k < 7; ++k)
        for (int d : deltas) {
          MsState st;
          st.coef1 = MS_COEFS[k][0];
          st.coef2 = MS_COEFS[k][1];
          st.delta = d;
          st.s2 = x(first, c);
          st.s1 = x(first + 1, c);
          long long error = 0;
          // Gives up once the error reaches the best so far. The half-filled trial is then not
          // copied, since the test below wants a strictly smaller error; the first candidate has
          // no rival and runs to the end.
          for (int i = 0; i < fpb - 2 && (bestError < 0 || error < bestError); ++i) {
            const int target = x(first + 2 + static_cast<size_t>(i), c);
            const int n = MsChoose(st, target);
            // Expanding here makes the next prediction start from the rebuilt sample, as in the
            // decoder, so coding errors do not pile up unseen.
            const long long e = MsExpand(st, n) - target;
            error += e * e;
            trial[static_cast<size_t>(i)] = n;
          }
          if (bestError < 0 || error < bestError) {
            bestError = error;
            nibbles[c] = trial;
            predictor[c] = k;
            delta[c] = d;
            lastDelta[c] = st.delta;
          }
        }
    }
    // The header is grouped by field, then by channel, 7 bytes per channel in all. The second
    // sample goes before the first, matching the s1, s2 order in DecodeWav.
    for (size_t c = 0; c < chs; ++c) data.push_back(static_cast<uint8_t>(predictor[c]));
    for (size_t c = 0; c < chs; ++c) Put16(data, static_cast<uint16_t>(delta[c]));
    for (size_t c = 0; c < chs; ++c) Put16(data, static_cast<uint16_t>(static_cast<int16_t>(x(first + 1, c))));
    for (size_t c = 0; c < chs; ++c) Put16(data, static_cast<uint16_t>(static_cast<int16_t>(x(first, c))));
    // Nibbles high first; in stereo each byte holds one frame, left high.
    std::vector<int> flat;
    flat.reserve(static_cast<size_t>(fpb - 2) * chs);
    for (size_t i = 0; i < static_cast<size_t>(fpb - 2); ++i)
      for (size_t c = 0; c < chs; ++c) flat.push_back(nibbles[c][i]);
    for (size_t i = 0; i + 1 < flat.size(); i += 2) data.push_back(static_cast<uint8_t>((flat[i] << 4) | flat[i + 1]));
  }

  std::vector<uint8_t> b;
  const uint32_t fmtSize = 16 + 2 + 32;
  PutTag(b, "RIFF");
  Put32(b, static_cast<uint32_t>(4 + 8 + fmtSize + 8 + 4 + 8 + data.size()));
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, fmtSize);
  Put16(b, 2);
  Put16(b, static_cast<uint16_t>(ch));
  Put32(b, static_cast<uint32_t>(a.rate));
  // Average bytes per second, rounded down: 44,100 Hz stereo gives 44,100 * 1,024 / 1,012 =
  // 44,622.
  Put32(b, static_cast<uint32_t>(static_cast<uint64_t>(a.rate) * blockAlign / static_cast<unsigned>(fpb)));
  Put16(b, blockAlign);
  Put16(b, 4);
  Put16(b, 32);
  Put16(b, static_cast<uint16_t>(fpb));
  Put16(b, 7);
  for (const auto& pair : MS_COEFS) {
    Put16(b, static_cast<uint16_t>(static_cast<int16_t>(pair[0])));
    Put16(b, static_cast<uint16_t>(static_cast<int16_t>(pair[1])));
  }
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
    // Chunks start on even offsets, so an odd size is followed by one pad byte: size 5 moves on by
    // 14.
    at += 8 + size + (size & 1);
  }
  // Judged after the walk, so fmt and data may come in either order. A rate beyond the int range
  // turns negative and is refused here.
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
  // Accepts just the layout EncodeAdpcmWav writes: blocks of 512 bytes for mono and 1,024 for
  // stereo, 1,012 frames each.
  if (format == 2 && bits == 4 && blockAlign == MS_BLOCK_BYTES_PER_CHANNEL * ch && fpb == AdpcmFramesPerBlock(ch)) {
    const size_t chs = static_cast<size_t>(ch);
    for (size_t blk = 0; blk + static_cast<size_t>(blockAlign) <= dataSize; blk += static_cast<size_t>(blockAlign)) {
      const uint8_t* p = data + blk;
      std::vector<MsState> st(chs);
      for (size_t c = 0; c < chs; ++c) {
        // The index comes from the file, so it is capped to stay inside MS_COEFS.
        const int k = std::min<int>(p[c], 6);
        st[c].coef1 = MS_COEFS[k][0];
        st[c].coef2 = MS_COEFS[k][1];
        st[c].delta = Get16(p + chs + 2 * c);
        st[c].s1 = static_cast<int16_t>(Get16(p + 3 * chs + 2 * c));
        st[c].s2 = static_cast<int16_t>(Get16(p + 5 * chs + 2 * c));
      }
      // s2 is the older sample, so it is put out for each channel before s1.
      for (size_t c = 0; c < chs; ++c) out.samples.push_back(static_cast<int16_t>(st[c].s2));
      for (size_t c = 0; c < chs; ++c) out.samples.push_back(static_cast<int16_t>(st[c].s1));
      p += 7 * chs;
      size_t c = 0;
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
  // The inner block has already destroyed the stream, so the file is closed before it takes the
  // target's name.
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
