/*
 * Holds the engine's named texts in two containers: FNames, sorted and blind to case, carries for
 * each name the position of its text in FValues. XML from strings, files and the built-in
 * constants passes through LoadFromStream, which stores it with SetWide and then copies the script
 * messages into the interpreter's global strings. Get goes the other way, from name to position to
 * ANSI text in the current CodePage. The same object fills the toolbar image lists on demand, maps
 * language names to files and turns a sender's class into a help address.
 */
#include "report/engine/ktxRes.h"

#include <QDir>
#include <QImage>
#include <QUrl>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ShellApi.h"
#include "report/engine/ktxResTexts.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxXML.h"
#include "script/ScriptMessages.h"

namespace {

// Texts of the designer's table that the engine itself shows (duplicate and
// inherited names, bad property values); the designer adds the rest of it.
const char* const kDesignerTextsShownByEngine = R"xml(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
<StrRes Name="prDupl" Text="Повторяющееся имя"/>
<StrRes Name="prInvProp" Text="Неверное значение свойства"/>
<StrRes Name="psBadSize" Text="Размер '%s' должен быть числом"/>
<StrRes Name="6000" Text="Ошибка наследования"/>
<StrRes Name="6001" Text="В отчете и в базовом отчете найдены объекты с одинаковыми именами."/>
<StrRes Name="6002" Text="Удалить повторяющиеся объекты"/>
<StrRes Name="6003" Text="Переименовать повторяющиеся объекты"/>
</Resources>
)xml";

// Help topics by the class of the window asking for help.
const std::pair<const char*, const char*> kHelpTopics[] = {
    {"TktxDesignerForm", "Designer.htm"},
    {"TktxOptionsEditor", "Designer_options.htm"},
    {"TktxReportEditorForm", "Report_options.htm"},
    {"TktxPageEditorForm", "Page_options.htm"},
    {"TktxCrossEditorForm", "Cross_tab_reports.htm"},
    {"TktxChartEditorForm", "Diagrams.htm"},
    {"TktxSyntaxMemo", "Script.htm"},
    {"TktxDialogPage", "Dialogue_forms.htm"},
    {"TktxDialogComponent", "Data_access_components.htm"},
    {"TktxVarEditorForm", "Variables.htm"},
    {"TktxHighlightEditorForm", "Conditional_highlighting.htm"},
    {"TktxSysMemoEditorForm", "Inserting_aggregate_function.htm"},
    {"TktxFormatEditorForm", "Values_formatting.htm"},
    {"TktxGroupEditorForm", "Report_with_groups.htm"},
    {"TktxPictureEditorForm", "Picture_object.htm"},
    {"TktxMemoEditorForm", "Text_object.htm"},
    {"TktxSQLEditorForm", "TktxADOQuery.htm"},
};

}  // namespace

TktxResources::TktxResources() : TktxResources(ProgramFolder()) {}

TktxResources::TktxResources(const AnsiString& languageFolder) {
  // Find searches a sorted list, so order and case rule are set before the first name goes in.
  FNames.SetSorted(true);
  FNames.SetCaseSensitive(false);
  FindLanguages(languageFolder);
}

void TktxResources::FindLanguages(const AnsiString& folderName) {
  // Both containers describe the same folder and are emptied together, so no shown name points to
  // a file of the previous folder.
  LanguageNames.Clear();
  FLanguageFiles.clear();
  QDir folder(ToQPath(folderName));
  for (const QString& file : folder.entryList({"*.ktc"}, QDir::Files)) {
    const AnsiString fileName = FromQPath(file);
    // Lower-casing first lets the extension be cut whatever its case: "RUSSIAN.KTC" is shown as
    // "Russian", while the stored path keeps the file's own spelling for case-sensitive file
    // systems.
    AnsiString name = AnsiLowerCase(fileName);
    const size_t at = name.find(".ktc");
    if (at != AnsiString::npos)
      name.erase(at, 4);
    if (!name.empty())
      name[0] = AnsiUpperChar(name[0]);
    LanguageNames.Add(name);
    // emplace keeps an existing entry, so of two files differing in case alone the first one
    // listed is used.
    FLanguageFiles.emplace(AnsiUpperCase(name),
                           IncludeTrailingPathDelimiter(folderName) + fileName);
  }
  LanguageNames.Sort();
}

AnsiString TktxResources::LanguageFile(const AnsiString& languageName) const {
  const auto found = FLanguageFiles.find(AnsiUpperCase(languageName));
  // An unlisted name still gives a path, unchecked; LoadFromFile ignores it if no such file
  // exists.
  return found == FLanguageFiles.end() ? ProgramFolder() + languageName + ".ktc" : found->second;
}

TktxResources::~TktxResources() = default;

// The object slot of a name holds an integer position in FValues, not a pointer to an object, and
// must not be dereferenced or freed. Texts are appended or overwritten in place, so positions stay
// valid when the sorted names shift: if "prDupl" came first it holds 0, and still does after "1"
// is inserted before it.
void TktxResources::SetWide(const AnsiString& name, const WideString& text) {
  Integer index;
  if (FNames.Find(name, index)) {
    FValues.SetStrings(Integer(reinterpret_cast<intptr_t>(FNames.Objects(index))), text);
  } else {
    const Integer value = FValues.Add(text);
    FNames.AddObject(name, reinterpret_cast<TObject*>(intptr_t(value)));
  }
}

// Texts are kept wide and converted here, so a change of CodePage affects texts loaded earlier as
// well. A single "!" is dropped: "!!x" gives "!x".
AnsiString TktxResources::Get(const AnsiString& name) const {
  Integer index;
  AnsiString text = name;
  if (FNames.Find(name, index))
    text = WideToAnsiByCharset(
        FValues.Strings(Integer(reinterpret_cast<intptr_t>(FNames.Objects(index)))),
        DEFAULT_CHARSET, CodePage);
  if (!text.empty() && text[0] == '!')
    text.erase(0, 1);
  return text;
}

void TktxResources::Add(const AnsiString& name, const AnsiString& value) {
  // The value is decoded with the CodePage in force now, so that must be set first. Script
  // messages changed this way reach the interpreter after RefreshScriptMessages, which is not
  // called here.
  SetWide(name, AnsiToWideByCharset(value, DEFAULT_CHARSET, CodePage));
}

void TktxResources::AddXML(const AnsiString& text) {
  TStringStream stream(text);
  LoadFromStream(&stream);
}

void TktxResources::LoadFromFile(const AnsiString& fileName) {
  if (!FileExists(fileName))
    return;
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(&stream);
}

// Loading merges: a name already present gets the new text, and names the document lacks keep
// theirs, so a language file may be partial.
void TktxResources::LoadFromStream(TStream* stream) {
  TktxXMLDocument document;
  document.LoadFromStream(stream);
  TktxXMLItem* root = document.Root();
  if (root->Name == "Resources") {
    // This is the code page Get converts to; the document's own texts are read as UTF-8
    // regardless.
    CodePage = StrToInt(root->GetAttribute("CodePage"));
    for (Integer i = 0; i < root->GetChildCount(); ++i) {
      TktxXMLItem* item = root->GetChild(i);
      if (item->Name == "StrRes")
        SetWide(item->GetAttribute("Name"), Utf8Decode(item->GetAttribute("Text")));
    }
  }
  RefreshScriptMessages();
}

void TktxResources::RefreshScriptMessages() const {
  struct Message {
    const char* name;
    AnsiString* text;
  };
  // The interpreter reads plain global strings, so each is overwritten with a copy from the table.
  // A name without a text puts the name itself there.
  const Message messages[] = {
      {"SLangNotFound", &SLangNotFound},
      {"SInvalidLanguage", &SInvalidLanguage},
      {"SIdRedeclared", &SIdRedeclared},
      {"SUnknownType", &SUnknownType},
      {"SIncompatibleTypes", &SIncompatibleTypes},
      {"SIdUndeclared", &SIdUndeclared},
      {"SClassRequired", &SClassRequired},
      {"SIndexRequired", &SIndexRequired},
      {"SStringError", &SStringError},
      {"SClassError", &SClassError},
      {"SArrayRequired", &SArrayRequired},
      {"SVarRequired", &SVarRequired},
      {"SNotEnoughParams", &SNotEnoughParams},
      {"STooManyParams", &STooManyParams},
      {"SLeftCantAssigned", &SLeftCantAssigned},
      {"SForError", &SForError},
      {"SEventError", &SEventError},
  };
  for (const Message& message : messages)
    *message.text = Get(message.name);
}

std::unique_ptr<TBitmap> TktxResources::PictureStrip(const char* name) {
  QImage strip(QStringLiteral(":/report/pictures/%1.png").arg(QLatin1String(name)));
  if (strip.isNull())
    return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetImage(strip);
  return bitmap;
}

// An empty list is the sign that nothing was loaded, so images set beforehand are kept. If the
// strip is missing the list stays empty and the next call tries again.
TImageList* TktxResources::GetDesignerImages() {
  if (FDesignerImages.Count() == 0)
    if (std::unique_ptr<TBitmap> strip = PictureStrip("DesgnButtons"))
      SetDesignerImages(strip.get(), false);
  return &FDesignerImages;
}

TImageList* TktxResources::GetDisabledButtonImages() {
  // One strip fills both lists, so loading the designer images fills this one too.
  GetDesignerImages();
  return &FDisabledButtonImages;
}

TImageList* TktxResources::GetPreviewImages() {
  if (FPreviewImages.Count() == 0)
    if (std::unique_ptr<TBitmap> strip = PictureStrip("PreviewButtons"))
      SetPreviewImages(strip.get(), false);
  return &FPreviewImages;
}

TImageList* TktxResources::GetObjectImages() {
  if (FObjectImages.Count() == 0)
    if (std::unique_ptr<TBitmap> strip = PictureStrip("ObjectButtons"))
      SetObjectImages(strip.get(), false);
  return &FObjectImages;
}

TImageList* TktxResources::GetWizardImages() {
  if (FWizardImages.Count() == 0)
    if (std::unique_ptr<TBitmap> strip = PictureStrip("WizardButtons"))
      SetWizardImages(strip.get(), false);
  return &FWizardImages;
}

void TktxResources::SetDesignerImages(TBitmap* bitmap, bool clear) {
  // The twins are cleared together, or an image index would no longer mean the same button in
  // both.
  if (clear) {
    FDesignerImages.Clear();
    FDisabledButtonImages.Clear();
  }
  SplitBitmapToImageLists(bitmap, 16, 16, &FDesignerImages, &FDisabledButtonImages);
}

void TktxResources::SetPreviewImages(TBitmap* bitmap, bool clear) {
  if (clear)
    FPreviewImages.Clear();
  SplitBitmapToImageLists(bitmap, 16, 16, &FPreviewImages, nullptr);
}

void TktxResources::SetObjectImages(TBitmap* bitmap, bool clear) {
  if (clear)
    FObjectImages.Clear();
  SplitBitmapToImageLists(bitmap, 16, 16, &FObjectImages, nullptr);
}

void TktxResources::SetWizardImages(TBitmap* bitmap, bool clear) {
  if (clear)
    FWizardImages.Clear();
  SplitBitmapToImageLists(bitmap, 32, 32, &FWizardImages, nullptr);
}

// The sender's own class name is compared, not its ancestors'. A TktxSyntaxMemo gives the help
// file followed by "::/Script.htm"; a null sender or an unlisted class gives the file alone.
AnsiString TktxResources::HelpPath(TComponent* sender) const {
  AnsiString topic;
  if (sender)
    for (const auto& [className, page] : kHelpTopics)
      if (SameText(sender->ClassName(), className))
        topic += AnsiString("::/") + page;
  return ProgramFolder() + HelpFile + topic;
}

void TktxResources::Help(TComponent* sender) {
  DisplayHelp(HelpPath(sender));
}

QUrl HelpUrl(const AnsiString& path) {
  // Without a topic, at is npos and substr takes the whole path; otherwise at + 3 skips the "::/"
  // itself.
  const size_t at = path.find("::/");
  QUrl url = QUrl::fromLocalFile(ToQPath(path.substr(0, at)));
  if (at != AnsiString::npos)
    url.setFragment(ToQPath(path.substr(at + 3)));
  return url;
}

void OpenHelpOnF1(TCustomForm* form) {
  form->SetKeyPreview(true);
  // This assignment replaces a key handler the form already had, and one assigned later replaces
  // this.
  form->OnKeyDown = [form](TObject*, Word& key, TShiftState) {
    if (key == VK_F1) {
      GetResources()->Help(form);
      key = 0;
    }
  };
}

void DisplayHelp(const AnsiString& path) {
  // There is no compiled help viewer on this platform: the desktop opens the
  // help file, told the topic as the address's fragment.
  const QUrl url = HelpUrl(path);
  // toLocalFile leaves the fragment out, so the check sees the bare file name.
  if (FileExists(FromQPath(url.toLocalFile())))
    OpenWithDesktop(url);
}

TktxResources* GetResources() {
  // The static's initialiser runs once, even with several threads calling. Nothing it calls may
  // call GetResources, since re-entering the initialisation is undefined. Where names coincide,
  // the later text wins.
  static const std::unique_ptr<TktxResources> resources = [] {
    auto r = std::make_unique<TktxResources>();
    r->AddXML(kEngineResourceTexts);
    r->AddXML(kExportResourceTexts);
    r->AddXML(kDesignerTextsShownByEngine);
    return r;
  }();
  return resources.get();
}

// Numbered texts are stored under their decimal digits: 8700 looks up "8700", and an id without a
// text comes back as its digits.
AnsiString GetResourceString(Integer id) {
  return GetResources()->Get(IntToStr(id));
}
