#pragma once
// A 64-bit running hash of what a frame is drawn from (matrices, colours, vertices, revisions),
// so a renderer can tell that a frame would repeat the last one and skip drawing it. Not for
// anything that must resist collisions on purpose.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace engine {

class FrameHash {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      Mix(w);
      p += 8;
      size -= 8;
    }
    uint64_t tail = size;
    for (size_t i = 0; i < size; ++i) tail = (tail << 8) | p[i];
    Mix(tail);
  }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
  template <class T>
  void Array(const std::vector<T>& v) {
    Value(v.size());
    if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T));
  }
  void Text(const std::string& s) { Bytes(s.data(), s.size()); }
  uint64_t Result() const { return h_; }

 private:
  void Mix(uint64_t w) {
    // Multiply-xorshift over each word, as in the common 64-bit finalizers.
    h_ ^= w + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
    h_ *= 0xbf58476d1ce4e5b9ull;
    h_ ^= h_ >> 31;
  }
  uint64_t h_ = 0x84222325cbf29ce4ull;
};

}  // namespace engine
