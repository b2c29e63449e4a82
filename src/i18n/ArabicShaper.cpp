#include "i18n/ArabicShaper.h"

#include <fribidi.h>

#include <cctype>
#include <vector>

#include "engine/text/Utf8.h"

namespace jamgrid {
namespace {

// ---- markup ---------------------------------------------------------------------------------

struct Tag {
  size_t begin = 0, end = 0;  // byte range of "<...>" in the text
  std::string name;           // lower case, without '/', "=value" or attributes
  bool closing = false;
  bool paired = false;
};

// A tag is '<', an optional '/', a letter or '#', then anything up to the next '>' that holds no
// '<' and no line feed. Anything else with '<' is literal text ("a < b").
bool ParseTagAt(std::string_view s, size_t i, Tag& tag) {
  if (s[i] != '<') return false;
  size_t j = i + 1;
  bool closing = j < s.size() && s[j] == '/';
  if (closing) ++j;
  if (j >= s.size() || !(std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '#')) return false;
  size_t close = s.find_first_of("<>\n", j);
  if (close == std::string_view::npos || s[close] != '>') return false;
  size_t nameEnd = j;
  while (nameEnd < close && s[nameEnd] != '=' && s[nameEnd] != ' ') ++nameEnd;
  tag.begin = i;
  tag.end = close + 1;
  tag.closing = closing;
  tag.name.clear();
  for (size_t k = j; k < nameEnd; ++k) tag.name += static_cast<char>(std::tolower(static_cast<unsigned char>(s[k])));
  return true;
}

// "{0}", "{12}", "{0,-5}", "{1:00}", and the escapes "{{" and "}}". Returns the length, 0 if none.
size_t PlaceholderLengthAt(std::string_view s, size_t i) {
  if (s.compare(i, 2, "{{") == 0 || s.compare(i, 2, "}}") == 0) return 2;
  if (s[i] != '{') return 0;
  size_t j = i + 1;
  size_t digits = j;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
  if (j == digits) return 0;
  if (j < s.size() && s[j] == ',') {
    ++j;
    if (j < s.size() && s[j] == '-') ++j;
    size_t w = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    if (j == w) return 0;
  }
  if (j < s.size() && s[j] == ':') {
    while (j < s.size() && s[j] != '}' && s[j] != '{' && s[j] != '\n') ++j;
  }
  if (j >= s.size() || s[j] != '}') return 0;
  return j + 1 - i;
}

// Finds every tag and marks the ones that open and close a span (a close matches the nearest
// open of the same name; opens it skips over stay unpaired, as do closes without an open).
std::vector<Tag> FindTags(std::string_view s) {
  std::vector<Tag> tags;
  std::vector<size_t> open;
  for (size_t i = 0; i < s.size();) {
    Tag tag;
    if (!ParseTagAt(s, i, tag)) {
      ++i;
      continue;
    }
    i = tag.end;
    tags.push_back(tag);
    size_t idx = tags.size() - 1;
    if (!tag.closing) {
      open.push_back(idx);
      continue;
    }
    for (size_t k = open.size(); k-- > 0;) {
      if (tags[open[k]].name == tag.name) {
        tags[open[k]].paired = true;
        tags[idx].paired = true;
        open.resize(k);
        break;
      }
    }
  }
  return tags;
}

// One logical position of a line: a character, or an atom (placeholder or unpaired tag) that
// stays whole. `style` is the stack of paired open tags (indices into the tag list) covering it.
struct Piece {
  char32_t ch = 0;
  std::string atom;
  bool isAtom = false;
  std::vector<size_t> style;
};

// Stand-ins the bidi algorithm sees for atoms: a placeholder is filled with a number later, so
// it is ordered like a digit; an unpaired tag is a neutral object. Neither joins to letters.
constexpr char32_t kPlaceholderStandIn = U'0';
constexpr char32_t kObjectStandIn = 0xFFFC;

void EmitStyleChange(std::string& out, std::vector<size_t>& current, const std::vector<size_t>& next,
                     const std::vector<Tag>& tags, std::string_view text) {
  size_t common = 0;
  while (common < current.size() && common < next.size() && current[common] == next[common]) ++common;
  for (size_t k = current.size(); k-- > common;) out += "</" + tags[current[k]].name + ">";
  for (size_t k = common; k < next.size(); ++k) {
    const Tag& t = tags[next[k]];
    out.append(text.substr(t.begin, t.end - t.begin));
  }
  current = next;
}

void ShapeLine(const std::vector<Piece>& pieces, const std::vector<Tag>& tags, std::string_view text,
               std::string& out) {
  const FriBidiStrIndex len = static_cast<FriBidiStrIndex>(pieces.size());
  if (len == 0) return;
  std::vector<FriBidiChar> str(len);
  for (FriBidiStrIndex i = 0; i < len; ++i) {
    const Piece& p = pieces[i];
    str[i] = p.isAtom ? (p.atom[0] == '<' ? kObjectStandIn : kPlaceholderStandIn) : p.ch;
  }
  std::vector<FriBidiCharType> types(len);
  std::vector<FriBidiBracketType> brackets(len);
  std::vector<FriBidiLevel> levels(len);
  std::vector<FriBidiJoiningType> joining(len);
  std::vector<FriBidiStrIndex> map(len);
  fribidi_get_bidi_types(str.data(), len, types.data());
  fribidi_get_bracket_types(str.data(), len, types.data(), brackets.data());
  // Interface texts of the Arabic column read right to left even when a line starts with a
  // number or a Latin word.
  FriBidiParType base = FRIBIDI_PAR_RTL;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0) {
    // Only an allocation failure gets here; logical order is better than nothing.
    for (const Piece& p : pieces) {
      if (p.isAtom) out += p.atom; else engine::AppendUtf8(out, p.ch);
    }
    return;
  }
  fribidi_get_joining_types(str.data(), len, joining.data());
  std::vector<FriBidiArabicProp> props(joining.begin(), joining.end());
  fribidi_join_arabic(types.data(), len, levels.data(), props.data());
  fribidi_shape(FRIBIDI_FLAGS_ARABIC | FRIBIDI_FLAG_SHAPE_MIRRORING, levels.data(), len, props.data(), str.data());
  for (FriBidiStrIndex i = 0; i < len; ++i) map[i] = i;
  const std::vector<FriBidiChar> shaped = str;
  if (fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types.data(), len, 0, base, levels.data(), str.data(),
                           map.data()) == 0) {
    // Allocation failure again: keep the shaped letters in logical order.
    str = shaped;
    for (FriBidiStrIndex i = 0; i < len; ++i) map[i] = i;
  }

  std::vector<size_t> current;
  for (FriBidiStrIndex v = 0; v < len; ++v) {
    const Piece& p = pieces[map[v]];
    // A lam-alef ligature leaves a filler where the alef was.
    if (!p.isAtom && str[v] == FRIBIDI_CHAR_FILL && p.ch != FRIBIDI_CHAR_FILL) continue;
    EmitStyleChange(out, current, p.style, tags, text);
    if (p.isAtom) out += p.atom; else engine::AppendUtf8(out, str[v]);
  }
  EmitStyleChange(out, current, {}, tags, text);
}

}  // namespace

std::string ShapeArabicText(std::string_view text) {
  const std::vector<Tag> tags = FindTags(text);
  std::string out;
  out.reserve(text.size() * 2);
  std::vector<Piece> line;
  std::vector<size_t> style;  // paired tags open at this point; carries over line feeds
  size_t nextTag = 0;
  for (size_t i = 0; i < text.size();) {
    while (nextTag < tags.size() && tags[nextTag].begin < i) ++nextTag;  // swallowed by a placeholder
    if (nextTag < tags.size() && tags[nextTag].begin == i) {
      const Tag& t = tags[nextTag];
      if (t.paired && !t.closing) {
        style.push_back(nextTag);
      } else if (t.paired) {
        // Pop back to this tag's open; anything opened inside it was unpaired and is no style.
        for (size_t k = style.size(); k-- > 0;) {
          if (tags[style[k]].name == t.name) {
            style.resize(k);
            break;
          }
        }
      } else {
        line.push_back({0, std::string(text.substr(t.begin, t.end - t.begin)), true, style});
      }
      i = t.end;
      ++nextTag;
      continue;
    }
    if (text[i] == '\n') {
      ShapeLine(line, tags, text, out);
      out += '\n';
      line.clear();
      ++i;
      continue;
    }
    if (size_t n = PlaceholderLengthAt(text, i)) {
      line.push_back({0, std::string(text.substr(i, n)), true, style});
      i += n;
      continue;
    }
    char32_t cp = engine::DecodeUtf8(text, i);
    line.push_back({cp, {}, false, style});
  }
  ShapeLine(line, tags, text, out);
  return out;
}

}  // namespace jamgrid
