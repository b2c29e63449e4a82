/*
 * Turns coin amounts into display text, with GetText putting a sprite tag in front of what
 * GroupThousands returns.
 */
#include "player/Currency.h"

namespace jamgrid {

std::string Currency::GroupThousands(int64_t amount) {
  // Work on the magnitude as unsigned so the smallest 64-bit value does not overflow.
  uint64_t magnitude = amount < 0 ? 0 - uint64_t(amount) : uint64_t(amount);
  std::string digits = std::to_string(magnitude);
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes in where the digits left are a multiple of three: for "1234567" at i = 1 (six
    // left) and i = 4 (three left). Testing i > 0 keeps "123" from becoming ",123".
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return amount < 0 ? "-" + out : out;
}

std::string Currency::GetText(int64_t amount, CurrencyType type) {
  const char* sprite = "coin_symbol_available";
  switch (type) {
    case CurrencyType::AVAILABLE: sprite = "coin_symbol_available"; break;
    case CurrencyType::UNAVAILABLE: sprite = "coin_symbol_unavailable"; break;
    case CurrencyType::PURCHASE: sprite = "coin_symbol_purchase"; break;
  }
  return std::string("<sprite name=\"") + sprite + "\"> " + GroupThousands(amount);
}

}  // namespace jamgrid
