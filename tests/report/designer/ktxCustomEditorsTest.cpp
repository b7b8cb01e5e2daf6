// The entries an object adds to the page's menu and what a double click on
// it opens, in the designer shown modally as the report's author uses them:
// a right click on a page footer, a group header and a line; a double click
// on a memo bound to a field and on a picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxEditPicture.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPictureView.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class ObjectMenusTest : public ModalDesignerFixture {
 protected:
  // Opens the page's menu with a right click at a point of the object and,
  // once it is up, notes the captions of its entries with their marks ("*"
  // before a marked one); then goes down with the keys to the first entry
  // whose caption is `wanted` and presses Return (Esc when there is none or
  // nothing is wanted).
  static std::vector<AnsiString> UsePagePopup(TktxDesignerForm* form, TktxComponent* object,
                                              const AnsiString& wanted = "") {
    std::vector<AnsiString> captions;
    WhenReady choose(MenuTracking, [&] {
      TMenuItem* items = form->PagePopup->Items();
      for (Integer i = 0; i < items->Count(); ++i)
        if (items->Items(i)->Visible() && items->Items(i)->Caption() != "-")
          captions.push_back((items->Items(i)->Checked() ? "*" : "") + items->Items(i)->Caption());
      const auto found = [&] {
        return TrackedMenuItem() && !wanted.empty() && TrackedMenuItem()->Caption() == wanted;
      };
      for (Integer i = 0; i < 40 && !found(); ++i)
        UserKey(Qt::Key_Down);
      UserKey(found() ? Qt::Key_Return : Qt::Key_Escape);
    });
    UserButtonClick(form->Workspace(), Integer(object->AbsLeft()) + 20,
                    Integer(object->AbsTop()) + (object->Height() > 0 ? 5 : 0), Qt::RightButton);
    Application->ProcessMessages();
    return captions;
  }
  static bool Has(const std::vector<AnsiString>& captions, const AnsiString& caption) {
    return std::find(captions.begin(), captions.end(), caption) != captions.end();
  }
};

// A page footer's menu has its two page entries and none of the other
// bands'; each entry chosen turns its flag over and shows the mark next
// time.
TEST_F(ObjectMenusTest, APageFootersMenuCarriesOnlyItsPageEntries) {
  auto* footer = new TktxPageFooter(&Report);
  footer->SetParent(Sum->Parent()->Parent());
  footer->SetName("PageFooter1");
  footer->SetBounds(0, 300, 718, 30);
  footer->PrintOnFirstPage = false;
  footer->PrintOnLastPage = true;
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), footer, 650, 10);
    ASSERT_EQ(form->FirstSelected(), footer);
    form->SetModified(false);
    const std::vector<AnsiString> captions =
        UsePagePopup(form, footer, "Печатать на первой странице"_a);
    EXPECT_TRUE(Has(captions, "Печатать на первой странице"_a));
    EXPECT_TRUE(Has(captions, "*Печатать на последней странице"_a));
    for (const AnsiString& other :
         {"Растягиваемый"_a, "Разрешить разрыв"_a, "Держать Child вместе"_a,
          "Печатать Child если невидимый"_a, "Формировать новую страницу"_a})
      EXPECT_FALSE(Has(captions, other) || Has(captions, "*" + other)) << AnsiToUtf8(other);
    EXPECT_TRUE(footer->PrintOnFirstPage);
    EXPECT_TRUE(form->Modified);
    const std::vector<AnsiString> again =
        UsePagePopup(form, footer, "Печатать на последней странице"_a);
    EXPECT_TRUE(Has(again, "*Печатать на первой странице"_a));
    EXPECT_FALSE(footer->PrintOnLastPage);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A group header's "reset page numbers" turns the new page on with it;
// taking the mark away leaves the new page as it is.
TEST_F(ObjectMenusTest, ResettingAGroupsPageNumbersStartsANewPage) {
  auto* group = new TktxGroupHeader(&Report);
  group->SetParent(Sum->Parent()->Parent());
  group->SetName("GroupHeader1");
  group->SetBounds(0, 40, 718, 30);
  group->Condition = "[Clients.\"Name\"]";
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), group, 650, 10);
    ASSERT_EQ(form->FirstSelected(), group);
    ASSERT_FALSE(group->StartNewPage);
    form->SetModified(false);
    UsePagePopup(form, group, "Сбрасывать номер страницы"_a);
    EXPECT_TRUE(group->ResetPageNumbers);
    EXPECT_TRUE(group->StartNewPage) << "the new page was not turned on with it";
    EXPECT_TRUE(form->Modified);
    const std::vector<AnsiString> captions =
        UsePagePopup(form, group, "Сбрасывать номер страницы"_a);
    EXPECT_TRUE(Has(captions, "*Сбрасывать номер страницы"_a));
    EXPECT_TRUE(Has(captions, "*Формировать новую страницу"_a));
    EXPECT_FALSE(group->ResetPageNumbers);
    EXPECT_TRUE(group->StartNewPage);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A line's "diagonal" entry makes it diagonal and back; its "stretch" entry
// stretches it to the band's height; the last entry chosen is undone with
// Ctrl+Z.
TEST_F(ObjectMenusTest, ALinesEntriesMakeItDiagonalAndStretchIt) {
  auto* line = new TktxLineView(&Report);
  line->SetParent(Sum->Parent());
  line->SetName("Line1");
  line->SetBounds(40, 20, 100, 0);
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), line, 20, 0);
    ASSERT_EQ(form->FirstSelected(), line);
    form->SetModified(false);
    const std::vector<AnsiString> captions = UsePagePopup(form, line, "Диагональная"_a);
    EXPECT_TRUE(Has(captions, "Растягиваемый"_a));
    EXPECT_TRUE(line->Diagonal);
    EXPECT_TRUE(form->Modified);
    UsePagePopup(form, line, "Растягиваемый"_a);
    EXPECT_EQ(line->StretchMode, smMaxHeight);
    const std::vector<AnsiString> again = UsePagePopup(form, line, "Диагональная"_a);
    EXPECT_TRUE(Has(again, "*Диагональная"_a));
    EXPECT_TRUE(Has(again, "*Растягиваемый"_a));
    EXPECT_FALSE(line->Diagonal);
    // Undone, the line is diagonal again.
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    Application->ProcessMessages();
    auto* undone = dynamic_cast<TktxLineView*>(Report.FindObject("Line1"));
    ASSERT_NE(undone, nullptr);
    EXPECT_TRUE(undone->Diagonal) << "undo did not bring the diagonal back";
    EXPECT_EQ(undone->StretchMode, smMaxHeight);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A memo bound to a field, double clicked: the text editor cancelled keeps
// the binding and leaves the report unmodified; confirmed, its text is
// taken and the field binding is given up.
TEST_F(ObjectMenusTest, AMemoEditedByADoubleClickGivesUpItsField) {
  Sum->SetDataSet(Clients);
  Sum->DataField = "ИНН"_a;
  Sum->SetText(u"[Клиенты.\"ИНН\"]");
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    form->SetModified(false);
    for (const bool confirm : {false, true}) {
      SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
      ModalWatcher<TktxMemoEditorForm> editor([&](TktxMemoEditorForm* f) {
        if (!confirm) {
          UserKey(Qt::Key_Escape);
          return;
        }
        UserKey(Qt::Key_End, Qt::ControlModifier);
        UserTypeText(QStringLiteral(" итого"));
        UserClick(f->OkB);
      });
      UserClick(surface, x, y);
      UserDoubleClickPress(surface, x, y);
      UserMouse(surface, QEvent::MouseButtonRelease, x, y);
      EXPECT_EQ(editor.Count(), 1);
      EXPECT_EQ(Sum->DataField, confirm ? AnsiString() : "ИНН"_a);
      EXPECT_EQ(form->Modified, confirm);
    }
    EXPECT_NE(Sum->MemoText().find(u"итого"), WideString::npos);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A picture put into a picture object, by a double click on it or by the
// dialog button of the inspector's Picture row, stays its picture when a
// later change is undone.
TEST_F(ObjectMenusTest, APictureFromTheDialogSurvivesTheUndoOfALaterChange) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("печать.png"));
  QImage image(30, 15, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(file, "PNG"));
  TBitmap first(20, 10);
  for (const char* name : {"Picture1", "Picture2"}) {
    auto* picture = new TktxPictureView(&Report);
    picture->SetParent(Sum->Parent());
    picture->SetName(name);
    picture->SetBounds(name == AnsiString("Picture1") ? 40 : 560, 4, 60, 30);
    picture->Picture()->Assign(&first);
  }
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    for (const bool fromInspector : {false, true}) {
      SCOPED_TRACE(fromInspector ? "the inspector's row" : "a double click");
      const AnsiString name = fromInspector ? "Picture2" : "Picture1";
      // Objects are made anew by an undo: each is looked up by its name.
      const auto picture = [&] { return dynamic_cast<TktxPictureView*>(Report.FindObject(name)); };
      ASSERT_NE(picture(), nullptr);
      ModalWatcher<TktxPictureEditorForm> editor([&](TktxPictureEditorForm* dialog) {
        TDialogAnswer answer;
        answer.Text = Utf8ToAnsi(file.toStdString());
        AnswerNextDialog(answer);
        UserClick(dialog->LoadB);
        UserClick(dialog->OkB);
      });
      const Integer x = Integer(picture()->AbsLeft()) + 20, y = Integer(picture()->AbsTop()) + 10;
      UserClick(surface, x, y);
      if (fromInspector) {
        GoToRow(form->Inspector(), "Picture");
        UserClick(form->Inspector()->EditBtn);
      } else {
        UserDoubleClickPress(surface, x, y);
        UserMouse(surface, QEvent::MouseButtonRelease, x, y);
      }
      Application->ProcessMessages();
      ASSERT_EQ(editor.Count(), 1);
      ASSERT_NE(picture()->Picture()->Graphic(), nullptr);
      ASSERT_EQ(picture()->Picture()->Graphic()->Width(), 30);

      const auto memo = [&] { return Report.FindObject("Memo1"); };
      ClickOn(surface, memo(), 20, 10);
      const Extended left = memo()->Left();
      UserKey(Qt::Key_Right, Qt::ControlModifier);
      ASSERT_NE(memo()->Left(), left) << "the memo was not moved";
      UserKey(Qt::Key_Z, Qt::ControlModifier);
      Application->ProcessMessages();
      EXPECT_EQ(memo()->Left(), left);
      ASSERT_NE(picture(), nullptr);
      TGraphic* graphic = picture()->Picture()->Graphic();
      EXPECT_EQ(graphic && !graphic->Empty() ? graphic->Width() : 0, 30)
          << "the undo brought back another picture";
    }
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
  ClearDialogAnswers();
}

}  // namespace
