/*
 * Checks how an XML document tree is escaped, edited, written, read back and spilled to disk,
 * mostly by comparing exact bytes from memory streams. Save and Load carry text between a document
 * and a string, so most cases build or parse a tree, then look at its items or write it again.
 * Reading is lenient: some faults throw, others are only noted in the document's damage fields.
 * Unloaded elements keep their children in a temporary file or in the source stream until LoadItem
 * fetches them. The last cases use real files and pass the same nesting limit through a document,
 * a template and a prepared report.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxXML.h"

namespace {

// The writer's output is compared byte for byte, so this has to match its declaration exactly,
// down to the blanks and the quote style.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

std::string Save(TktxXMLDocument& doc) {
  TStringStream stream;
  doc.SaveToStream(&stream);
  return stream.DataString();
}

// The document takes ownership of the stream. A partial load depends on that, because elements
// left unread are fetched from the stream long after this function has returned.
void Load(TktxXMLDocument& doc, const std::string& text, bool partial = false) {
  doc.LoadFromStream(std::make_unique<TStringStream>(text), partial);
}

// A stream that fails after a number of bytes, as a full disk does.
class TFailingStream : public TStringStream {
 public:
  explicit TFailingStream(Integer limit) : FLimit(limit) {}
  LongInt Write(const void* buffer, LongInt count) override {
    // The check comes before the write, so a block that would cross the limit is refused whole and
    // the stream never holds more than FLimit bytes.
    if (Integer(DataString().size()) + count > FLimit)
      throw EWriteError("Stream write error");
    return TStringStream::Write(buffer, count);
  }

 private:
  Integer FLimit;
};

}  // namespace

TEST(XMLDocument, Escaping) {
  // An entity already in the input is not escaped twice: "&quot;" turns into "&#34;", not into
  // "&#38;quot;". Line ends are escaped as well, while Cyrillic letters pass through unchanged.
  const std::pair<AnsiString, AnsiString> escapes[] = {
      {"a&b", "a&#38;b"},     {"&quot;", "&#34;"},
      {"\r\n", "&#13;&#10;"}, {"<\">", "&#60;&#34;&#62;"},
      {"Итого"_a, "Итого"_a}, {AnsiString(40, 'x') + "&", AnsiString(40, 'x') + "&#38;"},
  };
  for (const auto& [plain, escaped] : escapes)
    EXPECT_EQ(escaped, EscapeXMLText(plain)) << plain;
  EXPECT_EQ("A&<>\"", UnescapeXMLText("&#65;&amp;&lt;&gt;&quot;"));
  EXPECT_EQ("&foo;", UnescapeXMLText("&foo;"));
  // Only the low byte of a character number survives: 1025 is 4 * 256 + 1, which gives "\1". A
  // malformed number raises an error, whereas an unknown entity name, as above, stays as written.
  EXPECT_EQ("\1", UnescapeXMLText("&#1025;"));
  EXPECT_THROW(UnescapeXMLText("&#4z;"), EConvertError);
  EXPECT_EQ("1", VariantToXMLText(Variant(true)));
  EXPECT_EQ("42", VariantToXMLText(Variant(42)));
  EXPECT_EQ("a&#38;b", VariantToXMLText(Variant(AnsiString("a&b"))));
  EXPECT_EQ("", VariantToXMLText(Variant()));
}

TEST(XMLDocument, AttributesAreFoundAndReplacedInPlace) {
  TktxXMLItem item;
  // Text holds an item's attributes as one raw string, and the attribute methods search and edit
  // that string. Replacing Top must leave its neighbours and their order alone.
  item.Text = "Left=\"1\" Top=\"2\" Width=\"3\"";
  item.SetAttribute("Top", "5");
  EXPECT_EQ("Left=\"1\" Top=\"5\" Width=\"3\"", item.Text);
  EXPECT_EQ("5", item.GetAttribute("top"));
  // "op" is the tail of "Top", so a plain substring search would wrongly answer "5" here.
  EXPECT_EQ("", item.GetAttribute("op"));  // only whole names match
  // A new name is appended. The quote in the value has to be escaped inside Text, or it would end
  // the attribute early; reading gives it back plain.
  item.SetAttribute("Memo.Text", "a\"b");
  EXPECT_EQ("a\"b", item.GetAttribute("memo.text"));
  TktxXMLItem empty;
  empty.SetAttribute("Name", "Отчёт"_a);
  EXPECT_EQ("Name=\"" + "Отчёт"_a + "\"", empty.Text);
}

TEST(XMLDocument, TreeOperations) {
  TktxXMLItem root;
  TktxXMLItem* a = root.AddNewChild();
  a->Name = "Page";
  TktxXMLItem* b = root.FindOrAddChild("band");
  EXPECT_EQ(2, root.GetChildCount());
  EXPECT_EQ(0, root.FindChild("PAGE"));
  EXPECT_EQ(a, root.FindOrAddChild("page"));
  // The first of the name in any case, before one spelled exactly so.
  TktxXMLItem* later = root.AddNewChild();
  later->Name = "page";
  EXPECT_EQ(0, root.FindChild("page"));
  EXPECT_EQ(-1, root.FindChild("pag"));
  // Deleting an item takes it out of its parent's list, so root is left with a and b. Moving b
  // away next brings the count down to 1.
  delete later;
  TktxXMLItem other;
  other.AddChild(b);  // moves
  EXPECT_EQ(1, root.GetChildCount());
  EXPECT_EQ(&other, b->Parent());
  // Inserting an item that already has a parent moves it, so b leaves the list of other and never
  // stands in two lists at once.
  root.InsertChild(0, b);
  EXPECT_EQ(0, root.IndexOf(b));
  delete a;  // leaves its parent's list
  EXPECT_EQ(1, root.GetChildCount());
  EXPECT_EQ(-1, other.IndexOf(b));
}

TEST(XMLDocument, WritingWithAndWithoutIndentation) {
  TktxXMLDocument doc;
  doc.Root()->Name = "a";
  doc.Root()->AddNewChild()->Name = "b";
  EXPECT_EQ(std::string(kDeclaration) + "<a><b/></a>", Save(doc));
  doc.AutoIndent = true;
  EXPECT_EQ(std::string(kDeclaration) + "\r\n<a>\r\n  <b/>\r\n</a>\r\n", Save(doc));

  doc.AutoIndent = false;
  // A value on an element that has children is not written; the output below shows only the
  // child's text.
  doc.Root()->Value = "ignored";
  doc.Root()->GetChild(0)->Value = "text";
  // The leading blank in Text is not doubled: exactly one blank separates the name from the
  // attributes in the output.
  doc.Root()->GetChild(0)->Text = " x=\"1\"";
  EXPECT_EQ(std::string(kDeclaration) + "<a><b x=\"1\">text</b></a>", Save(doc));
}

TEST(XMLDocument, ReadingMarkup) {
  TktxXMLDocument doc;
  // One input covers several tolerances: the closing tag differs in case from the opening one,
  // text between tags is dropped, tags inside a comment are not elements, and what follows the
  // root, even an open "<junk", is not parsed.
  Load(doc,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<report Name=\"r\">text<!-- a <b> "
       "comment --><page p=\"1\"/><band/><band x=\"2\" /></REPORT>trailing <junk");
  TktxXMLItem* root = doc.Root();
  EXPECT_EQ("report", root->Name);
  EXPECT_EQ("Name=\"r\"", root->Text);
  ASSERT_EQ(3, root->GetChildCount());
  EXPECT_EQ("page", root->GetChild(0)->Name);
  EXPECT_EQ("p=\"1\"", root->GetChild(0)->Text);
  EXPECT_EQ("band", root->GetChild(1)->Name);
  // The blank before "/>" stays in Text, so only the first six characters are compared.
  EXPECT_EQ("x=\"2\" ", root->GetChild(2)->Text.substr(0, 6));
  EXPECT_TRUE(doc.LegacyEncoding);

  // Elements still open at the end are closed there: a holds b, and b holds c. This declaration
  // has no encoding, and LegacyEncoding, true after the previous load, is now false.
  Load(doc, "<?xml version=\"1.0\" standalone=\"no\"?><a><b><c/>");  // never closed
  EXPECT_FALSE(doc.LegacyEncoding);
  ASSERT_EQ(1, doc.Root()->GetChildCount());
  EXPECT_EQ(1, doc.Root()->GetChild(0)->GetChildCount());

  // "<!---->" is a complete empty comment, and a pair of hyphens without ">" right after it does
  // not end one, so both b and c are seen.
  Load(doc, "<?xml?><a><!----><b/><!-- -- x --><c/></a>");
  EXPECT_EQ(2, doc.Root()->GetChildCount());

  // These are the faults the lenient reading does not forgive: no declaration, a closing tag for
  // another element, "<" inside a tag, a tag cut off midway and an empty stream. All give the same
  // message.
  for (const char* bad : {"<a></a>", "<?xml?><a><b></a>", "<?xml?><a x=\"<\"/>", "<?xml?><a", ""}) {
    try {
      Load(doc, bad);
      ADD_FAILURE() << bad;
    } catch (const TktxInvalidXMLException& e) {
      EXPECT_EQ("Invalid file format", e.Message()) << bad;
    }
  }
}

// A comment ends at a pair of hyphens and ">"; a third hyphen in a row
// starts the count again.
TEST(XMLDocument, AThirdHyphenInARowDoesNotEndAComment) {
  // The hyphens of the opening "<!--" do not count, and a third one sets the count to zero. Five
  // hyphens count 1, 2, 0, 1, 2, so the ">" ends the comment. Three end on 0 and four on 1, so the
  // comment runs on to the next "-->" and swallows b.
  const struct {
    const char* text;
    std::vector<std::string> children;
  } cases[] = {
      {"<?xml?><a><!-- x --><b/><c/></a>", {"b", "c"}},
      {"<?xml?><a><!------><b/>--><c/></a>", {"c"}},
      {"<?xml?><a><!-- x ---><b/>--><c/></a>", {"c"}},
      {"<?xml?><a><!-- x -----><b/><c/></a>", {"b", "c"}},
  };
  for (const auto& c : cases) {
    TktxXMLDocument doc;
    Load(doc, c.text);
    std::vector<std::string> children;
    for (Integer i = 0; i < doc.Root()->GetChildCount(); ++i)
      children.push_back(doc.Root()->GetChild(i)->Name);
    EXPECT_EQ(c.children, children) << c.text;
  }
}

// The lenient reading closes the elements left open at the end of the
// stream and skips text between tags; the document tells which it passed
// over first, and where. Blanks, line ends, comments and what follows the
// root element are no damage.
TEST(XMLDocument, ALenientReadTellsWhatItPassedOver) {
  // Positions are byte offsets from zero. "<?xml?>" takes 7 bytes, "<a>" 3 and "<b/>" 4, so the
  // stray comma in the fifth case is at 14. A cut is reported at the stream's end, 17 in the third
  // case. The last case has both faults and keeps the earlier one.
  const struct {
    const char* text;
    TktxXMLDamage damage;
    Int64 at;
  } cases[] = {
      {"<?xml?>\r\n<a>\r\n  <b/>\r\n\t<c x=\"1\"/><!-- note --></a>\r\n", TktxXMLDamage::None, 0},
      {"\xEF\xBB\xBF<?xml?><a/>behind the root", TktxXMLDamage::None, 0},
      {"<?xml?><a><b><c/>", TktxXMLDamage::CutShort, 17},
      {"<?xml?>\r\n", TktxXMLDamage::CutShort, 9},
      {"<?xml?><a><b/>,c x=\"1\"/><d/></a>", TktxXMLDamage::StrayText, 14},
      {"<?xml?><a>,b/><c>", TktxXMLDamage::StrayText, 10},
  };
  for (const auto& c : cases) {
    for (bool partial : {false, true}) {
      TktxXMLDocument doc;
      Load(doc, c.text, partial);
      EXPECT_EQ(int(c.damage), int(doc.Damage)) << c.text;
      EXPECT_EQ(c.at, doc.DamageAt) << c.text;
    }
  }
  TktxXMLDocument doc;
  Load(doc, "<?xml?><a><b>");
  Load(doc, "<?xml?><a/>");
  EXPECT_EQ(int(TktxXMLDamage::None), int(doc.Damage)) << "a later load starts afresh";
}

TEST(XMLDocument, UnloadableElementsStayInTheirFile) {
  TktxXMLDocument doc;
  doc.Root()->Name = "pages";
  for (int i = 0; i < 3; ++i) {
    TktxXMLItem* page = doc.Root()->AddNewChild();
    page->Name = "page" + IntToStr(i);
    // The mark is written to the file as ld="0"; it tells a later partial load which elements may
    // stay in the stream.
    page->Unloadable = true;
    for (int j = 0; j < 2; ++j) {
      TktxXMLItem* view = page->AddNewChild();
      view->Name = "m";
      view->SetAttribute("Text", "Строка "_a + IntToStr(j));
    }
  }
  const std::string inMemory = Save(doc);
  EXPECT_NE(std::string::npos, inMemory.find("<page0 ld=\"0\">"));

  // Unloaded into the temporary file, the document writes the same text.
  doc.UnloadItem(doc.Root()->GetChild(1));
  EXPECT_FALSE(doc.Root()->GetChild(1)->Loaded);
  EXPECT_EQ(0, doc.Root()->GetChild(1)->GetChildCount());
  // An unloaded item still has its own name and attributes in memory, so this edit shows in the
  // saved text and survives the later LoadItem.
  doc.Root()->GetChild(1)->SetAttribute("Changed", "1");
  EXPECT_NE(inMemory, Save(doc));
  doc.LoadItem(doc.Root()->GetChild(1));
  EXPECT_EQ(2, doc.Root()->GetChild(1)->GetChildCount());
  EXPECT_EQ("1", doc.Root()->GetChild(1)->GetAttribute("Changed"));
  // Changed was the page's only attribute, so clearing Text restores the original state and the
  // texts can be compared again.
  doc.Root()->GetChild(1)->Text.clear();
  EXPECT_EQ(inMemory, Save(doc));

  // A partial load keeps the marked elements in the stream until asked.
  TktxXMLDocument partial;
  Load(partial, inMemory, true);
  TktxXMLItem* page = partial.Root()->GetChild(2);
  EXPECT_FALSE(page->Loaded);
  EXPECT_TRUE(page->Unloadable);
  EXPECT_EQ("", page->Text);
  // Saving writes the unread elements in full but does not load them: the page still has no
  // children afterwards.
  EXPECT_EQ(inMemory, Save(partial));
  EXPECT_EQ(0, page->GetChildCount());
  partial.LoadItem(page);
  ASSERT_EQ(2, page->GetChildCount());
  EXPECT_EQ("Строка 1"_a, page->GetChild(1)->GetAttribute("text"));

  TktxXMLDocument full;
  // Without partial, the ld marks are not kept: the elements are read at once and are no longer
  // unloadable, so saving this tree would not give the same text.
  Load(full, inMemory, false);
  EXPECT_TRUE(full.Root()->GetChild(2)->Loaded);
  EXPECT_FALSE(full.Root()->GetChild(2)->Unloadable);
  EXPECT_EQ(2, full.Root()->GetChild(2)->GetChildCount());
}

// An element whose children were unloaded before it is unloaded itself
// reads back whole, however long its children are.
TEST(XMLDocument, AnElementUnloadedAfterItsChildrenReadsBackWhole) {
  TktxXMLDocument doc;
  doc.Root()->Name = "pages";
  TktxXMLItem* book = doc.Root()->AddNewChild();
  book->Name = "book";
  book->Unloadable = true;
  const char* const parts[] = {"first", "second"};
  for (const char* name : parts) {
    TktxXMLItem* part = book->AddNewChild();
    part->Name = name;
    part->Unloadable = true;
    for (int i = 0; i < 300; ++i) {
      TktxXMLItem* line = part->AddNewChild();
      line->Name = "m";
      line->SetAttribute("Text", "Строка "_a + IntToStr(i));
    }
  }
  doc.UnloadItem(book->GetChild(0));
  doc.UnloadItem(book->GetChild(1));
  doc.UnloadItem(book);
  // One LoadItem on the book must bring back both parts with their lines; no separate LoadItem is
  // made for the parts.
  doc.LoadItem(book);
  ASSERT_EQ(2, book->GetChildCount());
  for (Integer k = 0; k < 2; ++k) {
    TktxXMLItem* part = book->GetChild(k);
    EXPECT_EQ(parts[k], part->Name);
    ASSERT_EQ(300, part->GetChildCount()) << parts[k];
    EXPECT_EQ("Строка 299"_a, part->GetChild(299)->GetAttribute("Text")) << parts[k];
  }
}

// Unloaded trees go to one "kt" file in the document's folder for them (the
// system's temporary folder when that is no folder), which goes with the
// document's Clear and with the document.
TEST(XMLDocument, TheTemporaryFileLivesInItsFolderAsLongAsNeeded) {
  QTemporaryDir dir;
  // The folder is listed afresh on each call, so each check sees its present state.
  auto files = [&] { return QDir(dir.path()).entryList(QDir::Files); };
  auto unloadTwo = [](TktxXMLDocument& doc) {
    doc.Root()->Name = "pages";
    for (int i = 0; i < 2; ++i) {
      TktxXMLItem* page = doc.Root()->AddNewChild();
      page->Name = "page";
      page->Unloadable = true;
      page->AddNewChild()->Name = "m";
      doc.UnloadItem(page);
    }
  };
  {
    TktxXMLDocument doc;
    doc.TempDir = FromQPath(dir.path());
    unloadTwo(doc);
    ASSERT_EQ(1, files().size());
    EXPECT_TRUE(files()[0].startsWith("kt"));
    doc.Clear();
    EXPECT_TRUE(files().isEmpty()) << "Clear leaves the file";
    // The document stays usable after Clear: unloading again creates a new file, which the end of
    // the scope then has to remove.
    unloadTwo(doc);
    EXPECT_EQ(1, files().size());
  }
  EXPECT_TRUE(files().isEmpty()) << "the document leaves its file behind";

  TktxXMLDocument elsewhere;
  elsewhere.TempDir = FromQPath(dir.filePath("нет такой папки"));
  unloadTwo(elsewhere);
  EXPECT_TRUE(files().isEmpty());
  elsewhere.LoadItem(elsewhere.Root()->GetChild(1));
  EXPECT_EQ(1, elsewhere.Root()->GetChild(1)->GetChildCount());
}

TEST(XMLDocument, SavingAFileReplacesItOnlyWhenComplete) {
  QTemporaryDir dir;
  const AnsiString name = FromQPath(dir.path()) + "/Книга.kt3"_a;
  TktxXMLDocument doc;
  doc.Root()->Name = "report";
  doc.Root()->SetAttribute("Name", "Книга"_a);
  doc.SaveToFile(name);
  EXPECT_FALSE(FileExists(name + ".tmp"));
  TktxXMLDocument read;
  read.LoadFromFile(name);
  EXPECT_EQ("Книга"_a, read.Root()->GetAttribute("Name"));

  // A write that fails midway leaves the saved file as it was.
  for (int i = 0; i < 2000; ++i)
    doc.Root()->AddNewChild()->Name = "item";
  // The declaration alone takes 38 bytes and the 2000 items far more than 100, so the write fails
  // partway. The error must reach the caller.
  TFailingStream failing(100);
  EXPECT_THROW(doc.SaveToStream(&failing), EWriteError);
  // A folder under the temporary name blocks the copy, so SaveToFile fails before it touches the
  // real file. The reload below therefore finds the first save, with no children.
  ForceDirectories(name + ".tmp");  // the temporary copy cannot be created
  EXPECT_THROW(doc.SaveToFile(name), EStreamError);
  TktxXMLDocument again;
  again.LoadFromFile(name);
  EXPECT_EQ(0, again.Root()->GetChildCount());
  EXPECT_EQ("Книга"_a, again.Root()->GetAttribute("Name"));
}

// 100,000 nested elements (a 700 KB file) once ran the reader out of stack:
// a document, a template and a prepared report that deep are refused with
// the same Russian text; a document nested to the limit still reads.
TEST(XMLDocument, NestingBeyondTheLimitIsRefusedInEveryKindOfFile) {
  // The elements are never closed, which the reader accepts, so depth is the only reason for a
  // refusal. Levels are counted below the root.
  auto nested = [](const char* root, Integer levels) {
    std::string text = std::string(kDeclaration) + "<" + root + ">";
    for (Integer i = 0; i < levels; ++i)
      text += "<TktxMemoView l=\"1\">";
    return text;
  };
  const AnsiString refusal = "Неверный формат файла: элементы вложены глубже 256 уровней"_a;
  QTemporaryDir dir;
  auto write = [&](const char* name, const std::string& text) {
    const AnsiString path = dir.filePath(name).toStdString();
    TFileStream file(path, fmCreate);
    file.WriteBuffer(text.data(), LongInt(text.size()));
    return path;
  };
  const AnsiString document = write("deep.xml", nested("a", 100000));
  for (bool partial : {false, true}) {
    TktxXMLDocument doc;
    try {
      if (partial)
        doc.LoadFromFile(document);
      else
        Load(doc, nested("a", 100000));
      ADD_FAILURE() << "a document 100,000 levels deep was read, partial=" << partial;
    } catch (const TktxInvalidXMLException& e) {
      EXPECT_EQ(AnsiToUtf8(refusal), AnsiToUtf8(e.Message())) << "partial=" << partial;
    }
  }

  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  // A report does not throw on a refused template: it returns false and leaves the reason in
  // Errors. The prepared pages below throw instead.
  EXPECT_FALSE(report.LoadFromFile(write("deep.kt3", nested("TktxReport", 100000))))
      << "a refused template loaded";
  EXPECT_NE(AnsiString::npos, report.Errors->Text().find(refusal))
      << "the template's errors: " << AnsiToUtf8(report.Errors->Text());

  TktxPreviewPages store(&report);
  try {
    store.LoadFromFile(write("deep.kp3", nested("preparedreport", 100000)));
    ADD_FAILURE() << "a prepared report 100,000 levels deep was read";
  } catch (const TktxInvalidXMLException& e) {
    EXPECT_EQ(AnsiToUtf8(refusal), AnsiToUtf8(e.Message()));
  }
  EXPECT_EQ(0, store.GetCount());

  TktxXMLDocument atTheLimit;
  // The root is not counted, so 256 levels make 257 elements in one chain. The walk below takes
  // 256 steps from the root to the innermost one.
  Load(atTheLimit, nested("a", 256));
  Integer depth = 0;
  for (TktxXMLItem* item = atTheLimit.Root(); item->GetChildCount() > 0; item = item->GetChild(0))
    ++depth;
  EXPECT_EQ(256, depth);
}
