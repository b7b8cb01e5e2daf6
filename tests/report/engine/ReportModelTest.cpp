/*
 * Checks the component tree of the report engine: how it is turned into template text and back,
 * and how its objects find, copy and place one another. A few test classes with registered
 * properties stand in for real report objects, and most tests build a small tree, save it through
 * a string stream or a serializer, then read it into a fresh page and compare. The classes must be
 * registered before a template names them, so the tests that make objects from text call
 * RegisterTestClasses first. Later tests cover resources, binary properties, image strips and the
 * icon of a dialog component.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QFile>
#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxVariables.h"
#include "report/engine/ktxXMLSerializer.h"

namespace {

// The order matters as well as the names: a template may give the value by number, so Kind="2"
// reads as ekBoxed, while the writer puts the name.
enum class TTestKind { ekPlain, ekBold, ekBoxed };
RUNTIME_ENUM_TYPE(TTestKind, ekPlain, ekBold, ekBoxed)

// A page-like container and two views with one property of every kind the
// templates use.
class TTestPage : public TktxComponent {
  RUNTIME_CLASS(TTestPage, TktxComponent)
 public:
  using TktxComponent::TktxComponent;
};

class TTestView : public TktxReportComponent {
  RUNTIME_CLASS(TTestView, TktxReportComponent)
 public:
  explicit TTestView(TComponent* owner) : TktxReportComponent(owner) {}
  // Draws nothing: the tests look at the tree and its text, and the override is here so that the
  // class can be instantiated.
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override {}
  // The list stays owned by the view. It is registered below with a getter alone, so a template
  // reaches it through its text, as Lines.Text.
  TStringList* Lines() const { return FLines.get(); }
  // Tells the writer whether the font belongs in the text. A view that follows its parent's font
  // leaves it out, so that it still follows after a reload.
  bool FontStored() const { return !ParentFont(); }
  // Counts the calls after the base class has done its part, so a test can tell that an object was
  // finished exactly once and not zero or two times.
  void Loaded() override {
    TktxReportComponent::Loaded();
    ++LoadedCount;
  }

  AnsiString Caption;
  bool Shadow = false;
  TTestKind Kind = TTestKind::ekPlain;
  Integer Count = 0;
  // Points at another object of the same tree and does not own it. In the text it is the name of
  // that object, which may come later in the file.
  TTestView* Link = nullptr;
  Variant Value;
  Integer LoadedCount = 0;

 private:
  std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

class TTestMemo : public TTestView, public TktxTextObject {
  RUNTIME_CLASS(TTestMemo, TTestView)
 public:
  using TTestView::TTestView;
  WideString MemoText() const override { return FText; }
  void SetMemoText(const WideString& value) override { FText = value; }
  bool AutoWidth() const override { return FAutoWidth; }
  // Turned on by a test directly; with it on, the difference text leaves out the width.
  bool FAutoWidth = false;

 private:
  WideString FText;
};

// A view that keeps a collection of variables in its binary properties, as
// the report keeps its variables, datasets and styles.
class TTestHolder : public TTestView {
  RUNTIME_CLASS(TTestHolder, TTestView)
 public:
  using TTestView::TTestView;
  TktxVariables Variables;

 protected:
  void DefineProperties(TFiler* filer) override {
    // The last argument says whether there is anything to write: with no variables it is false,
    // and the saved object gets no PropData attribute at all.
    filer->DefineProperty(
        "Variables", [this](TReader* r) { ReadCollectionXML(&Variables, r, this); },
        [this](TWriter* w) { WriteCollectionXML(&Variables, w, this); }, Variables.Count() > 0);
  }
};

// Runs during static initialization; the constant exists only to make that happen. The order here
// is the order of the attributes in the written text, which the tests compare literally. A value
// equal to its Default is left out, while Value and Lines have no default and are written even
// when empty. TTestMemo and TTestHolder use these properties through their base class.
[[maybe_unused]] const bool kViewProperties = RegisterProperties<TTestView>(
    Property("Left", &TktxComponent::Left, &TktxComponent::SetLeft),
    Property("Top", &TktxComponent::Top, &TktxComponent::SetTop),
    Property("Width", &TktxComponent::Width, &TktxComponent::SetWidth),
    Property("Height", &TktxComponent::Height, &TktxComponent::SetHeight),
    Property("Font", &TktxComponent::Font, &TktxComponent::SetFont).Stored(&TTestView::FontStored),
    Property("ParentFont", &TktxComponent::ParentFont, &TktxComponent::SetParentFont).Default(true),
    Property("Visible", &TktxComponent::Visible, &TktxComponent::SetVisible).Default(true),
    Property("Caption", &TTestView::Caption, &TTestView::Caption),
    Property("Shadow", &TTestView::Shadow, &TTestView::Shadow).Default(false),
    Property("Kind", &TTestView::Kind, &TTestView::Kind).Default(TTestKind::ekPlain),
    Property("Count", &TTestView::Count, &TTestView::Count).Default(0),
    Property("Link", &TTestView::Link, &TTestView::Link),
    Property("Value", &TTestView::Value, &TTestView::Value), Property("Lines", &TTestView::Lines));

void RegisterTestClasses() {
  // A static local is initialized once, so each test can call this without registering the classes
  // twice, whichever test runs first or alone.
  static const bool registered = [] {
    RegisterClasses<TTestPage, TTestView, TTestMemo, TTestHolder>();
    return true;
  }();
  (void)registered;
}

std::string Save(TktxComponent* c, bool children = true) {
  TStringStream stream;
  c->SaveToStream(&stream, children);
  return stream.DataString();
}

void Load(TktxComponent* c, const std::string& text) {
  TStringStream stream(text);
  c->LoadFromStream(&stream);
}

// Reads a template with a serializer of its own, so its errors can be seen.
std::vector<std::string> LoadWithErrors(TktxComponent* c, const std::string& text) {
  TStringStream stream(text);
  TktxXMLSerializer serializer(&stream);
  serializer.ReadComponentTree(c, nullptr);
  // The messages are copied out because the serializer that holds them is gone when this function
  // returns.
  std::vector<std::string> errors;
  for (Integer i = 0; i < serializer.Errors.Count(); ++i)
    errors.push_back(serializer.Errors.Strings(i));
  return errors;
}

// A page with views of every property kind, a memo with Cyrillic text and
// a reference to an object that comes later in the file.
std::unique_ptr<TTestPage> SamplePage() {
  auto page = std::make_unique<TTestPage>(nullptr);
  page->SetName("Page1");
  // Views are made with new and given their owner, which puts them into the tree; the order of
  // creation is the order of the objects in the saved text.
  auto* view = new TTestView(page.get());
  view->SetName("View1");
  view->SetBounds(10, 20.5, 100.25, 18.9);
  // Holds the characters that need care in an attribute: quotes, a line break and Cyrillic letters
  // outside ASCII.
  view->Caption = "Итого \"за\" год\r\nвторая строка"_a;
  view->Shadow = true;
  view->Kind = TTestKind::ekBoxed;
  view->Count = -7;
  view->Value = Variant(AnsiString("5 < 6"));
  view->Lines()->Add("Доходы"_a);
  view->Lines()->Add("Расходы"_a);
  // Changing the font ends the following of the parent's font, so ParentFont turns false and
  // FontStored lets the font into the text.
  view->Font()->SetStyle(TFontStyles{fsBold, fsItalic});
  view->Font()->SetName("Times New Roman");
  // The memo's owner is the view, not the page, which gives the tree a second level to save and to
  // search.
  auto* memo = new TTestMemo(view);
  memo->SetName("Memo1");
  memo->SetMemoText(u"Книга учёта доходов & расходов\r\n2026 год");
  // Made after View1, so its element comes later in the file: when View1's Link is read, no object
  // of this name exists yet.
  auto* target = new TTestView(page.get());
  target->SetName("View2");
  view->Link = target;
  return page;
}

}  // namespace

TEST(ReportModel, TemplatesRoundTripToTheSameTreeAndText) {
  RegisterTestClasses();
  auto page = SamplePage();
  const std::string text = Save(page.get());
  EXPECT_NE(std::string::npos, text.find("<TTestPage>")) << text;
  EXPECT_NE(std::string::npos,
            text.find("&#34;" + "за"_a + "&#34; " + "год"_a + "&#13;&#10;"));  // ANSI, escaped
  EXPECT_NE(std::string::npos, text.find(AnsiToUtf8("Книга учёта"_a)));        // memo text in UTF-8

  TTestPage copy(nullptr);
  Load(&copy, text);
  // Saving the copy must give the same text to the byte, so whatever the reading lost or changed
  // shows here even if no line below checks it.
  EXPECT_EQ(text, Save(&copy));
  ASSERT_EQ(2u, copy.Objects().size());
  auto* view = dynamic_cast<TTestView*>(copy.Objects()[0]);
  ASSERT_NE(nullptr, view);
  EXPECT_EQ("View1", view->Name());
  EXPECT_EQ("Итого \"за\" год\r\nвторая строка"_a, view->Caption);
  EXPECT_EQ(20.5L, view->Top());
  EXPECT_EQ(TTestKind::ekBoxed, view->Kind);
  EXPECT_EQ(-7, view->Count);
  EXPECT_TRUE(view->Shadow);
  EXPECT_EQ("5 < 6", VarToStr(view->Value));
  EXPECT_EQ("Доходы\r\nРасходы\r\n"_a, view->Lines()->Text());
  EXPECT_FALSE(view->ParentFont());
  EXPECT_EQ("Times New Roman", view->Font()->Name());
  EXPECT_TRUE(view->Font()->Style().Contains(fsItalic));
  EXPECT_EQ(copy.Objects()[1], view->Link);  // resolved after the whole tree
  auto* memo = dynamic_cast<TTestMemo*>(view->Objects().at(0));
  ASSERT_NE(nullptr, memo);
  EXPECT_EQ(u"Книга учёта доходов & расходов\r\n2026 год", memo->MemoText());
  // Once, although the view has a child of its own and a link that is resolved late.
  EXPECT_EQ(1, view->LoadedCount);
  EXPECT_FALSE(view->IsLoading);
}

TEST(ReportModel, DefaultsAreLeftOutButFloatsAlwaysWritten) {
  RegisterTestClasses();
  TTestPage page(nullptr);
  auto* view = new TTestView(&page);
  view->SetName("View1");
  // No stream is needed for turning properties into text; the serializer is used here for its
  // conversion alone.
  TktxXMLSerializer serializer(nullptr);
  // Shadow, Kind, Count, Visible and ParentFont equal their defaults and are missing; so are the
  // empty Caption and the Link that points nowhere. The four floats stay although they are 0.
  EXPECT_EQ(" Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" Value=\"\" Lines.Text=\"\"",
            serializer.PropertiesToText(view, ""));
  // With this on, the values left out above must appear, booleans and enumerations by name.
  serializer.WriteDefaults = true;
  const AnsiString all = serializer.PropertiesToText(view, "");
  for (const char* name : {" Tag=\"0\"", " Shadow=\"False\"", " Kind=\"ekPlain\"", " Count=\"0\"",
                           " Visible=\"True\"", " Caption=\"\""})
    EXPECT_NE(AnsiString::npos, all.find(name)) << name;
}

// Floats are written exactly as FloatToStr writes them, whichever way the
// text is made: round and long fractions, huge and tiny values, halves at the
// fifteenth digit, values a double cannot hold, both decimal separators.
TEST(ReportModel, FloatsAreWrittenAsFloatToStrWritesThem) {
  RegisterTestClasses();
  TTestPage page(nullptr);
  auto* view = new TTestView(&page);
  std::vector<Extended> values = {0.0L,
                                  -0.0L,
                                  1,
                                  -94.5,
                                  18.9 * 7,
                                  0.1,
                                  0.0001,
                                  0.00001234,
                                  123456789012345.0,
                                  1234567890123456.0,
                                  1e15,
                                  1e16,
                                  -2.5e-300,
                                  1.0 / 3,
                                  2.0 / 3,
                                  1234567890123.125,
                                  283.5,
                                  94.5,
                                  -1e-5,
                                  5,
                                  0.1L,
                                  1e4000L};
  // A fixed seed gives the same numbers on each run, so a failure can be repeated. The unsigned
  // product wraps at 64 bits by definition, which serves as the modulus.
  std::uint64_t seed = 42;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const int digits = int(seed >> 60);  // up to 15 digits after the point
    // The shift keeps 53 bits, as many as a double's mantissa holds; divided by 2 to the power 53
    // they fall in the range from 0 up to but not including 1, then below 1000.
    const double mantissa = double(seed >> 11) / double(1ULL << 53) * 1000;
    // Odd steps round to the chosen number of places: 123.456 with 2 digits becomes 12346 / 100 =
    // 123.46. Even steps keep the long fraction and scale it by a power of ten from -8 (digits 0)
    // to 7 (digits 15).
    values.push_back(i % 2 ? std::round(mantissa * std::pow(10.0, digits)) / std::pow(10.0, digits)
                           : mantissa * std::pow(10.0, digits - 8));
  }
  TktxXMLSerializer serializer(nullptr);
  // The separator is a global setting, so it is kept here and put back after the loops; otherwise
  // the tests that follow would format numbers with a comma.
  const char separator = FormatSettings.DecimalSeparator;
  for (const char decimal : {'.', ','}) {
    FormatSettings.DecimalSeparator = decimal;
    // Each value is written after each of its neighbours, longer and shorter.
    for (size_t i = 0; i + 3 < values.size(); ++i) {
      // The window of four moves on by one, so a value from the middle of the list is written as
      // Height first, then as Width, Top and Left.
      view->SetBounds(values[i], values[i + 1], values[i + 2], values[i + 3]);
      const AnsiString expected = " Left=\"" + FloatToStr(values[i]) + "\" Top=\"" +
                                  FloatToStr(values[i + 1]) + "\" Width=\"" +
                                  FloatToStr(values[i + 2]) + "\" Height=\"" +
                                  FloatToStr(values[i + 3]) + "\"";
      // Only the start of the text is compared, since the attributes after Height are not the
      // subject here.
      EXPECT_EQ(expected, serializer.PropertiesToText(view, "").substr(0, expected.size()));
    }
  }
  FormatSettings.DecimalSeparator = separator;
}

TEST(ReportModel, HandWrittenTemplateLoads) {
  RegisterTestClasses();
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<TTestPage Tag=\"3\">\r\n"
      "  <TTestView Name=\"Header\" Left=\"1,5\" Top=\"2.5\" Shadow=\"1\" Kind=\"2\" "
      "ParentFont=\"False\" Font.Style=\"1\" Font.Name=\"Arial\" Frame.Typ=\"15\" "
      "Link=\"Footer\" Lines.Text=\"a&#13;&#10;b\" Unknown=\"x\">\r\n"
      "    <TTestMemo Name=\"Memo1\" u=\"" +
      AnsiToUtf8("Сумма"_a) +
      "\" w=\"40\"/>\r\n"
      "    <TTestMemo Name=\"Memo2\" x=\"" +
      "Итог"_a +
      " &#38;&#13;&#10;\"/>\r\n"
      "    <TTestMemo Name=\"Memo3\" u=\"&#60;&#62;\"/>\r\n"
      "  </TTestView>\r\n"
      "  <TTestView Name=\"Footer\" Caption=\"" +
      "Подвал"_a +
      "\"/>\r\n"
      "</TTestPage>\r\n";
  // The text mixes what older or hand-made files may hold: a comma and a point as decimal
  // separators, a boolean as 1, an enumeration by number, a set as a bit mask, and short attribute
  // names.
  TTestPage page(nullptr);
  // Unknown="x" names no property of the view, yet it is passed over without an error.
  EXPECT_TRUE(LoadWithErrors(&page, text).empty());
  EXPECT_EQ(3, page.Tag());
  ASSERT_EQ(2u, page.Objects().size());
  // The casts from here on are unchecked; they rely on the count asserted above and on the classes
  // the text names.
  auto* header = static_cast<TTestView*>(page.Objects()[0]);
  EXPECT_EQ(1.5L, header->Left());
  EXPECT_TRUE(header->Shadow);
  EXPECT_EQ(TTestKind::ekBoxed, header->Kind);
  // Font.Style="1" is a mask whose lowest bit is bold.
  EXPECT_TRUE(header->Font()->Style().Contains(fsBold));
  // Footer comes after Header in the text, so the link can be set only when both have been read.
  EXPECT_EQ(page.Objects()[1], header->Link);
  EXPECT_EQ(2, header->Lines()->Count());
  auto* memo = static_cast<TTestMemo*>(header->Objects().at(0));
  // The memo's text arrives through u in UTF-8 here and through x in the ANSI code page in the
  // second memo; both must end as the same kind of wide text.
  EXPECT_EQ(u"Сумма", memo->MemoText());
  EXPECT_EQ(40, memo->Width());
  // Texts with entities, in ANSI and in UTF-8.
  EXPECT_EQ(u"Итог &\r\n", static_cast<TTestMemo*>(header->Objects().at(1))->MemoText());
  EXPECT_EQ(u"<>", static_cast<TTestMemo*>(header->Objects().at(2))->MemoText());
  EXPECT_EQ("Подвал"_a, static_cast<TTestView*>(page.Objects()[1])->Caption);
}

// A file whose declaration is not the plain version 1.0 one holds its
// string properties and lists in UTF-8; an older file holds them in the
// ANSI code page. Texts of text objects are UTF-8 in both.
TEST(ReportModel, StringsAreReadInTheEncodingTheDeclarationTells) {
  RegisterTestClasses();
  const struct {
    const char* declaration;
    bool utf8;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", false},
      {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", true},
      {"<?xml version=\"1.1\" encoding=\"utf-8\"?>", true},
  };
  for (const auto& c : cases) {
    // Puts a string into the bytes such a file would hold: UTF-8 where the case says so, the ANSI
    // bytes unchanged otherwise. The memo's text below skips this and is UTF-8 in the three cases.
    auto stored = [&](const AnsiString& text) {
      return c.utf8 ? AnsiToUtf8(text) : std::string(text);
    };
    const std::string text =
        std::string(c.declaration) + "<TTestPage><TTestView Name=\"View1\" Caption=\"" +
        stored("Итого &#34;за&#34; год"_a) + "\" Lines.Text=\"" +
        stored("Доходы&#13;&#10;Расходы"_a) + "\"><TTestMemo Name=\"Memo1\" Text=\"" +
        AnsiToUtf8("Сумма"_a) + "\"/></TTestView></TTestPage>";
    TTestPage page(nullptr);
    EXPECT_TRUE(LoadWithErrors(&page, text).empty()) << c.declaration;
    auto* view = dynamic_cast<TTestView*>(page.FindObject("View1"));
    ASSERT_NE(nullptr, view) << c.declaration;
    EXPECT_EQ("Итого \"за\" год"_a, view->Caption) << c.declaration;
    // Reading splits the text into lines, and Text ends each line with a break, hence one more
    // break than the attribute holds.
    EXPECT_EQ("Доходы\r\nРасходы\r\n"_a, view->Lines()->Text()) << c.declaration;
    auto* memo = dynamic_cast<TTestMemo*>(page.FindObject("Memo1"));
    ASSERT_NE(nullptr, memo) << c.declaration;
    EXPECT_EQ(u"Сумма", memo->MemoText()) << c.declaration;
  }
}

TEST(ReportModel, BrokenTemplatesReportWhatIsWrong) {
  RegisterTestClasses();
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TTestPage>";
  {
    TTestPage page(nullptr);
    const auto errors = LoadWithErrors(
        &page, head +
                   "<TTestView Name=\"Band\"><TNoSuchView Name=\"X\"><TTestView Name=\"Lost\"/>"
                   "</TNoSuchView><TTestView Name=\"Kept\" Count=\"abc\" Kind=\"ekOdd\" "
                   "Left=\"1.2.3\"/></TTestView></TTestPage>");
    // One for the class that does not exist and one for each of the three values that cannot be
    // read: Count, Kind and Left.
    ASSERT_EQ(4u, errors.size());
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        GetResources()->Get("xrCantFindClass") + " TNoSuchView"),
              errors.end());
    // An unknown class costs its own element and what is nested in it, so Lost goes with it, while
    // its neighbour Kept is still made.
    EXPECT_NE(nullptr, page.FindObject("Kept"));
    EXPECT_EQ(nullptr, page.FindObject("Lost"));
  }
  // In turn: a tag cut off before its end, a closing tag that does not match the open one, a text
  // without a declaration, and no text at all.
  for (const std::string& broken :
       {head + "<TTestView Name=\"A\"", head + "<TTestView Name=\"A\"></TTestPage>",
        std::string("<TTestPage/>"), std::string("")}) {
    TTestPage page(nullptr);
    try {
      Load(&page, broken);
      // Reached only if the load did not raise. A try block is used rather than EXPECT_THROW
      // because the message is checked too.
      ADD_FAILURE() << broken;
    } catch (const TktxInvalidXMLException& e) {
      EXPECT_EQ("Invalid file format", e.Message());
    }
  }
  // A text that merely ends with elements still open is accepted, unlike one cut inside a tag: the
  // objects read up to there stay in the tree.
  TTestPage unclosed(nullptr);
  Load(&unclosed, head + "<TTestView Name=\"A\"><TTestView Name=\"B\"/>");
  EXPECT_NE(nullptr, unclosed.FindObject("B"));
}

TEST(ReportModel, ObjectsFromText) {
  RegisterTestClasses();
  TTestPage page(nullptr);
  TktxXMLSerializer serializer(nullptr);
  // Blanks name no class, so nothing is made and nothing is raised.
  EXPECT_EQ(nullptr, serializer.CreateObjectFromText(&page, "  ", false));
  // The pointers are declared after the page and therefore destroyed before it, so each object
  // leaves its parent while the parent still exists.
  std::unique_ptr<TktxComponent> plain(
      serializer.CreateObjectFromText(&page, " TTestView ", false));
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(&page, plain->Parent());
  // Link names an object that is not there; the object is made all the same.
  std::unique_ptr<TktxComponent> view(
      serializer.CreateObjectFromText(&page, "TTestView Count=\"4\" Link=\"Nobody\"", false));
  EXPECT_EQ(4, static_cast<TTestView*>(view.get())->Count);
  EXPECT_EQ(1, static_cast<TTestView*>(view.get())->LoadedCount);
  // When a single object is asked for, an unknown class is raised, whereas inside a template it is
  // only noted in the list of errors.
  EXPECT_THROW(serializer.CreateObjectFromText(&page, "TNoSuchView", false), EClassNotFound);
  view->SetName("V");
  EXPECT_EQ(0u, serializer.ComponentToText(view.get()).find("TTestView Left=\"0\""));
}

// An object made from a base text read once is the object of the base and
// its own attributes joined, on the first use of the base and after, with
// the same errors; bases that do not read apart cleanly are joined.
TEST(ReportModel, ObjectsFromABaseAreTheObjectsOfTheJoinedText) {
  RegisterTestClasses();
  struct Case {
    const char* Base;
    const char* Own;
  } cases[] = {
      {"TTestMemo Left=\"1,5\" Font.Name=\"Arial\" Font.Size=\"12\" Font.Style=\"1\" "
       "Kind=\"ekBold\" Caption=\"a&amp;b\" Text=\"Сумма\" ParentFont=\"0\" Count=\"7\" "
       "Shadow=\"1\" t=\"2\" Value=\"5\"",
       " l=\"3\" u=\"Итого &quot;1&quot;\" Count=\"9\" Font.Size=\"8\""},
      {"TTestView Count=\"abc\" Kind=\"ekOdd\" Left=\"1.2.3\" Nope=\"1\" u=\"x\" "
       "Lines.Text=\"a\"",
       " Count=\"2\""},
      {"TTestView Caption=\"open", " Count=\"3\""},
      {"TTestView Count=\"4\" junk", " Caption=\"x=y\""},
      {"TTestMemo", " u=\"x\" w=\"4\""},
      {"TTestMemo Text=\"Основа\" Count=\"2\"", " Count=\"3\""},
      {"TTestMemo Kind=\"9\" Font.Style=\"255\" Font.Name=\"Times\" Link=\"Nobody\"",
       " Count=\"1\""},
      {"  TTestView Count=\"1\"  ", " Shadow=\"1\""},
      {"", " TTestView Count=\"6\""},
  };
  for (const Case& c : cases) {
    const AnsiString base = Utf8ToAnsi(c.Base), own = Utf8ToAnsi(c.Own);
    TTestPage page(nullptr);
    // Two serializers, so that the errors of the two ways gather apart and can be compared at the
    // end of the case.
    TktxXMLSerializer joined(nullptr), apart(nullptr);
    // The first round reads the base, the second finds it already read; both must give the same
    // object and add the same errors.
    for (int use = 0; use < 2; ++use) {
      std::unique_ptr<TktxComponent> expected(
          joined.CreateObjectFromText(&page, base + " " + own, true));
      std::unique_ptr<TktxComponent> made(apart.CreateObjectFromBase(&page, base, own));
      // Both ways must make an object or neither may; only then is there something to compare.
      ASSERT_EQ(expected == nullptr, made == nullptr) << c.Base;
      if (!expected)
        continue;
      EXPECT_EQ(joined.ComponentToText(expected.get()), apart.ComponentToText(made.get()))
          << c.Base << " use " << use;
      EXPECT_EQ(static_cast<TTestView*>(made.get())->LoadedCount, 1);
    }
    EXPECT_EQ(joined.Errors.Text(), apart.Errors.Text()) << c.Base;
  }
  TktxXMLSerializer serializer(nullptr);
  TTestPage page(nullptr);
  const AnsiString missing = "TNoSuchView Count=\"1\"";
  EXPECT_THROW(serializer.CreateObjectFromBase(&page, missing, ""), EClassNotFound);
}

// Positions and float properties read from attributes are the values the
// text reading gives, to the last bit, for plain decimals and others alike.
TEST(ReportModel, FloatAttributesReadAsTheirText) {
  RegisterTestClasses();
  TTestPage page(nullptr);
  TktxXMLSerializer serializer(nullptr);
  // The list goes around the limits of a quick decimal reading: 19 digits fit a signed 64-bit
  // integer while the 20-digit value does not, and the last ones have an exponent, a leading blank
  // or a point without digits on one side.
  for (const char* text : {"0", "18,9", "-0.75", "0.1", "0,30000000000000004",
                           "1234567890123456789", "12345678901234567890", "9999999999.999999999",
                           "0.0000000000000000001", "007.50", "-0", "1e3", " 7", "5.", ".5"}) {
    // Fresh objects for each text, so a value that is not read stays 0 and cannot be left over
    // from the text before.
    TTestView read(&page), expected(&page);
    // The same text goes in through a short position attribute and through a full property name,
    // so both ways of reading are covered.
    serializer.PropertiesFromText(AnsiString(" l=\"") + text + "\" Width=\"" + text + "\"", &read);
    try {
      expected.SetLeft(TextToFloat(text));
      expected.SetWidth(TextToFloat(text));
    } catch (const Exception&) {
      // Not a number for the text reading either: nothing is set.
    }
    EXPECT_EQ(read.Left(), expected.Left()) << text;
    // -0 and 0 compare equal, so the sign has to be compared by itself.
    EXPECT_EQ(std::signbit(read.Left()), std::signbit(expected.Left())) << text;
    EXPECT_EQ(read.Width(), expected.Width()) << text;
  }
}

TEST(ReportModel, DifferenceText) {
  RegisterTestClasses();
  TTestPage page(nullptr);
  TTestMemo source(&page), copy(&page);
  // Left differs from the source by 0.00005, too little to count, while the 0.0002 of Top is
  // written; Height is 0 in both. The limit lies between 0.00009 and 0.0002, as the checks of
  // AttrDiffers below show.
  copy.SetBounds(0.00005, 0.0002, 15, 0);
  copy.SetVisible(false);
  copy.SetTag(5);
  // The separator is made a comma before comparing, so the check holds under either setting.
  // Visible is written here as 0, where the template text uses names.
  EXPECT_EQ(" t=\"0,0002\" w=\"15\" Visible=\"0\" Tag=\"5\"",
            ReplaceChar(copy.Diff(&source), '.', ','));
  copy.FAutoWidth = true;
  copy.Font()->SetSize(12);
  copy.Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
  const AnsiString diff = copy.Diff(&source);
  // A memo that finds its own width does not pass it on, so the 15 written above is gone from the
  // difference.
  EXPECT_EQ(AnsiString::npos, diff.find(" w="));
  // The styles are written as a mask: bold is 1 and underline 4, together 5.
  EXPECT_NE(AnsiString::npos, diff.find(" Font.Size=\"12\" Font.Style=\"5\""));
  EXPECT_NE(AnsiString::npos, diff.find(" ParentFont=\"0\""));
  const AnsiString full = FullAttrs(&copy, &source);
  EXPECT_EQ(0u, full.find("Tag=\"5\" Left=\""));
  EXPECT_NE(AnsiString::npos, full.find("\"  t=\""));  // the text, a blank, the difference
  // Without an object to compare with there is no difference to append, only the full attributes.
  EXPECT_EQ(AnsiString::npos, FullAttrs(&copy, nullptr).find(" t=\""));
  EXPECT_TRUE(AttrDiffers(0, 0.0002));
  EXPECT_FALSE(AttrDiffers(0, 0.00009));
  EXPECT_EQ(1.12345679L, RoundTo8Places(1.123456789L));
  EXPECT_EQ(1 | 4 | 64, ShiftStateToInt(TShiftState{ssShift, ssCtrl, ssDouble}));
}

namespace {

// A container whose children sit in a window of their own: their page
// positions do not add its.
class TTestWindow : public TTestPage {
  RUNTIME_CLASS(TTestWindow, TTestPage)
 public:
  using TTestPage::TTestPage;
  bool OffsetsChildren() const override { return false; }
};

// The absolute coordinate as each object adds its own to its parent's.
Extended NestedLeft(const TktxComponent* c) {
  // The parent's sum is worked out first and the object's own value added to it, as in a + (b + c)
  // with c outermost. Another grouping may round differently, and the test below compares without
  // a tolerance.
  const TktxComponent* parent = c->Parent();
  return c->Left() + (parent && parent->OffsetsChildren() ? NestedLeft(parent) : 0);
}

Extended NestedTop(const TktxComponent* c) {
  const TktxComponent* parent = c->Parent();
  return c->Top() + (parent && parent->OffsetsChildren() ? NestedTop(parent) : 0);
}

}  // namespace

// Fractions that do not add up the same in every order, over a nesting
// deeper than a page's and below a window that does not offset.
TEST(ReportModel, AbsolutePositionsAddEachParentsInTurn) {
  TTestPage page(nullptr);
  page.SetBounds(0.3L, 1.0L / 3, 0, 0);
  auto* window = new TTestWindow(&page);
  window->SetBounds(1e-3L, 7.77L, 0, 0);
  TktxComponent* parent = window;
  std::vector<TktxComponent*> nested;
  for (int i = 0; i < 40; ++i) {
    auto* view = new TTestView(parent);
    // Neighbours differ hugely in size: i = 0 gives 0.0000001 and i = 1 gives 200000, so low
    // digits are lost in the sums and a different order of adding would show.
    view->SetBounds(0.1L * (i + 1) * (i % 2 ? 1e6L : 1e-6L), 1.0L / (i + 3), 1, 1);
    nested.push_back(view);
    parent = view;
  }
  EXPECT_EQ(NestedLeft(window), window->AbsLeft());
  EXPECT_EQ(NestedTop(window), window->AbsTop());
  for (const TktxComponent* view : nested) {
    // The first view lies directly in the window, so its absolute position is its own; deeper ones
    // add up the views above them and stop there.
    EXPECT_EQ(NestedLeft(view), view->AbsLeft());
    EXPECT_EQ(NestedTop(view), view->AbsTop());
  }
}

TEST(ReportModel, TreeNamesAndCopies) {
  RegisterTestClasses();
  auto page = SamplePage();
  TktxComponent* view = page->FindObject("view1");
  ASSERT_NE(nullptr, view);
  view->SetName("VIEW1");
  EXPECT_EQ("View1", view->Name());  // a change of case alone is not applied
  // An object is followed by its children before its next sibling, and the page itself is not
  // listed. The extra parentheses keep the commas of the braces from splitting the macro's
  // arguments.
  EXPECT_EQ((std::vector<std::string>{"View1", "Memo1", "View2"}), [&] {
    std::vector<std::string> names;
    for (TktxComponent* c : page->AllObjects())
      names.push_back(c->Name());
    return names;
  }());
  // The memo's own Left is 0, so the 10 is View1's.
  EXPECT_EQ(10 + 0, page->Objects()[0]->Objects()[0]->AbsLeft());
  auto* fresh = new TTestView(page.get());
  // The new name is the base name with a free number: View1 and View2 are taken, so 3.
  fresh->BaseName = "View";
  fresh->CreateUniqueName();
  EXPECT_EQ("View3", fresh->Name());

  // Assign takes the properties and drops the target's own children.
  auto* target = static_cast<TTestView*>(page->FindObject("View2"));
  // A child for the target to lose when it is assigned to.
  new TTestView(target);
  target->Assign(view);
  EXPECT_TRUE(target->Objects().empty());
  EXPECT_EQ(static_cast<TTestView*>(view)->Caption, target->Caption);
  EXPECT_EQ("View2", target->Name());  // the top object's name is not copied

  TTestPage clone(nullptr);
  clone.CloneFrom(page.get(), false);
  EXPECT_EQ(page->AllObjects().size(), clone.AllObjects().size());

  // The font follows the parent until it is set.
  auto* child = new TTestView(fresh);
  EXPECT_TRUE(child->ParentFont());
  // Set on the parent, seen through the child, because the child still has no font of its own. The
  // size set on the child below cuts that tie.
  fresh->Font()->SetName("Courier New");
  EXPECT_EQ("Courier New", child->Font()->Name());
  child->Font()->SetSize(14);
  EXPECT_FALSE(child->ParentFont());
  // The restriction is tried in design mode: SetLeft then changes nothing and raises nothing, so
  // Left stays 0.
  fresh->Restrictions.Include(rfDontMove);
  fresh->IsDesigning = true;
  fresh->SetLeft(99);
  EXPECT_EQ(0, fresh->Left());
}

TEST(ReportModel, Resources) {
  TktxResources* resources = GetResources();
  EXPECT_EQ("Отмена"_a, GetResourceString(2));
  EXPECT_EQ("Повторяющееся имя"_a, resources->Get("PRDUPL"));
  // A name the table does not hold comes back as it is, which makes a missing text visible instead
  // of empty.
  EXPECT_EQ("obDataPage", resources->Get("obDataPage"));
  // A leading exclamation mark says that the rest is the text itself, not a name to look up.
  EXPECT_EQ("Invalid password", resources->Get("!Invalid password"));
  TktxResources own;
  own.AddXML(
      "<?xml version=\"1.1\" encoding=\"utf-8\"?><Resources CodePage=\"1251\">"
      "<StrRes Name=\"clErrors\" Text=\"!" +
      AnsiToUtf8("Ошибки"_a) +
      "\"/>"
      "<Other Name=\"x\" Text=\"y\"/></Resources>");
  // The text was UTF-8 in the XML and is ANSI here; its exclamation mark is gone and the name is
  // found in another case.
  EXPECT_EQ("Ошибки"_a, own.Get("clerrors"));
  own.AddXML(
      "<?xml version=\"1.1\"?><Resources CodePage=\"1251\">"
      "<StrRes Name=\"CLERRORS\" Text=\"2\"/></Resources>");
  // Adding the same name again, even in another case, replaces the text.
  EXPECT_EQ("2", own.Get("clErrors"));
  // Elements other than StrRes are skipped, so x is still unknown and comes back as itself.
  EXPECT_EQ("x", own.Get("x"));
  own.Add("mbInfo", "Сведения"_a);
  EXPECT_EQ("Сведения"_a, own.Get("MBINFO"));
  EXPECT_THROW(own.AddXML("<?xml?><Resources CodePage=\"abc\"/>"), EConvertError);
  EXPECT_EQ(ProgramFolder() + "VORede.raz", own.HelpPath(nullptr));
  // Loading a table also gave the interpreter its messages from it: the
  // program's own table gives them back for the tests after this one.
  resources->RefreshScriptMessages();
}

TEST(ReportModel, LanguageFilesAreListedByName) {
  QTemporaryDir folder;
  for (const char* name : {"ENGLISH.KTC", "deutsch.ktc", "notes.txt"}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TktxResources resources(FromQPath(folder.path()) + "/");
  // The names lose their extension, get one capital followed by small letters and are sorted; the
  // .txt file is left out. The files are empty, so the listing goes by name alone.
  EXPECT_EQ("Deutsch,English", resources.LanguageNames.CommaText());
}

TEST(ReportModel, BinaryPropertiesTravelAsPropData) {
  RegisterTestClasses();
  TTestPage page(nullptr);
  auto* holder = new TTestHolder(&page);
  holder->SetName("Holder");
  holder->Variables.SetVariable("YEAR", Variant(AnsiString("'2026'")));
  holder->Variables.SetVariable(" Организация"_a, Variant(AnsiString("ООО \"Ромашка\""_a)));
  auto* empty = new TTestHolder(&page);
  empty->SetName("Empty");
  const std::string text = Save(&page);
  EXPECT_NE(std::string::npos, text.find("PropData=\""));
  // The first and the last occurrence are the same one, so the attribute is written once, for the
  // holder that has variables.
  EXPECT_EQ(text.find("PropData"), text.rfind("PropData"));  // not for an empty list

  TTestPage copy(nullptr);
  Load(&copy, text);
  auto* read = dynamic_cast<TTestHolder*>(copy.FindObject("Holder"));
  ASSERT_NE(nullptr, read);
  ASSERT_EQ(2, read->Variables.Count());
  // The name keeps its leading blank but is found in another case, Cyrillic letters included.
  EXPECT_EQ("ООО \"Ромашка\""_a, VarToStr(read->Variables.GetVariable(" организация"_a)));
  EXPECT_EQ(text, Save(&copy));

  // A broken PropData is told, naming its object; the other attributes
  // still load.
  TTestPage broken(nullptr);
  const std::vector<std::string> errors =
      LoadWithErrors(&broken,
                     "<?xml version=\"1.0\"?><TTestPage><TTestHolder "
                     "Name=\"H\" PropData=\"095661726961626C6573FF\" "
                     "Count=\"3\"/></TTestPage>");
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(0u, AnsiToUtf8(errors[0]).find("Данные объекта H не прочитаны: "))
      << AnsiToUtf8(errors[0]);
  EXPECT_EQ(3, static_cast<TTestView*>(broken.FindObject("H"))->Count);
}

TEST(ReportModel, OlderCollectionStreamsDecodeShiftedCharacters) {
  TktxVariables source;
  TktxVariable* item = source.Add();
  // The name and the value are shifted before writing, which gives the stream the form that
  // ReadCollectionXML has to turn back.
  item->SetName(ShiftHighChars("Год"_a, true));
  item->Value = Variant(ShiftHighChars("Итого"_a, true));
  TMemoryStream stream;
  TWriter(&stream).WriteCollection(&source);
  // Reading starts at the stream's position, which the writing left at the end.
  stream.SetPosition(0);
  TktxVariables target;
  TReader reader(&stream);
  ReadCollectionXML(&target, &reader, nullptr);
  ASSERT_EQ(1, target.Count());
  EXPECT_EQ("Год"_a, target.Items(0)->Name());
  EXPECT_EQ("Итого"_a, VarToStr(target.Items(0)->Value));
}

TEST(ReportModel, WideStringListsStreamAsUtf8) {
  TktxWideStrings empty;
  TMemoryStream nothing;
  TWriter(&nothing).WriteProperties(&empty);
  // An empty list writes nothing, not even the name of its property.
  EXPECT_EQ(0, nothing.Size());

  TktxWideStrings list;
  list.Add(u"Книга");
  list.Add(u"Ω");
  TMemoryStream stream;
  TWriter(&stream).WriteProperties(&list);
  const std::string bytes(stream.Bytes());
  // The property name goes first, as its length 4 and its letters, before the items.
  EXPECT_EQ(0u, bytes.find("\x04UTF8\x01"));
  stream.SetPosition(0);
  TktxWideStrings back;
  TReader(&stream).ReadProperty(&back);
  EXPECT_EQ(list.Text(), back.Text());

  // Older streams keep the list as "Strings" of ANSI or wide values.
  TMemoryStream old;
  {
    // The writer lives in a block of its own, so it is finished before the stream is rewound and
    // read.
    TWriter w(&old);
    w.WritePropName("Strings");
    w.WriteListBegin();
    w.WriteString("Отчёт"_a);
    w.WriteWideString(u"Ω");
    w.WriteListEnd();
  }
  old.SetPosition(0);
  // The list still holds the two items read above; the result shows that reading replaces them.
  TReader(&old).ReadProperty(&back);
  EXPECT_EQ(u"Отчёт\r\nΩ\r\n", back.Text());
}

TEST(ReportModel, ImageStripsAreCutIntoTheLists) {
  TktxResources resources;
  TBitmap strip(64, 16);
  strip.SetPixelFormat(pf24bit);
  // The strip is four tiles of 16 pixels, blue and red in turn, each with one lime pixel at 5, 5
  // that shows whether a tile was cut at the right place.
  for (Integer tile = 0; tile < 4; ++tile) {
    strip.Canvas()->Brush()->SetColor(tile % 2 ? clRed : clBlue);
    strip.Canvas()->FillRect(TRect{tile * 16, 0, tile * 16 + 16, 16});
    strip.Canvas()->SetPixels(tile * 16 + 5, 5, clLime);
  }
  resources.SetDesignerImages(&strip, true);
  // The four tiles are shared between two lists, two for the normal images and two for the
  // disabled ones.
  EXPECT_EQ(2, resources.GetDesignerImages()->Count());
  EXPECT_EQ(2, resources.GetDisabledButtonImages()->Count());
  // The alpha bits are set on the pixel read, so only its colour is compared.
  EXPECT_EQ(qRgb(0, 255, 0), resources.GetDesignerImages()->Image(1).pixel(5, 5) | 0xFF000000u);
  // False adds to the list, so two calls give 4 + 4 = 8; true empties it first, so the last call
  // leaves 4.
  resources.SetObjectImages(&strip, false);
  resources.SetObjectImages(&strip, false);
  EXPECT_EQ(8, resources.GetObjectImages()->Count());
  resources.SetObjectImages(&strip, true);
  EXPECT_EQ(4, resources.GetObjectImages()->Count());
  // A list nobody filled takes its built-in strip on first use.
  EXPECT_EQ(6, resources.GetWizardImages()->Count());
}

// The designer shows a dialog component as a raised 28-pixel box whatever
// size it was given, its name centred under it.
TEST(ReportModel, DialogComponentIconIsARaisedBox) {
  TktxDialogComponent component(nullptr);
  component.SetName("Query1");
  component.SetBounds(10, 10, 60, 60);
  TBitmap bitmap(80, 80);
  bitmap.SetPixelFormat(pf24bit);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(TRect{0, 0, 80, 80});
  // Scale 1 and no offset, so the box covers the pixels 10 to 37, that is 10 + 28 - 1, and the
  // coordinates below can be read directly.
  component.Draw(bitmap.Canvas(), 1, 1, 0, 0);
  EXPECT_EQ(28, component.Width());
  TCanvas* canvas = bitmap.Canvas();
  EXPECT_EQ(ColorToRGB(clBtnFace), ColorToRGB(canvas->Pixels(24, 24)));
  EXPECT_NE(ColorToRGB(clBtnFace), ColorToRGB(canvas->Pixels(37, 37)));  // bottom-right edge
  EXPECT_NE(canvas->Pixels(10, 10), canvas->Pixels(37, 37));             // light against dark
  // This point lies inside the 60 pixels the component was given but outside the box, so it must
  // still be background.
  EXPECT_EQ(ColorToRGB(clWhite), ColorToRGB(canvas->Pixels(50, 24)));
}
