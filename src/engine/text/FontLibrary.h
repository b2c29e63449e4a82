#pragma once
// Fonts found through fontconfig, opened once: a FreeType face for glyph bitmaps and a HarfBuzz font
// (in font units) for shaping. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct hb_font_t hb_font_t;
typedef struct hb_blob_t hb_blob_t;

namespace engine {

// A font the game needs is not installed; the message names the Debian package that has it.
class FontMissingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FontFile {
  std::string path;
  int index = 0;  // face inside a collection (.ttc)
  std::string family;
  bool bold = false;
};

class FontFace {
 public:
  // `data`: the whole font file, kept by the library for as long as the face lives (a collection's
  // faces share one copy).
  FontFace(FT_Library library, hb_blob_t* data, const FontFile& file, int id);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  int Id() const { return id; }
  const FontFile& File() const { return file; }
  bool IsBold() const { return file.bold; }
  // The face's glyph for a code point, 0 when the font does not cover it.
  unsigned int GlyphIndex(char32_t codepoint) const;
  bool Covers(char32_t codepoint) const { return GlyphIndex(codepoint) != 0; }
  int UnitsPerEm() const { return unitsPerEm; }
  // Vertical metrics in ems (ascender positive up, descender negative).
  float Ascender() const { return ascender; }
  float Descender() const { return descender; }
  float LineGap() const { return lineGap; }

  FT_Face Face() const { return face; }
  hb_font_t* HbFont() const { return hbFont; }

 private:
  FontFile file;
  int id = 0;
  FT_Face face = nullptr;
  hb_font_t* hbFont = nullptr;
  int unitsPerEm = 1000;
  float ascender = 0.9f, descender = -0.25f, lineGap = 0.0f;
};

class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The process-wide library.
  static FontLibrary& Shared();

  // Looks a family up through fontconfig; only an exact family match counts (fontconfig would
  // otherwise hand back some other font and hide a missing package).
  std::optional<FontFile> Find(const std::string& family, bool bold) const;
  // Opens (once) the font of a family; a missing bold weight falls back to the regular one.
  // Throws FontMissingError naming the package when the family is not installed.
  FontFace& Load(const std::string& family, bool bold);
  FontFace* TryLoad(const std::string& family, bool bold);

  // "fonts-noto-cjk" for the CJK families, "fonts-noto-core" for the other Noto families.
  static std::string PackageFor(const std::string& family);

 private:
  FT_Library library = nullptr;
  std::vector<std::unique_ptr<FontFace>> faces;
  struct Entry {
    std::string family;
    bool bold;
    FontFace* face;
  };
  std::vector<Entry> loaded;
  // Every font file read once (mapped where the system allows), by path: the faces of a
  // collection (the CJK ones) and both shapers' views of a face share it.
  std::map<std::string, hb_blob_t*> files;
};

}  // namespace engine
