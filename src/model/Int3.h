/*
 * Small value type with component-wise arithmetic, compared and hashed by its three integers so
 * that it can key unordered containers. The arithmetic operators take and return copies, and the
 * compound assignments, Scale and Equals are built on them and on the comparison. Vec3f is the
 * float side: ToVec3 converts to it, and the way back rounds and must be written out.
 */
#pragma once
// Integer cell vector of the puzzle box: cells, sizes, unit axes and displacements.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace jamgrid {

struct Vec3f {
  float x = 0, y = 0, z = 0;
};

struct Int3 {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;

  constexpr Int3() = default;
  constexpr Int3(int32_t x_, int32_t y_, int32_t z_) : x(x_), y(y_), z(z_) {}
  // Rounds each component to the nearest integer, halves to the even neighbour.
  explicit Int3(const Vec3f& v);

  constexpr int32_t i() const { return x; }
  constexpr int32_t j() const { return y; }
  constexpr int32_t k() const { return z; }

  static const Int3 Zero;
  static const Int3 One;

  // Any index other than 0 or 1 gives z, not just 2.
  constexpr int32_t operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

  friend constexpr Int3 operator+(Int3 a, Int3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Int3 operator-(Int3 a, Int3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Int3 operator-(Int3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Int3 operator*(Int3 a, int32_t c) { return {a.x * c, a.y * c, a.z * c}; }
  friend constexpr Int3 operator*(int32_t c, Int3 a) { return a * c; }
  // Truncates toward zero; a zero divisor gives zero in every component.
  friend constexpr Int3 operator/(Int3 a, int32_t c) {
    if (c == 0) return {0, 0, 0};
    return {a.x / c, a.y / c, a.z / c};
  }
  friend constexpr Int3 operator*(Int3 a, Int3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // Holds only if it holds on all three axes, so this is a partial order: for (1,5,0) and (2,3,0)
  // both <= and >= are false. Do not sort by it or negate it to mean greater.
  friend constexpr bool operator<=(Int3 a, Int3 b) { return a.x <= b.x && a.y <= b.y && a.z <= b.z; }
  friend constexpr bool operator>=(Int3 a, Int3 b) { return a.x >= b.x && a.y >= b.y && a.z >= b.z; }
  friend constexpr bool operator==(Int3 a, Int3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  friend constexpr bool operator!=(Int3 a, Int3 b) { return !(a == b); }
  Int3& operator+=(Int3 b) { return *this = *this + b; }
  Int3& operator-=(Int3 b) { return *this = *this - b; }

  bool Equals(const Int3& other) const { return *this == other; }
  // Takes arguments of other types; an Int3 picks the overload above. A Vec3f with the same
  // numbers is therefore unequal, as no conversion is tried.
  template <typename T>
  bool Equals(const T&) const {
    return false;
  }

  // (x << 22) ^ (y << 11) ^ z in 32-bit arithmetic.
  constexpr int32_t GetHashCode() const {
    // Unsigned shifts keep negative components well defined. With x in 0..1023 and y and z in
    // 0..2047 the fields do not overlap, so hashes are distinct: (1,2,3) gives 4194304 + 4096 + 3
    // = 4198403.
    uint32_t h = (static_cast<uint32_t>(x) << 22) ^ (static_cast<uint32_t>(y) << 11) ^ static_cast<uint32_t>(z);
    return static_cast<int32_t>(h);
  }

  Vec3f ToVec3() const { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
  std::string ToString() const;

  static constexpr Int3 Scale(Int3 a, Int3 b) { return a * b; }
  static Int3 Clamp(Int3 value, Int3 min, Int3 max);
  static Int3 Min(Int3 a, Int3 b);
  static Int3 Max(Int3 a, Int3 b);
  static Int3 Abs(Int3 a);
  static Int3 Sign(Int3 a);
  // Turns a by rot quarter turns about the y axis.
  static Int3 Rotate(Int3 a, int rot);
  static constexpr int32_t Dot(Int3 a, Int3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static int32_t Manhattan(Int3 a, Int3 b);
};

// Usable in constant expressions, unlike Int3::Zero and Int3::One, whose values are set in the
// source file.
inline constexpr Int3 Int3Zero{0, 0, 0};
inline constexpr Int3 Int3One{1, 1, 1};

}  // namespace jamgrid

template <>
struct std::hash<jamgrid::Int3> {
  // The unsigned cast stops a negative hash from being sign-extended to a 64-bit size_t.
  size_t operator()(const jamgrid::Int3& v) const noexcept { return static_cast<uint32_t>(v.GetHashCode()); }
};
