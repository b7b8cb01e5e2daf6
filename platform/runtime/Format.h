// Format: the runtime's printf-like routine. A directive is
//   "%" [index ":"] ["-"] [width] ["." precision] type
// with type d u e f g n m p s x (case-insensitive); index, width and
// precision may be "*" to take an integer argument; "%%" is a percent sign.
// A directive that does not fit its argument raises EConvertError
// "Format '<fmt>' invalid or incompatible with argument"; a missing argument
// raises EConvertError "No argument for format '<fmt>'".
#pragma once

#include <initializer_list>
#include <type_traits>

#include "platform/runtime/Currency.h"
#include "platform/runtime/FormatSettings.h"

// One argument of Format, made implicitly from the value passed.
class TVarRec {
 public:
  enum TKind {
    vtInteger,
    vtInt64,
    vtExtended,
    vtCurrency,
    vtBoolean,
    vtChar,
    vtString,
    vtWideString,
    vtPointer
  };

  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
           !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
           !std::is_same_v<T, wchar_t>) TVarRec(T value)
      : FKind(Kind32<T>() ? vtInteger : vtInt64), FInteger(static_cast<Int64>(value)) {}
  TVarRec(bool value) : FKind(vtBoolean), FInteger(value) {}
  TVarRec(char value) : FKind(vtChar), FString(1, value) {}
  TVarRec(float value) : FKind(vtExtended), FExtended(value) {}
  TVarRec(double value) : FKind(vtExtended), FExtended(value) {}
  TVarRec(long double value) : FKind(vtExtended), FExtended(value) {}
  TVarRec(const Currency& value) : FKind(vtCurrency), FCurrency(value) {}
  TVarRec(const AnsiString& value) : FKind(vtString), FString(value) {}
  TVarRec(const char* value) : FKind(vtString), FString(value ? value : "") {}
  TVarRec(const WideString& value) : FKind(vtWideString), FWide(value) {}
  TVarRec(const char16_t* value) : FKind(vtWideString), FWide(value ? value : u"") {}
  TVarRec(const void* value) : FKind(vtPointer), FPointer(value) {}
  TVarRec(std::nullptr_t) : FKind(vtPointer) {}

  TKind Kind() const { return FKind; }
  Int64 AsInteger() const { return FInteger; }
  Extended AsExtended() const { return FExtended; }
  const Currency& AsCurrency() const { return FCurrency; }
  const AnsiString& AsString() const { return FString; }
  const WideString& AsWideString() const { return FWide; }
  const void* AsPointer() const { return FPointer; }

 private:
  // Signed types of 32 bits or less travel as 32-bit integers; wider or
  // unsigned 32-bit values as 64-bit ones, so that no value changes.
  template <typename T>
  static constexpr bool Kind32() {
    return sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>);
  }

  TKind FKind;
  Int64 FInteger = 0;
  Extended FExtended = 0;
  Currency FCurrency;
  AnsiString FString;
  WideString FWide;
  const void* FPointer = nullptr;
};

AnsiString Format(const AnsiString& format, std::initializer_list<TVarRec> args);
AnsiString Format(const AnsiString& format, std::initializer_list<TVarRec> args,
                  const TFormatSettings& settings);
// The same with the arguments in a container (for callers that build them).
AnsiString Format(const AnsiString& format, const TVarRec* args, Integer count,
                  const TFormatSettings& settings);
