// The ledger data module: one buffered dataset per table and report query of
// the ledger database, with its data source, persistent fields, the
// statements that write it, and the calculated display fields.
#pragma once

#include <utility>
#include <vector>

#include "db/dataset/pTRMDataSet.h"
#include "platform/data/DataLinks.h"
#include "platform/ui/Forms.h"

class TDm : public TDataModule {
  RUNTIME_CLASS(TDm, TDataModule)
 public:
  explicit TDm(TComponent* owner);
  ~TDm() override;

  TpTRMDataSet* qS_OFFIC;
  TDataSource* dsS_OFFIC;
  TpTRMDataSet* qORVEK;
  TDataSource* dsORVEK;
  TpTRMDataSet* qS_OPERA;
  TDataSource* dsS_OPERA;
  TpTRMDataSet* qS_KLIEN;
  TDataSource* dsS_KLIEN;
  TpTRMDataSet* qS_OSNOV;
  TDataSource* dsS_OSNOV;
  TpTRMDataSet* qOSNMA;
  TDataSource* dsOSNMA;
  TpTRMDataSet* qS_GOD;
  TDataSource* dsS_GOD;
  TpTRMDataSet* qGOD;
  TpTRMDataSet* qPR_ORVEK_1;
  TpTRMDataSet* qPR_ORVEK_2;
  TpTRMDataSet* qPR_ORVEK_3;
  TpTRMDataSet* qPR_ORVEK_4;
  TpTRMDataSet* qPR_OSNMA_1;
  TpTRMDataSet* qPR_OSNMA_2;
  TpTRMDataSet* qPR_OSNMA_3;
  TpTRMDataSet* qPR_OSNMA_4;
  TpTRMDataSet* qBUF_ORVEK;
  TDataSource* dsBUF_ORVEK;
  TpTRMDataSet* qPR_ORVEK_P;
  TpTRMDataSet* qCurrentTime;
  TpTRMDataSet* qOSSDS;
  TDataSource* dsOSSDS;
  TpTRMDataSet* qPR_OSSDS_1;
  TpTRMDataSet* qPR_OSSDS_2;
  TpTRMDataSet* qPR_OSSDS_3;
  TpTRMDataSet* qPR_OSSDS_4;
  TpTRMDataSet* qTORGS;
  TDataSource* dsTORGS;
  TpTRMDataSet* qPR_TORGS_1;
  TpTRMDataSet* qPR_TORGS_2;
  TpTRMDataSet* qPR_TORGS_3;
  TpTRMDataSet* qPR_TORGS_4;

  // The report links the report engine creates, by name: each one serves
  // the dataset beside it under the name templates address it by.
  std::vector<std::pair<AnsiString, TpTRMDataSet*>> ReportLinks;

  // The current year of the main window: its key in S_GOD and its four
  // digits, which the year totals and the quarter marks read.
  Variant YearNmr;
  AnsiString YearGod;
  // Set while the agricultural tax's book prints: its year totals know no
  // minimum-tax difference (SRAZN), a line that book does not have.
  bool AgriculturalYearTotals = false;

  void DataModuleCreate(TObject* sender);

  void qORVEKCalcFields(TDataSet* dataSet);
  void qBUF_ORVEKCalcFields(TDataSet* dataSet);
  void qOSNMACalcFields(TDataSet* dataSet);
  void qOSSDSCalcFields(TDataSet* dataSet);
  void qTORGSCalcFields(TDataSet* dataSet);
  void qGODCalcFields(TDataSet* dataSet);
  // The fields a book report's calculated texts read and write, looked up
  // once per dataset: they are its own persistent fields, which live as long
  // as it does. The patent book has no kind of entry (Oper) nor DT and KT.
  struct TBookReportFields {
    explicit TBookReportFields(TDataSet* d);
    TField* Data;
    TField* OperaNamep;
    TField* Osnov;
    TField* KlienNamep;
    TField* DataG;
    TField* SoderG;
    TField* Oper;
    TField* Summa;
    TField* Dt;
    TField* Kt;
  };
  void qPR_ORVEKCalcFields(const TBookReportFields& fields);
  void qPR_OSNMACalcFields(TDataSet* dataSet);
  void qPR_ORVEK_PCalcFields(const TBookReportFields& fields);
  void qPR_OSSDSCalcFields(TDataSet* dataSet);
  void qPR_TORGSCalcFields(TDataSet* dataSet);

  // Every dataset of the module, in declared order.
  const std::vector<TpTRMDataSet*>& DataSets() const { return FDataSets; }

 private:
  TpTRMDataSet* AddDataSet(const AnsiString& name, const char* columns, const AnsiString& select,
                           const AnsiString& refresh, const char* calcFields = "");
  TDataSource* AddSource(const AnsiString& name, TpTRMDataSet* dataSet);
  void AddReportLink(const AnsiString& name, TpTRMDataSet* dataSet);
  // The quarter mark of a book row: "#" when the quarter does not fit the
  // date or the date lies in another year than the current one.
  AnsiString QuarterMark(const Variant& quarter, const Variant& date) const;
  // The columns an asset-spending row and a trade-fee row share; on a
  // dividing row its texts instead, and false.
  bool SetQuarterEntryTexts(TDataSet* d) const;

  std::vector<TpTRMDataSet*> FDataSets;
};

extern TDm* Dm;

// " insert into T (   A, B) values (   :A, :B)"
AnsiString InsertStatement(const AnsiString& table, const std::vector<AnsiString>& columns);
// " update T   set A = :A,       B = :B  where (NMR = :NMR)"; withKey false
// leaves the where clause out.
AnsiString UpdateStatement(const AnsiString& table, const std::vector<AnsiString>& columns,
                           bool withKey = true);
// " delete from T  where (NMR = :NMR)"
AnsiString DeleteStatement(const AnsiString& table);
// The first column of the statement's first row, run through the core data
// module's scratch dataset; 0 for NULL.
double ScratchSum(const AnsiString& statement);
// Every column of the statement's one row, NULL as 0.
std::vector<double> ScratchSums(const AnsiString& statement);
