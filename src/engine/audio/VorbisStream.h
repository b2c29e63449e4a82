#pragma once
// An Ogg Vorbis file decoded a little at a time: music is read as it plays, never decoded whole
// ahead. Looping, it plays up to its loop end and carries on from its loop start, both taken from
// the LOOPSTART / LOOPLENGTH comments (in frames) when the file has them, else the whole file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class VorbisStream {
 public:
  ~VorbisStream();
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  // Nothing, with the reason in *why, when the file cannot be opened or is not Ogg Vorbis.
  static std::unique_ptr<VorbisStream> Open(const std::string& path, std::string* why);

  int Rate() const { return rate; }
  int Channels() const { return channels; }
  int64_t Frames() const { return frames; }
  int64_t LoopStart() const { return loopStart; }
  int64_t LoopEnd() const { return loopEnd; }
  int64_t Position() const { return position; }
  float Seconds() const { return rate > 0 ? static_cast<float>(frames) / static_cast<float>(rate) : 0.0f; }

  // Decodes up to `count` frames of interleaved 16-bit samples into `out`. Fewer only at the end
  // of the file when not looping, or when the data is damaged (then Failed()).
  size_t Read(int16_t* out, size_t count, bool loop);
  // Moves to `frame` (exact to the sample); false when the file cannot seek there.
  bool Seek(int64_t frame);
  bool Failed() const { return failed; }

 private:
  VorbisStream() = default;
  struct File;
  std::unique_ptr<File> file;
  int rate = 0;
  int channels = 0;
  int64_t frames = 0;
  int64_t loopStart = 0;
  int64_t loopEnd = 0;
  int64_t position = 0;
  bool failed = false;
};

}  // namespace engine
