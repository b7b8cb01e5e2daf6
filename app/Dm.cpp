/*
 * Builds the ledger's datasets from compact column strings and gives them their SQL. The TDm
 * constructor passes each string to AddDataSet, which makes the persistent fields and the select
 * and refresh texts. It then adds the report links and hooks up the handlers of the calculated
 * fields. The statements that write come later, when OnCreate runs DataModuleCreate, which also
 * puts most writable datasets under edit locking. Connection and transactions are taken from QZDm,
 * so that module must exist before this one is constructed.
 */
#include "app/Dm.h"

#include <algorithm>
#include <sstream>

#include "app/QZDm.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/TRMFields.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDBSet.h"

// The constructor does not set this pointer, so whoever creates the module must. The destructor
// clears it only when it points at the module being destroyed.
TDm* Dm = nullptr;

namespace {

// Columns are written "NAME:K" with the kind K: S<size> text, I integer,
// D date, T timestamp, F float, M money (two decimals), B Boolean.
const char* const kS_OFFIC =
    "LICO:S2 NAMEP:S90 INN:S12 KPP:S9 OKPO:S11 ADRES:S90 R_SCH:S270 L_STR:S1 L_TIT:S1 "
    "PROGR:S5 VER:D";
// The order counts here: once the mark DELIT is skipped, NMR must come first, because
// SetStatements drops the first written column from the update. Of these 13 columns the insert
// writes 12 and the update 11.
const char* const kORVEK =
    "DELIT:S1 NMR:I GOD_NMR:I KV:S1 OPER:S1 KLIEN:S20 OPERA:S20 DATA:D DOKU:S12 SUMMA:M "
    "OSNOV:S240 NU:S1 STS:I";
const char* const kS_OPERA = "NMR:I OPERA:S20 NAMEP:S90 STS:S1";
const char* const kS_KLIEN = "NMR:I KLIEN:S20 NAMEP:S90 STS:S1";
const char* const kS_OSNOV = "NMR:I OSNOV:S30 NAMEP:S240 STS:S1";
const char* const kOSNMA =
    "DELIT:S1 NMR:I GOD_NMR:I KV:S1 NAMEP:S120 DAT_O:D DAT_G:D DAT_B:D STOIM:M SROK:S3 OSTAT:M "
    "KVA:S1 DOL_PER:F DOL_KVA:F SUM_KVA:M SUM_PER:M SUM_PRED:M SUM_POSL:M DAT_REA:D NU:S1 "
    "L_SUM:S1 STS:I";
// Serves both qS_GOD and qGOD. A column added here but not to kS_GODWritten below would be read
// and shown, yet left out of the insert and update.
const char* const kS_GOD =
    "NMR:I NAMEV:S20 GOD:S4 DAT_K:D SRAZN:F G020:S4 G030:S4 G040:S4 G050:S4 G060:S4 G070:S4 "
    "G080:S4 G090:S4 G100:S4 G110:S4 S020:F S030:F S040:F S050:F S060:F S070:F S080:F S090:F "
    "S100:F S110:F DOK_P:S13 SUBRF:S45 OKATO:S11 DAT_F:D DAT_T:D SLD:F STS:S1";
// The year's columns as its statements write them: each loss line's year
// beside its amount.
const char* const kS_GODWritten =
    "NMR:I NAMEV:S20 GOD:S4 DAT_K:D SRAZN:F G020:S4 S020:F G030:S4 S030:F G040:S4 S040:F "
    "G050:S4 S050:F G060:S4 S060:F G070:S4 S070:F G080:S4 S080:F G090:S4 S090:F G100:S4 S100:F "
    "G110:S4 S110:F DOK_P:S13 SUBRF:S45 OKATO:S11 DAT_F:D DAT_T:D SLD:F STS:S1";
const char* const kPR_ORVEK =
    "OPER:S1 KLIEN:S20 OPERA:S20 DATA:D DOKU:S12 SUMMA:M OSNOV:S240 PP:I OPERA_NAMEP:S90 "
    "KLIEN_NAMEP:S90";
const char* const kPR_OSNMA =
    "KV:S1 NAMEP:S120 DAT_O:D DAT_G:D DAT_B:D STOIM:M SROK:S3 OSTAT:M KVA:S1 DOL_PER:F "
    "DOL_KVA:F SUM_KVA:M SUM_PER:M SUM_PRED:M SUM_POSL:M DAT_REA:D PP:I";
const char* const kBUF_ORVEK = "NMR:I OPER:S1 KLIEN:S20 DATA:D DOKU:S12 SUMMA:M OSNOV:S240 STS:S1";
const char* const kPR_ORVEK_P =
    "KLIEN:S20 OPERA:S20 DATA:D DOKU:S12 SUMMA:M OSNOV:S240 KLIEN_NAMEP:S90 OPERA_NAMEP:S90";
// DLT stands last, so NMR is the first column as it is. DLT is left out of the written columns but
// not out of the refresh select, so OSSDS_REF has to return it; the same holds for kTORGS and
// TORGS_REF.
const char* const kOSSDS =
    "NMR:I NMG:I KVA:S1 DAT:D DOK:S12 PER:S26 OPS:M OVN:M OMS:M ONS:M VVN:M ODS:M NU:S1 STS:I "
    "DLT:S1";
const char* const kPR_OSSDS =
    "NMR:I NMG:I KVA:S1 DAT:D DOK:S12 PER:S26 OPS:M OVN:M OMS:M ONS:M VVN:M ODS:M NU:S1 STS:I "
    "NPP:I";
const char* const kTORGS = "NMR:I NMG:I KVA:S1 DAT:D DOK:S12 PER:S26 UPL:M NU:S1 STS:I DLT:S1";
const char* const kPR_TORGS = "NMR:I NMG:I KVA:S1 DAT:D DOK:S12 PER:S26 UPL:M NU:S1 STS:I NPP:I";

// The calculated fields.
const char* const kORVEKCalc =
    "DOK_G:S21 KLIEN_G:S20 OPERA_G:S20 NU_G:S1 DT:M KT:M DT_G:S18 KT_G:S18 OSNOV_G:S240 KV_G:S1 "
    "STS_G:I _data_:B";
const char* const kBUF_ORVEKCalc = "DOK_G:S21 DT:M KT:M DT_G:S18 KT_G:S18 _data_:B";
const char* const kOSNMACalc =
    "KV_G:S1 NAMEP_G:S120 DAT_O_G:S15 DAT_B_G:S15 STOIM_G:S15 OSTAT_G:S15 DOL_KVA_G:S15 "
    "SUM_KVA_G:S15 NU_G:S1 L_SUM_G:S1 STS_G:I _data_:B";
const char* const kOSSDSCalc =
    "KVA_G:S1 DOK_G:S21 PER_G:S26 OPS_G:S18 OVN_G:S18 OMS_G:S18 ONS_G:S18 VVN_G:S18 ODS_G:S18 "
    "ITG:M NU_G:S1 STS_G:I _data_:B";
const char* const kTORGSCalc = "KVA_G:S1 DOK_G:S21 PER_G:S26 UPL_G:S18 NU_G:S1 STS_G:I _data_:B";
const char* const kPR_ORVEKCalc = "DATA_G:S8 SODER_G:S500 DT:M KT:M _data_:B";
const char* const kPR_ORVEK_PCalc = "DATA_G:S8 SODER_G:S500 _data_:B";
// Used for the first quarter's asset report only. The names are those of kPR_OSNMACalc, so one
// handler can fill all four datasets; only the sizes differ, 8 for dates and 18 for amounts
// instead of 15 throughout.
const char* const kPR_OSNMA1Calc =
    "DAT_O_G:S8 DAT_G_G:S8 DAT_B_G:S8 STOIM_G:S18 OSTAT_G:S18 DOL_PER_G:S18 DOL_KVA_G:S18 "
    "SUM_KVA_G:S18 SUM_PER_G:S18 SUM_PRED_G:S18 SUM_POSL_G:S18 DAT_REA_G:S8";
const char* const kPR_OSNMACalc =
    "DAT_O_G:S15 DAT_G_G:S15 DAT_B_G:S15 STOIM_G:S15 OSTAT_G:S15 DOL_PER_G:S15 DOL_KVA_G:S15 "
    "SUM_KVA_G:S15 SUM_PER_G:S15 SUM_PRED_G:S15 SUM_POSL_G:S15 DAT_REA_G:S15";
const char* const kPR_OSSDSCalc = "DOK_G:S26 ITG:M _data_:B";
const char* const kPR_TORGSCalc = "DOK_G:S26 _data_:B";
// Belongs to qGOD alone; qS_GOD reads the same table columns without these. The first two rows
// hold calculated years and amounts, the names ending in _G texts of up to 18 characters.
const char* const kGODCalc =
    "G160:S4 G170:S4 G180:S4 G190:S4 G200:S4 G210:S4 G220:S4 G230:S4 G240:S4 G250:S4 "
    "S160:F S170:F S180:F S190:F S200:F S210:F S220:F S230:F S240:F S250:F "
    "S010_G:S18 G020_G:S18 S020_G:S18 G030_G:S18 S030_G:S18 G040_G:S18 S040_G:S18 G050_G:S18 "
    "S050_G:S18 G060_G:S18 S060_G:S18 G070_G:S18 S070_G:S18 G080_G:S18 S080_G:S18 G090_G:S18 "
    "S090_G:S18 G100_G:S18 S100_G:S18 G110_G:S18 S110_G:S18 S120_G:S18 S130_G:S18 S140_G:S18 "
    "S150_G:S18 G160_G:S18 S160_G:S18 G170_G:S18 S170_G:S18 G180_G:S18 S180_G:S18 G190_G:S18 "
    "S190_G:S18 G200_G:S18 S200_G:S18 G210_G:S18 S210_G:S18 G220_G:S18 S220_G:S18 G230_G:S18 "
    "S230_G:S18 G240_G:S18 S240_G:S18 G250_G:S18 S250_G:S18";

// One word of a column string after parsing: "KLIEN:S20" becomes the name KLIEN, the kind S and
// the size 20.
struct TColumnSpec {
  AnsiString Name;
  char Kind;
  // Zero when the word has no digits after its kind. MakeField uses it for text only; money sets
  // its own two decimals.
  Integer Size;
};

// Words are split at white space, so a list written as several adjacent literals needs a space at
// the end of each piece but the last, or two columns would run together. Each word must hold a
// colon and a kind letter. An empty string gives an empty list, which is how a dataset goes
// without calculated fields.
std::vector<TColumnSpec> ParseColumns(const char* columns) {
  std::vector<TColumnSpec> specs;
  std::istringstream words(columns);
  std::string word;
  while (words >> word) {
    size_t colon = word.find(':');
    // Skips the colon and the kind letter. For "NMR:I" the colon is at 3 and the start is 5, the
    // length of the word, where substr still answers an empty text rather than throwing.
    AnsiString size = word.substr(colon + 2);
    specs.push_back({word.substr(0, colon), word[colon + 1], size.empty() ? 0 : StrToInt(size)});
  }
  return specs;
}

// The names of `columns` but those in `skipped`.
std::vector<AnsiString> ColumnNames(const char* columns,
                                    std::initializer_list<const char*> skipped) {
  // The names left over keep their order in `columns`. SetStatements and DataModuleCreate depend
  // on that, since both drop columns by position.
  std::vector<AnsiString> names;
  for (const TColumnSpec& spec : ParseColumns(columns))
    if (std::none_of(skipped.begin(), skipped.end(),
                     [&](const char* name) { return spec.Name == name; }))
      names.push_back(spec.Name);
  return names;
}

// The columns the insert and update statements write: all but the
// dividing-row marks.
std::vector<AnsiString> WrittenColumnNames(const char* columns) {
  return ColumnNames(columns, {"DELIT", "DLT"});
}

// Puts the separator between items only: A and B with ", " give "A, B". An empty list gives an
// empty text.
AnsiString Join(const std::vector<AnsiString>& items, const AnsiString& separator) {
  AnsiString text;
  for (size_t i = 0; i < items.size(); ++i)
    text += (i ? separator : AnsiString()) + items[i];
  return text;
}

// The new field has the dataset as its owner but is not yet one of its fields; AddFields joins it
// after setting its kind.
TField* MakeField(TpTRMDataSet* dataSet, const TColumnSpec& spec) {
  TField* field = nullptr;
  switch (spec.Kind) {
    case 'S': {
      auto* text = new TTRMStringField(dataSet);
      text->SetSize(spec.Size);
      field = text;
      break;
    }
    case 'I':
      field = new TTRMIntegerField(dataSet);
      break;
    case 'D':
      field = new TTRMDateField(dataSet);
      break;
    case 'T':
      field = new TTRMDateTimeField(dataSet);
      break;
    case 'F':
      field = new TTRMFloatField(dataSet);
      break;
    case 'M': {
      auto* money = new TTRMBCDField(dataSet);
      // For a BCD field the size is the number of decimals, not a length as for text.
      money->SetSize(2);
      money->RoundByScale = true;
      field = money;
      break;
    }
    case 'B':
      field = new TTRMBooleanField(dataSet);
      break;
    default:
      // A mistyped kind letter stops the module's constructor here, before any field object was
      // made for that column.
      throw Exception("Unknown column kind in " + spec.Name);
  }
  field->SetFieldName(spec.Name);
  // Many datasets share column names, so the component name carries the dataset's as a prefix: NMR
  // becomes qORVEKNMR in one and qOSNMANMR in another. The dataset must therefore have its own
  // name before its fields are made.
  field->SetName(dataSet->Name() + spec.Name);
  return field;
}

void AddFields(TpTRMDataSet* dataSet, const char* columns, TFieldKind kind) {
  for (const TColumnSpec& spec : ParseColumns(columns)) {
    TField* field = MakeField(dataSet, spec);
    field->SetFieldKind(kind);
    field->SetDataSet(dataSet);
    // A field takes its dataset's empty-to-NULL setting as it joins it, and
    // the dataset's setting is still the default here: a text the user
    // clears is stored as the empty text, never NULL.
    if (auto* text = dynamic_cast<TTRMStringField*>(field))
      text->EmptyStrToNull = false;
  }
}

// `call` is whatever follows FROM, a bare name or a procedure with its parameters. For qS_OPERA
// the result is "SELECT NMR, OPERA, NAMEP, STS FROM S_OPERA_SEL(:STS_)".
AnsiString SelectStatement(const std::vector<AnsiString>& names, const AnsiString& call) {
  return "SELECT " + Join(names, ", ") + " FROM " + call;
}

// Needs NMR as the first written column of `columns`. The insert keeps it, the update loses it
// from its set list, and both update and delete find their row by it.
void SetStatements(TpTRMDataSet* dataSet, const AnsiString& table, const char* columns) {
  std::vector<AnsiString> names = WrittenColumnNames(columns);
  dataSet->InsertSQL()->SetText(InsertStatement(table, names));
  names.erase(names.begin());  // the key NMR is never updated
  dataSet->UpdateSQL()->SetText(UpdateStatement(table, names));
  dataSet->DeleteSQL()->SetText(DeleteStatement(table));
}

// Two users on one row: an edit first locks its row on the server and reads
// it again, so that nobody saves over a change they have not seen, and a
// second user's edit of the row is refused while the first one lasts. A
// row that the other user changed since it was shown is not edited at that
// key: the user sees the new values first. The
// lock goes with the save's commit; a cancelled edit gives it back (the
// dataset's own writes commit at once, so the update transaction holds
// nothing else then).
void ProtectEdits(TpTRMDataSet* dataSet) {
  // This is a copy of the options; the two additions count only once SetOptions hands it back.
  TpTRMDsOptions options = dataSet->Options();
  options.Include(poProtectedEdit);
  options.Include(poUseSelectForLock);
  dataSet->SetOptions(options);
  dataSet->OnLockError = [](TDataSet*, TLockStatus status, AnsiString& message, TDataAction&) {
    // The message is passed by reference, so assigning it replaces the text that the dataset
    // reports for the failed lock.
    message = LockErrorText(status, message, *QZDm->db);
  };
  auto giveRowBack = [dataSet](TDataSet*) {
    TTRMTransaction* transaction = dataSet->UpdateTransaction();
    // With AutoCommit off, the update transaction could hold earlier saves not yet committed, and
    // a rollback would lose them. The dataset and its transaction are looked at when the event
    // comes, not when the handler is set.
    if (dataSet->AutoCommit && transaction->Active())
      transaction->RollBack();
  };
  dataSet->AfterCancel = giveRowBack;
  // The row changed since the card showed it: the key that started the
  // edit was meant for the old values, so the edit does not start; the
  // card shows the new values, and the next key starts it from them.
  dataSet->OnRecordChangedBeforeEdit = [giveRowBack](TDataSet* changed) {
    // The lock must go before the throw: no edit has begun, so there will be no cancel to run
    // AfterCancel and release the row.
    giveRowBack(changed);
    throw Exception(RecordChangedText());
  };
}

}  // namespace

// Every parameter bears its column's name, which is also the name of the field that AddFields made
// for it.
AnsiString InsertStatement(const AnsiString& table, const std::vector<AnsiString>& columns) {
  std::vector<AnsiString> params;
  for (const AnsiString& column : columns)
    params.push_back(":" + column);
  return " insert into " + table + " (   " + Join(columns, ", ") + ") values (   " +
         Join(params, ", ") + ")";
}

// With withKey false the statement changes every row of the table, so it suits only a table meant
// to hold a single row. An empty column list would leave nothing after "set".
AnsiString UpdateStatement(const AnsiString& table, const std::vector<AnsiString>& columns,
                           bool withKey) {
  std::vector<AnsiString> assignments;
  for (const AnsiString& column : columns)
    assignments.push_back(column + " = :" + column);
  return " update " + table + "   set " + Join(assignments, ",       ") +
         (withKey ? "  where (NMR = :NMR)" : "");
}

AnsiString DeleteStatement(const AnsiString& table) {
  return " delete from " + table + "  where (NMR = :NMR)";
}

// The order of the steps matters: datasets get their fields first, then the report links copy the
// field names, and the book reports' handlers look their fields up. The order of the AddDataSet
// calls is also the order of DataSets().
TDm::TDm(TComponent* owner) : TDataModule(owner) {
  SetName("Dm");
  // This column list has no NMR, so there is no key to refresh a single row by, and the refresh
  // text stays empty.
  qS_OFFIC = AddDataSet("qS_OFFIC", kS_OFFIC, "S_OFFIC_REF", "");
  dsS_OFFIC = AddSource("dsS_OFFIC", qS_OFFIC);
  qORVEK = AddDataSet("qORVEK", kORVEK, "ORVEK_SEL(:GOD_NMR_, :DF_, :DT_, :KLIEN_, :OPERA_, :STS_)",
                      "ORVEK_REF(:NMR)", kORVEKCalc);
  dsORVEK = AddSource("dsORVEK", qORVEK);
  qS_OPERA = AddDataSet("qS_OPERA", kS_OPERA, "S_OPERA_SEL(:STS_)", "S_OPERA_REF(:NMR)");
  dsS_OPERA = AddSource("dsS_OPERA", qS_OPERA);
  qS_KLIEN = AddDataSet("qS_KLIEN", kS_KLIEN, "S_KLIEN_SEL(:STS_)", "S_KLIEN_REF(:NMR)");
  dsS_KLIEN = AddSource("dsS_KLIEN", qS_KLIEN);
  qS_OSNOV = AddDataSet("qS_OSNOV", kS_OSNOV, "S_OSNOV_SEL(:STS_)", "S_OSNOV_REF(:NMR)");
  dsS_OSNOV = AddSource("dsS_OSNOV", qS_OSNOV);
  qOSNMA = AddDataSet("qOSNMA", kOSNMA, "OSNMA_SEL(:GOD_NMR_)", "OSNMA_REF(:NMR)", kOSNMACalc);
  dsOSNMA = AddSource("dsOSNMA", qOSNMA);
  qS_GOD = AddDataSet("qS_GOD", kS_GOD, "S_GOD_SEL", "S_GOD_REF(:NMR)");
  dsS_GOD = AddSource("dsS_GOD", qS_GOD);
  // Reads one year by key through the procedure that qS_GOD uses to refresh a row. It gets no
  // statements that write; its calculated fields supply the year totals for reports.
  qGOD = AddDataSet("qGOD", kS_GOD, "S_GOD_REF(:NMR_)", "", kGODCalc);
  // Holds the addresses of the four members, so that the loop can assign them by number: i = 0
  // fills qPR_ORVEK_1. The handler loop further down uses these arrays again.
  TpTRMDataSet** bookReports[] = {&qPR_ORVEK_1, &qPR_ORVEK_2, &qPR_ORVEK_3, &qPR_ORVEK_4};
  for (int i = 0; i < 4; ++i)
    *bookReports[i] = AddDataSet("qPR_ORVEK_" + IntToStr(i + 1), kPR_ORVEK,
                                 "PR_ORVEK(:T_, :GOD_NMR_, :KV_)", "", kPR_ORVEKCalc);
  TpTRMDataSet** assetReports[] = {&qPR_OSNMA_1, &qPR_OSNMA_2, &qPR_OSNMA_3, &qPR_OSNMA_4};
  for (int i = 0; i < 4; ++i)
    *assetReports[i] =
        AddDataSet("qPR_OSNMA_" + IntToStr(i + 1), kPR_OSNMA, "PR_OSNMA(:GOD_NMR_, :KV_)", "",
                   i == 0 ? kPR_OSNMA1Calc : kPR_OSNMACalc);
  qBUF_ORVEK =
      AddDataSet("qBUF_ORVEK", kBUF_ORVEK, "BUF_ORVEK_SEL", "BUF_ORVEK_REF(:NMR)", kBUF_ORVEKCalc);
  dsBUF_ORVEK = AddSource("dsBUF_ORVEK", qBUF_ORVEK);
  qPR_ORVEK_P =
      AddDataSet("qPR_ORVEK_P", kPR_ORVEK_P, "PR_ORVEK_P(:GOD_NMR_)", "", kPR_ORVEK_PCalc);
  // Created without a select text, which is set by hand below because this query calls no
  // procedure of the ledger.
  qCurrentTime = AddDataSet("qCurrentTime", "CURRENTTIME:T", "", "");
  qOSSDS = AddDataSet("qOSSDS", kOSSDS, "OSSDS_SEL(:NMG_)", "OSSDS_REF(:NMR)", kOSSDSCalc);
  dsOSSDS = AddSource("dsOSSDS", qOSSDS);
  TpTRMDataSet** insuranceReports[] = {&qPR_OSSDS_1, &qPR_OSSDS_2, &qPR_OSSDS_3, &qPR_OSSDS_4};
  for (int i = 0; i < 4; ++i)
    *insuranceReports[i] = AddDataSet("qPR_OSSDS_" + IntToStr(i + 1), kPR_OSSDS,
                                      "PR_OSSDS(:NMG_, :KVA_)", "", kPR_OSSDSCalc);
  qTORGS = AddDataSet("qTORGS", kTORGS, "TORGS_SEL(:NMG_)", "TORGS_REF(:NMR)", kTORGSCalc);
  dsTORGS = AddSource("dsTORGS", qTORGS);
  TpTRMDataSet** feeReports[] = {&qPR_TORGS_1, &qPR_TORGS_2, &qPR_TORGS_3, &qPR_TORGS_4};
  for (int i = 0; i < 4; ++i)
    *feeReports[i] = AddDataSet("qPR_TORGS_" + IntToStr(i + 1), kPR_TORGS, "PR_TORGS(:NMG_, :KVA_)",
                                "", kPR_TORGSCalc);

  // RDB$DATABASE is Firebird's system table with exactly one row, so the query returns the
  // server's time once.
  qCurrentTime->SelectSQL()->SetText(
      "select current_timestamp as CURRENTTIME\r\nfrom RDB$DATABASE");
  qCurrentTime->AutoCommit = false;
  qCurrentTime->DefaultFormats()->NumericDisplayFormat = TFormatFields::DefaultNumericDisplayFormat;
  // static_cast checks nothing at run time. It holds because the column has the kind T, for which
  // MakeField creates a date-time field; a change of that kind needs a change here.
  static_cast<TDateTimeField*>(qCurrentTime->FieldByName("CURRENTTIME"))
      ->SetDisplayFormat("dd.mm.yyyy hh:mm AMPM");

  // Each pair becomes a report link of the report engine (UserName = the
  // link's name, every field aliased under its own name); templates find
  // the links by their user names.
  ReportLinks = {{"ktxS_OFFIC", qS_OFFIC},
                 {"ktxORVEK", qORVEK},
                 {"ktxGOD", qGOD},
                 {"ktxPR_ORVEK_1", qPR_ORVEK_1},
                 {"ktxPR_ORVEK_2", qPR_ORVEK_2},
                 {"ktxPR_ORVEK_3", qPR_ORVEK_3},
                 {"ktxPR_ORVEK_4", qPR_ORVEK_4},
                 {"ktxPR_OSNMA_1", qPR_OSNMA_1},
                 {"ktxPR_OSNMA_2", qPR_OSNMA_2},
                 {"ktxPR_OSNMA_3", qPR_OSNMA_3},
                 {"ktxPR_OSNMA_4", qPR_OSNMA_4},
                 {"ktxPR_ORVEK_P", qPR_ORVEK_P},
                 {"ktxCurrentTime", qCurrentTime},
                 {"ktxPR_OSSDS_1", qPR_OSSDS_1},
                 {"ktxPR_OSSDS_2", qPR_OSSDS_2},
                 {"ktxPR_OSSDS_3", qPR_OSSDS_3},
                 {"ktxPR_OSSDS_4", qPR_OSSDS_4},
                 {"ktxPR_TORGS_1", qPR_TORGS_1},
                 {"ktxPR_TORGS_2", qPR_TORGS_2},
                 {"ktxPR_TORGS_3", qPR_TORGS_3},
                 {"ktxPR_TORGS_4", qPR_TORGS_4}};
  // Comes after all the datasets have been created, since the list holds their pointers and
  // AddReportLink reads their finished field lists.
  for (const auto& [linkName, dataSet] : ReportLinks)
    AddReportLink(linkName, dataSet);

  qORVEK->OnCalcFields = [this](TDataSet* d) { qORVEKCalcFields(d); };
  qBUF_ORVEK->OnCalcFields = [this](TDataSet* d) { qBUF_ORVEKCalcFields(d); };
  qOSNMA->OnCalcFields = [this](TDataSet* d) { qOSNMACalcFields(d); };
  qOSSDS->OnCalcFields = [this](TDataSet* d) { qOSSDSCalcFields(d); };
  qTORGS->OnCalcFields = [this](TDataSet* d) { qTORGSCalcFields(d); };
  qGOD->OnCalcFields = [this](TDataSet* d) { qGODCalcFields(d); };
  // The fields are looked up now and kept by value in the handler, which saves a search by name
  // for each row. Replacing a field of this dataset later would leave the handler with a dead
  // pointer.
  qPR_ORVEK_P->OnCalcFields = [this, fields = TBookReportFields(qPR_ORVEK_P)](TDataSet*) {
    qPR_ORVEK_PCalcFields(fields);
  };
  // One handler serves all four periods of a report. The book rows get a field set of their own
  // per dataset, while the other handlers receive the dataset as an argument.
  for (int i = 0; i < 4; ++i) {
    (*bookReports[i])->OnCalcFields = [this, fields = TBookReportFields(*bookReports[i])](
                                          TDataSet*) { qPR_ORVEKCalcFields(fields); };
    (*assetReports[i])->OnCalcFields = [this](TDataSet* d) { qPR_OSNMACalcFields(d); };
    (*insuranceReports[i])->OnCalcFields = [this](TDataSet* d) { qPR_OSSDSCalcFields(d); };
    (*feeReports[i])->OnCalcFields = [this](TDataSet* d) { qPR_TORGSCalcFields(d); };
  }

  // Until this handler has run, the datasets can read, but they have no insert, update or delete
  // statements and no edit locking.
  OnCreate = [this](TObject* sender) { DataModuleCreate(sender); };
}

TDm::~TDm() {
  // The datasets close before the module's other parts go.
  for (TpTRMDataSet* dataSet : FDataSets)
    delete dataSet;
  // Another module may already have taken the global pointer, and that one must keep it.
  if (Dm == this)
    Dm = nullptr;
}

// Answers a dataset that the module owns and lists in FDataSets; callers must not delete it.
// `select` and `refresh` are the texts after FROM, and an empty one leaves that statement unset.
TpTRMDataSet* TDm::AddDataSet(const AnsiString& name, const char* columns, const AnsiString& select,
                              const AnsiString& refresh, const char* calcFields) {
  auto* dataSet = new TpTRMDataSet(this);
  dataSet->SetName(name);
  dataSet->SetDatabase(QZDm->db);
  dataSet->SetTransaction(QZDm->trRead);
  // Reading and writing use separate transactions, so the rollback that gives back a row lock does
  // not end the one the open datasets read in.
  dataSet->SetUpdateTransaction(QZDm->trWrite);
  dataSet->AutoCommit = true;
  dataSet->SetFilterOptions({foCaseInsensitive});
  dataSet->DefaultFormats()->NumericDisplayFormat = "### ### ##0.00";
  if (!select.empty())
    dataSet->SelectSQL()->SetText(SelectStatement(ColumnNames(columns, {}), select));
  // The refresh procedures return no dividing-row mark of the book and the
  // assets.
  if (!refresh.empty())
    dataSet->RefreshSQL()->SetText(SelectStatement(ColumnNames(columns, {"DELIT"}), refresh));
  AddFields(dataSet, columns, fkData);
  AddFields(dataSet, calcFields, fkCalculated);
  // This list drives the prepare options in DataModuleCreate and the deletion in the destructor,
  // so a dataset created outside this method would miss both.
  FDataSets.push_back(dataSet);
  return dataSet;
}

void TDm::AddReportLink(const AnsiString& name, TpTRMDataSet* dataSet) {
  auto* link = new TktxDBDataset(this);
  link->SetName(name);
  link->SetUserName(name);
  // The report engine leaves the dataset open after a report. Closing is up to the code that
  // opened it, as ShowBookReport does in its final step, in reverse order.
  link->CloseDataSource = false;
  link->BCDToCurrency = false;
  // Runs over calculated fields as well as data fields, so templates can address both. SUMMA, for
  // example, is added as "SUMMA=SUMMA".
  for (Integer i = 0; i < dataSet->Fields()->Count(); ++i) {
    const AnsiString field = dataSet->Fields()->Fields(i)->FieldName();
    link->FieldAliases()->Add(field + "=" + field);
  }
  link->SetDataSet(dataSet);
}

TDataSource* TDm::AddSource(const AnsiString& name, TpTRMDataSet* dataSet) {
  auto* source = new TDataSource(this);
  source->SetName(name);
  source->SetDataSet(dataSet);
  return source;
}

// Completes the datasets for writing. The report datasets get only the prepare options, as they
// are never saved.
void TDm::DataModuleCreate(TObject*) {
  for (TpTRMDataSet* dataSet : FDataSets)
    dataSet->SetPrepareOptions(ProgramPrepareOptions);
  SetStatements(qBUF_ORVEK, "BUF_ORVEK", kBUF_ORVEK);
  SetStatements(qORVEK, "ORVEK", kORVEK);
  SetStatements(qOSNMA, "OSNMA", kOSNMA);
  SetStatements(qOSSDS, "OSSDS", kOSSDS);
  SetStatements(qTORGS, "TORGS", kTORGS);
  // Takes the list with each year beside its amount, although the fields were made from kS_GOD;
  // the parameters go by name, so the different order does no harm.
  SetStatements(qS_GOD, "S_GOD", kS_GODWritten);
  SetStatements(qS_KLIEN, "S_KLIEN", kS_KLIEN);
  std::vector<AnsiString> organisation = WrittenColumnNames(kS_OFFIC);
  // Cuts by position: 11 columns become 9. PROGR and VER must stay the last two of kS_OFFIC, or a
  // new column put after them would be dropped in their place and VER or PROGR written.
  organisation.resize(organisation.size() - 2);  // PROGR and VER stay as they are
  // Without a key in the table the update has no where clause. No insert or delete is set, so the
  // organisation's row can only be changed.
  qS_OFFIC->UpdateSQL()->SetText(UpdateStatement("S_OFFIC", organisation, false));
  SetStatements(qS_OPERA, "S_OPERA", kS_OPERA);
  SetStatements(qS_OSNOV, "S_OSNOV", kS_OSNOV);
  // Of the datasets given statements above, qBUF_ORVEK and qS_OFFIC are not in this list, so their
  // edits take no row lock first.
  for (TpTRMDataSet* dataSet :
       {qORVEK, qOSNMA, qOSSDS, qTORGS, qS_GOD, qS_KLIEN, qS_OPERA, qS_OSNOV})
    ProtectEdits(dataSet);
}
