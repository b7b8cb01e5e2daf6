// The script engine's XML trees: attribute access on the raw attribute
// text, escaping, the reader's tolerance and errors, the writer's exact form.
#include <gtest/gtest.h>

#include "script/ScriptXml.h"

namespace {

AnsiString Save(const TmvXMLDocument& document) {
  TStringStream stream;
  document.SaveToStream(&stream);
  return stream.DataString();
}

// Reads from the start of a fresh stream. The tests load into one document repeatedly and count on
// the earlier tree being replaced.
void Load(TmvXMLDocument& document, const AnsiString& text) {
  TStringStream stream(text);
  document.LoadFromStream(&stream);
}

TEST(ScriptXml, PropMatchesWholeNamesFollowedByEqualsAndQuote) {
  struct Case {
    const char* text;
    const char* name;
    const char* expected;
  };
  // A name matches whole and in any letter case: "rr" is not found inside err. A blank before the
  // equals sign, a value without its closing quote and an empty name all give an empty result, not
  // an error.
  const Case cases[] = {
      {R"(text=";" err="err5")", "TEXT", ";"},
      {R"(text=";" err="err5")", "err", "err5"},
      {R"(text=";" err="err5")", "rr", ""},
      {R"(text = "x")", "text", ""},
      {R"(text="&#62;")", "text", ">"},
      {R"(a="open)", "a", ""},
      {R"(a="Доходы")", "a", "Доходы"},
      {R"(xa="1" a="2")", "a", "2"},
      {R"(a="1" = "2")", "", ""},
  };
  for (const Case& c : cases) {
    TmvXMLItem item;
    item.Text = c.text;
    EXPECT_EQ(item.Prop(c.name), c.expected) << c.text << " / " << c.name;
  }
  // Letter case is ignored in the code page's letters too.
  TmvXMLItem item;
  item.Text = "Сумма"_a + "=\"5\" "_a + "ИТОГ"_a + "=\"7\"";
  EXPECT_EQ(item.Prop("СУММА"_a), "5");
  EXPECT_EQ(item.Prop("итог"_a), "7");
  EXPECT_EQ(item.Prop("ито"_a), "");
}

TEST(ScriptXml, SetPropKeepsAttributeOrderAndRoundTripsAnyValue) {
  TmvXMLItem item;
  item.Text = R"(b="1")";
  // A new attribute goes to the end, while an existing one is replaced where it stands, so b stays
  // in front of a throughout.
  item.SetProp("a", "x");
  EXPECT_EQ(item.Text, R"(b="1" a="x")");
  item.SetProp("a", "y");
  EXPECT_EQ(item.Text, R"(b="1" a="y")");
  item.SetProp("b", "");
  EXPECT_EQ(item.Text, R"(b="" a="y")");

  // Quotes, angle brackets and line breaks would break the raw attribute text unless stored as
  // references; a lone ampersand is kept as it is.
  const AnsiString tricky = "q\"<a>\r\nb&c &quot; " + "Ёж"_a;
  item.SetProp("v", tricky);
  // "&quot;" is stored as a reference to the quote it stands for.
  EXPECT_EQ(item.Prop("v"), "q\"<a>\r\nb&c \" " + "Ёж"_a);
  EXPECT_EQ(item.Prop("a"), "y");
}

// Of the named references only &quot; is translated here; &amp; and &lt; pass through unchanged.
// "&#;" has no digits and stays text, whereas "&#6x;" starts as a number and raises EConvertError.
TEST(ScriptXml, EscapingTouchesOnlyItsOwnCharacters) {
  EXPECT_EQ(mvStrToXML("A&B"), "A&B");
  EXPECT_EQ(mvStrToXML("&quot;"), "&#34;");
  EXPECT_EQ(mvStrToXML("<\">\r\n"), "&#60;&#34;&#62;&#13;&#10;");
  EXPECT_EQ(mvXMLToStr("&#65;"), "A");
  EXPECT_EQ(mvXMLToStr("&quot;x&amp;&lt;"), "\"x&amp;&lt;");
  EXPECT_EQ(mvXMLToStr("&#;"), "&#;");
  EXPECT_THROW(mvXMLToStr("&#6x;"), EConvertError);
}

TEST(ScriptXml, ReaderAcceptsCommentsAndUnclosedEndsAndRejectsMismatches) {
  TmvXMLDocument document;
  Load(document, "<!-- note --><?xml version=\"1.0\"?><a><b/><!-- x --y --></a>");
  EXPECT_EQ(document.Root()->Name, "a");
  ASSERT_EQ(document.Root()->Count(), 1);
  EXPECT_EQ(document.Root()->Items(0)->Name, "b");

  Load(document, "<?xml version=\"1.0\"?><a><b>");
  ASSERT_EQ(document.Root()->Count(), 1);
  EXPECT_EQ(document.Root()->Items(0)->Name, "b");

  // Start and end tags are matched without regard to letter case, so </a> closes <A>.
  Load(document, "<?xml version=\"1.0\"?><A x=\"1\"><char text=\";\"/></a>");
  EXPECT_EQ(document.Root()->Prop("x"), "1");
  EXPECT_EQ(document.Root()->Items(0)->Prop("text"), ";");

  // In order: no XML declaration, an end tag of another name, a tag interrupted by a new one,
  // input ending inside a tag, and a comment never closed.
  for (const char* bad : {"<a><b/></a>", "<?xml version=\"1.0\"?><a><b></c></a>",
                          "<?xml version=\"1.0\"?><a <b/></a>", "<?xml version=\"1.0\"?><a",
                          "<?xml version=\"1.0\"?><!-- open"}) {
    EXPECT_THROW(Load(document, bad), Exception) << bad;
  }
}

TEST(ScriptXml, ReaderLeavesTheStreamBehindTheLastByteUsed) {
  TStringStream stream("<?xml version=\"1.0\"?><a/>tail");
  TmvXMLDocument document;
  document.LoadFromStream(&stream);
  // The declaration takes 21 bytes and <a/> another 4, so reading stops at 25 with "tail"
  // untouched.
  EXPECT_EQ(stream.Position(), 25);
}

// Missing end tags alone are accepted, as <a><b> shows above, so the exception here has to come
// from the nesting depth.
TEST(ScriptXml, DeepDocumentsAreRefusedNotOverflowed) {
  AnsiString text = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < 200000; ++i)
    text += "<a>";
  TmvXMLDocument document;
  EXPECT_THROW(Load(document, text), Exception);
}

TEST(ScriptXml, WriterProducesTheExactUnindentedForm) {
  TmvXMLDocument document;
  document.Root()->Name = "program";
  TmvXMLItem* a = document.Root()->Add();
  a->Name = "a";
  a->Text = R"(text="1")";
  document.Root()->Add()->Name = "b";
  EXPECT_EQ(Save(document), R"(<?xml version="1.0"?><program><a text="1"/><b/></program>)");

  document.AutoIndent = true;
  EXPECT_EQ(
      Save(document),
      "<?xml version=\"1.0\"?>\r\n<program>\r\n  <a text=\"1\"/>\r\n  <b/>\r\n</program>\r\n");

  // Indentation must not come back as content: a reloaded copy, written again with indents, gives
  // the same text.
  TmvXMLDocument copy;
  Load(copy, Save(document));
  copy.AutoIndent = true;
  EXPECT_EQ(Save(copy), Save(document));
}

TEST(ScriptXml, FindItemCreatesOnceAndAddItemMovesBetweenParents) {
  TmvXMLItem root;
  TmvXMLItem* x = root.FindItem("x");
  EXPECT_EQ(root.FindItem("X"), x);
  EXPECT_EQ(root.Find("X"), 0);
  EXPECT_EQ(root.Find("y"), -1);
  EXPECT_EQ(x->Root(), &root);

  TmvXMLItem* y = root.Add();
  y->Name = "y";
  // An item has one parent at a time. AddItem takes y out of root's list, and InsertItem below
  // takes it back from x.
  x->AddItem(y);
  EXPECT_EQ(root.Count(), 1);
  EXPECT_EQ(y->Parent(), x);

  root.InsertItem(0, y);
  EXPECT_EQ(root.Items(0), y);
  EXPECT_EQ(x->Count(), 0);
  EXPECT_THROW(root.Items(2), EListError);

  delete y;  // leaves its parent's list
  EXPECT_EQ(root.Count(), 1);

  TmvXMLItem copy;
  x->Add()->Name = "z";
  x->Data = 7;
  // The copy is deep: name, data and children are taken over, but the children are new items.
  copy.Assign(x);
  EXPECT_EQ(copy.Name, "x");
  EXPECT_EQ(copy.Data, 7);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_NE(copy.Items(0), x->Items(0));
}

}  // namespace
