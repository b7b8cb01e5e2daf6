// The option objects a report owns (engine, preview, printing, the
// report's descriptive data and password), the list of datasets a report
// includes, and named text styles.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Collections.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Sets.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Graphics.h"

class TktxReport;
class TktxDataSet;
class TktxFrame;
class TktxXMLItem;

// How the errors of a load, run, print or export reach the user.
enum class TktxSilentMode { simMessageBoxes, simSilent, simReThrow };
RUNTIME_ENUM_TYPE(TktxSilentMode, simMessageBoxes, simSilent, simReThrow)
using enum TktxSilentMode;

class TktxEngineOptions : public TPersistent {
  RUNTIME_CLASS(TktxEngineOptions, TPersistent)
 public:
  TktxEngineOptions();
  // Copies the published values only.
  void Assign(TPersistent* source) override;
  // Resets ConvertNulls, IgnoreDevByZero and DoublePass.
  void Clear();

  bool SilentMode() const { return NewSilentMode == simSilent; }
  void SetSilentMode(bool value) { NewSilentMode = value ? simSilent : simMessageBoxes; }

  bool ConvertNulls = true;
  bool DoublePass = false;
  Integer MaxMemSize = 10;
  bool PrintIfEmpty = true;
  TktxSilentMode NewSilentMode = simMessageBoxes;
  AnsiString TempDir;
  bool UseFileCache = false;
  bool IgnoreDevByZero = false;

  bool ThreadSafeMode = false;
  bool UseProcessDataSetList = true;
  bool DestroyForms = true;
};

enum class TktxPreviewButton {
  pbPrint,
  pbLoad,
  pbSave,
  pbExport,
  pbZoom,
  pbFind,
  pbOutline,
  pbPageSetup,
  pbTools,
  pbEdit,
  pbNavigator,
  pbExportQuick,
  pbNoClose,
  pbNoFullScreen,
  pbNoEmail
};
RUNTIME_ENUM_TYPE(TktxPreviewButton, pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline,
                  pbPageSetup, pbTools, pbEdit, pbNavigator, pbExportQuick, pbNoClose,
                  pbNoFullScreen, pbNoEmail)
using enum TktxPreviewButton;
using TktxPreviewButtons = TSet<TktxPreviewButton, 16>;
RUNTIME_SET_TYPE(TktxPreviewButtons, TktxPreviewButton)

enum class TktxZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
RUNTIME_ENUM_TYPE(TktxZoomMode, zmDefault, zmWholePage, zmPageWidth, zmManyPages)
using enum TktxZoomMode;

class TktxPreviewOptions : public TPersistent {
  RUNTIME_CLASS(TktxPreviewOptions, TPersistent)
 public:
  TktxPreviewOptions();
  void Assign(TPersistent* source) override;
  // Resets the outline, thumbnail and page-cache values.
  void Clear();

  bool AllowEdit = true;
  // The first twelve buttons, pbPrint through pbExportQuick.
  TktxPreviewButtons Buttons = TktxPreviewButtons::FromBits(4095);
  bool DoubleBuffered = true;
  bool Maximized = true;
  bool MDIChild = false;
  bool Modal = true;
  bool OutlineExpand = true;
  bool OutlineVisible = false;
  Integer OutlineWidth = 120;
  Integer PagesInCache = 50;
  bool ThumbnailVisible = false;
  bool ShowCaptions = false;
  Extended Zoom = 1;
  TktxZoomMode ZoomMode = zmDefault;
  bool PictureCacheInFile = false;
  bool RightToLeftPreview = false;
};

enum class TktxPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
RUNTIME_ENUM_TYPE(TktxPrintMode, pmDefault, pmSplit, pmJoin, pmScale)
using enum TktxPrintMode;
enum class TktxPrintPages { ppAll, ppOdd, ppEven };
RUNTIME_ENUM_TYPE(TktxPrintPages, ppAll, ppOdd, ppEven)
using enum TktxPrintPages;
enum class TktxDuplexMode { dmNone, dmVertical, dmHorizontal, dmSimplex };
RUNTIME_ENUM_TYPE(TktxDuplexMode, dmNone, dmVertical, dmHorizontal, dmSimplex)
using enum TktxDuplexMode;

class TktxPrintOptions : public TPersistent {
  RUNTIME_CLASS(TktxPrintOptions, TPersistent)
 public:
  TktxPrintOptions();
  void Assign(TPersistent* source) override;
  void Clear();

  Integer Copies = 1;
  bool Collate = true;
  AnsiString PageNumbers;
  AnsiString Printer;
  TktxPrintMode PrintMode = pmDefault;
  Integer PrintOnSheet = 0;
  TktxPrintPages PrintPages = ppAll;
  bool Reverse = false;
  bool ShowDialog = true;
  bool SwapPageSize = false;

  Integer SheetPageCount = 0;
  Integer SplicingMargin = 3;
  TktxDuplexMode Duplex = dmNone;
};

class TktxReportOptions : public TPersistent {
  RUNTIME_CLASS(TktxReportOptions, TPersistent)
 public:
  TktxReportOptions();
  ~TktxReportOptions() override;
  void Assign(TPersistent* source) override;
  void Clear();
  // True when the password is empty, already accepted or preset; otherwise
  // asks for it (see OnAskPassword) and reports a refusal.
  bool VerifyPassword();

  const AnsiString& ConnectionName() const { return FConnectionName; }
  // Passes the connection strings stored under the name to the report's
  // OnConnectionString.
  void SetConnectionName(const AnsiString& value);
  TStrings* Description() const { return FDescription.get(); }
  void SetDescription(TStrings* value) { FDescription->Assign(value); }
  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TPicture* value) { FPicture->Assign(value); }

  AnsiString Author;
  bool Compressed = false;
  TDateTime CreateDate = 0;
  AnsiString InitString;
  AnsiString Name;
  TDateTime LastChange = 0;
  AnsiString Password;
  AnsiString VersionBuild, VersionMajor, VersionMinor, VersionRelease;

  TktxReport* Report = nullptr;
  AnsiString AcceptedPassword;
  AnsiString PresetPassword;

 private:
  AnsiString FConnectionName;
  std::unique_ptr<TStringList> FDescription;
  std::unique_ptr<TPicture> FPicture;
};

// The password window's stand-in: asks for the password, true when
// confirmed. The password form sets it; without one nothing is confirmed.
using TktxAskPasswordEvent = std::function<bool(AnsiString& password)>;
TktxAskPasswordEvent& ktxAskPassword();

class TktxReportDataSets;

class TktxDataSetItem : public TCollectionItem {
  RUNTIME_CLASS(TktxDataSetItem, TCollectionItem)
 public:
  explicit TktxDataSetItem(TCollection* collection);
  void Assign(TPersistent* source) override;

  TktxDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TktxDataSet* value);
  AnsiString DataSetName() const;
  void SetDataSetName(const AnsiString& value);

 private:
  TktxDataSet* FDataSet = nullptr;
  AnsiString FDataSetName;
};

class TktxReportDataSets : public TCollection {
  RUNTIME_CLASS(TktxReportDataSets, TCollection)
 public:
  explicit TktxReportDataSets(TktxReport* report);

  TktxDataSetItem* Add(TktxDataSet* dataSet);
  TktxDataSetItem* Items(Integer index) const {
    return static_cast<TktxDataSetItem*>(TCollection::Items(index));
  }
  TktxDataSetItem* Find(TktxDataSet* dataSet) const;
  // The first item whose dataset's user name matches, case ignored.
  TktxDataSetItem* FindByName(const AnsiString& name) const;
  // A `dataset."field"` name split into its dataset, found as FindByName
  // finds it, and its field; no dataset for a name without `."`.
  struct TDataField {
    TktxDataSet* DataSet = nullptr;
    AnsiString Field;
  };
  const TDataField& FindDataField(const AnsiString& complexName) const;
  // Drops the answers FindByName and FindDataField keep: an item's dataset
  // changed.
  void ForgetNames() const {
    FFoundByName.clear();
    FFoundDataFields.clear();
  }
  void Initialize();
  void Finalize();

  TktxReport* Report = nullptr;

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override;
  void Update(TCollectionItem* item) override;

 private:
  // A report asks for its datasets by name for every row it prints: each
  // name is looked up once, until an item or a dataset's name changes.
  mutable std::unordered_map<AnsiString, TktxDataSetItem*> FFoundByName;
  mutable std::unordered_map<AnsiString, TDataField> FFoundDataFields;
  mutable Cardinal FFoundNamesGeneration = 0;
  // Drops the answers kept before a dataset's name changed.
  void CheckNameChanges() const;
};

class TktxStyleItem : public TCollectionItem {
  RUNTIME_CLASS(TktxStyleItem, TCollectionItem)
 public:
  explicit TktxStyleItem(TCollection* collection);
  ~TktxStyleItem() override;
  void Assign(TPersistent* source) override;

  const AnsiString& Name() const { return FName; }
  // Another item of the collection with the name raises "clDupName".
  void SetName(const AnsiString& value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* value) { FFont->Assign(value); }
  TktxFrame* Frame() const { return FFrame.get(); }
  void SetFrame(TktxFrame* value);
  // "Style" and the smallest free number.
  void CreateUniqueName();

  TColor Color = clNone;

 private:
  AnsiString FName;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TktxFrame> FFrame;
};

class TktxStyles : public TCollection {
  RUNTIME_CLASS(TktxStyles, TCollection)
 public:
  explicit TktxStyles(TktxReport* report);

  TktxStyleItem* Add() { return static_cast<TktxStyleItem*>(TCollection::Add()); }
  TktxStyleItem* Items(Integer index) const {
    return static_cast<TktxStyleItem*>(TCollection::Items(index));
  }
  TktxStyleItem* Find(const AnsiString& name) const;
  void GetList(TStrings* list) const;
  // Gives every text object of the report its style again, or none when
  // its style is gone.
  void Apply();

  void LoadFromXMLItem(TktxXMLItem* item, bool oldFormat);
  void SaveToXMLItem(TktxXMLItem* item);
  void LoadFromStream(TStream* stream);
  void SaveToStream(TStream* stream);
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName);

  AnsiString Name;
  TktxReport* Report = nullptr;
};

// Several style collections, read from a style-sheet file.
class TktxStyleSheet : public TObject {
  RUNTIME_CLASS(TktxStyleSheet, TObject)
 public:
  void Clear() { FItems.clear(); }
  void Delete(Integer index);
  // A new collection without report.
  TktxStyles* Add();
  Integer Count() const { return Integer(FItems.size()); }
  // A bad position raises EListError, as in any list.
  TktxStyles* Items(Integer index) const;
  TktxStyles* Find(const AnsiString& name) const;
  void GetList(TStrings* list) const;
  // A "stylesheet" root with one "style" child per collection; any other
  // root leaves the sheet empty.
  void LoadFromStream(TStream* stream);
  void LoadFromFile(const AnsiString& fileName);

 private:
  std::vector<std::unique_ptr<TktxStyles>> FItems;
};
