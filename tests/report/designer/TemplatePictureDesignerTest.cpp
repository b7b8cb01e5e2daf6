// Pictures in the designer: a template's PNG logo opened as the first thing
// a process does, saved and opened again, and the picture editor's file
// dialog refusing a picture beyond a report's size.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditPicture.h"
#include "report/engine/ktxPNG.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

// Copies a file of the source tree into folder under name (UTF-8); the
// copy's name as the program names files.
AnsiString CopyInto(const QTemporaryDir& folder, const char* source, const char* name) {
  const QString target = folder.filePath(QString::fromUtf8(name));
  EXPECT_TRUE(QFile::copy(QString(ORVEK_SOURCE_DIR "/") + source, target)) << source;
  return Utf8ToAnsi(target.toStdString());
}

// The 24 x 12 PNG logo of the template, red on the left and blue on the right.
void ExpectLogo(TktxReport& report, const char* where) {
  auto* logo = dynamic_cast<TktxPictureView*>(report.FindObject("Logo"));
  ASSERT_NE(logo, nullptr) << where << ": no object Logo";
  auto* png = dynamic_cast<TPNGObject*>(logo->Picture()->Graphic());
  ASSERT_NE(png, nullptr) << where << ": the logo holds no PNG picture";
  EXPECT_EQ(png->Width(), 24) << where;
  EXPECT_EQ(png->Height(), 12) << where;
  const QImage image = png->ToQImage();
  EXPECT_EQ(QColor(image.pixel(2, 6)), QColor(Qt::red)) << where;
  EXPECT_EQ(QColor(image.pixel(21, 6)), QColor(Qt::blue)) << where;
}

// The messages of the exceptions the application is handed while it lives.
class TToldErrors {
 public:
  TToldErrors() : FSaved(Application->OnException) {
    Application->OnException = [this](TObject*, Exception* e) {
      Told.push_back(AnsiToUtf8(e->Message()));
    };
  }
  ~TToldErrors() { Application->OnException = FSaved; }
  TToldErrors(const TToldErrors&) = delete;
  TToldErrors& operator=(const TToldErrors&) = delete;
  std::vector<std::string> Told;

 private:
  TExceptionEvent FSaved;
};

TDialogAnswer ChosenFile(const AnsiString& file) {
  TDialogAnswer answer;
  answer.Text = file;
  return answer;
}

}  // namespace

// Run alone in a process of its own by CTest, before anything has made a
// PNG image: the designer opens the template with its logo, saves it under
// another name, and the saved file holds the logo.
TEST(DesignerTemplatePictureFirstThing, APngLogoOpenedAndSavedStays) {
  QTemporaryDir dir;
  const AnsiString original = CopyInto(dir, "tests/fixtures/templates/logo-png.kt3", "логотип.kt3");
  const AnsiString copy = Utf8ToAnsi(dir.filePath("копия.kt3").toStdString());
  TktxReport report(nullptr);
  ModalWatcher<TktxDesignerForm> watcher([&](TktxDesignerForm* form) {
    form->SetWindowState(wsNormal);
    form->SetBounds(0, 0, 1280, 800);
    Application->ProcessMessages();
    AnswerNextDialog(ChosenFile(original));
    UserKey(Qt::Key_O, Qt::ControlModifier);
    ExpectLogo(report, "opened in the designer");
    AnswerNextDialog(ChosenFile(copy));
    ChooseMenuItem(form, form->FileMI,
                   [&](TMenuItem* item) { return item->Action() == form->SaveAsCmd; });
    EXPECT_EQ(PendingDialogAnswers(), 0);
    form->SetModalResult(mrCancel);
  });
  report.DesignReport(true, false);
  ClearDialogAnswers();
  EXPECT_EQ(watcher.Count(), 1);
  TktxReport saved(nullptr);
  saved.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(saved.LoadFromFile(copy)) << "the designer saved no copy";
  EXPECT_EQ(AnsiToUtf8(saved.Errors->Text()), "");
  ExpectLogo(saved, "saved by the designer");
}

// The picture editor's file dialog: pictures beyond a report's size are
// refused with the Russian text, twice, and the picture shown stays.
TEST(PictureEditorFileDialog, PicturesBeyondAReportAreRefusedAndThePictureStays) {
  QTemporaryDir dir;
  const struct {
    AnsiString file;
    const char* refusal;
  } cases[] = {
      {CopyInto(dir, "fuzz/corpus/PictureFuzz/png-30000x8000-blank", "широкий.png"),
       "Рисунок размером 30000 x 8000 слишком велик для отчёта"},
      {CopyInto(dir, "fuzz/corpus/PictureFuzz/png-16000x16000-blank", "огромный.png"),
       "Рисунок размером 16000 x 16000 слишком велик для отчёта"},
      {CopyInto(dir, "fuzz/corpus/PictureFuzz/bitmap-huge-declared-size", "узкий.bmp"),
       "Рисунок размером 2 x 8388610 слишком велик для отчёта"},
  };
  TToldErrors errors;
  TktxPictureEditorForm form(nullptr);
  TBitmap start(10, 8);
  form.Image->Picture()->SetGraphic(&start);
  ModalWatcher<TktxPictureEditorForm> watcher([&](TktxPictureEditorForm* shown) {
    for (const auto& c : cases) {
      errors.Told.clear();
      AnswerNextDialog(ChosenFile(c.file));
      UserClick(shown->LoadB);
      Application->ProcessMessages();
      EXPECT_EQ(errors.Told, std::vector<std::string>{c.refusal}) << AnsiToUtf8(c.file);
      EXPECT_EQ(shown->Image->Picture()->Width(), 10) << AnsiToUtf8(c.file);
    }
    UserClick(shown->CancelB);
  });
  form.ShowModal();
  ClearDialogAnswers();
  EXPECT_EQ(watcher.Count(), 1);
}
