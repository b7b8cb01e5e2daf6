/*
 * Builds modal Qt dialogs on the stack, fills them from arguments or component fields, and runs
 * them through RunDialog. When a dialog is accepted, the caller reads the choice back out of the
 * Qt object into its fields or reference arguments. Two shared statics tie the dialogs together: a
 * queue of answers prepared by tests, from which RunDialog takes one at a dialog's start, and a
 * single record of what was last shown. RunDialog fills in that record's caption and picture, so a
 * caller that reports a text and buttons sets them beforehand. A third static lists the dialogs
 * now running, so that they can be cancelled from outside.
 */
#include "platform/ui/Dialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/ErrorTexts.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Printers.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// First in, first out: AnswerNextDialog pushes at the back and RunDialog takes from the front.
std::deque<TDialogAnswer>& Answers() {
  static std::deque<TDialogAnswer> answers;
  return answers;
}

// One record serves all dialogs, so a nested or later one overwrites it. After a save that asked
// about overwriting, it describes the question, not the save dialog.
TShownDialog& Shown() {
  static TShownDialog shown;
  return shown;
}

// With no active form the parent is null, and the dialog opens as a top-level window of its own.
QWidget* DialogParent() {
  TCustomForm* form = Screen->ActiveForm();
  return form ? form->WindowHandle() : nullptr;
}

// The dialogs running now, the innermost last.
std::vector<QPointer<QDialog>>& RunningDialogs() {
  // A QPointer turns null when its dialog is destroyed, which is why CancelRunningDialogs tests an
  // entry before using it.
  static std::vector<QPointer<QDialog>> running;
  return running;
}

// Runs the dialog modally. A waiting test answer is taken: once the dialog
// shows, its picture is kept and `answer` applies the answer.
int RunDialog(QDialog* dialog, const std::function<void(const TDialogAnswer&)>& answer) {
  Shown().Caption = FromQString(dialog->windowTitle());
  // Cleared first, so a dialog answered by a user leaves an empty picture instead of the previous
  // dialog's.
  Shown().Picture = QImage();
  if (!Answers().empty()) {
    // Copied before the pop, which destroys the queue's own element. Taking it before exec() also
    // means that a dialog opened from within this one gets the next answer.
    const TDialogAnswer taken = Answers().front();
    Answers().pop_front();
    // exec() below blocks, so the answer has to be queued first; the zero timer fires once the
    // dialog's event loop turns. The dialog is the timer's context, so the call is dropped if the
    // dialog is gone. The callers' callbacks refer to their own locals, which stay alive because
    // RunDialog returns only after exec() has ended.
    QTimer::singleShot(0, dialog, [dialog, taken, answer] {
      // The picture is taken before the answer is applied, since applying it closes the dialog.
      Shown().Picture = dialog->grab().toImage();
      answer(taken);
    });
  }
  RunningDialogs().emplace_back(dialog);
  int result = QDialog::Rejected;
  // The entry is removed even when exec() throws. Popping the last one is right because dialogs
  // nest: an inner one has removed its own entry before the outer exec() returns.
  TryFinally([&] { result = dialog->exec(); }, [] { RunningDialogs().pop_back(); });
  return result;
}

// Ties a button of the set to its caption, the role Qt places it by, and the modal result the
// caller gets.
struct TButtonKind {
  TMsgDlgBtn Button;
  const char* Caption;
  QMessageBox::ButtonRole Role;
  TModalResult Result;
};

// The row order is the order in which the buttons are added, whatever order the caller wrote the
// set in. It therefore decides the order in the shown record and which button counts as the first
// when a default is chosen.
const TButtonKind kButtons[] = {
    {mbYes, "Да", QMessageBox::YesRole, mrYes},
    {mbNo, "Нет", QMessageBox::NoRole, mrNo},
    {mbOK, "ОК", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Отмена", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "Прервать", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "Повторить", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "Пропустить", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "Все", QMessageBox::YesRole, mrAll},
    {mbNoToAll, "Нет для всех", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Да для всех", QMessageBox::YesRole, mrYesToAll},
    {mbHelp, "Справка", QMessageBox::HelpRole, mrNone},
};

// mtCustom has no caption of its own and leaves the switch for the application's title.
AnsiString TypeCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Предупреждение"_a;
    case mtError:
      return "Ошибка"_a;
    case mtInformation:
      return "Информация"_a;
    case mtConfirmation:
      return "Подтверждение"_a;
    case mtCustom:
      break;
  }
  return Application->Title();
}

QMessageBox::Icon TypeIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    case mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

// Runs the box and turns the button clicked into its modal result. The box owns the buttons;
// `added` only pairs their pointers with results, for the default, the escape button, the test
// answer and the return value alike.
Integer RunMessageBox(const AnsiString& caption, const AnsiString& msg, QMessageBox::Icon icon,
                      const TMsgDlgButtons& buttons, Integer x, Integer y) {
  QMessageBox box(DialogParent());
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(msg));
  box.setIcon(icon);
  std::vector<std::pair<QPushButton*, TModalResult>> added;
  Shown().Text = msg;
  Shown().Buttons.clear();
  for (const TButtonKind& kind : kButtons) {
    if (!buttons.Contains(kind.Button))
      continue;
    QPushButton* b = box.addButton(QString::fromUtf8(kind.Caption), kind.Role);
    added.emplace_back(b, kind.Result);
    Shown().Buttons.push_back(FromQString(b->text()));
  }
  // An empty set still gets one button, so the box can be closed and added.front() below exists.
  if (added.empty()) {
    added.emplace_back(box.addButton(QString::fromUtf8("ОК"), QMessageBox::AcceptRole), mrOk);
    Shown().Buttons.push_back("ОК"_a);
  }
  auto find = [&](TModalResult result) -> QPushButton* {
    for (auto& [button, r] : added)
      if (r == result)
        return button;
    return nullptr;
  };
  // Yes, No and Cancel give Yes as the default; Abort, Retry and Ignore contain neither OK nor
  // Yes, so the first one added, Abort, is taken.
  QPushButton* def = find(mrOk) ? find(mrOk) : (find(mrYes) ? find(mrYes) : added.front().first);
  box.setDefaultButton(def);
  // Stays null when the set has no Cancel, No or OK, as with Abort, Retry and Ignore; Qt then
  // applies its own rule for Esc.
  QPushButton* escape = find(mrCancel) ? find(mrCancel) : (find(mrNo) ? find(mrNo) : find(mrOk));
  if (escape)
    box.setEscapeButton(escape);
  // Both coordinates must be zero or more for the box to be moved; the -1, -1 passed by the other
  // callers leaves the placing to Qt.
  if (x >= 0 && y >= 0)
    box.move(x, y);
  // A test answer clicks the real button, so it takes the same path as a user's click. An answer
  // whose result has no button here, say mrYes for a box with OK alone, rejects the box.
  RunDialog(&box, [&](const TDialogAnswer& answer) {
    if (QPushButton* b = find(answer.Result))
      b->click();
    else
      box.reject();
  });
  for (auto& [button, r] : added)
    if (box.clickedButton() == button)
      return r;
  // Reached when the box ended without a click, as after reject() from a test answer or
  // CancelRunningDialogs. It gives the result the escape button stands for: mrNo for Yes and No,
  // mrOk for OK alone, and mrCancel when there is no escape button.
  return escape ? (find(mrCancel) ? mrCancel : (find(mrNo) ? mrNo : mrOk)) : mrCancel;
}

}  // namespace

Integer MessageDlg(const AnsiString& msg, TMsgDlgType type, const TMsgDlgButtons& buttons,
                   Integer helpCtx) {
  return MessageDlgPos(msg, type, buttons, helpCtx, -1, -1);
}

Integer MessageDlgPos(const AnsiString& msg, TMsgDlgType type, const TMsgDlgButtons& buttons,
                      Integer, Integer x, Integer y) {
  return RunMessageBox(TypeCaption(type), msg, TypeIcon(type), buttons, x, y);
}

Integer MessageDlgCaption(const AnsiString& msg, const AnsiString& caption, TMsgDlgType type,
                          const TMsgDlgButtons& buttons) {
  return RunMessageBox(caption, msg, TypeIcon(type), buttons, -1, -1);
}

void ShowMessage(const AnsiString& msg) {
  RunMessageBox(Application->Title(), msg, QMessageBox::NoIcon, TMsgDlgButtons{mbOK}, -1, -1);
}

// The value is written only after acceptance, so on Cancel the caller's text is left as it was.
bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) {
  QInputDialog dialog(DialogParent());
  dialog.setWindowTitle(ToQString(caption));
  dialog.setLabelText(ToQString(prompt));
  dialog.setTextValue(ToQString(value));
  dialog.setOkButtonText(QString::fromUtf8("ОК"));
  dialog.setCancelButtonText(QString::fromUtf8("Отмена"));
  Shown().Text = prompt;
  Shown().Buttons = {"ОК"_a, "Отмена"_a};
  const int result = RunDialog(&dialog, [&](const TDialogAnswer& answer) {
    if (answer.Result == mrOk) {
      // The text goes into the dialog before accept(), so the common path below reads it back just
      // as it would a typed one.
      dialog.setTextValue(ToQString(answer.Text));
      dialog.accept();
    } else {
      dialog.reject();
    }
  });
  if (result != QDialog::Accepted)
    return false;
  value = FromQString(dialog.textValue());
  return true;
}

// On Cancel the default comes back, because InputQuery leaves the value alone. The caller cannot
// tell that from the user accepting the default unchanged.
AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt,
                    const AnsiString& defaultValue) {
  AnsiString value = defaultValue;
  InputQuery(caption, prompt, value);
  return value;
}

void InstallExceptionDialog() {
  Application->ShowExceptionProc = [](Exception* e) {
    // The stop is added when the last byte is greater than '.', which covers letters and digits;
    // an ending '.', '!' or ')' is not greater and stays as it is. The cast to unsigned matters
    // for Cyrillic letters: their bytes lie above 127 and would be negative in a signed char, so
    // they would get no stop.
    AnsiString msg = ErrorTextForUser(*e);
    // The message ends with a full stop, as a sentence does.
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.')
      msg += '.';
    RunMessageBox(Application->Title(), msg, QMessageBox::Critical, TMsgDlgButtons{mbOK}, -1, -1);
  };
}

// ---------------------------------------------------------------------------
// Open and save dialogs

namespace {

// "Text|*.txt;*.csv|All|*.*" -> Qt's name filters "Text (*.txt *.csv)".
// A name that shows its patterns already ("Style (*.ks3)|*.ks3") is not
// given them twice.
QStringList NameFilters(const AnsiString& filter) {
  // Parts are read in pairs, and a last description without patterns is dropped: "Text|*.txt|All"
  // gives one filter. An empty string splits into a single part and gives an empty list.
  QStringList result;
  const QStringList parts = ToQString(filter).split('|');
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    // Patterns and name are brought to the same spacing before they are compared, so "Style
    // (*.a;*.b)" with the patterns "*.a;*.b" is recognised as showing "(*.a *.b)" already.
    const QString shown = "(" + patterns.simplified() + ")";
    // Qt reads the patterns from the name's last brackets, split at spaces.
    const QString name = QString(parts[i]).replace(';', ' ').simplified();
    result << (name.endsWith(shown) ? name : parts[i] + " " + shown);
  }
  return result;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* owner)
    : TCommonDialog(owner), FFiles(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

// Runs the dialog in a loop, because a refused overwrite brings it up again. The file name, list
// and filter index are written only once a choice stands, so a cancelled dialog leaves them
// unchanged.
bool TOpenDialog::Execute() {
  const bool save = IsSaveDialog();
  AnsiString title = FTitle;
  if (title.empty())
    title = save ? "Сохранить как"_a : "Открыть"_a;
  QFileDialog dialog(DialogParent(), ToQString(title));
  // Qt's own dialog is made of widgets in this process, which lets RunDialog grab its picture and
  // end it from a test answer.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The overwrite question is asked in the loop below, in Russian and only with ofOverwritePrompt;
  // Qt's own would come on top of it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving has to accept a name that does not exist yet, so the multi-select and must-exist
  // options count only when opening.
  if (save)
    dialog.setFileMode(QFileDialog::AnyFile);
  else if (FOptions.Contains(ofAllowMultiSelect))
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else
    dialog.setFileMode(FOptions.Contains(ofFileMustExist) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8(save ? "Сохранить" : "Открыть"));
  dialog.setLabelText(QFileDialog::Reject, QString::fromUtf8("Отмена"));
  dialog.setLabelText(QFileDialog::FileName, QString::fromUtf8("Имя файла:"));
  dialog.setLabelText(QFileDialog::FileType, QString::fromUtf8("Тип файлов:"));
  dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf8("Папка:"));
  const QStringList filters = NameFilters(FFilter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // The index is 1-based and the list 0-based; an index outside the list leaves Qt's own
    // selection.
    if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
      dialog.selectNameFilter(filters[FFilterIndex - 1]);
  }
  // An explicit initial folder wins over the folder in the file name. Only the bare name is
  // selected afterwards, so the path in FFileName cannot override that folder.
  AnsiString folder = FInitialDir;
  if (folder.empty() && !FFileName.empty())
    folder = ExtractFilePath(FFileName);
  if (!folder.empty())
    dialog.setDirectory(ToQPath(folder));
  if (!FFileName.empty())
    dialog.selectFile(ToQPath(ExtractFileName(FFileName)));
  Shown().Text = title;
  Shown().Buttons = {FromQString(dialog.labelText(QFileDialog::Accept)), "Отмена"_a};
  // Called once, before the loop, even if the dialog then comes up several times. OnClose likewise
  // runs once, on either way out.
  if (OnShow)
    OnShow(this);
  for (;;) {
    // Declared inside the loop, so a test answer refused at the overwrite question is not used
    // again in the next round.
    QStringList answered;
    const int result = RunDialog(&dialog, [&](const TDialogAnswer& answer) {
      if (answer.Result != mrOk) {
        dialog.reject();
        return;
      }
      answered << ToQPath(answer.Text);
      // QFileDialog keeps done() and accept() protected, so the call goes through the base class.
      // Using done() also skips the checks accept() makes on the dialog's own selection; the path
      // from the answer is kept in `answered` instead.
      static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
    if (result != QDialog::Accepted)
      break;
    const QStringList chosen = answered.isEmpty() ? dialog.selectedFiles() : answered;
    if (chosen.isEmpty())
      break;
    // The extension is added before the existence check, so the question concerns the final name:
    // "report" with "txt" is looked up as "report.txt". Only the first file gets it; further files
    // of a multiple selection are kept as chosen.
    AnsiString name = FromQPath(chosen.front());
    // The default extension may be given with its dot, as the exports
    // keep theirs ("ext" and ".ext" give one dot).
    if (!FDefaultExt.empty() && ExtractFileExt(name).empty())
      name += FDefaultExt[0] == '.' ? FDefaultExt : "." + FDefaultExt;
    // The conditions run left to right, so the box appears only for an existing file. Any result
    // but Yes shows the file dialog again. In a test the question takes an answer of its own:
    // saving over a file needs mrOk with the path, then mrYes.
    if (save && FOptions.Contains(ofOverwritePrompt) && FileExists(name) &&
        MessageDlg(ExtractFileName(name) + " уже существует.\nЗаменить?"_a, mtWarning,
                   TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
      continue;
    FFileName = name;
    FFiles->Clear();
    FFiles->Add(name);
    for (int i = 1; i < chosen.size(); ++i)
      FFiles->Add(FromQPath(chosen[i]));
    // Back to 1-based: the second filter is found at 1 and stored as 2. Without filters nothing is
    // found and the old index stays.
    const int filterIndex = filters.indexOf(dialog.selectedNameFilter());
    if (filterIndex >= 0)
      FFilterIndex = filterIndex + 1;
    if (OnClose)
      OnClose(this);
    return true;
  }
  if (OnClose)
    OnClose(this);
  return false;
}

// Starts in `directory`, or in `root` when that is empty. `root` is only a starting place and does
// not limit where the user can go. `directory` changes only when true is returned.
bool SelectDirectory(const AnsiString& caption, const AnsiString& root, AnsiString& directory) {
  QFileDialog dialog(DialogParent(), ToQString(caption));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8("Выбрать"));
  dialog.setLabelText(QFileDialog::Reject, QString::fromUtf8("Отмена"));
  dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf8("Папка:"));
  const AnsiString start = directory.empty() ? root : directory;
  if (!start.empty())
    dialog.setDirectory(ToQPath(start));
  Shown().Text = caption;
  Shown().Buttons = {"Выбрать"_a, "Отмена"_a};
  QString answered;
  const int result = RunDialog(&dialog, [&](const TDialogAnswer& answer) {
    if (answer.Result != mrOk) {
      dialog.reject();
      return;
    }
    answered = ToQPath(answer.Text);
    // Goes through QDialog because QFileDialog's done() is protected; the folder itself travels in
    // `answered`.
    static_cast<QDialog&>(dialog).done(QDialog::Accepted);
  });
  if (result != QDialog::Accepted)
    return false;
  // The test's folder comes first; when it is empty, the dialog's own selection is used.
  const QString chosen = answered.isEmpty() && !dialog.selectedFiles().isEmpty()
                             ? dialog.selectedFiles().front()
                             : answered;
  if (chosen.isEmpty())
    return false;
  directory = FromQPath(chosen);
  return true;
}

// ---------------------------------------------------------------------------
// Colour and font dialogs

namespace {

// The colour dialog's own words in Russian, as the rest of the program
// speaks; the window system's toolkit brings only its English ones.
class TColorDialogWords : public QTranslator {
 public:
  // The base class reports itself empty when no translation data is loaded. The words here live in
  // code, so Qt has to be told that there is something to ask for.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    // The translator is installed for the whole application and is asked about other classes'
    // texts too. A null string means "not translated here", so Qt goes on to other translators and
    // finally to the source text; an unknown word below is answered the same way.
    if (std::strcmp(context, "QColorDialog") != 0)
      return QString();
    // The keys must equal Qt's source texts to the character, '&' and line break included, or the
    // English text stays. string_view keys compare the characters; plain pointers would compare
    // addresses.
    static const std::map<std::string_view, const char*> words = {
        {"Hu&e:", "&Тон:"},
        {"&Sat:", "&Насыщенность:"},
        {"&Val:", "&Яркость:"},
        {"&Red:", "&Красный:"},
        {"&Green:", "&Зелёный:"},
        {"Bl&ue:", "&Синий:"},
        {"A&lpha channel:", "&Альфа-канал:"},
        {"&HTML:", "&HTML:"},
        {"&Basic colors", "&Основные цвета"},
        {"&Custom colors", "&Дополнительные цвета"},
        {"&Add to Custom Colors", "Добавить в до&полнительные"},
        {"&Pick Screen Color", "&Взять цвет с экрана"},
        {"Select Color", "Цвет"},
        {"Cursor at %1, %2\nPress ESC to cancel", "Указатель в точке %1, %2\nEsc - отмена"},
    };
    const auto found = words.find(source);
    return found == words.end() ? QString() : QString::fromUtf8(found->second);
  }
};

}  // namespace

TColorDialog::TColorDialog(TComponent* owner)
    : TCommonDialog(owner), FCustomColors(std::make_unique<TStringList>()) {}

TColorDialog::~TColorDialog() = default;

// Loads the custom colours into Qt's list, runs the dialog, and on acceptance stores the colour
// and all sixteen custom colours.
bool TColorDialog::Execute() {
  // Custom colours "ColorA".."ColorP" = the colour's value in hexadecimal.
  for (Integer i = 0; i < 16; ++i) {
    // i runs from 0 to 15, giving "ColorA" to "ColorP". The "$" prefix makes StrToIntDef read
    // hexadecimal, and text that is not a number becomes 0. Qt's custom colours are shared by the
    // whole program, so a missing entry leaves whatever Qt holds in that place.
    const AnsiString value = FCustomColors->Values("Color" + AnsiString(1, char('A' + i)));
    if (!value.empty())
      QColorDialog::setCustomColor(i, ColorToQColor(TColor(StrToIntDef("$" + value, 0))));
  }
  // Taken on by the program once, for every colour dialog from then on.
  static TColorDialogWords words;
  // Must come before the dialog is built, which is when its texts are translated. Qt keeps only
  // the pointer, hence a translator with static lifetime.
  [[maybe_unused]] static const bool spoken = QCoreApplication::installTranslator(&words);
  QColorDialog dialog(ColorToQColor(FColor), DialogParent());
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QString::fromUtf8("Цвет"));
  // The captions of the standard buttons do not come from the QColorDialog context, so the
  // translator passes them over and they are set by hand.
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
      ok->setText(QString::fromUtf8("ОК"));
    if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
      cancel->setText(QString::fromUtf8("Отмена"));
  }
  Shown().Text = AnsiString();
  Shown().Buttons = {"ОК"_a, "Отмена"_a};
  const int result = RunDialog(&dialog, [&](const TDialogAnswer& answer) {
    if (answer.Result != mrOk) {
      dialog.reject();
      return;
    }
    dialog.setCurrentColor(ColorToQColor(answer.Color));
    dialog.accept();
  });
  if (result != QDialog::Accepted)
    return false;
  // The selected colour is the one confirmed by accepting; if it is not valid, the colour last
  // shown is used.
  FColor = QColorToColor(dialog.selectedColor().isValid() ? dialog.selectedColor()
                                                          : dialog.currentColor());
  // Written in the form read at the start, at least six hexadecimal digits without the "$": a
  // value of 255 is stored as "0000FF".
  for (Integer i = 0; i < 16; ++i) {
    const TColor c = QColorToColor(QColorDialog::customColor(i));
    FCustomColors->SetValues("Color" + AnsiString(1, char('A' + i)), IntToHex(Integer(c), 6));
  }
  return true;
}

TFontDialog::TFontDialog(TComponent* owner)
    : TCommonDialog(owner), FFont(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

// Starts from FFont and, once accepted, copies name, size and style back into the same object, so
// pointers handed out by Font() stay valid.
bool TFontDialog::Execute() {
  QFontDialog dialog(FFont->QtFont(), DialogParent());
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QString::fromUtf8("Шрифт"));
  if (FOptions.Contains(fdFixedPitchOnly))
    dialog.setOption(QFontDialog::MonospacedFonts);
  if (FOptions.Contains(fdScalableOnly) || FOptions.Contains(fdTrueTypeOnly))
    dialog.setOption(QFontDialog::ScalableFonts);
  Shown().Text = AnsiString();
  Shown().Buttons = {"ОК"_a, "Отмена"_a};
  const int result = RunDialog(&dialog, [&](const TDialogAnswer& answer) {
    if (answer.Result != mrOk) {
      dialog.reject();
      return;
    }
    // A test answer changes only what it names: an empty font name or a size of 0 keeps that part
    // of the font shown.
    QFont font = dialog.currentFont();
    if (!answer.FontName.empty())
      font.setFamily(ToQString(answer.FontName));
    if (answer.FontSize > 0)
      font.setPointSize(answer.FontSize);
    dialog.setCurrentFont(font);
    dialog.accept();
  });
  if (result != QDialog::Accepted)
    return false;
  const QFont chosen = dialog.selectedFont();
  FFont->SetName(FromQString(chosen.family()));
  // Qt reports -1 when a font's size was given in pixels; the old point size is then kept.
  if (chosen.pointSize() > 0)
    FFont->SetSize(chosen.pointSize());
  // Built up from an empty set, so a style the user switched off disappears.
  TFontStyles style;
  if (chosen.bold())
    style.Include(fsBold);
  if (chosen.italic())
    style.Include(fsItalic);
  if (chosen.underline())
    style.Include(fsUnderline);
  if (chosen.strikeOut())
    style.Include(fsStrikeOut);
  FFont->SetStyle(style);
  return true;
}

// The dialog works directly on the QPrinter behind Printer(), so copies, collation and page range
// are put there before it opens and read back after it is accepted.
bool TPrintDialog::Execute() {
  QPrinter* printer = Printer()->QtPrinter();
  printer->setCopyCount(FCopies);
  printer->setCollateCopies(FCollate);
  if (FPrintRange == prPageNums)
    printer->setFromTo(FFromPage, FToPage);
  QPrintDialog dialog(printer, DialogParent());
  dialog.setWindowTitle(QString::fromUtf8("Печать"));
  // The upper limit is never below the lower: a minimum of 1 with a maximum left at 0 gives 1 to
  // 1.
  dialog.setMinMax(FMinPage, std::max(FMinPage, FMaxPage));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, FOptions.Contains(poPageNums));
  dialog.setOption(QAbstractPrintDialog::PrintSelection, FOptions.Contains(poSelection));
  // The option is phrased as a prohibition, so it is inverted here.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, !FOptions.Contains(poDisablePrintToFile));
  dialog.setPrintRange(FPrintRange == prPageNums    ? QAbstractPrintDialog::PageRange
                       : FPrintRange == prSelection ? QAbstractPrintDialog::Selection
                                                    : QAbstractPrintDialog::AllPages);
  const int result = RunDialog(&dialog, [&](const TDialogAnswer& answer) {
    answer.Result == mrOk ? dialog.accept() : dialog.reject();
  });
  if (result != QDialog::Accepted)
    return false;
  Printer()->TakeQtSettings();
  FCopies = printer->copyCount();
  FCollate = printer->collateCopies();
  // The page numbers are read only for a page range; with the other choices FFromPage and FToPage
  // keep their earlier values. Whatever Qt reports besides a range or a selection counts as all
  // pages.
  switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange:
      FPrintRange = prPageNums;
      FFromPage = printer->fromPage();
      FToPage = printer->toPage();
      break;
    case QAbstractPrintDialog::Selection:
      FPrintRange = prSelection;
      break;
    default:
      FPrintRange = prAllPages;
      break;
  }
  return true;
}

namespace {

// The printer's properties a document takes: paper, orientation, paper
// source and duplex, each a list of its own.
struct TPrinterPropertyBoxes {
  // Plain pointers, owned by the dialog through its layout; they may be used only while the dialog
  // exists.
  QComboBox* Paper;
  QComboBox* Orientation;
  QComboBox* Bin;
  QComboBox* Duplex;
};

QComboBox* PropertyBox(QFormLayout* form, const char* label) {
  auto* box = new QComboBox;
  form->addRow(QString::fromUtf8(label), box);
  return box;
}

// findData gives -1 for a value that is not listed, and the box then shows no selection. Execute
// relies on this to leave such a paper or source alone.
void SelectData(QComboBox* box, int value) {
  box->setCurrentIndex(box->findData(value));
}

// Fills the dialog and selects the device's present settings. Each item carries the device's
// number as its data, so reading the choice back does not depend on captions or on positions in
// the list.
TPrinterPropertyBoxes FillPropertyBoxes(QDialog& dialog, TPrinter* device) {
  auto* form = new QFormLayout;
  const TPrinterPropertyBoxes boxes{
      PropertyBox(form, "Размер бумаги:"), PropertyBox(form, "Ориентация:"),
      PropertyBox(form, "Подача бумаги:"), PropertyBox(form, "Двусторонняя печать:")};
  for (const TPrinterPaper& paper : device->Papers())
    boxes.Paper->addItem(ToQString(paper.Name), paper.Number);
  SelectData(boxes.Paper, device->PaperSize());
  boxes.Orientation->addItem(QString::fromUtf8("Книжная"), int(poPortrait));
  boxes.Orientation->addItem(QString::fromUtf8("Альбомная"), int(poLandscape));
  SelectData(boxes.Orientation, int(device->Orientation()));
  for (const TPrinterBin& bin : device->Bins())
    boxes.Bin->addItem(ToQString(bin.Name), bin.Number);
  SelectData(boxes.Bin, device->Bin());
  boxes.Duplex->addItem(QString::fromUtf8("Нет"), DMDUP_SIMPLEX);
  boxes.Duplex->addItem(QString::fromUtf8("По длинному краю"), DMDUP_VERTICAL);
  boxes.Duplex->addItem(QString::fromUtf8("По короткому краю"), DMDUP_HORIZONTAL);
  SelectData(boxes.Duplex, device->Duplex());
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QString::fromUtf8("ОК"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8("Отмена"), QDialogButtonBox::RejectRole);
  // The buttons were added with captions of their own, so their roles decide which of these two
  // signals a click sends.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Setting the layout on the dialog makes it the parent of the boxes and buttons, which were
  // created without one; from here on it deletes them.
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  return boxes;
}

}  // namespace

bool TPrinterSetupDialog::Execute() {
  TPrinter* device = Device ? Device : Printer();
  QDialog dialog(DialogParent());
  dialog.setWindowTitle(QString::fromUtf8("Настройка печати"));
  // The boxes are read after exec() has returned, which works because the dialog stays in scope
  // until the end of this method.
  const TPrinterPropertyBoxes boxes = FillPropertyBoxes(dialog, device);
  const int result = RunDialog(&dialog, [&](const TDialogAnswer& answer) {
    answer.Result == mrOk ? dialog.accept() : dialog.reject();
  });
  if (result != QDialog::Accepted)
    return false;
  // A paper the printer's list lacks (a size of its own) stays as it is.
  if (boxes.Paper->currentIndex() >= 0)
    device->SetPaperSize(boxes.Paper->currentData().toInt());
  device->SetOrientation(TPrinterOrientation(boxes.Orientation->currentData().toInt()));
  if (boxes.Bin->currentIndex() >= 0)
    device->SetBin(boxes.Bin->currentData().toInt());
  device->SetDuplex(boxes.Duplex->currentData().toInt());
  return true;
}

// Goes from the innermost dialog outwards. reject() only tells an event loop to end; the entries
// are removed later, as each exec() returns to RunDialog, so the list does not change under this
// loop.
void CancelRunningDialogs() {
  for (auto dialog = RunningDialogs().rbegin(); dialog != RunningDialogs().rend(); ++dialog)
    if (*dialog)
      (*dialog)->reject();
}

// ---------------------------------------------------------------------------
// Test answers

void AnswerNextDialog(const TDialogAnswer& answer) {
  // Has to be called before the dialog opens: RunDialog looks at the queue once, at its start, and
  // a dialog already up does not take a later answer.
  Answers().push_back(answer);
}

// Answers outlive the test that queued them, and the next dialog to open would take one left over.
void ClearDialogAnswers() {
  Answers().clear();
}

// A count above zero after a test step means that fewer dialogs opened than were answered.
Integer PendingDialogAnswers() {
  return static_cast<Integer>(Answers().size());
}

// Refers to the live record, so the next dialog changes what the caller sees; copy it to compare
// two dialogs.
const TShownDialog& LastShownDialog() {
  return Shown();
}
