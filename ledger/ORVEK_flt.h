// The book's filter card (a date range, a client, an operation and the
// mark, kept in the book dataset's selecting parameters) and the totals
// card (balance at the start, income and expense, turnover and balance at
// the end under the current filter).
#pragma once

#include "app/QZForm.h"

class TpTRMDataSet;

class TORVEK_flt : public TQZBlankForm {
  RUNTIME_CLASS(TORVEK_flt, TQZBlankForm)
 public:
  explicit TORVEK_flt(TComponent* owner);

  TQZDateTimeEditXo* dDF;
  TQZDateTimeEditXo* dDT;
  TQZEditXo* eKLIEN;
  TQZEditXo* eOPERA;
  TQZComboBoxXo* cSTS;

  // Writes the editors into DF_, DT_, KLIEN_, OPERA_ and STS_.
  void ApplyFilter(TpTRMDataSet* dataSet);
  void eKLIENEditButtons0Click(TObject* sender);
  void eOPERAEditButtons0Click(TObject* sender);
  void DoSave() override;

 protected:
  void FormShow() override;

 private:
  TQZDateTimeEditXo* AddDate(Integer left, Integer top);
  TQZEditXo* AddPick(Integer top);
  void ShowPicked(TQZEditXo* edit, const Variant& value);
};

class TORVEK_sum : public TQZBlankForm {
  RUNTIME_CLASS(TORVEK_sum, TQZBlankForm)
 public:
  explicit TORVEK_sum(TComponent* owner);

  TQZNumberEditXo* eSLD;
  TQZNumberEditXo* eSUM_D;
  TQZNumberEditXo* eSUM_K;
  TQZNumberEditXo* eOBR;
  TQZNumberEditXo* eITG;

 protected:
  void FormShow() override;

 private:
  TQZNumberEditXo* AddAmount(Integer top, const AnsiString& caption);
  // Shows value in editor: in the income column, or, when it belongs to
  // the expense side, in the expense column (red when red is set).
  void Place(TQZNumberEditXo* editor, double value, bool expense, bool red);
  void ShowTotals();
};

// The line the book frame shows for its filter: " [ " dates, client,
// operation, mark " ]", empty when no parameter is set.
AnsiString BookFilterLine(const Variant& df, const Variant& dt, const Variant& klien,
                          const Variant& opera, const Variant& sts);

extern TORVEK_flt* ORVEK_flt;
extern TORVEK_sum* ORVEK_sum;
