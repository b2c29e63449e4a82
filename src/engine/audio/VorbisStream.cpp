/*
 * Reads an Ogg Vorbis file through vorbisfile as a run of 16-bit frames, with a loop that joins
 * inside a single Read. Open checks the file and settles its length and loop points; Read and Seek
 * then keep position in step with the decoder, and Read compares it with the loop end to know when
 * to jump back. Lengths and positions are in frames, one sample for each channel, and turn into
 * bytes just around ov_read.
 */
#include "engine/audio/VorbisStream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>

namespace engine {

struct VorbisStream::File {
  OggVorbis_File vf;
};

namespace {

// The whole value has to be a number of 0 or more: "1000" is taken, "1000 frames" and "-5" give
// the fallback.
int64_t CommentFrames(vorbis_comment* vc, const char* tag, int64_t otherwise) {
  const char* v = vc ? vorbis_comment_query(vc, tag, 0) : nullptr;
  if (!v || !*v) return otherwise;
  char* end = nullptr;
  const long long n = std::strtoll(v, &end, 10);
  return *end == '\0' && n >= 0 ? n : otherwise;
}

}  // namespace

VorbisStream::~VorbisStream() {
  if (file) ov_clear(&file->vf);
}

std::unique_ptr<VorbisStream> VorbisStream::Open(const std::string& path, std::string* why) {
  auto file = std::make_unique<File>();
  if (ov_fopen(path.c_str(), &file->vf) != 0) {
    if (why) *why = "not an Ogg Vorbis file (or unreadable): " + path;
    return nullptr;
  }
  // The stream takes the handle once ov_fopen has succeeded, so its destructor clears an opened
  // file, also on the failure return below.
  std::unique_ptr<VorbisStream> s(new VorbisStream);
  s->file = std::move(file);
  OggVorbis_File* vf = &s->file->vf;
  const vorbis_info* info = ov_info(vf, -1);
  s->rate = info ? static_cast<int>(info->rate) : 0;
  s->channels = info ? info->channels : 0;
  s->frames = std::max<int64_t>(0, ov_pcm_total(vf, -1));
  if (s->rate <= 0 || s->channels <= 0 || s->frames == 0 || ov_seekable(vf) == 0) {
    if (why) *why = "an empty or unseekable Ogg Vorbis file: " + path;
    return nullptr;
  }
  // A loop point the file cannot honour (past its end, or empty) falls back to the whole file.
  vorbis_comment* vc = ov_comment(vf, -1);
  const int64_t start = CommentFrames(vc, "LOOPSTART", 0);
  // Without LOOPLENGTH the loop runs to the end: 100000 frames with a start of 20000 give a length
  // of 80000.
  const int64_t length = CommentFrames(vc, "LOOPLENGTH", s->frames - start);
  if (start < s->frames && length > 0 && start + length <= s->frames) {
    s->loopStart = start;
    s->loopEnd = start + length;
  } else {
    s->loopStart = 0;
    s->loopEnd = s->frames;
  }
  return s;
}

bool VorbisStream::Seek(int64_t frame) {
  frame = std::clamp<int64_t>(frame, 0, frames);
  if (ov_pcm_seek(&file->vf, frame) != 0) return false;
  // Set after the seek has worked, so a failed one leaves position as it was.
  position = frame;
  return true;
}

size_t VorbisStream::Read(int16_t* out, size_t count, bool loop) {
  size_t done = 0;
  int section = 0;
  while (done < count && !failed) {
    const int64_t end = loop ? loopEnd : frames;
    if (position >= end) {
      if (!loop) break;
      if (!Seek(loopStart)) {
        failed = true;
        break;
      }
      continue;
    }
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(count - done), end - position);
    // Limited by the room left in out and by the distance to the end, so no frame past the loop
    // end is decoded. ov_read may return less than asked, which is why the outer loop goes round.
    const int bytes = static_cast<int>(std::min<int64_t>(want * channels * 2, 16384));
    const long n = ov_read(&file->vf, reinterpret_cast<char*>(out + done * static_cast<size_t>(channels)), bytes,
                           0 /* little endian */, 2, 1, &section);
    if (n == OV_HOLE) continue;  // a gap in the data: the decoder carries on after it
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) {
      // The file ended before its stated length: a loop carries on from its start.
      if (!loop || position == loopStart) {
        if (loop) failed = true;
        break;
      }
      // The real end replaces the stated one: a file said to hold 10000 frames that stops at 8000
      // now loops at 8000 at the latest.
      frames = position;
      loopEnd = std::min(loopEnd, frames);
      if (loopStart >= loopEnd) loopStart = 0;
      continue;
    }
    // ov_read counts bytes, so 4096 of them in stereo are 1024 frames.
    const size_t got = static_cast<size_t>(n) / (static_cast<size_t>(channels) * 2);
    done += got;
    position += static_cast<int64_t>(got);
  }
  return done;
}

}  // namespace engine
