// Basic types of the runtime: integer and floating types under their
// customary names, the two string types, the Windows-1251 literal operator
// and the root class TObject with its class information.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Cp1251Literal.h"

using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongInt = std::int32_t;
using LongWord = std::uint32_t;
using ShortInt = std::int8_t;
using SmallInt = std::int16_t;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Single = float;
using Double = double;
using Extended = long double;
using Real = double;

// Days since 30.12.1899; the fraction is the time of day.
using TDateTime = double;
using TDate = TDateTime;
using TTime = TDateTime;

// One byte is one character, in the Windows-1251 code page.
using AnsiString = std::string;
using AnsiChar = char;
// UTF-16 code units.
using WideString = std::u16string;
using WideChar = char16_t;

// "Доходы"_a gives the Windows-1251 bytes of a UTF-8 source literal; a
// character outside the code page stops the build.
template <runtime_detail::Utf8Literal L>
AnsiString operator""_a() {
  return AnsiString(runtime_detail::Cp1251Of<L>::bytes.data(), runtime_detail::Cp1251Of<L>::size);
}

class TObject;

// What the runtime knows of a class: its name and its parent. Classes that
// can be created by name or carry published properties are described further
// by the class registry.
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
  // The number of ancestors (TObject's is 0): a class can only inherit from
  // one of smaller depth, and from the one ancestor of that depth.
  Integer Depth;

  bool InheritsFrom(const TClassInfo* other) const {
    if (!other || other->Depth > Depth)
      return false;
    const TClassInfo* c = this;
    for (Integer steps = Depth - other->Depth; steps > 0; --steps)
      c = c->Parent;
    return c == other;
  }
};

using TClass = const TClassInfo*;

// Put at the top of every class derived from TObject:
//   class TFoo : public TBar { RUNTIME_CLASS(TFoo, TBar) ... };
// It gives the class its class information and the alias `inherited`. The
// information is a constant, so asking an object for its class costs no
// check of a first use.
#define RUNTIME_CLASS(ThisClass, ParentClass)                                           \
 public:                                                                                \
  using inherited = ParentClass;                                                        \
  static constexpr TClass StaticClass() {                                               \
    return &kRuntimeClassInfo;                                                          \
  }                                                                                     \
  TClass ClassType() const override {                                                   \
    return &kRuntimeClassInfo;                                                          \
  }                                                                                     \
                                                                                        \
 private:                                                                               \
  static constexpr TClassInfo kRuntimeClassInfo{#ThisClass, ParentClass::StaticClass(), \
                                                ParentClass::StaticClass()->Depth + 1};

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static constexpr TClass StaticClass() { return &kRuntimeClassInfo; }
  virtual TClass ClassType() const { return &kRuntimeClassInfo; }

  AnsiString ClassName() const { return ClassType()->Name; }
  TClass ClassParent() const { return ClassType()->Parent; }
  bool InheritsFrom(TClass other) const { return ClassType()->InheritsFrom(other); }
  bool ClassNameIs(const AnsiString& name) const;

 private:
  static constexpr TClassInfo kRuntimeClassInfo{"TObject", nullptr, 0};
};

// A point and a rectangle in the runtime's integer coordinates.
struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  Integer Width() const { return Right - Left; }
  Integer Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Whether the point lies in the rectangle (its right and bottom edges
// outside).
inline bool PtInRect(const TRect& r, const TPoint& p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

inline TPoint Point(Integer x, Integer y) {
  return TPoint{x, y};
}
inline TRect Rect(Integer left, Integer top, Integer right, Integer bottom) {
  return TRect{left, top, right, bottom};
}
