/*
 * Describes two small component classes to the run-time type information, then lists, reads,
 * writes and creates them by name. The property tables are registered during static
 * initialisation, so they are ready when the tests start. Lookups go from a class or object to a
 * property record, whose type information decides which accessors accept it and how values are
 * converted. The class registry used by the last two tests is shared by the whole process, so what
 * one test registers is still there for the next.
 */
#include <gtest/gtest.h>

#include "platform/runtime/TypInfo.h"

// Event types are found by argument-dependent lookup, so their type
// information lives beside their parameter types (here: the global namespace).
using TKeyEvent = std::function<void(TObject* sender, Word& key)>;
RUNTIME_METHOD_TYPE(TKeyEvent)

namespace {

enum class TShapeKind { skCircle, skSquare, skTriangle };
// The names are listed in the order of the enumeration, since their position gives the ordinal:
// skCircle 0, skSquare 1, skTriangle 2.
RUNTIME_ENUM_TYPE(TShapeKind, skCircle, skSquare, skTriangle)

enum class TLineStyle { lsBold, lsItalic, lsDotted };
using TLineStyles = TSet<TLineStyle>;
// A member's ordinal is also its bit in a set: lsBold is 1, lsItalic 2 and lsDotted 4.
RUNTIME_ENUM_TYPE(TLineStyle, lsBold, lsItalic, lsDotted)
RUNTIME_SET_TYPE(TLineStyles, TLineStyle)

class TShapeBase : public TComponent {
  RUNTIME_CLASS(TShapeBase, TComponent)
 public:
  explicit TShapeBase(TComponent* owner) : TComponent(owner) {}
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value) { FWidth = value; }
  TShapeKind Kind = TShapeKind::skCircle;
  AnsiString Caption;
  // Has no setter, which makes the Count property read-only.
  Integer Count() const { return 7; }

 private:
  // Equals the default that TShapeView declares for Width. That default only describes the
  // property and does not set this field, so the two are kept equal by hand.
  Integer FWidth = 100;
};

// Holds at least one member for nearly every property kind, so the accessors can be tried on a
// single object.
class TShapeView : public TShapeBase {
  RUNTIME_CLASS(TShapeView, TShapeBase)
 public:
  explicit TShapeView(TComponent* owner) : TShapeBase(owner) {}
  // The stored rule of Angle: a zero angle counts as not stored.
  bool IsAngleStored() const { return Angle != 0; }

  Extended Angle = 0;
  TLineStyles Style;
  char Letter = 'A';
  WideString Hint;
  Variant Value;
  TShapeBase* Buddy = nullptr;
  Int64 Big = 0;
  bool Visible = true;
  Integer Color = 0;
  Integer BorderColor = 0;
  TNotifyEvent OnClick;
  TKeyEvent OnKey;
};

// Not a component: created without an owner.
class TPlainThing : public TPersistent {
  RUNTIME_CLASS(TPlainThing, TPersistent)
};

// Has class information like the others but cannot be instantiated, which lets a test ask for an
// object that cannot be made.
class TAbstractThing : public TPersistent {
  RUNTIME_CLASS(TAbstractThing, TPersistent)
 public:
  virtual void Draw() = 0;
};

// The constant exists only to run the registration before main, hence maybe_unused. Width goes
// through methods and Kind through a field, so both ways of access are covered.
[[maybe_unused]] const bool kShapeBaseProperties = RegisterProperties<TShapeBase>(
    Property("Width", &TShapeBase::Width, &TShapeBase::SetWidth),
    Property("Kind", &TShapeBase::Kind, &TShapeBase::Kind).Default(TShapeKind::skCircle),
    Property("Caption", &TShapeBase::Caption, &TShapeBase::Caption),
    Property("Count", &TShapeBase::Count));

// The order of these entries is the order in which GetPropList returns them, so adding or moving
// one means changing the expected table and the counts in the tests.
[[maybe_unused]] const bool kShapeViewProperties = RegisterProperties<TShapeView>(
    Property("Angle", &TShapeView::Angle, &TShapeView::Angle).Stored(&TShapeView::IsAngleStored),
    Property("Style", &TShapeView::Style, &TShapeView::Style),
    Property("Letter", &TShapeView::Letter, &TShapeView::Letter),
    Property("Hint", &TShapeView::Hint, &TShapeView::Hint),
    Property("Value", &TShapeView::Value, &TShapeView::Value),
    Property("Buddy", &TShapeView::Buddy, &TShapeView::Buddy),
    Property("Big", &TShapeView::Big, &TShapeView::Big),
    Property("Visible", &TShapeView::Visible, &TShapeView::Visible).Default(true),
    Property("Color", &TShapeView::Color, &TShapeView::Color).TypeName("TColor"),
    Property("BorderColor", &TShapeView::BorderColor, &TShapeView::BorderColor).TypeName("TColor"),
    Property("OnClick", &TShapeView::OnClick, &TShapeView::OnClick),
    Property("OnKey", &TShapeView::OnKey, &TShapeView::OnKey),
    // A redeclaration keeps the inherited position and brings a default.
    Property("Width", &TShapeView::Width, &TShapeView::SetWidth).Default(100));

// E has to be named by the caller. An exception of an unrelated type passes through and fails the
// test, and a missing one gives a text that matches no expected message.
template <typename E>
AnsiString MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(no exception)";
}

}  // namespace

TEST(TypInfoTest, PropertyListHasParentsFirstInDeclarationOrder) {
  struct Expected {
    const char* Name;
    TTypeKind Kind;
    const char* TypeName;
    const char* DeclaredBy;
  };
  // TComponent gives 2 entries, TShapeBase 4 and TShapeView 12, which makes 18. Width stays in
  // third place, where the parent put it, but names TShapeView as its declarer because of the
  // redeclaration.
  const Expected table[] = {
      {"Name", tkLString, "TComponentName", "TComponent"},
      {"Tag", tkInteger, "Integer", "TComponent"},
      {"Width", tkInteger, "Integer", "TShapeView"},
      {"Kind", tkEnumeration, "TShapeKind", "TShapeBase"},
      {"Caption", tkLString, "String", "TShapeBase"},
      {"Count", tkInteger, "Integer", "TShapeBase"},
      {"Angle", tkFloat, "Extended", "TShapeView"},
      {"Style", tkSet, "TLineStyles", "TShapeView"},
      {"Letter", tkChar, "Char", "TShapeView"},
      {"Hint", tkWString, "WideString", "TShapeView"},
      {"Value", tkVariant, "Variant", "TShapeView"},
      {"Buddy", tkClass, "TShapeBase", "TShapeView"},
      {"Big", tkInt64, "Int64", "TShapeView"},
      {"Visible", tkEnumeration, "Boolean", "TShapeView"},
      {"Color", tkInteger, "TColor", "TShapeView"},
      {"BorderColor", tkInteger, "TColor", "TShapeView"},
      {"OnClick", tkMethod, "TNotifyEvent", "TShapeView"},
      {"OnKey", tkMethod, "TKeyEvent", "TShapeView"},
  };
  const TPropList list = GetPropList(TShapeView::StaticClass());
  // Has to stop the test on a mismatch, since the loop uses one index for both the list and the
  // table.
  ASSERT_EQ(list.size(), std::size(table));
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(table[i].Name);
    EXPECT_EQ(list[i]->Name, table[i].Name);
    EXPECT_EQ(list[i]->Kind(), table[i].Kind);
    EXPECT_EQ(list[i]->PropType->Name, table[i].TypeName);
    EXPECT_EQ(list[i]->ClassType->Name, AnsiString(table[i].DeclaredBy));
  }
  // The parent sees only its own and inherited properties, with its own Width.
  const TPropList base = GetPropList(TShapeBase::StaticClass());
  // The two from TComponent and the four of TShapeBase. Index 2 is Width in both lists, so the
  // next two checks compare the parent's record with the redeclared one.
  ASSERT_EQ(base.size(), 6u);
  EXPECT_FALSE(base[2]->HasDefault);
  EXPECT_EQ(GetPropList(TShapeView::StaticClass())[2]->DefaultValue, 100);
}

TEST(TypInfoTest, SortedAndFilteredLists) {
  const TPropList events = GetPropList(TShapeView::StaticClass(), tkMethods());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->Name, "OnClick");

  const TPropList sorted = GetPropList(TShapeView::StaticClass(), tkProperties(), true);
  // All 18 properties less the two events.
  ASSERT_EQ(sorted.size(), 16u);
  EXPECT_EQ(sorted.front()->Name, "Angle");
  EXPECT_EQ(sorted[1]->Name, "Big");
  EXPECT_EQ(sorted[2]->Name, "BorderColor");
  EXPECT_EQ(sorted.back()->Name, "Width");
}

TEST(TypInfoTest, TypesAreIdentifiedByTheirInformation) {
  // The spelling differs from the registered names on purpose: lookup ignores case.
  PPropInfo color = GetPropInfo(TShapeView::StaticClass(), "color");
  PPropInfo border = GetPropInfo(TShapeView::StaticClass(), "BORDERCOLOR");
  ASSERT_TRUE(color && border);
  // Types are compared by pointer, so both properties named TColor have to share one record. That
  // record differs from Integer's own but leads back to it through RootType.
  EXPECT_EQ(color->PropType, border->PropType);
  EXPECT_EQ(color->PropType, AliasTypeInfo(TypeInfo<Integer>(), "TColor"));
  EXPECT_EQ(RootType(color->PropType), TypeInfo<Integer>());
  EXPECT_NE(color->PropType, TypeInfo<Integer>());
  // Asking for the same name over a string type throws instead of giving a second TColor.
  EXPECT_THROW(AliasTypeInfo(TypeInfo<AnsiString>(), "TColor"), EPropertyError);
  EXPECT_EQ(TypeInfo<TShapeBase*>()->ClassType, TShapeBase::StaticClass());
  EXPECT_EQ(TypeInfo<TLineStyles>()->CompType, TypeInfo<TLineStyle>());
}

TEST(TypInfoTest, EnumerationAndSetNames) {
  PTypeInfo kind = TypeInfo<TShapeKind>();
  EXPECT_EQ(GetEnumName(kind, 2), "skTriangle");
  // Ordinals outside 0 to 2 give an empty name rather than an error, and an unknown name below
  // gives -1. Callers have to test for both.
  EXPECT_EQ(GetEnumName(kind, 3), "");
  EXPECT_EQ(GetEnumName(kind, -1), "");
  EXPECT_EQ(GetEnumValue(kind, "SKSQUARE"), 1);
  EXPECT_EQ(GetEnumValue(kind, "skHexagon"), -1);
  // A bool is treated as an enumeration with the names False and True.
  EXPECT_EQ(GetEnumName(TypeInfo<bool>(), 1), "True");
  EXPECT_EQ(GetEnumValue(TypeInfo<bool>(), "false"), 0);

  PTypeInfo styles = TypeInfo<TLineStyles>();
  // Bits 0 and 2 are set, so the first and third names appear. The last argument asks for the
  // brackets, which are otherwise left out.
  EXPECT_EQ(SetToString(styles, 0b101, true), "[lsBold,lsDotted]");
  EXPECT_EQ(SetToString(styles, 0b010), "lsItalic");
  EXPECT_EQ(SetToString(styles, 0, true), "[]");
  // Spaces, case and order do not matter: lsDotted gives 4 and lsBold 1, together 0b101.
  EXPECT_EQ(StringToSet(styles, " [ lsDotted , LSBOLD ] "), 0b101);
  EXPECT_EQ(StringToSet(styles, "[]"), 0);
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { StringToSet(styles, "[lsBold,lsWavy]"); }),
            "Invalid property element: lsWavy");
}

TEST(TypInfoTest, ValuesOfEveryKindBySetAndGetByName) {
  // The owner deletes both shapes when it goes out of scope, so they are never deleted here.
  TComponent owner(nullptr);
  auto* view = new TShapeView(&owner);
  auto* buddy = new TShapeBase(&owner);

  SetOrdProp(view, "width", 250);
  EXPECT_EQ(view->Width(), 250);
  SetEnumProp(view, "Kind", "skTriangle");
  EXPECT_EQ(view->Kind, TShapeKind::skTriangle);
  // The name written above reads back as its ordinal, because an enumeration property can be used
  // either way.
  EXPECT_EQ(GetOrdProp(view, "Kind"), 2);
  SetSetProp(view, "Style", "[lsBold,lsDotted]");
  EXPECT_TRUE(view->Style.Contains(TLineStyle::lsDotted));
  EXPECT_FALSE(view->Style.Contains(TLineStyle::lsItalic));
  EXPECT_EQ(GetSetProp(view, "Style", true), "[lsBold,lsDotted]");
  // 0xFF has eight bits but the set has three members, so 0b111 remains. An enumeration property,
  // by contrast, refuses a value outside its range.
  SetOrdProp(view, "Style", 0xFF);  // bits beyond the members are dropped
  EXPECT_EQ(GetOrdProp(view, "Style"), 0b111);
  SetOrdProp(view, "Letter", 0xC6);  // "Ж" in Windows-1251: a code, never negative
  EXPECT_EQ(view->Letter, "Ж"_a[0]);
  EXPECT_EQ(GetOrdProp(view, "Letter"), 0xC6);
  SetOrdProp(view, "Visible", 0);
  EXPECT_FALSE(view->Visible);
  EXPECT_EQ(GetEnumProp(view, "Visible"), "False");
  // Needs more than 32 bits, so a value cut down to an Integer on the way would show.
  SetInt64Prop(view, "Big", INT64_C(1) << 40);
  EXPECT_EQ(view->Big, INT64_C(1) << 40);

  SetFloatProp(view, "Angle", 12.5L);
  EXPECT_EQ(GetFloatProp(view, "Angle"), 12.5L);

  SetStrProp(view, "Caption", "Доходы"_a);
  EXPECT_EQ(view->Caption, "Доходы"_a);
  SetStrProp(view, "Hint", "Расход"_a);  // converted to UTF-16 on the way in
  EXPECT_EQ(view->Hint, u"Расход");
  EXPECT_EQ(GetStrProp(view, "Hint"), "Расход"_a);
  // The opposite conversion: UTF-16 text becomes the 8-bit string that Caption holds.
  SetWideStrProp(view, "Caption", u"Итог");
  EXPECT_EQ(view->Caption, "Итог"_a);

  SetVariantProp(view, "Value", Variant(42));
  EXPECT_EQ(VarToStr(GetVariantProp(view, "Value")), "42");

  SetObjectProp(view, "Buddy", buddy);
  EXPECT_EQ(view->Buddy, buddy);
  EXPECT_EQ(GetObjectProp(view, "Buddy"), buddy);
  // A TPersistent but not a TShapeBase. The setter has to check the class before storing, or Buddy
  // would point to an object of the wrong type; the old value stays after the refusal.
  TPlainThing notAShape;
  EXPECT_EQ(MessageOf<EPropertyError>([&] { SetObjectProp(view, "Buddy", &notAShape); }),
            "Invalid property value");
  EXPECT_EQ(view->Buddy, buddy);
  // Null passes the class check and clears the reference.
  SetObjectProp(view, "Buddy", nullptr);
  EXPECT_EQ(view->Buddy, nullptr);

  SetStrProp(view, "Name", "Shape1");
  EXPECT_EQ(view->Name(), "Shape1");
  SetOrdProp(view, "Tag", 5);
  EXPECT_EQ(view->Tag(), 5);
}

TEST(TypInfoTest, EventsAreAssignedByName) {
  TShapeView view(nullptr);
  TObject* clicked = nullptr;
  EXPECT_FALSE(IsMethodPropAssigned(&view, "OnClick"));
  // An event with no handler gives an empty std::any, not one that holds an empty function.
  EXPECT_FALSE(GetMethodProp(&view, "OnClick").has_value());

  // The lambda is wrapped in TNotifyEvent because std::any matches the exact type it holds; a bare
  // lambda would not count as this event's type.
  SetMethodProp(&view, "OnClick", TNotifyEvent([&](TObject* sender) { clicked = sender; }));
  ASSERT_TRUE(view.OnClick);
  view.OnClick(&view);
  EXPECT_EQ(clicked, &view);
  EXPECT_TRUE(IsMethodPropAssigned(&view, "OnClick"));

  // The handler read back is the same callable.
  clicked = nullptr;
  std::any handler = GetMethodProp(&view, "OnClick");
  // The cast yields a copy of the function, yet the lambda inside captured the local by reference,
  // so the copy still writes to the same variable.
  std::any_cast<TNotifyEvent>(handler)(nullptr);
  EXPECT_EQ(clicked, nullptr);
  std::any_cast<TNotifyEvent>(handler)(&view);
  EXPECT_EQ(clicked, &view);

  // A var parameter flows back to the caller.
  SetMethodProp(&view, "OnKey", TKeyEvent([](TObject*, Word& key) { key = 0; }));
  Word key = 13;
  view.OnKey(&view, key);
  EXPECT_EQ(key, 0);

  // A handler of another signature is refused and leaves the event alone.
  EXPECT_THROW(SetMethodProp(&view, "OnKey", TNotifyEvent([](TObject*) {})), EPropertyError);
  EXPECT_TRUE(view.OnKey);

  // An empty std::any is accepted for an event and removes its handler.
  SetMethodProp(&view, "OnClick", std::any());
  EXPECT_FALSE(view.OnClick);
}

TEST(TypInfoTest, ErrorsNameTheProblem) {
  TShapeView view(nullptr);
  EXPECT_EQ(MessageOf<EPropertyError>([&] { GetOrdProp(&view, "Radius"); }),
            "Property Radius does not exist");
  // The message names the property's actual type, and for Caption that is String, the registered
  // name, not the C++ name AnsiString.
  EXPECT_EQ(MessageOf<EPropertyError>([&] { GetStrProp(&view, "Width"); }),
            "Invalid property type: Integer");
  EXPECT_EQ(MessageOf<EPropertyError>([&] { GetOrdProp(&view, "Caption"); }),
            "Invalid property type: String");
  EXPECT_EQ(MessageOf<EPropertyError>([&] { SetOrdProp(&view, "Count", 1); }),
            "Property is read-only");
  // Being read-only blocks only the write; reading still calls the getter.
  EXPECT_EQ(GetOrdProp(&view, "Count"), 7);
  // Valid ordinals are 0 to 2, so 3 and -1 are the nearest values outside on each side. The range
  // is checked before the write, which leaves Kind unchanged.
  EXPECT_THROW(SetOrdProp(&view, "Kind", 3), ERangeError);
  EXPECT_THROW(SetOrdProp(&view, "Kind", -1), ERangeError);
  EXPECT_EQ(view.Kind, TShapeKind::skCircle);
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetEnumProp(&view, "Kind", "skOval"); }),
            "Invalid property element: skOval");
  // The property record is valid and only the object is null, so the accessor must check the
  // object before it calls the getter.
  EXPECT_THROW(GetOrdProp(nullptr, GetPropInfo(&view, "Width")), EPropertyError);
  EXPECT_FALSE(IsPublishedProp(&view, "Radius"));
  EXPECT_TRUE(PropIsType(&view, "Style", tkSet));
}

TEST(TypInfoTest, DefaultsAndStoredRules) {
  TShapeView view(nullptr);
  PPropInfo name = GetPropInfo(&view, "Name");
  PPropInfo tag = GetPropInfo(&view, "Tag");
  PPropInfo kind = GetPropInfo(&view, "Kind");
  PPropInfo visible = GetPropInfo(&view, "Visible");
  PPropInfo caption = GetPropInfo(&view, "Caption");
  // Name is reported as not stored, although it is listed and can be written like other
  // properties.
  EXPECT_FALSE(IsStoredProp(&view, name));
  EXPECT_TRUE(tag->HasDefault);
  EXPECT_EQ(tag->DefaultValue, 0);
  // A default of 0 looks the same as having none, so HasDefault has to be read together with
  // DefaultValue.
  EXPECT_TRUE(kind->HasDefault);
  EXPECT_EQ(kind->DefaultValue, 0);
  // Defaults are kept as ordinals, so true becomes 1.
  EXPECT_EQ(visible->DefaultValue, 1);
  EXPECT_FALSE(caption->HasDefault);
  // With neither a default nor a stored rule, a property counts as stored.
  EXPECT_TRUE(IsStoredProp(&view, caption));
  EXPECT_FALSE(IsStoredProp(&view, "Angle"));
  // Makes IsAngleStored return true, which shows that the rule is asked again for the object's
  // current state.
  view.Angle = 3;
  EXPECT_TRUE(IsStoredProp(&view, "Angle"));
}

TEST(TypInfoTest, ClassesAreFoundAndCreatedByName) {
  RegisterClasses<TShapeView, TShapeBase, TPlainThing, TAbstractThing>();
  RegisterClass<TShapeView>();  // registering again changes nothing

  EXPECT_EQ(FindClass("tshapeview"), TShapeView::StaticClass());
  // GetClass returns null for an unknown name, while FindClass throws; choose by whether a missing
  // class is an error.
  EXPECT_EQ(GetClass("TNoSuchShape"), nullptr);
  EXPECT_EQ(MessageOf<EClassNotFound>([] { FindClass("TNoSuchShape"); }),
            "Class TNoSuchShape not found");

  TComponent owner(nullptr);
  TObject* created = CreateObject("TShapeView", &owner);
  ASSERT_NE(dynamic_cast<TShapeView*>(created), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 1);  // the owner deletes it
  EXPECT_EQ(static_cast<TShapeView*>(created)->Owner(), &owner);

  // No owner is given, so the caller has to delete the object, here through unique_ptr.
  std::unique_ptr<TObject> plain(CreateObject(FindClass("TPlainThing")));
  EXPECT_EQ(plain->ClassName(), "TPlainThing");

  EXPECT_EQ(FindClass("TAbstractThing"), TAbstractThing::StaticClass());
  // Registering and finding an abstract class works; only creating an object of it fails.
  EXPECT_THROW(CreateObject("TAbstractThing"), EInvalidOperation);

  UnRegisterClass(TPlainThing::StaticClass());
  EXPECT_EQ(GetClass("TPlainThing"), nullptr);
}

namespace other {
// Another class that calls itself TShapeView.
class TShapeView : public TPersistent {
  // The registered name carries no namespace, so it is the same as that of the global TShapeView.
  RUNTIME_CLASS(TShapeView, TPersistent)
};
}  // namespace other

TEST(TypInfoTest, TwoClassesCannotShareAName) {
  // Makes the test independent of the one before: if the class is already registered, this has no
  // effect.
  RegisterClass<TShapeView>();
  EXPECT_EQ(MessageOf<EFilerError>([] { RegisterClass<other::TShapeView>(); }),
            "A class named TShapeView already exists");
  EXPECT_EQ(FindClass("TShapeView"), TShapeView::StaticClass());

  // Once the first is unregistered the name is free for the other.
  UnRegisterClass(TShapeView::StaticClass());
  EXPECT_EQ(GetClass("TShapeView"), nullptr);
  RegisterClass<other::TShapeView>();
  EXPECT_EQ(FindClass("tshapeVIEW"), other::TShapeView::StaticClass());
  // Puts the global class back under its name, so a test that runs later finds the registry as
  // expected.
  UnRegisterClass(other::TShapeView::StaticClass());
  RegisterClass<TShapeView>();
  EXPECT_EQ(FindClass("TShapeView"), TShapeView::StaticClass());
}
