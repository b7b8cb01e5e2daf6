/*
 * Checks how the export options dialog passes settings to and from its filter, up to the file name
 * picked in the save dialog. The first tests call the dialog's own methods without showing it. The
 * later ones run the filter's ShowModal, which blocks, so a timer started beforehand works the
 * open dialog and the filter is checked once the call returns. Marking the filter as nested leaves
 * only the options to answer; the last test goes through both dialogs with simulated mouse and
 * keys.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxRes.h"
#include "report/output/ktxExportDialog.h"
#include "report/output/ktxExportHTML.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportRTF.h"
#include "report/output/ktxExportXLS.h"
#include "tests/app/UserInput.h"

namespace {

// The handler takes the key by reference and zeroes one it refuses. From "1,3 a5-12\b" the space
// and the "a" are dropped, leaving "1,35-12\b"; backspace has to pass or typing could not be
// corrected.
TEST(ExportDialogTest, PageNumbersTakeDigitsCommasAndDashesOnly) {
  TktxRTFExport filter(nullptr);
  TktxExportDialog dialog(nullptr, &filter, "Экспорт"_a);
  AnsiString typed;
  for (char key : AnsiString("1,3 a5-12\b")) {
    dialog.PageNumbersEKeyPress(dialog.PageNumbersE, key);
    if (key)
      typed += key;
  }
  EXPECT_EQ("1,35-12\b", typed);
  dialog.PageNumbersE->SetText("1,3,5-12");
  // Nothing sets this button here: filling in the field is enough to choose the page list.
  EXPECT_TRUE(dialog.PageNumbersRB->Checked());
  dialog.ReadPageRange();
  EXPECT_EQ("1,3,5-12", filter.PageNumbers);
  EXPECT_FALSE(filter.CurrentPageOnly);
  dialog.CurPageRB->SetChecked(true);
  dialog.ReadPageRange();
  EXPECT_TRUE(filter.CurrentPageOnly);
  // Reading the range again clears the list stored by the first read, so the filter does not hold
  // both a list and the current page choice.
  EXPECT_EQ("", filter.PageNumbers);
}

TEST(ExportDialogTest, ANestedExportOpensNothingAndAsksForNoFile) {
  TktxRTFExport filter(nullptr);
  filter.NestedExport = true;
  filter.OpenAfterExport = true;
  filter.PageNumbers = "2-";
  TktxExportDialog dialog(nullptr, &filter, "Экспорт"_a);
  TCheckBox* open = dialog.AddOpenOption(8503, filter.OpenAfterExport);
  EXPECT_FALSE(open->Visible());
  // The flag went in as true; for a nested export the box is hidden and the flag ends up false.
  EXPECT_FALSE(filter.OpenAfterExport);
  EXPECT_TRUE(dialog.PageNumbersRB->Checked());
  EXPECT_EQ("2-", dialog.PageNumbersE->Text());
  // Nobody is there to answer a file dialog, so mrOk has to come back without one being shown.
  EXPECT_EQ(mrOk, dialog.RunSaveDialog());
}

}  // namespace

namespace {

// Acts on the first options dialog that shows modally, then presses OK.
class TOptionsAnswer {
 public:
  explicit TOptionsAnswer(std::function<void(TktxExportDialog*)> act) : FAct(std::move(act)) {
    // The lambda keeps this object's address, so the object must stay in place while its timer
    // runs. The timeouts arrive through the event loop of the modal dialog.
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(5);
  }

 private:
  void Poll() {
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
      auto* dialog = dynamic_cast<TktxExportDialog*>(Screen->Forms(i));
      // A form can be visible before it is modal, so the poll waits for both; FDone limits the
      // answer to one dialog.
      if (!dialog || FDone || !dialog->Visible() || !dialog->FormState().Contains(fsModal))
        continue;
      // Set before acting, because the action or the click may process events and let the timer
      // call Poll again.
      FDone = true;
      FAct(dialog);
      dialog->OkB->Click();
    }
  }
  std::function<void(TktxExportDialog*)> FAct;
  bool FDone = false;
  QTimer FTimer;
};

// Finds a control by its type and by its caption, compared with the resource text of the key, so
// the key must belong to a control of type T on that dialog.
template <typename T>
T* Control(TktxExportDialog* dialog, Integer textKey) {
  for (Integer i = 0; i < dialog->ComponentCount(); ++i)
    if (auto* control = dynamic_cast<T*>(dialog->Components(i)))
      if (control->Caption() == GetResourceString(textKey))
        return control;
  return nullptr;
}

// Gives the first combo box in component order, so a box added ahead of it would be picked
// instead.
TComboBox* Choice(TktxExportDialog* dialog) {
  for (Integer i = 0; i < dialog->ComponentCount(); ++i)
    if (auto* choice = dynamic_cast<TComboBox*>(dialog->Components(i)))
      return choice;
  return nullptr;
}

}  // namespace

TEST(ExportDialogTest, HeadersAsPrintedHeadersAlwaysSuppressRepeatedOnes) {
  TktxRTFExport filter(nullptr);
  filter.NestedExport = true;
  // Starts as true, so the check below passes only if the answer really ran and saw the box
  // hidden.
  bool openShown = true;
  TOptionsAnswer answer([&](TktxExportDialog* dialog) {
    openShown = Control<TCheckBox>(dialog, 8503)->Visible();
    Control<TCheckBox>(dialog, 8950)->SetChecked(false);
    Control<TCheckBox>(dialog, 8501)->SetChecked(false);
    // The box for suppressing headers was unticked above, yet item 1 gives hfPrint and the filter
    // still ends with suppression on.
    Choice(dialog)->SetItemIndex(1);
  });
  EXPECT_EQ(mrOk, filter.ShowModal());
  EXPECT_FALSE(openShown);
  EXPECT_EQ(hfPrint, filter.HeaderFooterMode);
  EXPECT_TRUE(filter.SuppressPageHeadersFooters);
  EXPECT_FALSE(filter.ExportPictures);
}

TEST(ExportDialogTest, ContinuousSpreadsheetsDropEmptyLinesAndRepeatedHeaders) {
  struct Case {
    bool continuous;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    TktxXLSExport filter(nullptr);
    filter.NestedExport = true;
    // Starts as the opposite of the expected result, so the dialog has to change it in both cases:
    // true must become false when ticked, and false must become true when not.
    filter.EmptyLines = c.continuous;
    TOptionsAnswer answer([&](TktxExportDialog* dialog) {
      // One tick drives two settings in opposite directions: ticked, it turns EmptyLines off and
      // SuppressPageHeadersFooters on.
      Control<TCheckBox>(dialog, 8950)->SetChecked(c.continuous);
    });
    EXPECT_EQ(mrOk, filter.ShowModal());
    EXPECT_EQ(!c.continuous, filter.EmptyLines);
    EXPECT_EQ(c.continuous, filter.SuppressPageHeadersFooters);
  }
}

// The user presses OK in the export's options and types a name without an
// extension into the save dialog: the file takes the export's extension
// once.
TEST(ExportDialogTest, ANameTypedWithoutExtensionTakesTheExportsOne) {
  struct Case {
    const char* extension;
    std::function<TktxCustomExportFilter*()> make;
  } cases[] = {
      {".rtf", [] { return new TktxRTFExport(nullptr); }},
      {".odt", [] { return new TktxODTExport(nullptr); }},
      {".ods", [] { return new TktxODSExport(nullptr); }},
      {".xlsx", [] { return new TktxXLSExport(nullptr); }},
      {".html", [] { return new TktxHTMLExport(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    QTemporaryDir dir;
    std::unique_ptr<TktxCustomExportFilter> filter(c.make());
    // Each case gets a new folder, so no file of the typed name is there already.
    filter->DefaultPath = FromNativePath(dir.path().toStdString());
    bool optionsDone = false, nameTyped = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* options = dynamic_cast<TktxExportDialog*>(Screen->ActiveForm());
      // The first of two stages: OK is clicked once, and the save dialog is left to a later tick.
      if (!optionsDone && options && options->Visible() && options->FormState().Contains(fsModal)) {
        optionsDone = true;
        UserClick(options->OkB);
        return;
      }
      // The save dialog is a Qt widget, so it is looked up through QApplication and not among the
      // Screen's forms.
      auto* save = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (nameTyped || !save || !save->isVisible())
        return;
      // This is the object name of the name field inside Qt's own file dialog; until it is found,
      // the next tick tries again.
      QLineEdit* name = save->findChild<QLineEdit*>("fileNameEdit");
      if (!name)
        return;
      // Set before the typing, so that a tick arriving in the middle of it does not type the name
      // twice.
      nameTyped = true;
      SystemClick(name, name->rect().center());
      for (const QChar letter : QStringLiteral("книга"))
        SystemKeyEvent(name, QTest::Click, Qt::Key_unknown, Qt::NoModifier, QString(letter));
      SystemKeyEvent(name, QTest::Click, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    });
    // Has to run before ShowModal, which returns only when both dialogs have been answered.
    poll.start(5);
    const TModalResult result = filter->ShowModal();
    poll.stop();
    EXPECT_TRUE(nameTyped);
    ASSERT_EQ(mrOk, result);
    // For the first case the name must be exactly "книга.rtf" in the folder; a missing or doubled
    // extension fails the comparison.
    EXPECT_EQ(FromNativePath(dir.filePath("книга").toStdString()) + c.extension, filter->FileName);
  }
}
