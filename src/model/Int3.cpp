/*
 * Clamp, Min, Max, Abs and Sign treat each component on its own, while Rotate exchanges x and z
 * and Manhattan sums the three axis distances.
 */
#include "model/Int3.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace jamgrid {

const Int3 Int3::Zero{0, 0, 0};
const Int3 Int3::One{1, 1, 1};

namespace {
// Banker's rounding: halves go to the even neighbour.
int32_t RoundHalfEven(float v) { return static_cast<int32_t>(std::nearbyint(v)); }
int32_t SignOf(int32_t v) { return (v > 0) - (v < 0); }
}  // namespace

// Under the default rounding mode, which nearbyint follows, 0.5 gives 0 while 1.5 and 2.5 both
// give 2.
Int3::Int3(const Vec3f& v) : x(RoundHalfEven(v.x)), y(RoundHalfEven(v.y)), z(RoundHalfEven(v.z)) {}

std::string Int3::ToString() const {
  // The longest text, with -2147483648 three times, takes 37 characters and a terminator, so it
  // fits.
  char buf[48];
  std::snprintf(buf, sizeof buf, "[%d,%d,%d]", x, y, z);
  return buf;
}

Int3 Int3::Clamp(Int3 v, Int3 lo, Int3 hi) {
  auto c = [](int32_t a, int32_t l, int32_t h) { return a < l ? l : (a > h ? h : a); };
  return {c(v.x, lo.x, hi.x), c(v.y, lo.y, hi.y), c(v.z, lo.z, hi.z)};
}
Int3 Int3::Min(Int3 a, Int3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Int3 Int3::Max(Int3 a, Int3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
Int3 Int3::Abs(Int3 a) { return {std::abs(a.x), std::abs(a.y), std::abs(a.z)}; }
Int3 Int3::Sign(Int3 a) { return {SignOf(a.x), SignOf(a.y), SignOf(a.z)}; }

Int3 Int3::Rotate(Int3 a, int rot) {
  // The remainder keeps the sign of rot, so negative turns are shifted into 0..3: -1 becomes 3,
  // which undoes one turn. One turn takes (1,0,0) to (0,0,-1).
  rot %= 4;
  if (rot < 0) rot += 4;
  switch (rot) {
    case 1: return {a.z, a.y, -a.x};
    case 2: return {-a.x, a.y, -a.z};
    case 3: return {-a.z, a.y, a.x};
    default: return a;
  }
}

int32_t Int3::Manhattan(Int3 a, Int3 b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z); }

}  // namespace jamgrid
