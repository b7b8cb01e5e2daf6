/*
 * Exercises the designer's undo buffer and clipboard on small reports built in memory, with no
 * designer window on screen. Each test starts from TSampleReport, a page with a header band
 * holding a memo, and a picture. The undo tests push snapshots of the report, load them back and
 * look objects up again by name. The clipboard tests copy one designer's SelectionList and paste
 * into the Page of the same or another designer. With a TktxPictureCache attached, a picture
 * travels as its number, so it must be added to the cache beforehand.
 */
#include <gtest/gtest.h>

#include "platform/ui/Clipboard.h"
#include "platform/ui/Graphics.h"
#include "report/designer/ktxDesgnClipboard.h"
#include "report/designer/ktxUndoBuffer.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureCache.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"

namespace {

// The designer's part that the undo buffer and the clipboard rely on.
class TUndoTestDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TUndoTestDesigner, TktxCustomDesigner)
 public:
  using TktxCustomDesigner::TktxCustomDesigner;
  // No editor stands behind these overrides: there is no code to hand out, an expression comes
  // back unchanged and the rest do nothing, so the tests have to look at the report itself.
  TStrings* GetCode() override { return nullptr; }
  AnsiString EditExpression(const AnsiString& expr) override { return expr; }
  void Lock() override {}
  void ReloadPages(Integer) override {}
  void ReloadReport() override {}
  void UpdateDataTree() override {}
  void UpdatePage() override {}
};

// The name matters as much as the bounds: the tests find objects by it after a load, and pasting
// compares it with the names in use.
template <typename T>
T* Add(TComponent* owner, const AnsiString& name, Extended left, Extended top, Extended width,
       Extended height) {
  auto* obj = new T(owner);
  obj->SetName(name);
  obj->SetBounds(left, top, width, height);
  return obj;
}

// A report page with a page header holding a memo, and a picture below it.
struct TSampleReport {
  // The initializers run in the order of declaration, and each object takes an earlier member as
  // its owner, so the members must not be reordered.
  TktxReport Report{nullptr};
  TktxReportPage* Page = Add<TktxReportPage>(&Report, "Page1", 0, 0, 0, 0);
  TktxPageHeader* Header = Add<TktxPageHeader>(Page, "PageHeader1", 0, 20, 700, 60);
  TktxMemoView* Memo = Add<TktxMemoView>(Header, "Memo1", 0, 10, 200, 20);
  TktxPictureView* Picture = Add<TktxPictureView>(Page, "Picture1", 30, 100, 50, 40);

  TSampleReport() {
    Memo->SetText(u"Доходы за квартал");
    // The width of 6 is what the tests look for to tell that the picture has come back.
    TBitmap bitmap(6, 4);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(TRect{0, 0, 6, 4});
    Picture->Picture()->SetGraphic(&bitmap);
  }
};

// The text of the named memo without the line break a template load adds.
WideString MemoText(TktxComponent* parent, const AnsiString& name) {
  // A missing object and an object of another class both end as a null pointer here; the marker
  // text then fails the comparison instead of crashing the test.
  auto* memo = dynamic_cast<TktxMemoView*>(parent->FindObject(name));
  if (!memo)
    return u"<нет>";
  WideString text = memo->MemoText();
  if (text.ends_with(u"\r\n"))
    text.resize(text.size() - 2);
  return text;
}

// The template line of the picture object.
std::string PictureElement(TMemoryStream& stream) {
  // Relies on the element standing on one line. If no line break follows, the length computed from
  // npos is huge and substr stops at the end of the text.
  const std::string text(stream.Bytes());
  const size_t start = text.find("<TktxPictureView");
  return start == std::string::npos ? "" : text.substr(start, text.find('\n', start) - start);
}

// Counts direct children, those of derived classes included.
size_t ChildrenOfClass(TktxComponent* parent, TClass cls) {
  size_t n = 0;
  for (TktxComponent* child : parent->Objects())
    n += child->InheritsFrom(cls) ? 1 : 0;
  return n;
}

TEST(UndoBuffer, UndoAndRedoRoundTripCyrillicTextsAndCachedPictures) {
  TSampleReport s;
  TktxPictureCache cache;
  cache.SetUseFileCache(false);
  TktxUndoBuffer undo;
  undo.PictureCache = &cache;
  // Loading: pictures go into the cache, the first snapshot is taken.
  cache.AddPicture(s.Picture);
  undo.AddUndo(&s.Report);
  ASSERT_EQ(undo.UndoCount(), 1);
  // The snapshot held the number in place of the data, yet the picture's flags must read as before
  // afterwards, or the next template saved would lack the picture.
  EXPECT_TRUE(s.Picture->StorePicture);
  EXPECT_FALSE(s.Picture->StoreImageIndex);

  // An edit is followed by a snapshot of the new state, so the buffer now holds two: the old text
  // and the new one. Whatever could be redone is dropped.
  s.Memo->SetText(u"Расходы");
  undo.AddUndo(&s.Report);
  undo.ClearRedo();

  // The order matters: AddRedo records the current state before GetUndo overwrites it. GetUndo
  // drops the newest snapshot and loads the one beneath, so the count goes from 2 to 1.
  undo.AddRedo(&s.Report);
  undo.GetUndo(&s.Report);
  EXPECT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(undo.RedoCount(), 1);
  EXPECT_EQ(MemoText(&s.Report, "Memo1"), u"Доходы за квартал");
  EXPECT_FALSE(s.Report.Reloading);
  auto* picture = dynamic_cast<TktxPictureView*>(s.Report.FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->Picture()->Graphic(), nullptr);
  EXPECT_EQ(picture->Picture()->Width(), 6);
  EXPECT_TRUE(picture->StorePicture);

  // Redo is the mirror image: GetRedo loads the state and takes it off its list, and AddUndo puts
  // it back among the undo snapshots, from 1 to 2.
  undo.GetRedo(&s.Report);
  undo.AddUndo(&s.Report);
  EXPECT_EQ(MemoText(&s.Report, "Memo1"), u"Расходы");
  EXPECT_EQ(undo.UndoCount(), 2);
  EXPECT_EQ(undo.RedoCount(), 0);
}

TEST(UndoBuffer, SnapshotsCarryThePictureNumberNotItsData) {
  TSampleReport s;
  TktxPictureCache cache;
  cache.SetUseFileCache(false);
  cache.AddPicture(s.Picture);
  TMemoryStream full;
  s.Report.SaveToStream(&full);

  TktxUndoBuffer undo;
  undo.PictureCache = &cache;
  undo.AddUndo(&s.Report);
  // Two equal snapshots are needed because GetUndo discards the newest and loads the one before
  // it.
  undo.AddUndo(&s.Report);
  // Loading the first snapshot without a cache leaves the picture empty.
  undo.PictureCache = nullptr;
  undo.GetUndo(&s.Report);
  auto* picture = dynamic_cast<TktxPictureView*>(s.Report.FindObject("Picture1"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Picture()->Graphic(), nullptr);
  // The first picture added to a cache gets number 1, and the number survives even though the data
  // was not found.
  EXPECT_EQ(picture->ImageIndex, 1);
  // The picture's data is still written into templates.
  TMemoryStream after;
  s.Picture = picture;
  // Fills the reloaded picture from the cache by its number, so that the template written next can
  // be compared with the one saved at the start.
  cache.GetPicture(picture);
  s.Report.SaveToStream(&after);
  EXPECT_EQ(PictureElement(after), PictureElement(full));
  // Guards the comparison above, which two empty strings would also pass.
  EXPECT_NE(PictureElement(full).find("Picture."), std::string::npos) << PictureElement(full);
}

// Two independent sample reports, each with its own designer whose current page is the report's
// page. Designers is declared after the reports, so the designers are destroyed while their
// reports still exist.
class DesignerClipboard : public testing::Test {
 protected:
  void SetUp() override {
    for (TSampleReport* s : {&A, &B}) {
      auto designer = std::make_unique<TUndoTestDesigner>(nullptr, &s->Report);
      designer->Page = s->Page;
      Designers.push_back(std::move(designer));
    }
  }
  TSampleReport A, B;
  std::vector<std::unique_ptr<TUndoTestDesigner>> Designers;
};

TEST_F(DesignerClipboard, ABandTravelsWithItsObjectsToAnotherDesigner) {
  TktxClipboard fromA(Designers[0].get()), intoB(Designers[1].get());
  // B has a page header already: make room for A's.
  delete B.Header;
  // Only the band is selected; its memo must come along as part of it.
  Designers[0]->SelectionList = {A.Header};
  fromA.Copy();
  const AnsiString text = Clipboard()->AsText();
  // A search from the end limited to position 0 can match only at the start, so this tests the
  // prefix.
  EXPECT_EQ(text.rfind("#KT3 clipboard#\n", 0), 0u) << text;
  EXPECT_TRUE(intoB.PasteAvailable());

  intoB.Paste();
  auto* header = dynamic_cast<TktxPageHeader*>(B.Page->FindObject("PageHeader1"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->Parent(), B.Page);
  // Pasting moves the band from its old top of 20 to the origin, while the memo keeps its 10,
  // which is counted from the band.
  EXPECT_EQ(header->Top(), 0);
  TktxComponent* memo = B.Report.FindObject("Memo1");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Parent(), header);
  EXPECT_EQ(memo->Top(), 10);
  EXPECT_EQ(MemoText(&B.Report, "Memo1"), u"Доходы за квартал");
  // Only the band is selected; the objects it holds are not.
  EXPECT_EQ(Designers[1]->SelectionList, std::vector<TktxComponent*>{header});
  EXPECT_EQ(Designers[1]->Objects.size(), 2u);
}

TEST_F(DesignerClipboard, PastingIntoTheSameReportRenamesWhatIsInUse) {
  TktxClipboard clip(Designers[0].get());
  Designers[0]->SelectionList = {A.Memo};
  clip.Copy();
  clip.Paste();
  ASSERT_EQ(Designers[0]->SelectionList.size(), 1u);
  TktxComponent* copy = Designers[0]->SelectionList[0];
  EXPECT_EQ(copy->Name(), "Memo2");
  // The original lies in the header band at a top of 10; the copy goes to the designer's page
  // itself.
  EXPECT_EQ(copy->Parent(), A.Page);
  // The copy of a single object sits at the group's origin.
  EXPECT_EQ(copy->Left(), 0);
  EXPECT_EQ(copy->Top(), 0);
  EXPECT_EQ(copy->GroupIndex(), 0);

  // After a cut the name is free again and kept.
  delete A.Memo;
  clip.Paste();
  EXPECT_EQ(Designers[0]->SelectionList[0]->Name(), "Memo1");
}

TEST_F(DesignerClipboard, PagesRefuseWhatTheyCannotHold) {
  TktxClipboard clip(Designers[0].get());
  auto* dialog = new TktxDialogPage(&A.Report);
  auto* dotMatrix = new TktxDMPPage(&A.Report);
  struct Case {
    TktxComponent* copied;
    TktxPage* target;
    bool kept;
  } cases[] = {
      {A.Header, A.Page, false},    // a second page header
      {A.Memo, dialog, false},      // a memo on a dialog page
      {A.Memo, dotMatrix, false},   // a memo on a dot-matrix page
      {A.Header, dotMatrix, true},  // bands are welcome there
      {A.Picture, A.Page, true},
  };
  for (const Case& c : cases) {
    // The previous case left its target as the current page, so the source page is set again
    // before copying.
    Designers[0]->Page = A.Page;
    Designers[0]->SelectionList = {c.copied};
    clip.Copy();
    Designers[0]->Page = c.target;
    // A.Page already holds a header and a picture, so presence proves nothing and the count must
    // grow: a refused header leaves 1, an accepted picture makes it 2.
    const size_t before = ChildrenOfClass(c.target, c.copied->ClassType());
    clip.Paste();
    EXPECT_EQ(ChildrenOfClass(c.target, c.copied->ClassType()) > before, c.kept)
        << c.copied->Name() << " on " << c.target->ClassName();
  }
}

TEST_F(DesignerClipboard, APastedPictureComesFromTheCacheByItsNumber) {
  TktxPictureCache cache;
  cache.SetUseFileCache(false);
  cache.AddPicture(A.Picture);
  TktxClipboard clip(Designers[0].get());
  clip.PictureCache = &cache;
  Designers[0]->SelectionList = {A.Picture};
  clip.Copy();
  const AnsiString text = Clipboard()->AsText();
  EXPECT_NE(text.find("ImageIndex=\"1\""), AnsiString::npos) << text;
  EXPECT_EQ(text.find("Picture="), AnsiString::npos) << text;
  // As with snapshots, leaving the data out of the copied text must not leave the flag switched
  // off.
  EXPECT_TRUE(A.Picture->StorePicture);

  clip.Paste();
  auto* copy = dynamic_cast<TktxPictureView*>(Designers[0]->SelectionList.at(0));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->Picture()->Graphic(), nullptr);
  EXPECT_EQ(copy->Picture()->Width(), 6);
}

TEST_F(DesignerClipboard, OnlyTextThatStartsWithTheMarkerCanBePasted) {
  TktxClipboard clip(Designers[0].get());
  for (const AnsiString& text : {AnsiString("Доходы"_a), AnsiString("x#KT3 clipboard#\n\r<A/>")}) {
    // The first text has no marker, the second has it one character too late.
    Clipboard()->SetAsText(text);
    EXPECT_FALSE(clip.PasteAvailable()) << text;
  }
  Clipboard()->SetAsText("#KT3 clipboard#\n\r");
  EXPECT_TRUE(clip.PasteAvailable());
  // A marker with no objects after it pastes nothing, and the selection falls back to the page.
  clip.Paste();
  EXPECT_EQ(Designers[0]->SelectionList, std::vector<TktxComponent*>{A.Page});
  // A class this program does not know reaches the Paste command.
  Clipboard()->SetAsText("#KT3 clipboard#\n\r<TktxNoSuchView Name=\"X\"/>");
  EXPECT_THROW(clip.Paste(), EClassNotFound);
}

}  // namespace
