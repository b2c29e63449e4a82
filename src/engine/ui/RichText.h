#pragma once
// The rich-text markup of labels: <b>…</b>, <color=#rrggbb[aa]>…</color>, <size=N>…</size> (canvas
// units, or N% of the surrounding size) and inline sprites <sprite name="coin"> (quotes optional,
// also <sprite=coin>). Anything else in angle brackets is shown as written, and so is a closing
// tag without its opening one.
#include <string>
#include <vector>

#include "engine/text/TextLayout.h"

namespace engine {

namespace RichText {

std::vector<TextSpan> Parse(const std::string& text, const TextStyle& base);
// The text without any markup (sprites dropped), e.g. for logs and accessibility.
std::string StripTags(const std::string& text);

}  // namespace RichText

}  // namespace engine
