// Every procedure takes the parameters and returns the columns, in order,
// that the program's statements and report templates name.
#include "platform/runtime/SysUtils.h"
#include "tests/app/schema/LedgerTest.h"

namespace {

// Pins the signature of each procedure in kShapes, so that a parameter or column renamed, added or
// moved in the schema shows up here. For each entry the test compares the built EXECUTE statement
// with Params, then prepares it and compares the names joined by ColumnNames with Columns. Nothing
// is executed, so even ZZ_CLEAR can stand in the table without touching data. A second test checks
// the type and length of the two name columns of the book report.
struct TShape {
  AnsiString Name;
  AnsiString Params;   // as the built EXECUTE statement lists them
  AnsiString Columns;  // the returned columns
};

// Shared by ORVEK_REF and ORVEK_SEL, which puts DELIT in front; an edit here changes what is
// expected of both.
const AnsiString kBook = "NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, STS";
const AnsiString kAssets =
    "NMR, GOD_NMR, KV, NAMEP, DAT_O, DAT_G, DAT_B, STOIM, SROK, OSTAT, KVA, DOL_PER, DOL_KVA, "
    "SUM_KVA, SUM_PER, SUM_PRED, SUM_POSL, DAT_REA, NU, L_SUM, STS";
// Here the dividing mark DLT comes last and belongs to the one-row procedure too, unlike DELIT in
// the book and asset lists.
const AnsiString kInsurance =
    "NMR, NMG, KVA, DAT, DOK, PER, OPS, OVN, OMS, ONS, VVN, ODS, NU, STS, DLT";
const AnsiString kTradeFee = "NMR, NMG, KVA, DAT, DOK, PER, UPL, NU, STS, DLT";
const AnsiString kYears =
    "NMR, NAMEV, GOD, DAT_K, SRAZN, G020, G030, G040, G050, G060, G070, G080, G090, G100, "
    "G110, S020, S030, S040, S050, S060, S070, S080, S090, S100, S110, DOK_P, SUBRF, OKATO, "
    "DAT_F, DAT_T, SLD, STS";
const AnsiString kBuffer = "NMR, OPER, KLIEN, DATA, DOKU, SUMMA, OSNOV, STS";
const AnsiString kFilter = "?GOD_NMR_, ?DF_, ?DT_, ?KLIEN_, ?OPERA_, ?STS_";
const AnsiString kSwap = "?NMR1_, ?NMR2_";

// Built from the strings above, which have to stay above it: objects of one source file are
// initialised from top to bottom.
const TShape kShapes[] = {
    {"S_OFFIC_REF", "", "LICO, NAMEP, INN, KPP, OKPO, ADRES, R_SCH, L_STR, L_TIT, PROGR, VER"},
    {"ORVEK_SEL", kFilter, "DELIT, " + kBook},
    {"ORVEK_REF", "?NMR_", kBook},
    {"OSNMA_SEL", "?GOD_NMR_", "DELIT, " + kAssets},
    {"OSNMA_REF", "?NMR_", kAssets},
    {"OSSDS_SEL", "?NMG_", kInsurance},
    {"OSSDS_REF", "?NMR_", kInsurance},
    {"TORGS_SEL", "?NMG_", kTradeFee},
    {"TORGS_REF", "?NMR_", kTradeFee},
    {"S_GOD_SEL", "", kYears},
    {"S_GOD_REF", "?NMR_", kYears},
    {"S_KLIEN_SEL", "?STS_", "NMR, KLIEN, NAMEP, STS"},
    {"S_KLIEN_REF", "?NMR_", "NMR, KLIEN, NAMEP, STS"},
    {"S_OPERA_SEL", "?STS_", "NMR, OPERA, NAMEP, STS"},
    {"S_OPERA_REF", "?NMR_", "NMR, OPERA, NAMEP, STS"},
    {"S_OSNOV_SEL", "?STS_", "NMR, OSNOV, NAMEP, STS"},
    {"S_OSNOV_REF", "?NMR_", "NMR, OSNOV, NAMEP, STS"},
    {"BUF_ORVEK_SEL", "", kBuffer},
    {"BUF_ORVEK_REF", "?NMR_", kBuffer},
    {"PR_ORVEK", "?T_, ?GOD_NMR_, ?KV_",
     "OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, PP, OPERA_NAMEP, KLIEN_NAMEP"},
    {"PR_OSNMA", "?GOD_NMR_, ?KV_",
     "KV, NAMEP, DAT_O, DAT_G, DAT_B, STOIM, SROK, OSTAT, KVA, DOL_PER, DOL_KVA, SUM_KVA, "
     "SUM_PER, SUM_PRED, SUM_POSL, DAT_REA, PP"},
    {"PR_ORVEK_P", "?GOD_NMR_", "KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, KLIEN_NAMEP, OPERA_NAMEP"},
    {"PR_OSSDS", "?NMG_, ?KVA_",
     "NMR, NMG, KVA, DAT, DOK, PER, OPS, OVN, OMS, ONS, VVN, ODS, NU, STS, NPP"},
    {"PR_TORGS", "?NMG_, ?KVA_", "NMR, NMG, KVA, DAT, DOK, PER, UPL, NU, STS, NPP"},
    {"ORVEK_CHNMR", kSwap, ""},
    {"OSNMA_CHNMR", kSwap, ""},
    {"OSSDS_CHN", kSwap, ""},
    {"TORGS_NMR", kSwap, ""},
    {"ORVEK_SUM", kFilter, "SUM_D, SUM_K, SLD"},
    {"ZZ_CLEAR", "?T_", ""},
};

// A statement that returns no columns gives "", which is what the row moves and ZZ_CLEAR expect.
AnsiString ColumnNames(TTRMQuery& query) {
  AnsiString names;
  for (Integer i = 0; i < query.FieldCount(); ++i)
    names += (i ? ", " : "") + query.Fields(i)->Name();
  return names;
}

}  // namespace

TEST_F(LedgerTest, ProceduresTakeAndReturnTheirColumnsInOrder) {
  for (const TShape& shape : kShapes) {
    SCOPED_TRACE(shape.Name.c_str());
    auto procedure = ledger->StoredProc(shape.Name);
    // Without parameters the statement has no parentheses at all: "EXECUTE PROCEDURE S_GOD_SEL",
    // but "EXECUTE PROCEDURE ORVEK_REF (?NMR_)".
    AnsiString params = shape.Params.empty() ? "" : " (" + shape.Params + ")";
    EXPECT_EQ(TrimRight(procedure->SQL()->Text()), "EXECUTE PROCEDURE " + shape.Name + params);
    // The columns are described by the server when the statement is prepared, so their names are
    // read after this.
    procedure->Prepare();
    EXPECT_EQ(ColumnNames(*procedure), shape.Columns);
  }
}

TEST_F(LedgerTest, ReportNameColumnsHoldNinetyCharacters) {
  auto report = ledger->Query("select * from PR_ORVEK('R', 1002, '1')");
  report->Prepare();
  for (const char* name : {"OPERA_NAMEP", "KLIEN_NAMEP"}) {
    EXPECT_EQ(report->FieldByName(name)->SQLType(), SQL_VARYING) << name;
    // sqllen is the declared length in bytes, without the length prefix of a varying string; it
    // equals the number of characters where each takes one byte.
    EXPECT_EQ(report->FieldByName(name)->Data()->sqllen, 90) << name;
  }
}
