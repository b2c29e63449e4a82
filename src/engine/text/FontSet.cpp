#include "engine/text/FontSet.h"

namespace engine {

FontSet::FontSet(std::vector<std::string> fams, FontLibrary& library) : families(std::move(fams)) {
  for (size_t i = 0; i < families.size(); ++i) {
    FontFace* r = i == 0 ? &library.Load(families[i], false) : library.TryLoad(families[i], false);
    if (!r) continue;
    FontFace* b = library.TryLoad(families[i], true);
    regular.push_back(r);
    bold.push_back(b ? b : r);
  }
}

std::vector<std::string> FontSet::ChainFrom(const std::string& primary) {
  std::vector<std::string> chain{primary};
  for (const char* f : {"Noto Sans", "Noto Sans Arabic", "Noto Naskh Arabic", "Noto Sans CJK JP",
                        "Noto Sans CJK KR", "Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans Symbols",
                        "Noto Sans Symbols2"}) {
    bool present = false;
    for (const auto& c : chain) present = present || c == f;
    if (!present) chain.push_back(f);
  }
  return chain;
}

FontFace& FontSet::Primary(bool wantBold) const { return *(wantBold ? bold : regular).front(); }

namespace {
// The CJK face whose glyph shapes are the native ones for a script every CJK face covers: Hangul
// looks right in the Korean cut, kana in the Japanese one. Han characters follow the chain.
const char* NativeCjkFamily(char32_t c) {
  if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF))
    return "Noto Sans CJK KR";
  if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF)) return "Noto Sans CJK JP";
  return nullptr;
}
}  // namespace

FontFace& FontSet::FaceFor(char32_t cp, bool wantBold) const {
  const auto& chain = wantBold ? bold : regular;
  if (chain.front()->Covers(cp)) return *chain.front();
  if (const char* native = NativeCjkFamily(cp))
    for (FontFace* f : chain)
      if (f->File().family == native && f->Covers(cp)) return *f;
  for (FontFace* f : chain)
    if (f->Covers(cp)) return *f;
  return *chain.front();
}

}  // namespace engine
