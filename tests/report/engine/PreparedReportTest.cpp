#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxXMLSerializer.h"
#include "tests/app/FileSizeLimit.h"

namespace {

// A prepared book: a page header with a title and the firm's stamp (a
// picture), and data rows with Cyrillic texts, over a number of pages.
class TPreparedBook {
 public:
  TPreparedBook() {
    Page = new TktxReportPage(&Report);
    Page->SetName("Page1");
    auto* header = new TktxPageHeader(Page);
    header->SetName("PageHeader1");
    header->SetBounds(0, 20, 718, 40);
    auto* title = new TktxMemoView(header);
    title->SetName("Memo1");
    title->SetBounds(0, 0, 500, 18);
    title->SetText(u"Книга учёта доходов и расходов");
    Stamp = new TktxPictureView(header);
    Stamp->SetName("Picture1");
    Stamp->SetBounds(600, 0, 40, 40);
    Header = header;
    Data = new TktxMasterData(Page);
    Data->SetName("MasterData1");
    Data->SetBounds(0, 100, 718, 20);
    Text = new TktxMemoView(Data);
    Text->SetName("Memo2");
    Text->SetBounds(0, 0, 600, 18);
    Report.PreviewOptions()->OutlineVisible = true;
    Report.PreviewOptions()->OutlineWidth = 200;
    Report.ReportOptions()->Name = "Книга за 2024 год"_a;
  }

  void Fill(TktxPreviewPages& store, Integer pages, Integer rows) {
    store.AddSourcePage(Page);
    for (Integer p = 0; p < pages; ++p) {
      store.AddPage(Page);
      TBitmap stamp(4, 4);
      stamp.Canvas()->Brush()->SetColor(p % 2 ? clRed : clBlue);
      stamp.Canvas()->FillRect(TRect{0, 0, 4, 4});
      Stamp->Picture()->SetGraphic(&stamp);
      store.AddPicture(Stamp);
      store.AddObject(Header);
      store.Outline->AddItem("Страница "_a + IntToStr(p + 1), 0);
      store.Outline->LevelUp();
      store.AddAnchor("Лист"_a + IntToStr(p + 1));
      for (Integer r = 0; r < rows; ++r) {
        Data->SetTop(100 + 20 * r);
        Text->SetText(u"Выручка за день № " + AnsiToWide(IntToStr(p * rows + r)) + Comment);
        store.AddObject(Data);
      }
    }
    store.EndLogicalPageRun();
    store.FinishPreparing();
  }

  TktxReport Report{nullptr};
  TktxReportPage* Page;
  TktxComponent* Header;
  TktxPictureView* Stamp;
  TktxMasterData* Data;
  TktxMemoView* Text;
  // Added to every row's text.
  WideString Comment;
};

AnsiString PageText(TktxReportPage* page) {
  TktxXMLItem item;
  TktxXMLSerializer serializer(nullptr);
  serializer.WriteComponentTree(page, true, false, &item);
  AnsiString text;
  std::function<void(const TktxXMLItem*)> walk = [&](const TktxXMLItem* it) {
    text += "<" + it->Name + " " + it->Text + ">";
    for (Integer i = 0; i < it->GetChildCount(); ++i)
      walk(it->GetChild(i));
  };
  walk(&item);
  return text;
}

// Everything a reader of the store sees besides the pages: outline,
// anchors and logical page numbers.
AnsiString NavigationText(TktxPreviewPages& store) {
  AnsiString text;
  for (const char* name : {"outline", "anchors", "logicalpagenumbers"}) {
    const TktxXMLItem* section = store.Section(name);
    for (Integer i = 0; i < section->GetChildCount(); ++i)
      text += section->GetChild(i)->Name + " " + section->GetChild(i)->Text + ";";
  }
  return text;
}

std::string Saved(TktxPreviewPages& store) {
  TMemoryStream stream;
  store.SaveToStream(&stream);
  return std::string(stream.Bytes());
}

void LoadText(TktxPreviewPages& store, const std::string& text) {
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), LongInt(text.size()));
  stream.SetPosition(0);
  store.LoadFromStream(&stream);
}

void ExpectSamePages(TktxPreviewPages& a, TktxPreviewPages& b) {
  ASSERT_EQ(a.GetCount(), b.GetCount());
  for (Integer i = 0; i < a.GetCount(); ++i)
    EXPECT_EQ(PageText(a.GetPage(i)), PageText(b.GetPage(i))) << i;
  EXPECT_EQ(NavigationText(a), NavigationText(b));
}

}  // namespace

TEST(PreparedReport, SavedAndLoadedBackIdentically) {
  TPreparedBook book;
  TktxPreviewPages store(&book.Report);
  book.Fill(store, 3, 12);
  // A page edited in the preview is kept whole.
  TktxReportPage* edited = store.GetPage(1);
  static_cast<TktxMemoView*>(edited->Objects()[0]->Objects()[0])->SetText(u"Исправлено");
  store.ModifyPage(1, edited);
  EXPECT_EQ("TktxReportPage", store.Section("previewpages")->GetChild(1)->Name);

  const std::string file = Saved(store);
  EXPECT_EQ(0u, file.find("<?xml version=\"1.0\" encoding=\"utf-8\"?><preparedreport>"));
  EXPECT_NE(std::string::npos, file.find("<m1 name=\"Page0.Memo1\"/>"));

  TPreparedBook other;
  other.Report.PreviewOptions()->OutlineVisible = false;
  TktxPreviewPages loaded(&other.Report);
  LoadText(loaded, file);
  ExpectSamePages(store, loaded);
  EXPECT_TRUE(other.Report.PreviewOptions()->OutlineVisible);
  EXPECT_EQ(200, other.Report.PreviewOptions()->OutlineWidth);
  EXPECT_EQ("Книга за 2024 год"_a, other.Report.ReportOptions()->Name);
  EXPECT_EQ(u"Исправлено", static_cast<TktxMemoView*>(loaded.GetPage(1)->Objects()[0]->Objects()[0])
                               ->Memo()
                               ->Strings(0));

  // The stamps come back from the picture cache.
  auto* stamp = static_cast<TktxPictureView*>(loaded.GetPage(2)->Objects()[0]->Objects()[1]);
  ASSERT_NE(nullptr, stamp->Picture()->Graphic());
  EXPECT_EQ(4, stamp->Picture()->Width());

  // Loading again replaces what was there; saving again gives the same file.
  LoadText(loaded, file);
  ExpectSamePages(store, loaded);
  EXPECT_EQ(file, Saved(loaded));
}

TEST(PreparedReport, FinishedPagesMoveToTheFileCacheAndComeBack) {
  QTemporaryDir dir;
  TPreparedBook book;
  book.Report.EngineOptions()->UseFileCache = true;
  book.Report.EngineOptions()->MaxMemSize = 1;
  book.Report.EngineOptions()->TempDir = AnsiString(dir.path().toStdString());
  // About 1.5 MB of rows.
  const WideString comment =
      u", поступление от покупателей по договорам поставки, оплата наличными и безналичными "
      u"средствами, с учётом возвратов и скидок, подтверждённое кассовыми чеками и выписками "
      u"банка за отчётный период";
  book.Comment = comment;
  TktxPreviewPages store(&book.Report);
  store.Initialize();
  book.Fill(store, 60, 40);
  TPreparedBook reference;
  reference.Comment = comment;
  TktxPreviewPages inMemory(&reference.Report);
  reference.Fill(inMemory, 60, 40);

  const TktxXMLItem* pages = store.Section("previewpages");
  EXPECT_TRUE(pages->GetChild(0)->Loaded);
  EXPECT_TRUE(pages->GetChild(1)->Loaded);
  EXPECT_TRUE(pages->GetChild(59)->Loaded);
  Integer unloaded = 0;
  for (Integer i = 0; i < pages->GetChildCount(); ++i)
    unloaded += pages->GetChild(i)->Loaded ? 0 : 1;
  EXPECT_GT(unloaded, 20);
  EXPECT_LT(store.SizeEstimate, 1024 * 1024);

  ExpectSamePages(inMemory, store);
  // A file saved with pages in the file cache holds them in full.
  TktxPreviewPages loaded(&reference.Report);
  LoadText(loaded, Saved(store));
  ExpectSamePages(inMemory, loaded);
}

TEST(PreparedReport, PagesDroppedFromTheCacheLeaveMemory) {
  QTemporaryDir dir;
  TPreparedBook book;
  book.Report.EngineOptions()->UseFileCache = true;
  book.Report.EngineOptions()->TempDir = AnsiString(dir.path().toStdString());
  book.Report.PreviewOptions()->PagesInCache = 2;
  TktxPreviewPages store(&book.Report);
  store.Initialize();
  book.Fill(store, 6, 5);
  std::vector<AnsiString> first;
  for (Integer i = 0; i < 6; ++i)
    first.push_back(PageText(store.GetPage(i)));
  const TktxXMLItem* pages = store.Section("previewpages");
  EXPECT_TRUE(pages->GetChild(0)->Loaded);  // never unloadable
  EXPECT_FALSE(pages->GetChild(3)->Loaded);
  EXPECT_TRUE(pages->GetChild(5)->Loaded);  // still in the cache
  for (Integer i = 5; i >= 0; --i)
    EXPECT_EQ(first[size_t(i)], PageText(store.GetPage(i))) << i;
}

TEST(PreparedReport, DamagedFilesAreRefusedAndLeaveNothing) {
  TPreparedBook book;
  TktxPreviewPages store(&book.Report);
  book.Fill(store, 2, 3);
  const std::string file = Saved(store);

  std::string badDictionary = file;
  badDictionary.replace(badDictionary.find("name=\"Page0."), 12, "name=\"PageX.");
  std::string badPicture = file;
  badPicture.replace(badPicture.find("stream=\"") + 8, 2, "ZZ");
  std::string otherRoot = file;
  otherRoot.replace(otherRoot.find("<preparedreport>"), 16, "<TktxReport>");
  otherRoot.replace(otherRoot.rfind("</preparedreport>"), 17, "</TktxReport>");

  TPreparedBook other;
  TktxPreviewPages loaded(&other.Report);
  for (const std::string& damaged :
       {file.substr(0, file.size() / 2), otherRoot, std::string("not xml at all"), badPicture}) {
    LoadText(loaded, file);
    try {
      LoadText(loaded, damaged);
      ADD_FAILURE() << damaged.substr(0, 80);
    } catch (const TktxInvalidXMLException& e) {
      EXPECT_EQ("Invalid file format", e.Message());
    }
    EXPECT_EQ(0, loaded.GetCount());
    EXPECT_EQ(nullptr, loaded.GetPage(0));
  }
  // A page or dictionary entry that names no source page is refused with
  // the engine's own message, and the store stays usable.
  auto renamedPage = [&](const std::string& name) {
    std::string text = file;
    text.replace(text.find("<page0"), 6, "<" + name);
    text.replace(text.find("</page0>"), 8, "</" + name + ">");
    return text;
  };
  const struct {
    std::string text;
    const char* what;
  } refused[] = {
      {badDictionary, "PageX."},       {renamedPage("pg"), "pg"},
      {renamedPage("page"), "page"},   {renamedPage("pageX"), "pageX"},
      {renamedPage("page7"), "page7"}, {renamedPage("p"), "p"},
  };
  for (const auto& c : refused) {
    try {
      LoadText(loaded, c.text);
      ADD_FAILURE() << c.what;
    } catch (const EktxDamagedPreparedReport& e) {
      EXPECT_EQ(0u, e.Message().find("Файл подготовленного отчёта повреждён: "_a + c.what))
          << e.Message();
    }
    EXPECT_EQ(0, loaded.GetCount()) << c.what;
    LoadText(loaded, file);
    EXPECT_EQ(2, loaded.GetCount()) << c.what;
    EXPECT_NE(nullptr, loaded.GetPage(1)) << c.what;
  }

  // Without its picture cache a file loads; the pictures show none.
  std::string noPictures = file;
  const size_t from = noPictures.find("<picturecache>");
  noPictures.erase(from, noPictures.find("</picturecache>") + 15 - from);
  LoadText(loaded, noPictures);
  EXPECT_EQ(2, loaded.GetCount());
  auto* stamp = static_cast<TktxPictureView*>(loaded.GetPage(0)->Objects()[0]->Objects()[1]);
  EXPECT_EQ(nullptr, stamp->Picture()->Graphic());
}

TEST(PreparedReport, Files) {
  QTemporaryDir dir;
  const AnsiString name = AnsiString(dir.path().toStdString()) + "/книга.kp3"_a;
  TPreparedBook book;
  TktxPreviewPages store(&book.Report);
  book.Fill(store, 2, 2);
  TPreparedBook other;
  TktxPreviewPages loaded(&other.Report);
  EXPECT_FALSE(loaded.LoadFromFile(name));
  EXPECT_THROW(loaded.LoadFromFile(name, true), EFOpenError);
  store.SaveToFile(name);
  EXPECT_TRUE(loaded.LoadFromFile(name));
  ExpectSamePages(store, loaded);
}

namespace {

// A book whose rows are long enough that a few pages pass the memory cap
// of 1 MB, with the file cache on in a folder of its own.
struct TCachedBook {
  TCachedBook() {
    Book.Report.EngineOptions()->UseFileCache = true;
    Book.Report.EngineOptions()->MaxMemSize = 1;
    Book.Report.EngineOptions()->TempDir = AnsiString(Dir.path().toStdString());
    Store.Initialize();
    Store.AddSourcePage(Book.Page);
  }
  void AddPage() {
    Store.AddPageAction = apAdd;
    Store.AddPage(Book.Page);
  }
  void Row(const WideString& text, Integer r) {
    Book.Data->SetTop(100 + 20 * r);
    Book.Text->SetText(text);
    Store.AddObject(Book.Data);
  }
  // The first line of each row's text on page index.
  std::vector<WideString> Rows(Integer index) {
    std::vector<WideString> rows;
    for (TktxComponent* band : Store.GetPage(index)->Objects())
      if (dynamic_cast<TktxMasterData*>(band))
        rows.push_back(static_cast<TktxMemoView*>(band->Objects()[0])->Memo()->Strings(0));
    return rows;
  }
  bool Loaded(Integer index) { return Store.Section("previewpages")->GetChild(index)->Loaded; }

  QTemporaryDir Dir;
  TPreparedBook Book;
  TktxPreviewPages& Store = *static_cast<TktxPreviewPages*>(Book.Report.PreviewPages());
  const WideString Long = WideString(50000, u'ж');
};

}  // namespace

// A page that went to the file cache is written to, cut and discarded as a
// page in memory is: the engine goes back to earlier pages (side-by-side
// sub-reports, vertical bands), the preview may push the page being filled
// out of its cache, and a pass may be discarded after its first page left.
TEST(PreparedReport, APageInTheFileCacheIsWrittenAsAnyOther) {
  {
    // Back on page 3 after it went to the file: the row written there is
    // the last of the page, and stays after a save.
    TCachedBook book;
    for (Integer p = 0; p < 6; ++p) {
      book.AddPage();
      for (Integer r = 0; r < 4; ++r)
        book.Row(book.Long, r);
    }
    book.AddPage();
    ASSERT_FALSE(book.Loaded(3));
    book.Store.CurPage = 3;
    book.Row(u"дописано", 4);
    Saved(book.Store);
    const std::vector<WideString> rows = book.Rows(3);
    EXPECT_EQ(5u, rows.size());
    EXPECT_EQ(u"дописано", rows.empty() ? WideString() : rows.back());
  }
  {
    // The preview rebuilds the page being filled until the cache drops
    // the first copy and the page with it.
    TCachedBook book;
    book.Book.Report.PreviewOptions()->PagesInCache = 1;
    book.Store.Engine->Running = true;
    for (Integer p = 0; p < 4; ++p) {
      book.AddPage();
      book.Row(u"первая", 0);
    }
    book.Store.GetPage(3);
    book.Store.GetPage(3);
    book.Row(u"вторая", 1);
    book.Store.Engine->Running = false;
    book.Store.FinishPreparing();
    Saved(book.Store);
    EXPECT_EQ((std::vector<WideString>{u"первая", u"вторая"}), book.Rows(3));
  }
  {
    // A pass that began on page 3 is discarded after page 3 left memory.
    TCachedBook book;
    for (Integer p = 0; p < 4; ++p) {
      book.AddPage();
      book.Row(u"до прохода", 0);
    }
    book.Store.MarkPassStart();
    for (Integer r = 1; r < 12; ++r)
      book.Row(book.Long, r);
    book.AddPage();
    for (Integer r = 0; r < 12; ++r)
      book.Row(book.Long, r);
    book.AddPage();
    ASSERT_FALSE(book.Loaded(3));
    book.Store.DiscardPassPages();
    EXPECT_EQ(4, book.Store.GetCount());
    EXPECT_EQ((std::vector<WideString>{u"до прохода"}), book.Rows(3));
  }
}

// A file loaded in parts keeps its pages in the file until they are shown;
// with the file cache on, a page dropped from the cache goes to the cache's
// own file, and the pages still in the loaded file must be read from it.
TEST(PreparedReport, AFileLoadedInPartsReadsWholeWithTheFileCacheOn) {
  TPreparedBook book;
  TktxPreviewPages store(&book.Report);
  book.Fill(store, 8, 3);
  std::vector<AnsiString> pages;
  for (Integer i = 0; i < 8; ++i)
    pages.push_back(PageText(store.GetPage(i)));
  const std::string file = Saved(store);

  QTemporaryDir dir;
  TPreparedBook other;
  other.Report.EngineOptions()->UseFileCache = true;
  other.Report.EngineOptions()->TempDir = AnsiString(dir.path().toStdString());
  other.Report.PreviewOptions()->PagesInCache = 2;
  TktxPreviewPages loaded(&other.Report);
  TMemoryStream stream;
  stream.WriteBuffer(file.data(), LongInt(file.size()));
  stream.SetPosition(0);
  loaded.LoadFromStream(&stream, true);
  for (Integer i = 0; i < 8; ++i)
    EXPECT_EQ(pages[size_t(i)], PageText(loaded.GetPage(i))) << i;
}

// The report's name is kept in the file as it was written, quotes,
// ampersands, angle brackets and line breaks included; so are outline
// entries and anchors.
TEST(PreparedReport, TheReportNameComesBackAsItWas) {
  const AnsiString name = "Книга \"Альфа & сыновья\" <2024>\r\nкопия"_a;
  TPreparedBook book;
  book.Report.ReportOptions()->Name = name;
  TktxPreviewPages store(&book.Report);
  book.Fill(store, 1, 1);
  store.Outline->AddItem(name, 10);
  store.AddAnchor(name);
  const std::string file = Saved(store);
  TPreparedBook other;
  TktxPreviewPages loaded(&other.Report);
  LoadText(loaded, file);
  EXPECT_EQ(name, other.Report.ReportOptions()->Name);
  AnsiString text;
  Integer page = 0, top = 0;
  loaded.Outline->GetItem(1, text, page, top);
  EXPECT_EQ(name, text);
  EXPECT_NE(nullptr, loaded.FindAnchor(name));
}

// A save that fails for want of room (here a limit on the size of files)
// leaves the file saved before as it was.
TEST(PreparedReport, ASaveThatFailsLeavesTheFileSavedBefore) {
  QTemporaryDir dir;
  const AnsiString name = AnsiString(dir.path().toStdString()) + "/книга.kp3"_a;
  TPreparedBook book;
  TktxPreviewPages store(&book.Report);
  book.Fill(store, 2, 10);
  store.SaveToFile(name);
  TktxPreviewPages before(&book.Report);
  ASSERT_TRUE(before.LoadFromFile(name));
  const Integer size = Integer(QFileInfo(QString::fromStdString(name)).size());
  book.Fill(store, 4, 10);
  {
    TFileSizeLimit limit(rlim_t(size) + 100);
    EXPECT_THROW(store.SaveToFile(name), Exception);
  }
  TktxPreviewPages after(&book.Report);
  ASSERT_NO_THROW(after.LoadFromFile(name));
  ExpectSamePages(before, after);
  EXPECT_EQ(QStringList{"книга.kp3"}, QDir(dir.path()).entryList(QDir::Files))
      << "nothing half-written stays";
}
