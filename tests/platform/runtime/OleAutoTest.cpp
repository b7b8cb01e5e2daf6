// The automation stand-in: the class registry by programmatic identifier
// and the counted references that decide when an object goes away.
#include <gtest/gtest.h>

#include "platform/runtime/OleAuto.h"

namespace {

// An object with no members that reports its destruction.
class TProbe : public TAutoObject {
 public:
  explicit TProbe(Integer& destroyed) : FDestroyed(destroyed) {}
  ~TProbe() override { ++FDestroyed; }

  HRESULT GetIDsOfNames(const TGUID&, const WideString*, Integer, Cardinal, TDispID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(TDispID, const TGUID&, Cardinal, Word, TDispParams&, Variant*,
                 TExcepInfo*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  Integer& FDestroyed;
};

TEST(OleAuto, TheLastReferenceFreesTheObject) {
  Integer destroyed = 0;
  {
    TDispatchPtr first(new TProbe(destroyed));
    TDispatchPtr copy = first;
    TDispatchPtr moved = std::move(first);
    EXPECT_FALSE(first);
    copy.Reset();
    EXPECT_EQ(destroyed, 0);
    const Variant value = moved.AsVariant();
    EXPECT_EQ(VarType(value), varDispatch);
    EXPECT_EQ(value.VPointer(), moved.Get());
    // Assigning another reference to the same object keeps it.
    moved = TDispatchPtr(moved.Get());
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(OleAuto, ClassesAreFoundByIdentifierIgnoringCase) {
  Integer destroyed = 0;
  Integer made = 0;
  RegisterAutomationClass("Учёт.Книга"_a, [&] {
    ++made;
    return TDispatchPtr(new TProbe(destroyed));
  });
  CreateOleObject("учёт.КНИГА"_a);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(destroyed, 1);

  // A later registration replaces the earlier one.
  RegisterAutomationClass("Учёт.Книга"_a, [] { return TDispatchPtr(); });
  EXPECT_THROW(CreateOleObject("Учёт.Книга"_a), EOleSysError);
  EXPECT_EQ(made, 1);

  UnregisterAutomationClass("УЧЁТ.книга"_a);
  try {
    CreateOleObject("Учёт.Книга"_a);
    ADD_FAILURE() << "created";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode, CO_E_CLASSSTRING);
    EXPECT_EQ(e.Message(), "Объект автоматизации \"Учёт.Книга\" не зарегистрирован"_a);
  }
}

TEST(OleAuto, ResultCodesHaveTexts) {
  EXPECT_EQ(AutomationErrorText(DISP_E_UNKNOWNNAME), "Неизвестное имя."_a);
  EXPECT_EQ(AutomationErrorText(E_NOTIMPL), "Не реализовано"_a);
  EXPECT_EQ(AutomationErrorText(static_cast<HRESULT>(0x8001ABCDu)), "Ошибка 0x8001ABCD"_a);
}

}  // namespace
