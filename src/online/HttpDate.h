#pragma once
// HTTP dates in the RFC 1123 form the Date header carries: "Sun, 06 Nov 1994 08:49:37 GMT".
#include <chrono>
#include <optional>
#include <string_view>

namespace jamgrid {

// The UTC time of `text`; nothing when it is not an RFC 1123 date in GMT or names no real day.
std::optional<std::chrono::sys_seconds> ParseHttpDate(std::string_view text);

}  // namespace jamgrid
