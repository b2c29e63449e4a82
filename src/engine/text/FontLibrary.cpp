/*
 * Turns a family name and weight into an open font face, and keeps every opened face until the
 * library is destroyed. A request goes through the list of earlier answers, then a fontconfig
 * lookup, then the faces already open, and only then is a new one built on the file's bytes.
 * FreeType and HarfBuzz both read those same bytes, so the blobs must outlive the faces. Callers
 * get plain pointers that stay owned here.
 */
#include "engine/text/FontLibrary.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <filesystem>

namespace engine {

FontFace::FontFace(FT_Library library, hb_blob_t* data, const FontFile& f, int faceId) : file(f), id(faceId) {
  unsigned int length = 0;
  const char* bytes = hb_blob_get_data(data, &length);
  if (!bytes || length == 0 ||
      FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes), static_cast<FT_Long>(length), file.index,
                         &face) != 0) {
    face = nullptr;
    throw FontMissingError("cannot open font file " + file.path + " (" + file.family +
                           "); reinstall the Debian package " + FontLibrary::PackageFor(file.family));
  }
  // Shaping runs on HarfBuzz's own OpenType functions in font units, independent of any pixel
  // size FreeType is set to for rasterizing.
  hb_face_t* hbFace = hb_face_create(data, static_cast<unsigned int>(file.index));
  // Divides the metrics below, so it must not be zero.
  unitsPerEm = static_cast<int>(hb_face_get_upem(hbFace));
  if (unitsPerEm <= 0) unitsPerEm = 1000;
  hbFont = hb_font_create(hbFace);
  // The font holds its own reference to the face, so this one can be dropped.
  hb_face_destroy(hbFace);
  hb_ot_font_set_funcs(hbFont);
  // With the scale equal to the em, extents arrive in font units: an ascender of 1069 at 1000
  // units per em becomes 1.069.
  hb_font_set_scale(hbFont, unitsPerEm, unitsPerEm);
  hb_font_extents_t ext;
  // A font without horizontal extents keeps the default metrics from the class.
  if (hb_font_get_h_extents(hbFont, &ext)) {
    ascender = static_cast<float>(ext.ascender) / unitsPerEm;
    descender = static_cast<float>(ext.descender) / unitsPerEm;
    lineGap = static_cast<float>(ext.line_gap) / unitsPerEm;
  }
}

FontFace::~FontFace() {
  if (hbFont) hb_font_destroy(hbFont);
  if (face) FT_Done_Face(face);
}

unsigned int FontFace::GlyphIndex(char32_t codepoint) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(hbFont, codepoint, &glyph)) return 0;
  return glyph;
}

FontLibrary::FontLibrary() {
  if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType failed to start");
}

FontLibrary::~FontLibrary() {
  // Faces go first: they read from the blobs and belong to the FreeType library, which would
  // otherwise free them before their destructors do.
  faces.clear();
  for (auto& [path, blob] : files) hb_blob_destroy(blob);
  if (library) FT_Done_FreeType(library);
}

FontLibrary& FontLibrary::Shared() {
  static FontLibrary shared;
  return shared;
}

std::string FontLibrary::PackageFor(const std::string& family) {
  return family.find("CJK") != std::string::npos ? "fonts-noto-cjk" : "fonts-noto-core";
}

std::optional<FontFile> FontLibrary::Find(const std::string& family, bool bold) const {
  FcConfig* config = FcConfigGetCurrent();
  if (!config && !FcInit()) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<FontFile> out;
  FcChar8* file = nullptr;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  bool familyMatches = false;
  FcChar8* fam = nullptr;
  // A font may list several family names, for example one per language, so each is compared.
  for (int k = 0; FcPatternGetString(match, FC_FAMILY, k, &fam) == FcResultMatch; ++k)
    if (family == reinterpret_cast<const char*>(fam)) familyMatches = true;
  if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    // Read only when a face is opened (once a file); a file listed but gone does not count.
    std::error_code gone;
    // The error code overload reports a failed check as false instead of throwing.
    if (std::filesystem::is_regular_file(reinterpret_cast<const char*>(file), gone))
      out = FontFile{reinterpret_cast<const char*>(file), index, family, weight >= FC_WEIGHT_SEMIBOLD};
  }
  FcPatternDestroy(match);
  // Fontconfig returns the nearest weight it has, so a bold request can match a regular file; an
  // empty result makes TryLoad choose the regular face itself.
  if (out && bold && !out->bold) return std::nullopt;
  return out;
}

FontFace* FontLibrary::TryLoad(const std::string& family, bool bold) {
  for (const Entry& e : loaded)
    if (e.family == family && e.bold == bold) return e.face;
  std::optional<FontFile> file = Find(family, bold);
  if (!file && bold) {
    // No bold cut installed: use the regular face rather than fail.
    FontFace* regular = TryLoad(family, false);
    loaded.push_back({family, bold, regular});
    return regular;
  }
  if (!file) return nullptr;
  // Two requests can resolve to the same file and index; they share one face and one id.
  for (auto& f : faces) {
    if (f->File().path == file->path && f->File().index == file->index) {
      loaded.push_back({family, bold, f.get()});
      return f.get();
    }
  }
  // HarfBuzz gives an empty blob for an unreadable file, which the FontFace constructor turns into
  // a FontMissingError.
  hb_blob_t*& data = files[file->path];
  if (!data) data = hb_blob_create_from_file(file->path.c_str());
  // Ids start at 1 and stay unique because faces are never removed singly.
  faces.push_back(std::make_unique<FontFace>(library, data, *file, static_cast<int>(faces.size()) + 1));
  loaded.push_back({family, bold, faces.back().get()});
  return faces.back().get();
}

FontFace& FontLibrary::Load(const std::string& family, bool bold) {
  FontFace* face = TryLoad(family, bold);
  if (!face)
    throw FontMissingError("font \"" + family + "\" is not installed; install the Debian package " +
                           PackageFor(family) + " (apt-get install " + PackageFor(family) + ")");
  return *face;
}

}  // namespace engine
