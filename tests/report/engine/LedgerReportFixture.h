// A report over the fixture ledger through the program's buffered dataset,
// as the report templates print the book: the suite makes the ledger once,
// each test connects to it and rolls its writes back.
#pragma once

#include <memory>

#include "db/dataset/pTRMDataSet.h"
#include "report/engine/ktxDBSet.h"
#include "tests/report/engine/EngineSupport.h"
#include "tests/support/LedgerDatabase.h"

class LedgerReportFixture : public EngineFixture {
 protected:
  static void SetUpTestSuite() { ledger = new LedgerDatabase; }
  static void TearDownTestSuite() {
    delete ledger;
    ledger = nullptr;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    ledger->Connect();
  }
  void TearDown() override {
    Query.reset();
    ledger->RollBackWrites();
    ledger->Disconnect();
  }

  // The program's query (in the write transaction, as the program's
  // datasets run) linked to the report under the user name.
  TktxDBDataset* Link(const AnsiString& userName, const AnsiString& select) {
    Query = std::make_unique<TpTRMDataSet>();
    Query->SetDatabase(ledger->Database());
    Query->SetTransaction(ledger->WriteTransaction());
    Query->SelectSQL()->SetText(select);
    auto* data = new TktxDBDataset(&Report);
    data->SetParent(Report.Pages(0));
    data->SetUserName(userName);
    data->SetDataSet(Query.get());
    Report.DataSets->Add(data);
    return data;
  }

  std::unique_ptr<TpTRMDataSet> Query;
  static inline LedgerDatabase* ledger = nullptr;
};
