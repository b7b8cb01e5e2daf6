// How failure messages show the program's values: its strings as text (they
// hold Windows-1251; the framework would print every Cyrillic letter as a
// hex escape) and its enumerations by name (the framework prints a scoped
// enumeration's bytes). The test programs' precompiled header lists this
// header before <gtest/gtest.h> (cmake/Orvek.cmake): the string printer
// takes the place of the framework's own, which the framework's header
// already uses.
#pragma once

#ifdef GOOGLETEST_INCLUDE_GTEST_GTEST_H_
#error "tests/support/Printers.h comes before <gtest/gtest.h>"
#endif

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace testing::internal {

template <typename T>
class UniversalPrinter;

// A string in quotes: valid UTF-8 as it is, anything else as Windows-1251;
// quotes, backslashes and control characters escaped as in C.
template <>
class UniversalPrinter<std::string> {
 public:
  static void Print(const std::string& text, std::ostream* os);
};

}  // namespace testing::internal

#include <gtest/gtest.h>

namespace test_printers {

// The name of an enumerator, "TKind::Name", from the compiler's name of the
// function instantiated for it; empty for a value no enumerator has (the
// compiler names it as a cast, "(TKind)7").
template <auto Value>
constexpr std::string_view EnumeratorName() {
  const std::string_view function = __PRETTY_FUNCTION__;
  const size_t start = function.find("Value = ") + 8;
  const std::string_view name = function.substr(start, function.find_first_of(";]", start) - start);
  return name.empty() || name.front() == '(' ? std::string_view() : name;
}

// The names of the values 0..127 of a scoped enumeration, enough for the
// program's kinds; values past them print as numbers.
inline constexpr int kNamedValues = 128;

template <typename E, int... Values>
constexpr std::array<std::string_view, sizeof...(Values)> EnumeratorNames(
    std::integer_sequence<int, Values...>) {
  return {EnumeratorName<static_cast<E>(Values)>()...};
}

template <typename E>
inline constexpr auto kEnumeratorNames =
    EnumeratorNames<E>(std::make_integer_sequence<int, kNamedValues>());

template <typename E>
concept ScopedEnum = std::is_enum_v<E> && !std::is_convertible_v<E, std::underlying_type_t<E>>;

}  // namespace test_printers

// A scoped enumeration by its enumerator's name (found by argument-dependent
// lookup for the program's enumerations, which live in the global
// namespace; the framework prints unscoped ones as numbers).
template <test_printers::ScopedEnum E>
void PrintTo(const E& value, std::ostream* os) {
  const auto number = static_cast<long long>(value);
  if (number >= 0 && number < test_printers::kNamedValues &&
      !test_printers::kEnumeratorNames<E>[number].empty())
    *os << test_printers::kEnumeratorNames<E>[number];
  else
    *os << "(" << testing::internal::GetTypeName<E>() << ")" << number;
}
