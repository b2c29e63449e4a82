/*
 * Converts interleaved 16-bit PCM to an Ogg Vorbis stream held in a byte vector and back, without
 * touching the disk. Encoding pushes samples through libvorbis in chunks, packs the resulting
 * packets into Ogg pages and appends those to the output. Decoding lets vorbisfile read the vector
 * through stdio-like callbacks that share one read position. Loop points travel as decimal text in
 * the stream's comment tags, so they survive the round trip apart from the audio.
 */
#include "sounds/Vorbis.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace jamgrid::sounds {

namespace {

// Any fixed number will do; a random one (what encoders usually pick) would change the bytes on
// every run.
constexpr int STREAM_SERIAL = 0x4a474d53;

// Copies the page at once, because its pointers lead into the stream state's own buffers, which
// later calls on that stream may reuse.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Borrows the bytes, so the vector must outlive the decoder. `at` never passes the vector's size,
// which keeps the subtraction in ReadMemory from wrapping.
struct MemoryFile {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

// Follows fread: a short count near the end, then 0 at the end.
size_t ReadMemory(void* to, size_t size, size_t count, void* source) {
  auto* f = static_cast<MemoryFile*>(source);
  const size_t n = std::min(size * count, f->bytes->size() - f->at);
  std::memcpy(to, f->bytes->data() + f->at, n);
  f->at += n;
  return size ? n / size : 0;
}

// The end itself is a valid target: with 100 bytes, SEEK_END with offset 0 gives 100, which
// TellMemory then reports as the length. Offset 1 returns -1 and leaves the position as it was.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(source);
  const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->at)
                                                                       : static_cast<ogg_int64_t>(f->bytes->size());
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(f->bytes->size())) return -1;
  f->at = static_cast<size_t>(to);
  return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->at); }

// A missing tag and one that doesn't start with a number both give 0.
uint64_t CommentNumber(vorbis_comment* vc, const char* tag) {
  const char* v = vc ? vorbis_comment_query(vc, tag, 0) : nullptr;
  return v ? std::strtoull(v, nullptr, 10) : 0;
}

}  // namespace

// Returns an empty vector when the encoder refuses the channel count, rate or quality. A loop
// length of 0 writes no loop tags.
std::vector<uint8_t> EncodeVorbis(const PcmAudio& audio, float quality, LoopPoints loop) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (audio.channels < 1 || vorbis_encode_init_vbr(&vi, audio.channels, audio.rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  // The tags must be in place before the header packets are built below, as the comment packet is
  // made from them.
  if (loop.length > 0) {
    vorbis_comment_add_tag(&vc, "LOOPSTART", std::to_string(loop.start).c_str());
    vorbis_comment_add_tag(&vc, "LOOPLENGTH", std::to_string(loop.length).c_str());
  }
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, STREAM_SERIAL);
  ogg_page page;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // The audio starts on a page of its own, as players expect.
  while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

  const size_t frames = audio.Frames();
  const size_t channels = static_cast<size_t>(audio.channels);
  // Takes out every block that is ready. There may be none after a chunk, since the encoder holds
  // samples back until it has enough to go on.
  const auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) AppendPage(out, page);
      }
    }
  };
  constexpr size_t CHUNK = 1024;
  for (size_t at = 0; at < frames; at += CHUNK) {
    const size_t n = std::min(CHUNK, frames - at);
    float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
      // Splits interleaved samples into one array per channel: in stereo, frame 1027 of the right
      // channel comes from index 2055. Dividing by 32768 maps -32768 to exactly -1.
      for (size_t c = 0; c < channels; ++c) buffer[c][i] = audio.samples[(at + i) * channels + c] / 32768.0f;
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    drain();
  }
  vorbis_analysis_wrote(&vd, 0);  // the end: its granule position says exactly how many frames there are
  drain();
  while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

  // The block and analysis state go before `vi`, which the analysis state still points to.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// If opening fails, `out` and `loop` are untouched; if decoding fails later, `out` keeps the
// samples read so far.
bool DecodeVorbis(const std::vector<uint8_t>& bytes, PcmAudio& out, LoopPoints& loop, std::string& error) {
  MemoryFile file{&bytes};
  OggVorbis_File vf;
  const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
  if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) {
    error = "not an Ogg Vorbis file";
    return false;
  }
  const vorbis_info* vi = ov_info(&vf, -1);
  out.rate = static_cast<int>(vi->rate);
  out.channels = vi->channels;
  out.samples.clear();
  const ogg_int64_t total = ov_pcm_total(&vf, -1);
  // Only saves reallocations; the loop below sets the real length.
  if (total > 0) out.samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(vi->channels));
  loop.start = CommentNumber(ov_comment(&vf, -1), "LOOPSTART");
  loop.length = CommentNumber(ov_comment(&vf, -1), "LOOPLENGTH");
  char buffer[8192];
  int section = 0;
  for (;;) {
    // Asks for little-endian, 16-bit, signed samples. The result counts bytes, hence n / 2
    // samples, and a gap in the data comes back negative too, so it ends the decoding as an error.
    const long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
    if (n == 0) break;
    if (n < 0) {
      ov_clear(&vf);
      error = "damaged Ogg Vorbis data";
      return false;
    }
    const auto* s = reinterpret_cast<const int16_t*>(buffer);
    out.samples.insert(out.samples.end(), s, s + n / 2);
  }
  ov_clear(&vf);
  return true;
}

}  // namespace jamgrid::sounds
