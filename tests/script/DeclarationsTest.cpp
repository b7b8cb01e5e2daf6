// Literal values and source positions.
#include <gtest/gtest.h>

#include "platform/runtime/FormatSettings.h"
#include "script/Contents.h"
#include "script/Declarations.h"
#include "script/Script.h"
#include "script/ScriptXml.h"

namespace {

// Checks how texts become values, declarations and listings, without running any script. Literals
// go through mvParseConstant and host declarations through mvParseDeclaration, whose items
// ExpectParameters compares one parameter at a time. Position texts become points, and a script
// filled with host declarations is turned into the XML tree of five groups that the designer
// shows. Declarations are parsed against a script with AddRTTI already called, since type names
// and constants used as defaults are looked up there.
TEST(Declarations, LiteralsTakeTheNarrowestKind) {
  struct Case {
    const char* text;
    TVarType type;
    const char* asText;
  };
  // The cases sit on both sides of the 32-bit limit: 2147483647 is the last Integer and one more
  // becomes Int64, while -2147483648 still fits. Hexadecimal follows the same rule, and
  // $FFFFFFFFFF is 1099511627775.
  const Case cases[] = {
      {"2147483647", varInteger, "2147483647"},
      {"2147483648", varInt64, "2147483648"},
      {"-2147483648", varInteger, "-2147483648"},
      {"$FF", varInteger, "255"},
      {"$FFFFFFFFFF", varInt64, "1099511627775"},
      {"'abc'", varString, "abc"},
      {"''", varString, ""},
  };
  for (const Case& c : cases) {
    Variant value;
    mvParseConstant(c.text, value);
    EXPECT_EQ(VarType(value), c.type) << c.text;
    EXPECT_EQ(VarToStr(value), c.asText) << c.text;
  }
  // Starting from 1 shows that an empty text writes Null into the value instead of leaving it
  // alone. That differs from the quoted empty text above, which is a String.
  Variant value = 1;
  mvParseConstant("", value);
  EXPECT_TRUE(VarIsNull(value));
  EXPECT_THROW(mvParseConstant("abc", value), EConvertError);
}

// The separator is a global setting, so it is saved first and put back at the end. The checks use
// EXPECT, so a failed one still lets the test reach the line that restores it.
TEST(Declarations, DecimalPointReadsWhateverTheRegionalSeparator) {
  const char saved = FormatSettings.DecimalSeparator;
  for (char separator : {',', '.'}) {
    FormatSettings.DecimalSeparator = separator;
    Variant value;
    mvParseConstant("1.5", value);
    // Exact comparison is fine here, since 1.5 and 2500 have exact binary forms.
    EXPECT_EQ(static_cast<Double>(value), 1.5);
    mvParseConstant("2.5E3", value);
    EXPECT_EQ(static_cast<Double>(value), 2500.0);
  }
  FormatSettings.DecimalSeparator = saved;
}

// What one parsed parameter should look like. A defaultValue of Null goes with optional false and
// means that the declaration gave no default.
struct ParameterShape {
  const char* name;
  bool byRef;
  bool optional;
  const char* typeName;
  Variant defaultValue;
};

void ExpectParameters(const TmvCustomVariable& item,
                      std::initializer_list<ParameterShape> expected) {
  // The count is asserted first because the loop below indexes Children by position. ASSERT leaves
  // only this helper, so the calling test goes on.
  ASSERT_EQ(item.GetCount(), static_cast<Integer>(expected.size())) << item.Name;
  Integer i = 0;
  for (const ParameterShape& e : expected) {
    // The cast is unchecked: it relies on the children of a parsed routine being parameter items.
    const auto* p = static_cast<const TmvParamItem*>(item.Children[i++].get());
    EXPECT_EQ(p->Name, e.name);
    EXPECT_EQ(p->ByRef, e.byRef) << e.name;
    EXPECT_EQ(p->Optional, e.optional) << e.name;
    EXPECT_EQ(p->TypeName, e.typeName) << e.name;
    EXPECT_TRUE(VarSameValue(p->DefaultValue, e.defaultValue)) << e.name;
  }
}

TEST(Declarations, HostDeclarationsGiveNamesTypesAndParameters) {
  TmvScript script;
  script.AddRTTI();
  auto copy = mvParseDeclaration("function Copy(s: String; from, count: Integer): String", &script);
  EXPECT_EQ(copy->Name, "Copy");
  EXPECT_EQ(copy->TypeName, "String");
  EXPECT_EQ(copy->VarTyp, fvtString);
  EXPECT_FALSE(copy->MacroArgs);
  ExpectParameters(*copy, {{"s", false, false, "String", Null()},
                           {"from", false, false, "Integer", Null()},
                           {"count", false, false, "Integer", Null()}});

  auto sum = mvParseDeclaration(
      "macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", &script);
  EXPECT_EQ(sum->Name, "SUM");
  EXPECT_TRUE(sum->MacroArgs);
  ExpectParameters(*sum, {{"Expr", false, false, "Variant", Null()},
                          {"Band", false, true, "Variant", 0},
                          {"Flags", false, true, "Integer", 0}});

  // A procedure has an empty TypeName, and var sets ByRef on the parameter.
  auto inc = mvParseDeclaration("procedure Inc(var i: Integer; incr: Integer = 1)", &script);
  EXPECT_EQ(inc->TypeName, "");
  ExpectParameters(*inc,
                   {{"i", true, false, "Integer", Null()}, {"incr", false, true, "Integer", 1}});

  // A default belongs to the last name of its group; texts, negative numbers
  // and visible constants are defaults too.
  auto defaults = mvParseDeclaration(
      "function F(a, b: Integer = -1; const s: String = 'abc'; t: Boolean = True): Boolean;",
      &script);
  // In "a, b: Integer = -1" a stays required and only b is optional. The default True arrives as a
  // Boolean value, looked up as a constant.
  ExpectParameters(*defaults, {{"a", false, false, "Integer", Null()},
                               {"b", false, true, "Integer", -1},
                               {"s", false, true, "String", "abc"},
                               {"t", false, true, "Boolean", true}});
  EXPECT_EQ(defaults->VarTyp, fvtBool);

  // A type name that the script does not know is no error at this point: the result is marked as a
  // class, and a routine without brackets has no parameters.
  auto unknown = mvParseDeclaration("function Make: TSomething", &script);
  EXPECT_EQ(unknown->VarTyp, fvtClass);
  EXPECT_EQ(unknown->GetCount(), 0);
}

// The text is line:column while TPoint is x, y, so the numbers change places: "12:5" is x 5 and y
// 12. An empty text gives the origin, but a text without a colon or with a letter for a number
// raises.
TEST(Contents, PositionTextsBecomePoints) {
  EXPECT_EQ(mvPosToPoint("12:5"), (TPoint{5, 12}));
  EXPECT_EQ(mvPosToPoint(""), (TPoint{0, 0}));
  EXPECT_THROW(mvPosToPoint("12"), EConvertError);
  EXPECT_THROW(mvPosToPoint("a:1"), EConvertError);
}

TEST(Contents, TheDesignerSeesFunctionsTypesVariablesAndConstants) {
  TmvScript script;
  script.AddRTTI();
  script.DeclareFunction(
      "function IntToStr(i: Integer): String",
      [](TObject*, TClass, const AnsiString&, TmvMethodHelper*) { return Variant(); },
      "Conversion");
  // The odd spacing is deliberate: the listing below shows the values joined as (a,b,c), whatever
  // blanks the declaration had.
  script.DeclareEnum("TKind", "a, b,c");
  // Two conversions show up in the listing: Double is reported as Extended, and the Integer
  // constant given as 10.4 is shown as 10.
  script.DeclareVariable("Сумма"_a, "Double", 2.5);
  script.DeclareConst("Limit", "Integer", 10.4);

  TmvXMLItem root;
  mvBuildContentsXML(&script, &root, false);
  ASSERT_EQ(root.Count(), 5);
  const char* groups[] = {"Functions", "Classes", "Types", "Variables", "Constants"};
  for (Integer i = 0; i < 5; ++i)
    EXPECT_EQ(root.Items(i)->Name, groups[i]);

  // The host's category stands beside the six built-in ones.
  TmvXMLItem* functions = root.Items(0);
  ASSERT_EQ(functions->Count(), 7);
  TmvXMLItem* conversion = nullptr;
  for (Integer i = 0; i < functions->Count(); ++i)
    if (functions->Items(i)->Name == "Conversion")
      conversion = functions->Items(i);
  ASSERT_NE(conversion, nullptr);
  EXPECT_EQ(conversion->Text, "text=\"Conversion\"");
  ASSERT_EQ(conversion->Count(), 1);
  // No description was passed with the function, and the entry carries the function's name in that
  // place.
  EXPECT_EQ(conversion->Items(0)->Text,
            "text=\"function IntToStr(i: Integer): String\" description=\"IntToStr\"");

  ASSERT_EQ(root.Items(2)->Count(), 1);
  EXPECT_EQ(root.Items(2)->Items(0)->Name, "item");
  EXPECT_EQ(root.Items(2)->Items(0)->Text, "text=\"TKind: (a,b,c)\"");

  // The built-in exception variables are variables too.
  AnsiString variables;
  // Built-in entries stand beside the declared ones, so the texts are joined and searched rather
  // than compared by position or count.
  for (Integer i = 0; i < root.Items(3)->Count(); ++i)
    variables += root.Items(3)->Items(i)->Prop("text") + ";";
  EXPECT_NE(variables.find("Сумма: Extended;"_a), AnsiString::npos) << variables;
  EXPECT_NE(variables.find("ExceptionMessage: String;"), AnsiString::npos) << variables;

  AnsiString constants;
  for (Integer i = 0; i < root.Items(4)->Count(); ++i)
    constants += root.Items(4)->Items(i)->Prop("text") + ";";
  EXPECT_NE(constants.find("Limit: Integer = 10;"), AnsiString::npos) << constants;
  EXPECT_NE(constants.find("True: Boolean = True;"), AnsiString::npos) << constants;

  // With the last argument true only the functions are filled in. The other four groups are still
  // there but empty, so code that finds a group by its index works in both modes.
  TmvXMLItem functionsOnly;
  mvBuildContentsXML(&script, &functionsOnly, true);
  ASSERT_EQ(functionsOnly.Count(), 5);
  EXPECT_EQ(functionsOnly.Items(0)->Count(), 7);
  for (Integer i = 1; i < 5; ++i)
    EXPECT_EQ(functionsOnly.Items(i)->Count(), 0) << groups[i];
}

}  // namespace
