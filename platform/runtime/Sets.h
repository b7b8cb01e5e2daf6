// A set of enumeration values, used for options and states.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>

template <typename E, std::size_t N = 64>
class TSet {
 public:
  constexpr TSet() = default;
  TSet(std::initializer_list<E> values) {
    for (E v : values)
      Include(v);
  }

  bool Contains(E v) const { return FBits.test(Index(v)); }
  TSet& Include(E v) {
    FBits.set(Index(v));
    return *this;
  }
  TSet& Exclude(E v) {
    FBits.reset(Index(v));
    return *this;
  }
  bool Empty() const { return FBits.none(); }
  void Clear() { FBits.reset(); }
  std::size_t Count() const { return FBits.count(); }

  // Bit i stands for the enumeration value of ordinal i.
  const std::bitset<N>& Bits() const { return FBits; }
  static TSet FromBits(const std::bitset<N>& bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }

  friend TSet operator+(TSet a, const TSet& b) {
    a.FBits |= b.FBits;
    return a;
  }
  friend TSet operator-(TSet a, const TSet& b) {
    a.FBits &= ~b.FBits;
    return a;
  }
  friend TSet operator*(TSet a, const TSet& b) {
    a.FBits &= b.FBits;
    return a;
  }
  friend bool operator==(const TSet& a, const TSet& b) { return a.FBits == b.FBits; }
  // a <= b: every member of a is in b.
  friend bool operator<=(const TSet& a, const TSet& b) { return (a.FBits & ~b.FBits).none(); }

 private:
  static std::size_t Index(E v) { return static_cast<std::size_t>(v); }
  std::bitset<N> FBits;
};
