// The property objects that group the settings of the buffered dataset and
// of the connection: the five SQL texts, the default display formats, the
// update options, the cache model and the blob swap settings.
// (The connection's login parameters and parameter lines are
// TConnectParams and the DBParams list of TTRMDatabase; the schema cache
// settings are TCacheSchemaOptions of TpTRMDatabase.)
#pragma once

#include <memory>
#include <vector>

#include "db/client/TRMBlobSwap.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/Sets.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"

class TTRMCustomDataSet;
class TTRMDatabase;

// The five SQL texts of the owning dataset as one object; reads and writes
// go to the dataset's properties of the same names.
class TSQLs : public TPersistent {
  RUNTIME_CLASS(TSQLs, TPersistent)
 public:
  explicit TSQLs(TTRMCustomDataSet* owner) : FOwner(owner) {}

  TStrings* SelectSQL() const;
  void SetSelectSQL(TStrings* value);
  TStrings* UpdateSQL() const;
  void SetUpdateSQL(TStrings* value);
  TStrings* DeleteSQL() const;
  void SetDeleteSQL(TStrings* value);
  TStrings* InsertSQL() const;
  void SetInsertSQL(TStrings* value);
  TStrings* RefreshSQL() const;
  void SetRefreshSQL(TStrings* value);

 protected:
  TPersistent* GetOwner() const override;

 private:
  TTRMCustomDataSet* FOwner;
};

// Display formats given to new fields of the extended dataset.
class TFormatFields : public TPersistent {
  RUNTIME_CLASS(TFormatFields, TPersistent)
 public:
  static constexpr const char* DefaultDateTimeDisplayFormat = "dd.mm.yyyy hh:mm AMPM";
  static constexpr const char* DefaultNumericDisplayFormat = "#,##0.";
  static constexpr const char* DefaultNumericEditFormat = "0.";
  static constexpr const char* DefaultDisplayFormatDate = "dd.mm.yyyy";
  static constexpr const char* DefaultDisplayFormatTime = "hh:mm AMPM";

  AnsiString DateTimeDisplayFormat = DefaultDateTimeDisplayFormat;
  AnsiString NumericDisplayFormat = DefaultNumericDisplayFormat;
  AnsiString NumericEditFormat = DefaultNumericEditFormat;
  AnsiString DisplayFormatDate = DefaultDisplayFormatDate;
  AnsiString DisplayFormatTime = DefaultDisplayFormatTime;

  // Each format is stored only when it differs from its default.
  bool IsDateTimeDisplayFormatStored() const {
    return DateTimeDisplayFormat != DefaultDateTimeDisplayFormat;
  }
  bool IsNumericDisplayFormatStored() const {
    return NumericDisplayFormat != DefaultNumericDisplayFormat;
  }
  bool IsNumericEditFormatStored() const { return NumericEditFormat != DefaultNumericEditFormat; }
  bool IsDisplayFormatDateStored() const { return DisplayFormatDate != DefaultDisplayFormatDate; }
  bool IsDisplayFormatTimeStored() const { return DisplayFormatTime != DefaultDisplayFormatTime; }

  // Copies all five from another TFormatFields; any other source raises the
  // assignment error.
  void Assign(TPersistent* source) override;
};

enum class TWhenGetGenID { wgNever, wgOnNewRecord, wgBeforePost };
using enum TWhenGetGenID;
RUNTIME_ENUM_TYPE(TWhenGetGenID, wgNever, wgOnNewRecord, wgBeforePost)

enum class TSetReturningField { rfAll, rfKeyFields, rfBlobFields };
using enum TSetReturningField;
using TSetReturningFields = TSet<TSetReturningField>;
RUNTIME_ENUM_TYPE(TSetReturningField, rfAll, rfKeyFields, rfBlobFields)
RUNTIME_SET_TYPE(TSetReturningFields, TSetReturningField)

// The alias written after the table of a table reference ("ORDERS o"), as
// the server knows it: an unquoted alias in upper case, a quoted one as it
// stands.
AnsiString WrittenTableAlias(const AnsiString& tableRef);

// What the extended dataset needs to generate its modifying statements and
// to take new key values from a generator.
class TAutoUpdateOptions : public TPersistent {
  RUNTIME_CLASS(TAutoUpdateOptions, TPersistent)
 public:
  // owner may be nullptr (then the table's alias is the table name).
  explicit TAutoUpdateOptions(TTRMCustomDataSet* owner);
  ~TAutoUpdateOptions() override;

  const AnsiString& UpdateTableName() const { return FUpdateTableName; }
  void SetUpdateTableName(const AnsiString& value);
  const AnsiString& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const AnsiString& value);
  bool AutoReWriteSqls = false;
  bool CanChangeSQLs = false;
  AnsiString GeneratorName;
  bool UpdateOnlyModifiedFields() const { return FUpdateOnlyModifiedFields; }
  // Stored only together with AutoReWriteSqls and CanChangeSQLs.
  void SetUpdateOnlyModifiedFields(bool value);
  TWhenGetGenID WhenGetGenID = wgNever;
  Integer GeneratorStep = 1;
  TStrings* ParamsToFieldsLinks() const { return FParamsToFieldsLinks.get(); }
  // Assigns the lines and drops the empty ones.
  void SetParamsToFieldsLinks(TStrings* value);
  bool AutoParamsToFields = false;
  bool SeparateBlobUpdate = false;
  bool UseExecuteBlock = false;
  TSetReturningFields UseReturningFields;

  // --- Derived and unpublished state
  // The key field names of KeyFields.
  const std::vector<AnsiString>& KeyFieldNames() const { return FKeyFieldNames; }
  // True when WhenGetGenID is not wgNever. Writing False sets wgNever,
  // writing True sets wgBeforePost when it was wgNever.
  bool SelectGenID() const { return WhenGetGenID != wgNever; }
  void SetSelectGenID(bool value);
  bool TableNameHasAlias() const { return FTableNameHasAlias; }
  // The table the generated statements modify and its alias in the select
  // statement, derived from UpdateTableName when first read.
  AnsiString TargetTable();
  AnsiString TargetAlias();

  // Values of older stored forms.
  void ReadLegacySelectGenID(bool value);
  void ReadLegacyGenBeforePost(bool value);
  bool LegacySelectGenID() const { return FLegacySelectGenID; }
  bool LegacyGenBeforePost() const { return FLegacyGenBeforePost; }

  // Texts built from these options and the select statement, kept until
  // the options or the select text change (empty: not built yet).
  const AnsiString& KeyCondition() const { return FKeyCondition; }
  void SetKeyCondition(const AnsiString& value) { FKeyCondition = value; }
  const AnsiString& ReadySelectSQL() const { return FReadySelectSQL; }
  void SetReadySelectSQL(const AnsiString& value) { FReadySelectSQL = value; }
  void ClearCachedTexts();

  // Copies the settings from another TAutoUpdateOptions (no setter runs);
  // any other source raises the assignment error.
  void Assign(TPersistent* source) override;

 protected:
  TPersistent* GetOwner() const override;
  // Reads the legacy "SelectGenID" and "GenBeforePost" of older stored
  // forms; they are never written.
  void DefineProperties(TFiler* filer) override;

 private:
  AnsiString PrepareTargetName(const AnsiString& name) const;

  TTRMCustomDataSet* FOwner;
  AnsiString FUpdateTableName;
  AnsiString FKeyFields;
  std::vector<AnsiString> FKeyFieldNames;
  bool FUpdateOnlyModifiedFields = false;
  std::unique_ptr<TStringList> FParamsToFieldsLinks;
  bool FLegacySelectGenID = true;
  bool FLegacyGenBeforePost = true;
  bool FTableNameHasAlias = false;
  AnsiString FTargetTable;
  AnsiString FTargetAlias;
  AnsiString FKeyCondition;
  AnsiString FReadySelectSQL;
};

// Settings of the local blob swap files of a connection.
class TBlobSwapSupport : public TPersistent, public IBlobSwapSettings {
  RUNTIME_CLASS(TBlobSwapSupport, TPersistent)
 public:
  static constexpr const char* AppPathMacro = "{APP_PATH}";

  bool Active = false;
  AnsiString SwapDir = AppPathMacro;
  Integer MinBlobSizeToSwap = 0;

  // SwapDir is stored only when it differs from "{APP_PATH}".
  bool IsSwapDirStored() const { return SwapDir != AppPathMacro; }

  // The folder for blob swap files: empty while not Active; "{APP_PATH}" at
  // the start (any letter case) stands for the program's folder; a
  // non-empty result ends with a separator.
  AnsiString GetSwapPath() const;

  AnsiString SwapPath() const override { return GetSwapPath(); }
  Integer MinSizeToSwap() const override { return MinBlobSizeToSwap; }
};

// The connection's blob swap settings, created and handed to the connection
// on first use.
TBlobSwapSupport* BlobSwapSupport(TTRMDatabase* database);

enum class TCacheModelKind { cmkStandard, cmkLimitedBufferSize };
using enum TCacheModelKind;
RUNTIME_ENUM_TYPE(TCacheModelKind, cmkStandard, cmkLimitedBufferSize)

// The window of the limited cache model: the record numbers it holds and
// whether it reaches the beginning and the end of the result.
struct TLimitedCacheWindow {
  Integer First = -1;
  Integer Last = -1;
  bool BeginningReached = false;
  bool EndReached = false;
};

// Chooses between the standard cache (every fetched record stays) and the
// limited one (a window of BufferChunks records paged by the ORDER BY).
// Both setters require an inactive dataset.
class TCacheModelOptions : public TPersistent {
  RUNTIME_CLASS(TCacheModelOptions, TPersistent)
 public:
  static constexpr Integer DefaultBufferChunks = 32;
  static constexpr Integer LimitedMinBufferChunks = 100;

  explicit TCacheModelOptions(TTRMCustomDataSet* owner);
  ~TCacheModelOptions() override;

  TCacheModelKind CacheModelKind() const { return FCacheModelKind; }
  // Switching to the limited model raises client error 75 when the dataset
  // cannot use it (unless it is being loaded).
  void SetCacheModelKind(TCacheModelKind value);
  Integer BufferChunks() const { return FBufferChunks; }
  // 0 or less becomes 32; below 100 becomes 100 in the limited model.
  void SetBufferChunks(Integer value);
  AnsiString PlanForDescSQLs;
  // Above 0: the number of blob streams whose contents stay loaded.
  Integer BlobCacheLimit = 0;

  // The window of the limited model; nullptr in the standard model.
  TLimitedCacheWindow* Window() const { return FWindow.get(); }

  void Assign(TPersistent* source) override;

 protected:
  TPersistent* GetOwner() const override;

 private:
  void CheckOwnerInactive() const;

  TTRMCustomDataSet* FOwner;
  TCacheModelKind FCacheModelKind = cmkStandard;
  Integer FBufferChunks = DefaultBufferChunks;
  std::unique_ptr<TLimitedCacheWindow> FWindow;
};

// Whether the dataset may use the limited cache model: no cached updates,
// an ORDER BY in the select, AutoCommit or one transaction for reading and
// updating, and no select parameter beginning with "NEW_".
bool CanUseLimitedCache(TTRMCustomDataSet* dataSet);
