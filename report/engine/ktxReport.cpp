/*
 * Builds, resets, reads, writes and links to its parent a report object, the root of a template's
 * objects. Reading runs from ReadTemplateStream through the decompression and decryption hooks to
 * LoadTemplate, which parses XML and fills the report; host settings are then put back and the
 * password is checked. Saving goes the other way, encrypting first and compressing last. When a
 * template names a parent, SetParentReport loads that parent into this same object, clones it as
 * the ancestor for later comparison, and lets the reading go on over it. Errors, FReadDamage,
 * FTemplateLoads and FParentsInLoad carry the outcome between these nested steps.
 */
#include "report/engine/ktxReport.h"

#include <algorithm>
#include <utility>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Filer.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Printers.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClassRTTI.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxEngine.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxProgress.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxXML.h"
#include "report/engine/ktxXMLSerializer.h"
#include "script/Script.h"

// The default IniFile. It begins with the prefix GetIniFile tests for, so a report whose IniFile
// is not changed keeps its settings in the registry.
const AnsiString ktxRegistryPath = "\\Software\\Orvek\\Reports";

// A function-local static is built at the first call, so code running during static initialization
// elsewhere may already use it. Callers get a reference and assign their handlers through it. The
// four functions below work the same way.
TktxKT2Events& ktxKT2Events() {
  static TktxKT2Events events;
  return events;
}

TktxVariables& ktxGlobalVariables() {
  static TktxVariables variables;
  return variables;
}

// One lock for the whole process: reports in ThreadSafeMode take it in LoadTemplate, so their XML
// reading runs one at a time.
TCriticalSection& ktxXMLLoadLock() {
  static TCriticalSection lock;
  return lock;
}

TktxPreviewFormFactory& ktxPreviewFormClass() {
  static TktxPreviewFormFactory factory;
  return factory;
}

TktxDesignerFactory& ktxDesignerFormClass() {
  static TktxDesignerFactory factory;
  return factory;
}

namespace {

// The same member pointer is given for reading and for writing, so assigning the event stores the
// text and runs no setter.
TPropInfo ScriptEvent(const char* name, AnsiString TktxReport::*field,
                      const char* type = "TktxNotifyEvent") {
  return Property(name, field, field).TypeName(type);
}

// The variable exists for its initializer, which registers the properties at program start. Where
// a setter is named, streaming a value runs its code: reading ParentReport loads the parent
// template on the spot, in the middle of reading this one.
[[maybe_unused]] const bool kReportProperties = RegisterProperties<TktxReport>(
    Property("Version", &TktxReport::Version, &TktxReport::SetVersion),
    Property("ParentReport", &TktxReport::ParentReport, &TktxReport::SetParentReport),
    Property("DataSet", &TktxReport::DataSet, &TktxReport::SetDataSet),
    Property("DataSetName", &TktxReport::DataSetName, &TktxReport::SetDataSetName),
    Property("DotMatrixReport", &TktxReport::DotMatrixReport, &TktxReport::DotMatrixReport),
    Property("EngineOptions", &TktxReport::EngineOptions, &TktxReport::SetEngineOptions),
    Property("IniFile", &TktxReport::IniFile, &TktxReport::IniFile),
    Property("OldStyleProgress", &TktxReport::OldStyleProgress, &TktxReport::OldStyleProgress)
        .Default(false),
    Property("PreviewOptions", &TktxReport::PreviewOptions, &TktxReport::SetPreviewOptions),
    Property("PrintOptions", &TktxReport::PrintOptions, &TktxReport::SetPrintOptions),
    Property("ReportOptions", &TktxReport::ReportOptions, &TktxReport::SetReportOptions),
    Property("ScriptLanguage", &TktxReport::ScriptLanguage, &TktxReport::ScriptLanguage),
    Property("ScriptText", &TktxReport::ScriptText, &TktxReport::SetScriptText),
    Property("ShowProgress", &TktxReport::ShowProgress, &TktxReport::ShowProgress).Default(true),
    Property("StoreInDFM", &TktxReport::StoreInDFM, &TktxReport::StoreInDFM).Default(true),
    ScriptEvent("OnRunDialogs", &TktxReport::OnRunDialogs, "TktxRunDialogsEvent"),
    ScriptEvent("OnStartReport", &TktxReport::OnStartReport),
    ScriptEvent("OnStopReport", &TktxReport::OnStopReport),
    ScriptEvent("OnReportPrint", &TktxReport::OnReportPrint));

// The classes templates name, registered for streaming by class name.
[[maybe_unused]] const bool kReportClasses =
    (RegisterClasses<TktxChild, TktxColumnFooter, TktxColumnHeader, TktxCustomMemoView,
                     TktxMasterData, TktxDetailData, TktxSubdetailData, TktxDataBand4,
                     TktxDataBand5, TktxDataBand6, TktxDialogPage, TktxFooter, TktxFrame,
                     TktxGroupFooter, TktxGroupHeader, TktxHeader, TktxHighlight, TktxLineView,
                     TktxMemoView, TktxOverlay, TktxPageFooter, TktxPageHeader, TktxPictureView,
                     TktxReport, TktxReportPage, TktxReportSummary, TktxReportTitle, TktxShapeView,
                     TktxSubreport, TktxSysMemoView, TktxStyleItem, TktxNullBand,
                     TktxCustomLineView, TktxDataPage>(),
     true);

// Each character's code moved by delta, wrapping within 8 bits: the form
// in which a template keeps its password.
AnsiString ShiftPassword(const AnsiString& text, Integer delta) {
  AnsiString result = text;
  // Saving uses -10 and loading +10, which undo each other: "A" (65) is written as "7" (55) and
  // read back as 65. A code of 5 becomes 251 and returns through 261 to 5.
  for (char& c : result)
    c = char(Byte(Byte(c) + delta));
  return result;
}

}  // namespace

// The order of the body matters. The expression cache needs the script, SetPreviewPages writes
// into the engine, and the closing Clear uses the option objects, styles and system variables, so
// all of these must exist before it.
TktxReport::TktxReport(TComponent* owner)
    : TktxComponent(owner),
      DataSets(std::make_unique<TktxReportDataSets>(this)),
      FScript(std::make_unique<TmvScript>(nullptr)),
      FTimer(std::make_unique<TTimer>(nullptr)),
      FEngineOptions(std::make_unique<TktxEngineOptions>()),
      FPreviewOptions(std::make_unique<TktxPreviewOptions>()),
      FPrintOptions(std::make_unique<TktxPrintOptions>()),
      FReportOptions(std::make_unique<TktxReportOptions>()),
      FScriptText(std::make_unique<TStringList>()) {
  ktxInstallCursors();
  FScript->HighCharIdents = true;
  ktxRegisterScriptModules();
  FScript->AddRTTI();
  FTimer->SetEnabled(false);
  FTimer->SetInterval(50);
  // The timer is switched off before the run, so each enabling gives a single PrepareReport
  // however long that takes.
  FTimer->SetOnTimer([this](TObject*) {
    FTimer->SetEnabled(false);
    PrepareReport(false);
  });
  FReportOptions->Report = this;
  FExpressionCache = std::make_unique<TktxExpressionCache>(FScript.get());
  Errors = std::make_unique<TStringList>();
  // Duplicates are dropped only by a sorted list, so both settings are needed. A message noted
  // twice is kept once, and messages come out in alphabetical order, not in the order they arose.
  Errors->SetSorted(true);
  Errors->SetDuplicates(dupIgnore);
  FStyles = std::make_unique<TktxStyles>(this);
  SystemVariables = std::make_unique<TStringList>();
  // Set before Clear fills the list, so the flag is already raised when construction ends.
  SystemVariables->OnChange = [this](TObject*) { FSystemVariablesChanged = true; };
  DesignerDataSets = std::make_unique<TktxReportDataSets>(this);
  FEngine = std::make_unique<TktxEngine>(this);
  SetPreviewPages(std::make_unique<TktxPreviewPages>(this));
  DrillState = std::make_unique<TStringList>();
  // Set here and not in Clear, so resetting a report does not touch where it keeps its settings.
  IniFile = ktxRegistryPath;
  Clear();
}

TktxReport::~TktxReport() {
  // Marked as going before its objects go, so that it frees them without
  // keeping its index of their names up to date.
  Destroying();
  // A pending timer would otherwise start PrepareReport on a report that is being taken apart.
  FTimer->SetEnabled(false);
  if (PreviewForm)
    PreviewForm->Close();
  if (FPreview)
    FPreview->ReportFreeing();
  // Ends the free notification and empties the control's Report and PreviewPages, which would
  // otherwise point at freed objects.
  SetPreview(nullptr);
  FParentReportObject.reset();
  // The objects go before the report part of this object does.
  TFlagSetter freeing(FFreeingObjects);
  // The base version is named on purpose: it frees the objects without resetting options, script
  // and variables that are about to go anyway.
  TktxComponent::Clear();
}

// Takes ownership of the pages and frees the former ones. The engine holds a plain pointer to
// them, so it is set anew at once; null is allowed and leaves the engine without pages.
void TktxReport::SetPreviewPages(std::unique_ptr<TktxCustomPreviewPages> pages) {
  FPreviewPages = std::move(pages);
  FEngine->PreviewPages = FPreviewPages.get();
  if (FPreviewPages)
    FPreviewPages->Engine = FEngine.get();
}

// Returns the report to an empty template. FileName, IniFile, Errors and the attached preview stay
// as they are; a caller that wants them changed does so itself, as LoadFromFile does with
// FileName.
void TktxReport::Clear() {
  {
    TFlagSetter freeing(FFreeingObjects);
    TktxComponent::Clear();
  }
  DataSets->Clear();
  Variables.Clear();
  FEngineOptions->Clear();
  FPreviewOptions->Clear();
  FPrintOptions->Clear();
  FReportOptions->Clear();
  FStyles->Clear();
  FDataSet = nullptr;
  FDataSetName.clear();
  DotMatrixReport = false;
  // Also frees the parent's copy and takes the ancestor mark off the report. LoadParentReport must
  // therefore keep its own copy of the name before it calls Clear.
  SetParentReport("");
  ScriptLanguage = "PascalScript";
  FScriptText->SetText("begin\r\n\r\nend.");
  SystemVariables->Clear();
  for (const char* name :
       {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#", "CopyName#"})
    SystemVariables->Add(name);
  OnRunDialogs.clear();
  OnStartReport.clear();
  OnStopReport.clear();
}

AnsiString TktxReport::GetDescription() const {
  return GetResources()->Get("obReport");
}

// True also stops the running script. False just lowers the flag and does not resume a script that
// was stopped.
void TktxReport::SetTerminated(bool value) {
  FTerminated = value;
  if (value)
    FScript->Terminate();
}

void TktxReport::SetDataSet(TktxDataSet* value) {
  SetHeldDataSet(this, FDataSet, FDataSetName, value);
}

AnsiString TktxReport::DataSetName() const {
  return HeldDataSetName(FDataSet, FDataSetName);
}

void TktxReport::SetDataSetName(const AnsiString& value) {
  SetHeldDataSetName(this, FDataSet, FDataSetName, value);
}

// The report keeps its own styles object and takes over the content of value, which stays the
// caller's. Null empties the styles and skips Apply.
void TktxReport::SetStyles(TktxStyles* value) {
  if (!value) {
    FStyles->Clear();
    return;
  }
  FStyles->Assign(value);
  FStyles->Apply();
}

// The former control is unlinked first, so passing null is the way to detach. The new one gets its
// report and pages before Init, which may then rely on both.
void TktxReport::SetPreview(TktxCustomPreview* value) {
  if (FPreview) {
    FPreview->RemoveFreeNotification(this);
    FPreview->Report = nullptr;
    FPreview->PreviewPages = nullptr;
  }
  FPreview = value;
  if (value) {
    value->FreeNotification(this);
    value->Report = this;
    value->PreviewPages = FPreviewPages.get();
    value->Init();
  }
}

void TktxReport::Notification(TComponent* component, TOperation operation) {
  // No report object heeds an insertion; passing each new object on to every
  // object would make loading a template cost the square of its objects.
  if (operation != TOperation::opRemove)
    return;
  // Report objects watch the objects they refer to through FreeNotification;
  // while all of them go, passing each freeing on to every other would cost
  // the square of their number.
  if (FFreeingObjects)
    RemoveFreeNotification(component);
  else
    TktxComponent::Notification(component, operation);
  // A dataset being destroyed no longer is one by its class: compare addresses.
  bool wasDataSet = false;
  // Either list may not exist yet while the constructor is running, hence the null check. Items
  // are visited from the last to the first because deleting one shifts those after it.
  for (TktxReportDataSets* list : {DataSets.get(), DesignerDataSets.get()})
    if (list)
      for (Integer i = list->Count() - 1; i >= 0; --i)
        if (static_cast<TComponent*>(list->Items(i)->DataSet()) == component) {
          delete list->Items(i);
          wasDataSet = true;
        }
  // Just the pointer is dropped; FDataSetName is left alone.
  if (static_cast<TComponent*>(FDataSet) == component) {
    FDataSet = nullptr;
    wasDataSet = true;
  }
  if (wasDataSet && Designer)
    Designer->UpdateDataTree();
  // Cleared directly, since SetPreview would call into the control that is being destroyed.
  if (component == FPreview)
    FPreview = nullptr;
}

void TktxReport::DefineProperties(TFiler* filer) {
  TktxComponent::DefineProperties(filer);
  // Only a report written into a host form leaves them out when StoreInDFM
  // is off; a template written by the serializer (IsWriting) always keeps
  // its datasets, variables and styles.
  const bool stored = StoreInDFM || IsWriting;
  // The last argument decides about writing alone: an empty collection leaves no section, while a
  // section found in the stream is read whatever StoreInDFM says.
  filer->DefineProperty(
      "Datasets", [this](TReader* reader) { ReadCollectionXML(DataSets.get(), reader, this); },
      [this](TWriter* writer) { WriteCollectionXML(DataSets.get(), writer, this); },
      stored && DataSets->Count() > 0);
  filer->DefineProperty(
      "Variables", [this](TReader* reader) { ReadCollectionXML(&Variables, reader, this); },
      [this](TWriter* writer) { WriteCollectionXML(&Variables, writer, this); },
      stored && Variables.Count() > 0);
  filer->DefineProperty(
      "Style", [this](TReader* reader) { ReadCollectionXML(FStyles.get(), reader, this); },
      [this](TWriter* writer) { WriteCollectionXML(FStyles.get(), writer, this); },
      stored && FStyles->Count() > 0);
}

// Adds to what is already noted; a message that is there already is not repeated.
void TktxReport::AppendErrors(const TStrings* errors) {
  for (Integer i = 0; i < errors->Count(); ++i)
    Errors->Add(errors->Strings(i));
}

// Joins the heading and the messages into one text and leaves the list filled. In simReThrow mode
// this throws, so state that must be restored has to be restored before the call.
void TktxReport::ShowErrors() {
  AnsiString text = GetResources()->Get("clErrors") + "\r\n";
  for (Integer i = 0; i < Errors->Count(); ++i)
    text += Errors->Strings(i) + "\r\n";
  HandleReportError(this, text);
}

void HandleReportError(TktxReport* report, const AnsiString& text) {
  switch (report->EngineOptions()->NewSilentMode) {
    case simMessageBoxes:
      ShowErrorBox(text);
      break;
    case simSilent:
      break;
    case simReThrow:
      throw Exception(text);
  }
}

// ---------------------------------------------------------------------------
// Loading and saving

void TktxReport::LoadTemplate(TStream* stream) {
  // LoadParentReport compares this count before and after to learn whether a template was loaded
  // at all, so it is raised ahead of the handler, which may do the reading itself.
  ++FTemplateLoads;
  // A handler that answers true has taken over the reading, and the XML reader is skipped.
  if (ktxKT2Events().OnReadTemplate && ktxKT2Events().OnReadTemplate(this, stream))
    return;
  if (!FEngineOptions->ThreadSafeMode)
    return ReadTemplateDocument(stream);
  ktxXMLLoadLock().Enter();
  // The lock is left even when the document is refused with an exception; otherwise the next
  // thread-safe load would wait forever.
  TryFinally([&] { ReadTemplateDocument(stream); }, [] { ktxXMLLoadLock().Leave(); });
}

void TktxReport::ReadTemplateDocument(TStream* stream) {
  TktxXMLDocument document;
  // Parsed before Clear: text that is not XML throws here, while the report still holds its former
  // content. ReadTemplateStream relies on this when it reports a failed read.
  document.LoadFromStream(stream);
  FReadDamage = document.Damage;
  FReadDamageAt = document.DamageAt;
  Clear();
  TktxXMLSerializer serializer(stream);
  serializer.Owner = this;
  serializer.LegacyEncoding = document.LegacyEncoding;
  // Reads nest, since a ParentReport property met in the tree loads another template into this
  // object. The outer serializer has to be current again when the inner read ends, also after an
  // exception.
  TktxXMLSerializer* saved = CurrentSerializer;
  CurrentSerializer = &serializer;
  TryFinally([&] { serializer.ReadComponentTree(this, document.Root()); },
             [&] {
               CurrentSerializer = saved;
               AppendErrors(&serializer.Errors);
             });
}

// Called after the template has filled the options. The template's three engine values are set
// aside, the host's options are assigned whole, and the three are put back: with DoublePass off in
// the host and on in the template, it ends on, while ThreadSafeMode returns to the host's value.
void TktxReport::RestoreHostOptions(const TktxEngineOptions& engine,
                                    const TktxPreviewOptions& preview) {
  // A template may change only these of the host's options.
  const bool convertNulls = FEngineOptions->ConvertNulls;
  const bool ignoreDevByZero = FEngineOptions->IgnoreDevByZero;
  const bool doublePass = FEngineOptions->DoublePass;
  FEngineOptions->Assign(const_cast<TktxEngineOptions*>(&engine));
  FEngineOptions->ConvertNulls = convertNulls;
  FEngineOptions->IgnoreDevByZero = ignoreDevByZero;
  FEngineOptions->DoublePass = doublePass;

  // Assigning the host's options overwrites the template's, so they are copied first and five of
  // them are taken from the copy.
  TktxPreviewOptions read;
  read.Assign(FPreviewOptions.get());
  FPreviewOptions->Assign(const_cast<TktxPreviewOptions*>(&preview));
  FPreviewOptions->OutlineVisible = read.OutlineVisible;
  FPreviewOptions->OutlineWidth = read.OutlineWidth;
  FPreviewOptions->OutlineExpand = read.OutlineExpand;
  FPreviewOptions->PagesInCache = read.PagesInCache;
  FPreviewOptions->ThumbnailVisible = read.ThumbnailVisible;
}

namespace {

// Runs a hook's read: when it answers true the template is read from the
// hook's stream (from its start), else from the source as it was.
TStream* ReadThroughHook(TStream* source, TStream* hookStream, const std::function<bool()>& read) {
  // The source need not start at 0, so its own position is remembered; a hook that answers false
  // may have read part of it. Which of the two streams comes back tells the caller whether the
  // hook took the template.
  const Int64 start = source->Position();
  if (!read()) {
    source->SetPosition(start);
    return source;
  }
  hookStream->SetPosition(0);
  return hookStream;
}

}  // namespace

// The template's stream after the decompression hook; nullptr when the hook
// failed (the failure is then shown).
TStream* TktxReport::DecompressTemplate(TStream* stream,
                                        std::unique_ptr<TktxTemplateCompressor>& compressor) {
  if (!ktxTemplateCompressorClass())
    return stream;
  try {
    // The returned stream may belong to the compressor, so the caller owns it and must keep it
    // until the template has been read.
    compressor = ktxTemplateCompressorClass()(nullptr);
    compressor->Report = this;
    compressor->IsTemplate = true;
    compressor->CreateStream();
    return ReadThroughHook(stream, compressor->Stream(),
                           [&] { return compressor->Decompress(stream); });
  } catch (const Exception&) {
    compressor.reset();
    Errors->Add(GetResources()->Get("clDecompressError"));
    ShowErrors();
    return nullptr;
  }
}

TStream* TktxReport::DecryptTemplate(TStream* stream, std::unique_ptr<TktxTemplateCrypter>& crypter,
                                     bool& decrypted) {
  decrypted = false;
  if (!ktxTemplateCrypterClass())
    return stream;
  try {
    crypter = ktxTemplateCrypterClass()(nullptr);
    crypter->CreateStream();
    TStream* result = ReadThroughHook(stream, crypter->Stream(), [&] {
      return crypter->Decrypt(stream, FReportOptions->Password);
    });
    // True when the crypter's stream was chosen. The caller then takes text that is not XML for a
    // wrong password, leaves the stored password unshifted and skips VerifyPassword.
    decrypted = result != stream;
    return result;
  } catch (const Exception&) {
    crypter.reset();
    Errors->Add(GetResources()->Get("clDecryptError"));
    ShowErrors();
    return nullptr;
  }
}

// The result is dropped; the caller learns of a failure through ShowErrors and the Errors list.
// With no file name given, the messages speak of the template in general.
void TktxReport::LoadFromStream(TStream* stream) {
  ReadTemplateStream(stream);
}

AnsiString TktxReport::DamageText(const AnsiString& fileName) const {
  const AnsiString subject = fileName.empty() ? "Шаблон"_a : "Файл \""_a + fileName + "\"";
  // To be called when FReadDamage is not None: anything but CutShort gets the second text. The
  // position is counted from 0 and shown from 1, so a stored 41 is shown as byte 42.
  if (FReadDamage == TktxXMLDamage::CutShort)
    return subject + " повреждён: он обрывается, не закончив шаблон; прочитано только его начало"_a;
  return subject + " повреждён: на месте элемента шаблона стоит текст (байт "_a +
         IntToStr(FReadDamageAt + 1) + " от начала); прочитана только часть шаблона"_a;
}

// False means a hook failed or the text was not XML. A reading error further in still answers true
// with what could be read, and a refused password answers true with an emptied report.
bool TktxReport::ReadTemplateStream(TStream* stream, const AnsiString& fileName) {
  Errors->Clear();
  FReadDamage = TktxXMLDamage::None;
  std::unique_ptr<TktxTemplateCompressor> compressor;
  // Decompression comes before decryption because SaveToStream encrypts first and compresses the
  // result.
  stream = DecompressTemplate(stream, compressor);
  if (!stream)
    return false;
  // The preset password takes the place of the current one as the key for decryption. The held one
  // returns if the template cannot be read; otherwise the template brings its own.
  const AnsiString heldPassword = FReportOptions->Password;
  FReportOptions->Password = FReportOptions->PresetPassword;
  std::unique_ptr<TktxTemplateCrypter> crypter;
  bool decrypted = false;
  stream = DecryptTemplate(stream, crypter, decrypted);
  if (!stream) {
    FReportOptions->Password = heldPassword;
    return false;
  }
  // Loading clears the options and then fills them from the template, so the host's values are
  // copied out beforehand.
  TktxEngineOptions savedEngine;
  savedEngine.Assign(FEngineOptions.get());
  TktxPreviewOptions savedPreview;
  savedPreview.Assign(FPreviewOptions.get());
  const AnsiString savedIniFile = IniFile;
  TktxCustomPreview* savedPreviewControl = FPreview;
  const bool savedOldStyleProgress = OldStyleProgress;
  const bool savedShowProgress = ShowProgress;
  const bool savedStoreInDFM = StoreInDFM;
  // The password accepted before stays accepted for the same report.
  const AnsiString acceptedPassword = FReportOptions->AcceptedPassword;
  Loading = true;
  LoadStream = stream;
  // A document that is not XML leaves the report as it was.
  bool read = true;
  try {
    LoadTemplate(stream);
  } catch (const TktxInvalidXMLException& e) {
    // Text that is not XML after a decryption means a wrong key. The user
    // learns which file failed: a program loads several templates.
    if (decrypted)
      Errors->Add("Invalid password");
    else if (!fileName.empty())
      Errors->Add("Файл \""_a + fileName + "\" не читается как шаблон отчёта: "_a + e.Message());
    else
      Errors->Add(e.Message());
    read = false;
  } catch (const Exception& e) {
    // Unlike text that is not XML, any other failure keeps the objects read so far: it is noted,
    // and the steps below still run on the partial report.
    Errors->Add(e.Message());
  }
  if (read && FReadDamage != TktxXMLDamage::None)
    Errors->Add(DamageText(fileName));
  Loading = false;
  // The stream may belong to one of the two hooks freed next, so the pointer to it goes first.
  LoadStream = nullptr;
  crypter.reset();
  compressor.reset();
  if (!read) {
    // Put back before ShowErrors, which may throw.
    FReportOptions->Password = heldPassword;
    ShowErrors();
    return false;
  }
  EnsureDataPage();
  // Done before the check and the messages below, so that ThreadSafeMode and the way errors are
  // shown are the host's, not the template's.
  RestoreHostOptions(savedEngine, savedPreview);
  IniFile = savedIniFile;
  FPreview = savedPreviewControl;
  OldStyleProgress = savedOldStyleProgress;
  ShowProgress = savedShowProgress;
  StoreInDFM = savedStoreInDFM;
  // A template that was not encrypted holds its password shifted by -10; an encrypted one holds it
  // as it is.
  if (!decrypted)
    FReportOptions->Password = ShiftPassword(FReportOptions->Password, +10);
  FReportOptions->AcceptedPassword = acceptedPassword;
  // VerifyPassword is reached only when none of the three conditions before it holds. If it
  // refuses, the report is emptied, so nothing of the protected template stays in it.
  if (Reloading || FEngineOptions->ThreadSafeMode || decrypted ||
      FReportOptions->VerifyPassword()) {
    if (Errors->Count() > 0)
      ShowErrors();
  } else {
    Clear();
  }
  return true;
}

// The XML goes to the innermost target. With both hooks it is written to the crypter's stream,
// encrypted into the compressor's and compressed into stream; with one hook the other step drops
// out, and with none it goes straight to stream.
void TktxReport::SaveToStream(TStream* stream, bool saveChildren, bool saveDefaultValues, bool) {
  std::unique_ptr<TktxTemplateCompressor> compressor;
  TStream* target = stream;
  if (FReportOptions->Compressed && ktxTemplateCompressorClass()) {
    compressor = ktxTemplateCompressorClass()(nullptr);
    compressor->Report = this;
    compressor->IsTemplate = true;
    compressor->CreateStream();
    target = compressor->Stream();
  }
  std::unique_ptr<TktxTemplateCrypter> crypter;
  if (!FReportOptions->Password.empty() && ktxTemplateCrypterClass()) {
    crypter = ktxTemplateCrypterClass()(nullptr);
    crypter->CreateStream();
    target = crypter->Stream();
  }
  const AnsiString password = FReportOptions->Password;
  // Whoever saves under a password counts as knowing it.
  FReportOptions->AcceptedPassword = password;
  // Only an encrypted template keeps its password as it is.
  if (!crypter)
    FReportOptions->Password = ShiftPassword(password, -10);
  TktxCustomPreview* preview = FPreview;
  // The preview link is taken out while the report is written and returns afterwards, also when
  // writing fails.
  FPreview = nullptr;
  TryFinally(
      [&] {
        TktxXMLSerializer serializer(target);
        serializer.Owner = this;
        serializer.WriteDefaults = saveDefaultValues;
        // Gives the serializer the object of the same name in the parent's copy, against which it
        // can compare.
        serializer.OnGetAncestor = [this](const AnsiString& name, TPersistent*& ancestor) {
          GetAncestor(name, ancestor);
        };
        serializer.WriteComponentTree(this, saveChildren, false, nullptr);
      },
      [&] {
        // The plain password has to be back before anything else uses the report; the file alone
        // gets the shifted form. If writing throws, the encrypting and compressing below are
        // skipped.
        FReportOptions->Password = password;
        FPreview = preview;
      });
  if (crypter)
    crypter->Crypt(compressor ? compressor->Stream() : stream, password);
  if (compressor)
    compressor->Compress(stream);
}

bool TktxReport::LoadFromFile(const AnsiString& fileName, bool exceptionIfNotFound) {
  const bool exists = FileExists(fileName);
  // A missing file gives an empty report without a name. When exceptionIfNotFound is set, opening
  // the file below throws instead.
  if (!exists && !exceptionIfNotFound) {
    Clear();
    FileName.clear();
    return false;
  }
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  const AnsiString savedFileName = FileName;
  // Set before reading, because a relative ParentReport is looked up beside this file and the
  // cycle check uses its name.
  FileName = fileName;
  // A template that could not be read is no success, though the file exists.
  const bool read = ReadTemplateStream(&stream, fileName);
  // A complete read clears the mark, a damaged one sets it. After a failed read the former name
  // returns, as the file's content was not taken over.
  if (read)
    DamagedFile = FReadDamage == TktxXMLDamage::None ? AnsiString() : fileName;
  else
    FileName = savedFileName;
  return exists && read;
}

void TktxReport::SaveToFile(const AnsiString& fileName) {
  // An absolute parent path is stored relative to the saved file, so the two can be moved
  // together: C:\rep\base.x saved from C:\rep\sub\a.x becomes ..\base.x. The field is assigned
  // directly, since SetParentReport would load the parent again.
  if (FParentReport.size() > 1 && (FParentReport[1] == ':' || FParentReport[0] == '/'))
    FParentReport = ExtractRelativePath(ExtractFilePath(fileName), FParentReport);
  WriteFileInPlaceOf(fileName,
                     [this](TStream* stream) { SaveToStream(stream, true, false, false); });
  // The file now holds the whole report as it stands.
  if (fileName == DamagedFile)
    DamagedFile.clear();
}

std::unique_ptr<TCustomIniFile> TktxReport::GetIniFile() const {
  // True when the name starts with the prefix, in this exact case; any other name is taken as a
  // file.
  if (IniFile.rfind("\\Software\\", 0) == 0)
    return std::make_unique<TRegistryIniFile>(IniFile);
  return std::make_unique<TIniFile>(IniFile);
}

AnsiString TktxReport::GetApplicationFolder() const {
  // The result must end in a delimiter, because ResolveParentFile appends the name to it directly.
  return IsDesigning ? IncludeTrailingPathDelimiter(GetCurrentDir()) : ProgramFolder();
}

void TktxReport::SelectPrinter() {
  TPrinter* printer = Printer();
  // With no printer object, or a name that is not installed, the index is -1 and the current
  // printer stays selected.
  const Integer index = printer ? printer->Printers()->IndexOf(FPrintOptions->Printer) : -1;
  if (index >= 0)
    printer->SetPrinterIndex(index);
}

// ---------------------------------------------------------------------------
// Pages and datasets

TktxPage* TktxReport::Pages(Integer index) const {
  // An index out of range throws, a negative one too, since it turns into a huge size_t. An object
  // that is not a page gives null.
  return dynamic_cast<TktxPage*>(Objects().at(size_t(index)));
}

// Null gives an empty text. A dataset outside the report's list gives a message meant for display,
// which GetDataset would not find as an alias.
AnsiString TktxReport::GetAlias(TktxDataSet* dataSet) const {
  if (!dataSet)
    return "";
  if (TktxDataSetItem* item = DataSets->Find(dataSet))
    return item->DataSet()->UserName();
  return GetResources()->Get("clDSNotIncl");
}

TktxDataSet* TktxReport::GetDataset(const AnsiString& alias) const {
  TktxDataSetItem* item = DataSets->FindByName(alias);
  return item ? item->DataSet() : nullptr;
}

void TktxReport::GetDataSetAndField(const AnsiString& complexName, TktxDataSet*& dataSet,
                                    AnsiString& field) const {
  const TktxReportDataSets::TDataField& found = DataSets->FindDataField(complexName);
  dataSet = found.DataSet;
  field = found.Field;
}

void TktxReport::GetDataSetList(TStrings* list, bool onlyDB) const {
  list->Clear();
  for (Integer i = 0; i < DataSets->Count(); ++i) {
    TktxDataSet* dataSet = DataSets->Items(i)->DataSet();
    // Items without a dataset are skipped, and with onlyDB the user datasets as well. The list
    // gets plain pointers and owns nothing.
    if (dataSet && !(onlyDB && dynamic_cast<TktxUserDataSet*>(dataSet)))
      list->AddObject(dataSet->UserName(), dataSet);
  }
}

// The choice is either the datasets of the whole process or those in DesignerDataSets, depending
// on an engine option; the report's own DataSets play no part.
void TktxReport::GetAvailableDataSetList(TStrings* list) const {
  if (FEngineOptions->UseProcessDataSetList)
    return ListGlobalDataSets(list);
  list->Clear();
  for (Integer i = 0; i < DesignerDataSets->Count(); ++i)
    if (TktxDataSet* dataSet = DesignerDataSets->Items(i)->DataSet())
      list->AddObject(dataSet->UserName(), dataSet);
}

// Gives a report without a data page one, as the first child, and moves the dialog components
// there. A report that has one is left untouched, so the call can be repeated.
void TktxReport::EnsureDataPage() {
  for (TktxComponent* obj : AllObjects())
    if (dynamic_cast<TktxDataPage*>(obj))
      return;
  auto* page = new TktxDataPage(this);
  page->SetParent(this);
  // Another object may already be named "Data"; the page then gets a unique name built on that
  // base.
  if (FindObject("Data")) {
    page->BaseName = "Data";
    page->CreateUniqueName();
  } else {
    page->SetName("Data");
  }
  SetChildIndex(page, 0);
  Extended left = 60;
  // A copy is walked because SetParent changes the object tree during the loop. The components
  // land in a row at left 60, 124, 188 and so on.
  const std::vector<TktxComponent*> all(AllObjects().begin(), AllObjects().end());
  for (TktxComponent* obj : all)
    if (dynamic_cast<TktxDialogComponent*>(obj) && obj->Parent() != page) {
      obj->SetParent(page);
      obj->SetLeft(left);
      obj->SetTop(20);
      left += 64;
    }
}

// ---------------------------------------------------------------------------
// Inheritance

void TktxReport::SetParentReport(const AnsiString& value) {
  // Stored first, as LoadParentReport takes the name from the field. The copy of a former parent
  // goes before the new one is loaded.
  FParentReport = value;
  FParentReportObject.reset();
  if (value.empty()) {
    MarkFromAncestor(false);
    return;
  }
  LoadParentReport();
}

// Reaches the objects present at the call. LoadParentReport calls it when the report holds just
// the parent's objects, so those read from the template afterwards are not marked by it.
void TktxReport::MarkFromAncestor(bool value) {
  FromAncestor = value;
  for (TktxComponent* obj : AllObjects())
    obj->FromAncestor = value;
}

AnsiString TktxReport::ResolveParentFile(const AnsiString& name) const {
  // Names shorter than two characters are returned as they are, which also keeps the index 1
  // within the text.
  const bool absolute =
      name.size() < 2 || name[1] == ':' || name.rfind("\\\\", 0) == 0 || name[0] == '/';
  if (absolute)
    return name;
  // The template's own folder wins. The fallback in the application folder is not checked for
  // existence here; opening it will tell.
  const AnsiString besideTemplate = ExtractFilePath(FileName) + name;
  return FileExists(besideTemplate) ? besideTemplate : GetApplicationFolder() + name;
}

// A key for comparing, not for opening. With a handler the name need not be a file, so only case
// is evened out; otherwise the path is expanded, so that two spellings of one file can match.
AnsiString TktxReport::ParentKey(const AnsiString& name) const {
  if (OnLoadTemplate)
    return AnsiUpperCase(name);
  return FromNativePath(ToNativePath(ExpandFileName(name)));
}

void TktxReport::LoadParentReport() {
  // A copy is needed: Clear and the parent's own ParentReport both overwrite the field.
  const AnsiString value = FParentReport;
  const AnsiString own = FileName.empty() ? AnsiString() : ParentKey(FileName);
  const AnsiString parentFile = ResolveParentFile(value);
  const AnsiString parent = ParentKey(OnLoadTemplate ? value : parentFile);
  std::vector<AnsiString> chain = FParentsInLoad;
  // In a nested load this file was already added as the parent of the one before, so it is not
  // added twice. If A names B and B names A, the chain is A, B when A turns up again, and the
  // message ends in "A -> B -> A".
  if (!own.empty() && (chain.empty() || chain.back() != own))
    chain.push_back(own);
  if (std::find(chain.begin(), chain.end(), parent) != chain.end()) {
    FParentReport.clear();
    MarkFromAncestor(false);
    AnsiString names;
    for (const AnsiString& name : chain)
      names += ExtractFileName(name) + " -> ";
    throw Exception(GetResources()->Get("clParentCycle") + " " + names + ExtractFileName(parent));
  }
  chain.push_back(parent);
  const AnsiString savedFileName = FileName;
  TktxXMLSerializer* savedSerializer = CurrentSerializer;
  // Loads nested in this one run on the same object and read the chain from this field; it is put
  // back however they end.
  std::vector<AnsiString> savedChain = std::exchange(FParentsInLoad, chain);
  // If the count has not moved afterwards, neither the handler nor LoadFromFile got as far as
  // loading a template.
  const Integer loadsBefore = FTemplateLoads;
  TryFinally(
      [&] {
        if (OnLoadTemplate) {
          // The handler is expected to load the parent into this very report, by whatever name it
          // understands.
          OnLoadTemplate(this, value);
          return;
        }
        // A parent that cannot be read leaves nothing of it, nor of what
        // was read of this template before.
        Clear();
        FileName.clear();
        LoadFromFile(parentFile);
      },
      [&] { FParentsInLoad = std::move(savedChain); });
  // Without a parent the copy below would be this report, naming the same
  // parent again.
  if (FTemplateLoads == loadsBefore) {
    FileName = savedFileName;
    CurrentSerializer = savedSerializer;
    FParentReport.clear();
    MarkFromAncestor(false);
    throw Exception(GetResources()->Get("clParentNotLoaded") + " " + value);
  }
  auto copy = std::make_unique<TktxReport>(nullptr);
  // The copy loads its own parents as part of this chain.
  copy->FParentsInLoad = chain;
  // FileName is the parent's at this point, so the copy resolves its own parent from the right
  // folder. The handler, error mode and password are handed over for the same nested load.
  copy->FileName = FileName;
  copy->OnLoadTemplate = OnLoadTemplate;
  copy->EngineOptions()->NewSilentMode = FEngineOptions->NewSilentMode;
  copy->ReportOptions()->PresetPassword = FReportOptions->Password;
  copy->CloneFrom(this, true);
  // The chain belongs to this load; left in place, it would make a later load by the copy look
  // like a cycle.
  copy->FParentsInLoad.clear();
  FileName = savedFileName;
  for (TktxComponent* obj : copy->Objects())
    if (auto* page = dynamic_cast<TktxReportPage*>(obj))
      page->PaperSize = 256;
  MarkFromAncestor(true);
  // The parent's loading replaced the name. It is set directly because the setter would start the
  // whole load again.
  FParentReport = value;
  FParentReportObject = std::move(copy);
  CurrentSerializer = savedSerializer;
}

// Answers null when there is no parent or the parent has no such object. The report's own name,
// compared without regard to case, gives the copy itself.
void TktxReport::GetAncestor(const AnsiString& name, TPersistent*& ancestor) {
  ancestor = nullptr;
  if (!FParentReportObject)
    return;
  if (SameText(name, Name()))
    ancestor = FParentReportObject.get();
  else
    ancestor = FParentReportObject->FindObject(name);
}
