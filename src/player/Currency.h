#pragma once
// Coin amounts as the screens show them: the coin symbol of a state and the amount with thousands
// separators.
#include <cstdint>
#include <string>

namespace jamgrid {

class Currency {
 public:
  enum class CurrencyType { AVAILABLE = 0, UNAVAILABLE = 1, PURCHASE = 2 };

  // "<sprite name=\"coin_symbol_available\"> 1,234"
  static std::string GetText(int64_t amount, CurrencyType type);
  // 1234567 -> "1,234,567"; negative amounts keep their sign.
  static std::string GroupThousands(int64_t amount);
};

}  // namespace jamgrid
