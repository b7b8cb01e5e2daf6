// Shared helpers of the dataset model's tests: a filled in-memory dataset and
// a data link that records what it is told.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/DataLinks.h"
#include "platform/runtime/SysUtils.h"
#include "tests/platform/data/MemoryDataSet.h"

// ID (integer), NAME (string 20), AMOUNT (float); rows 1..count with NAME
// "Row <i>" and AMOUNT i * 1.5; open and on the first row.
inline std::unique_ptr<TMemoryDataSet> MakeNumberedDataSet(Integer count) {
  auto dataSet = std::make_unique<TMemoryDataSet>();
  dataSet->SetName("Numbers");
  dataSet->FieldDefs()->Add("ID", ftInteger);
  dataSet->FieldDefs()->Add("NAME", ftString, 20);
  dataSet->FieldDefs()->Add("AMOUNT", ftFloat);
  dataSet->Open();
  dataSet->DisableControls();
  for (Integer i = 1; i <= count; ++i)
    dataSet->AppendRecord({i, AnsiString("Row ") + IntToStr(i), i * 1.5});
  dataSet->EnableControls();
  dataSet->First();
  return dataSet;
}

// Records every notification as a short text: "changed", "scrolled <d>",
// "record", "layout", "active", "editing".
class TRecordingLink : public TDataLink {
 public:
  std::vector<std::string> Events;

 protected:
  void ActiveChanged() override { Events.push_back("active"); }
  void DataSetChanged() override { Events.push_back("changed"); }
  void DataSetScrolled(Integer distance) override {
    Events.push_back("scrolled " + std::to_string(distance));
  }
  void LayoutChanged() override { Events.push_back("layout"); }
  void RecordChanged(TField*) override { Events.push_back("record"); }
  void EditingChanged() override { Events.push_back("editing"); }
};
