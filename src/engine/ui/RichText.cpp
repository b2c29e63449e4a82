/*
 * Scans markup once from left to right and cuts it into spans of one style each. Plain characters
 * gather in a pending run, which is flushed under the style on top of the stack before that style
 * changes. StripTags runs the same parser and drops the sprites, so both agree on what is markup.
 */
#include "engine/ui/RichText.h"

#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

bool ParseHex(const std::string& hex, glm::vec4& out) {
  std::string h = hex;
  if (!h.empty() && h[0] == '#') h = h.substr(1);
  if (h.size() != 6 && h.size() != 8) return false;
  for (char c : h)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  auto byte = [&](size_t i) { return static_cast<float>(std::strtol(h.substr(i, 2).c_str(), nullptr, 16)) / 255.0f; };
  // Written only once every digit is checked, so a bad colour leaves the caller's value alone.
  // "ff8000" gives about (1, 0.5, 0) with alpha 1.
  out = {byte(0), byte(2), byte(4), h.size() == 8 ? byte(6) : 1.0f};
  return true;
}

std::string Unquote(std::string v) {
  while (!v.empty() && v.back() == ' ') v.pop_back();
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::vector<TextSpan> RichText::Parse(const std::string& text, const TextStyle& base) {
  std::vector<TextSpan> spans;
  // Stays one longer than `open`: the base style is never popped, so back() is valid throughout.
  std::vector<TextStyle> stack{base};
  std::vector<std::string> open;  // tag names in force, innermost last
  std::string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    spans.push_back({pending, stack.back()});
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      pending += text[i++];
      continue;
    }
    const size_t close = text.find('>', i);
    if (close == std::string::npos) {
      pending += text.substr(i);
      break;
    }
    const std::string tag = text.substr(i + 1, close - i - 1);
    bool handled = false;
    if (!tag.empty() && tag[0] == '/') {
      const std::string name = tag.substr(1);
      // Only the innermost tag can close, which keeps both stacks in step. In "<b><size=20>x</b>"
      // the closing tag is shown as text, because size is still open.
      if (!open.empty() && open.back() == name && (name == "b" || name == "color" || name == "size")) {
        flush();
        open.pop_back();
        stack.pop_back();
        handled = true;
      }
    } else {
      const size_t eq = tag.find('=');
      const std::string name = eq == std::string::npos ? tag : tag.substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : Unquote(tag.substr(eq + 1));
      TextStyle next = stack.back();
      if (name == "b") {
        next.bold = true;
        handled = true;
      } else if (name == "color" && ParseHex(value, next.color)) {
        // Alpha multiplies down the nesting, so a colour inside a faded one can't become more
        // opaque than its surroundings.
        next.color.a *= stack.back().color.a;
        handled = true;
      } else if (name == "size" && !value.empty()) {
        char* end = nullptr;
        const float v = std::strtof(value.c_str(), &end);
        // `end` points at the unit. Inside size 40, "50%" gives 20 and "30px" gives 30; another
        // suffix leaves the tag unhandled, so it is shown as written.
        if (end && v > 0) {
          if (*end == '%')
            next.size = stack.back().size * v / 100.0f;
          else if (*end == 0 || std::string(end) == "px")
            next.size = v;
          handled = *end == '%' || *end == 0 || std::string(end) == "px";
        }
      } else if (name == "sprite" || name.rfind("sprite ", 0) == 0) {
        std::string spriteName = value;
        const size_t at = tag.find("name=");
        if (at != std::string::npos) spriteName = Unquote(tag.substr(at + 5));
        if (!spriteName.empty()) {
          // A sprite has no closing tag, so it becomes a span of its own and skips the push below.
          // The flush keeps it behind the text before it.
          flush();
          TextSpan s;
          s.style = stack.back();
          s.style.sprite = spriteName;
          spans.push_back(s);
          i = close + 1;
          continue;
        }
      }
      if (handled) {
        flush();
        stack.push_back(next);
        open.push_back(name);
      }
    }
    if (handled) {
      i = close + 1;
    } else {
      // Only the bracket is consumed, so a tag right behind it is still found: "<<b>x" shows "<"
      // and then a bold x.
      pending += '<';
      ++i;
    }
  }
  flush();
  return spans;
}

std::string RichText::StripTags(const std::string& text) {
  std::string out;
  for (const TextSpan& s : Parse(text, TextStyle{}))
    if (s.style.sprite.empty()) out += s.text;
  return out;
}

}  // namespace engine
