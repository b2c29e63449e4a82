#pragma once
// UTF-8 to code points and back, for text shaping, language data and font coverage checks.
#include <string>
#include <string_view>

namespace engine {

// Decodes the code point at `i` and advances `i` past it. A malformed byte becomes U+FFFD and is
// skipped alone, so one bad byte never swallows the text after it.
char32_t DecodeUtf8(std::string_view s, size_t& i);
void AppendUtf8(std::string& out, char32_t cp);
std::u32string Utf8ToUtf32(std::string_view s);
std::string Utf32ToUtf8(std::u32string_view s);

}  // namespace engine
