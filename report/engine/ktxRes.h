// The engine's localised texts: one process-wide table of named strings,
// filled from "Resources"/"StrRes" XML texts at start-up and from language
// files. A name without a text shows as itself.
#pragma once

#include <QUrl>

#include <map>
#include <memory>

#include "platform/runtime/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "report/engine/ktxWideStrings.h"

class TktxResources : public TObject {
  RUNTIME_CLASS(TktxResources, TObject)
 public:
  // The language files are those of the program's folder, or of
  // languageFolder (with its trailing delimiter).
  TktxResources();
  explicit TktxResources(const AnsiString& languageFolder);
  ~TktxResources() override;

  // The text stored under name (case ignored) as ANSI text, else the name;
  // a leading "!" is dropped either way.
  AnsiString Get(const AnsiString& name) const;
  void Add(const AnsiString& name, const AnsiString& value);
  void AddXML(const AnsiString& text);
  // A missing file is ignored.
  void LoadFromFile(const AnsiString& fileName);
  // Reads a "Resources" document (any other root loads nothing); either way
  // the script interpreter's messages are then taken from the table.
  void LoadFromStream(TStream* stream);
  void RefreshScriptMessages() const;
  // Opens the help file at the topic of the sender's class: the help path,
  // "::/" and the topic included, goes to the help viewer.
  void Help(TComponent* sender);
  // The help path for a sender: the help file and its topics.
  AnsiString HelpPath(TComponent* sender) const;

  // The image lists of the toolbars, objects and wizards, each filled on
  // first use from its picture strip (the PNG files "DesgnButtons",
  // "PreviewButtons", "ObjectButtons" and "WizardButtons" built into the
  // engine; the tile at position i is image index i) or by the Set...
  // routines, which cut a strip bitmap into 16-pixel tiles (wizards 32);
  // designer tiles alternate between the list and its twin for disabled
  // buttons.
  TImageList* GetDesignerImages();
  TImageList* GetDisabledButtonImages();
  TImageList* GetPreviewImages();
  TImageList* GetObjectImages();
  TImageList* GetWizardImages();
  void SetDesignerImages(TBitmap* bitmap, bool clear);
  void SetPreviewImages(TBitmap* bitmap, bool clear);
  void SetObjectImages(TBitmap* bitmap, bool clear);
  void SetWizardImages(TBitmap* bitmap, bool clear);

  Integer CodePage = 0;
  AnsiString HelpFile = "VORede.raz";
  // The shown names of the language files of a folder (the program's
  // unless told otherwise), each the file's name without its extension,
  // lower case but for its first letter.
  TStringList LanguageNames;
  // Lists the language files of the folder instead of those listed before.
  void FindLanguages(const AnsiString& folderName);
  // The file of a shown language name, as the folder holds it.
  AnsiString LanguageFile(const AnsiString& languageName) const;

 private:
  void SetWide(const AnsiString& name, const WideString& text);
  // The strip of that name as a bitmap, or null when it is not built in.
  static std::unique_ptr<TBitmap> PictureStrip(const char* name);
  TStringList FNames;
  TktxWideStrings FValues;
  // Upper-cased shown name to the language file's path.
  std::map<AnsiString, AnsiString> FLanguageFiles;
  TImageList FDesignerImages{16, 16};
  TImageList FDisabledButtonImages{16, 16};
  TImageList FPreviewImages{16, 16};
  TImageList FObjectImages{16, 16};
  TImageList FWizardImages{32, 32};
};

// The process-wide table, made on first use with the built-in texts.
TktxResources* GetResources();
AnsiString GetResourceString(Integer id);

// The address of a help path "file::/topic": the file, with the topic as its
// fragment.
QUrl HelpUrl(const AnsiString& path);
// Shows the help path when its file exists; otherwise nothing.
void DisplayHelp(const AnsiString& path);
// F1 pressed anywhere on the form (the form sees the keys before its
// controls) opens the form's help, and goes no further.
void OpenHelpOnF1(TCustomForm* form);
