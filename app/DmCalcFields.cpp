// The calculated display fields of the ledger data module: the texts of the
// official forms for every fetched row, and Section III of the year.
#include <array>
#include <utility>

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZUtils.h"
#include "app/YearTotals.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"

namespace {

const char* const kDividerText = "                ---";

Variant Value(TDataSet* d, const AnsiString& name) {
  return d->FieldByName(name)->Value();
}

AnsiString Text(TDataSet* d, const AnsiString& name) {
  return d->FieldByName(name)->AsString();
}

void SetText(TDataSet* d, const AnsiString& name, const AnsiString& text) {
  d->FieldByName(name)->SetAsString(text);
}

// A Null and an unassigned variant both clear the field, so a missing value stays NULL in the
// calculated field instead of turning into zero or an empty text.
void SetValue(TField* field, const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value))
    field->Clear();
  else
    field->SetValue(value);
}

void SetValue(TDataSet* d, const AnsiString& name, const Variant& value) {
  SetValue(d->FieldByName(name), value);
}

AnsiString Amount(const Variant& value) {
  return AmountText(value, 2, " ");
}

// The data rows on screen ask for a two-digit year and the printed qPR_OSSDS and qPR_TORGS rows
// for a four-digit one; only the format differs between the callers.
AnsiString DocumentText(TDataSet* d, const char* date, const char* number, const char* format) {
  return DateNumberText(Value(d, date), Value(d, number), 12, format);
}

// DT and KT by the kind of entry: income is a debit, the given kinds are a
// credit, anything else neither.
void SetDebitCredit(TField* oper, TField* summa, TField* dt, TField* kt,
                    const AnsiString& creditKinds) {
  // The kind is looked for as a substring of creditKinds: "o" is a credit under "ko" but neither
  // side under "k". The test for an empty kind keeps such a row out of both columns whatever Pos
  // answers for an empty text.
  const AnsiString kind = oper->AsString();
  const Variant amount = summa->Value();
  const bool debit = kind == "d";
  const bool credit = !kind.empty() && !debit && Pos(kind, creditKinds) > 0;
  // Both targets are written on each call, so the side that does not apply becomes NULL and cannot
  // keep an earlier amount.
  SetValue(dt, debit ? amount : Null());
  SetValue(kt, credit ? amount : Null());
}

void SetDebitCredit(TDataSet* d, const AnsiString& creditKinds) {
  SetDebitCredit(d->FieldByName("OPER"), d->FieldByName("SUMMA"), d->FieldByName("DT"),
                 d->FieldByName("KT"), creditKinds);
}

void SetDebitCreditTexts(TDataSet* d) {
  // DT and KT have to be filled first, because the two texts below are made by reading them back.
  SetDebitCredit(d, "k");
  SetText(d, "DT_G", Amount(Value(d, "DT")));
  SetText(d, "KT_G", Amount(Value(d, "KT")));
}

// The sum of the money fields, or NULL when any of them is NULL.
void SetSumOrNull(TDataSet* d, const AnsiString& target, std::initializer_list<const char*> names) {
  Currency sum;
  for (const char* name : names) {
    TField* field = d->FieldByName(name);
    // The first NULL ends the work: 100, NULL and 50 leave the target NULL, not 150. A partial sum
    // is never stored.
    if (field->IsNull()) {
      d->FieldByName(target)->Clear();
      return;
    }
    sum += field->AsCurrency();
  }
  d->FieldByName(target)->SetAsCurrency(sum);
}

// A dividing row: the document or name column shows dashes, the quarter
// column the row's quarter, and the other texts stay empty.
void SetDividerTexts(TDataSet* d, const char* textField, const char* quarterField,
                     const char* quarter, std::initializer_list<const char*> emptyTexts) {
  SetText(d, textField, kDividerText);
  SetText(d, quarterField, Text(d, quarter));
  // A dividing row gets the fixed status 0, while the ordinary rows copy their own STS into STS_G.
  d->FieldByName("STS_G")->SetAsInteger(0);
  for (const char* name : emptyTexts)
    SetText(d, name, "");
}

// The content of the operation: the operation, the basis and the client
// joined by " / ", leaving out the parts an entry does not have (an entry
// without a basis still shows its operation and client in the book). The
// patent book has no kind of entry.
AnsiString ReportContent(const TDm::TBookReportFields& f) {
  // Oper is a null pointer when the dataset has no such column, so it is tested before the kind is
  // read. Kind "o" gets this fixed text, and its operation, basis and client are ignored.
  if (f.Oper && f.Oper->AsString() == "o")
    return "Расходы на ОС и НМА"_a;
  AnsiString content;
  for (TField* field : {f.OperaNamep, f.Osnov, f.KlienNamep}) {
    AnsiString part = field->AsString();
    if (part.empty())
      continue;
    // The separator is added only when something already stands before it, so "A", an empty basis
    // and "C" give "A / C", with no doubled or leading slash.
    if (content.empty()) {
      content = std::move(part);
    } else {
      content += " / ";
      content += part;
    }
  }
  return content;
}

// The date as FormatDateVar gives it with "dd.mm.yy", empty for no date.
AnsiString ShortDateText(const TField* date) {
  if (date->IsNull())
    return AnsiString();
  Word year;
  Word month;
  Word day;
  DecodeDate(date->AsDateTime(), year, month, day);
  // Only the last two digits of the year are kept: 2005 gives 5, printed as "05". With day, month
  // and year all below 100, the quotient and remainder by ten are single digits, so 7 March 2005
  // becomes "07.03.05".
  const Word yy = year % 100;
  return {static_cast<char>('0' + day / 10),   static_cast<char>('0' + day % 10),   '.',
          static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10), '.',
          static_cast<char>('0' + yy / 10),    static_cast<char>('0' + yy % 10)};
}

void SetReportBookTexts(const TDm::TBookReportFields& f) {
  f.DataG->SetAsString(ShortDateText(f.Data));
  AnsiString content = ReportContent(f);
  // With all parts empty, SODER_G is cleared to NULL rather than set to an empty text.
  if (content.empty())
    f.SoderG->Clear();
  else
    f.SoderG->SetAsString(content);
}

// Builds a field name with the number padded to three digits: 'G' and 20 give "G020", 'S' and 160
// give "S160". The line must have at most three digits, or the padding count would fall below
// zero.
AnsiString LineName(char prefix, int line) {
  AnsiString digits = IntToStr(line);
  return AnsiString(1, prefix) + AnsiString(3 - digits.size(), '0') + digits;
}

double FloatOrZero(TDataSet* d, const AnsiString& name) {
  TField* field = d->FieldByName(name);
  return field->IsNull() ? 0.0 : field->AsFloat();
}

void SetSlots(TDataSet* d, int firstLine, const std::array<TLossSlot, kLossLines>& lineSlots) {
  for (int k = 0; k < kLossLines; ++k) {
    int line = firstLine + 10 * k;
    SetText(d, LineName('G', line) + "_G", lineSlots[k].Year);
    SetText(d, LineName('S', line) + "_G", lineSlots[k].Amount);
  }
}

}  // namespace

// Runs a statement on the core module's shared query and returns the columns of its first row in
// select order. Whatever that query had open is closed first, so a caller must not be in the
// middle of reading it. An SQL sum over no rows is NULL and comes back as 0.0.
std::vector<double> ScratchSums(const AnsiString& statement) {
  TpTRMDataSet* q = QZDm->q;
  q->Close();
  q->SelectSQL()->SetText(statement);
  std::vector<double> sums;
  TryFinally(
      [&] {
        q->Open();
        for (Integer i = 0; i < q->Fields()->Count(); ++i) {
          TField* field = q->Fields()->Fields(i);
          sums.push_back(field->IsNull() ? 0.0 : field->AsFloat());
        }
      },
      [&] { q->Close(); });
  return sums;
}

double ScratchSum(const AnsiString& statement) {
  return ScratchSums(statement).at(0);
}

AnsiString TDm::QuarterMark(const Variant& quarter, const Variant& date) const {
  // The mark "#" means that the date disagrees with the row's quarter or with the current year.
  // With YearGod "2024", an entry dated in 2023 is marked even if its quarter agrees.
  if (VarToStr(quarter) != QuarterOfDate(date))
    return "#";
  return YearOfDate(date) != YearGod ? "#" : "";
}

void TDm::qORVEKCalcFields(TDataSet* d) {
  // Dividing rows leave here, before the ordinary texts could overwrite the dashes; DT and KT are
  // not touched for them.
  if (Text(d, "DELIT") == "*") {
    SetDividerTexts(d, "DOK_G", "KV_G", "KV",
                    {"KLIEN_G", "OPERA_G", "NU_G", "DT_G", "KT_G", "OSNOV_G"});
    return;
  }
  SetText(d, "DOK_G", DocumentText(d, "DATA", "DOKU", "dd.mm.yy"));
  SetText(d, "KLIEN_G", Text(d, "KLIEN"));
  SetText(d, "OPERA_G", Text(d, "OPERA"));
  SetText(d, "NU_G", Text(d, "NU"));
  SetText(d, "OSNOV_G", Text(d, "OSNOV"));
  SetDebitCreditTexts(d);
  SetText(d, "KV_G", QuarterMark(Value(d, "KV"), Value(d, "DATA")));
  SetValue(d, "STS_G", Value(d, "STS"));
}

void TDm::qBUF_ORVEKCalcFields(TDataSet* d) {
  SetText(d, "DOK_G", DocumentText(d, "DATA", "DOKU", "dd.mm.yy"));
  SetDebitCreditTexts(d);
}

void TDm::qOSNMACalcFields(TDataSet* d) {
  if (Text(d, "DELIT") == "*") {
    SetDividerTexts(
        d, "NAMEP_G", "KV_G", "KV",
        {"DAT_O_G", "DAT_B_G", "STOIM_G", "OSTAT_G", "DOL_KVA_G", "SUM_KVA_G", "NU_G", "L_SUM_G"});
    return;
  }
  // An asset row shows no quarter of its own; in this list KV_G carries a quarter only on the
  // dividing rows.
  SetText(d, "KV_G", "");
  SetText(d, "NAMEP_G", Text(d, "NAMEP"));
  SetText(d, "DAT_O_G", FormatDateVar(Value(d, "DAT_O"), "dd.mm.yy", true));
  SetText(d, "DAT_B_G", FormatDateVar(Value(d, "DAT_B"), "dd.mm.yy", true));
  for (const char* name : {"STOIM", "OSTAT", "SUM_KVA"})
    SetText(d, AnsiString(name) + "_G", Amount(Value(d, name)));
  SetText(d, "DOL_KVA_G", AmountOrBlank(Value(d, "DOL_KVA")));
  SetText(d, "NU_G", Text(d, "NU"));
  AnsiString mode = Text(d, "L_SUM");
  // Modes "o" and "u" both show as "a"; any other mode, or none, shows nothing.
  SetText(d, "L_SUM_G", mode == "o" || mode == "u" ? "a" : "");
  SetValue(d, "STS_G", Value(d, "STS"));
}

// Fills the texts that qOSSDS and qTORGS have in common. False means a dividing row, and the
// callers then skip their amounts.
bool TDm::SetQuarterEntryTexts(TDataSet* d) const {
  if (Text(d, "DLT") == "*") {
    SetDividerTexts(d, "DOK_G", "KVA_G", "KVA", {});
    return false;
  }
  SetText(d, "KVA_G", QuarterMark(Value(d, "KVA"), Value(d, "DAT")));
  SetText(d, "DOK_G", DocumentText(d, "DAT", "DOK", "dd.mm.yy"));
  SetText(d, "PER_G", Text(d, "PER"));
  SetText(d, "NU_G", Text(d, "NU"));
  SetValue(d, "STS_G", Value(d, "STS"));
  return true;
}

void TDm::qOSSDSCalcFields(TDataSet* d) {
  if (!SetQuarterEntryTexts(d))
    return;
  for (const char* name : {"OPS", "OVN", "OMS", "ONS", "VVN", "ODS"})
    SetText(d, AnsiString(name) + "_G", Amount(Value(d, name)));
  // The total is taken from the source fields, not from the texts made above, and stays NULL if
  // one of the six is NULL.
  SetSumOrNull(d, "ITG", {"OPS", "OVN", "OMS", "ONS", "VVN", "ODS"});
}

void TDm::qTORGSCalcFields(TDataSet* d) {
  if (SetQuarterEntryTexts(d))
    SetText(d, "UPL_G", Amount(Value(d, "UPL")));
}

// Looks the fields up by name once, so that the report handlers can work through pointers. The
// first six must exist; the last four are optional and null when the dataset lacks them. The
// pointers are good only as long as the dataset keeps these field objects.
TDm::TBookReportFields::TBookReportFields(TDataSet* d)
    : Data(d->FieldByName("DATA")),
      OperaNamep(d->FieldByName("OPERA_NAMEP")),
      Osnov(d->FieldByName("OSNOV")),
      KlienNamep(d->FieldByName("KLIEN_NAMEP")),
      DataG(d->FieldByName("DATA_G")),
      SoderG(d->FieldByName("SODER_G")),
      Oper(d->FindField("OPER")),
      Summa(d->FindField("SUMMA")),
      Dt(d->FindField("DT")),
      Kt(d->FindField("KT")) {}

void TDm::qPR_ORVEKCalcFields(const TBookReportFields& f) {
  SetReportBookTexts(f);
  // Here "o" counts as a credit besides "k", unlike in qORVEK: an entry of kind "o" for 500 puts
  // 500 into KT. All four optional fields must be present, as they are used without a test.
  SetDebitCredit(f.Oper, f.Summa, f.Dt, f.Kt, "ko");
}

void TDm::qPR_ORVEK_PCalcFields(const TBookReportFields& f) {
  SetReportBookTexts(f);
}

void TDm::qPR_OSNMACalcFields(TDataSet* d) {
  // The suffix is added to the source name as it stands, so the text of DAT_G goes to DAT_G_G.
  for (const char* name : {"DAT_O", "DAT_G", "DAT_B", "DAT_REA"})
    SetText(d, AnsiString(name) + "_G", FormatDateVar(Value(d, name), "dd.mm.yy", false));
  for (const char* name : {"STOIM", "OSTAT", "SUM_KVA", "SUM_PER", "SUM_PRED", "SUM_POSL"})
    SetText(d, AnsiString(name) + "_G", Amount(Value(d, name)));
  for (const char* name : {"DOL_PER", "DOL_KVA"})
    SetText(d, AnsiString(name) + "_G", AmountOrBlank(Value(d, name)));
}

void TDm::qPR_OSSDSCalcFields(TDataSet* d) {
  SetText(d, "DOK_G", DocumentText(d, "DAT", "DOK", "dd.mm.yyyy"));
  SetSumOrNull(d, "ITG", {"OPS", "OVN", "OMS", "ONS", "VVN", "ODS"});
}

void TDm::qPR_TORGSCalcFields(TDataSet* d) {
  SetText(d, "DOK_G", DocumentText(d, "DAT", "DOK", "dd.mm.yyyy"));
}

// Gathers the year's sums and stored loss lines, lets ComputeYearTotals work them out, and spreads
// the result over the form's fields. The sums are selected by the module's YearNmr, not by a key
// read from the row.
void TDm::qGODCalcFields(TDataSet* d) {
  AnsiString key = VarToStr(YearNmr);
  TYearTotalsInput input;
  // Income and expenses of the book in one pass over the year's entries.
  const std::vector<double> book = ScratchSums(
      "select sum(case when OPER = 'd' then SUMMA end), sum(case when OPER = 'k' then SUMMA end) "
      "from ORVEK where (NU <> '*') and (GOD_NMR = '" +
      key + "')");
  // The indexes follow the select list: 0 is the sum of kind "d", 1 that of kind "k". Entries of
  // other kinds fall out of both, since a case without else gives NULL and sum passes over it.
  input.Income = book.at(0);
  // Asset write-offs are added to the book's expenses: 300 from ORVEK and 50 from OSNMA make 350.
  input.Expenses =
      book.at(1) +
      ScratchSum("select sum(SUM_KVA) from OSNMA where (NU <> '*') and (GOD_NMR = '" + key + "')");
  // Under AgriculturalYearTotals the stored SRAZN is left out of the calculation by passing zero.
  input.SRAZN = AgriculturalYearTotals ? 0.0 : FloatOrZero(d, "SRAZN");
  for (int k = 0; k < kLossLines; ++k)
    input.Stored[k] = {Text(d, LineName('G', 20 + 10 * k)),
                       FloatOrZero(d, LineName('S', 20 + 10 * k))};
  input.CurrentYear = YearGod;

  TYearTotals totals = ComputeYearTotals(input);
  SetText(d, "S010_G", totals.S010);
  SetText(d, "S120_G", totals.S120);
  SetText(d, "S130_G", totals.S130);
  SetText(d, "S140_G", totals.S140);
  SetText(d, "S150_G", totals.S150);
  for (int k = 0; k < kLossLines; ++k) {
    int line = 160 + 10 * k;
    // An absent carried line writes nothing to its pair of plain fields. A present one at k = 1
    // goes to G170 and S170.
    if (const std::optional<TLossLine>& carried = totals.Carried[k]) {
      SetText(d, LineName('G', line), carried->Year);
      d->FieldByName(LineName('S', line))->SetAsFloat(carried->Amount);
    }
  }
  // The display texts are written for every slot, also where no carried line was stored above.
  SetSlots(d, 20, totals.StoredSlots);
  SetSlots(d, 160, totals.CarriedSlots);
}
