// The two shared forms of the program's cards. TQZForm gives the look, the
// keyboard rule and one-call routines that bind a captioned editor to a
// field and style it as editable or read-only. TQZBlankForm adds the card
// frame: an editing area, Save and Cancel, and the hooks a card overrides.
#pragma once

#include "app/QZEditors.h"
#include "app/QZPrms.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TDataSource;
class TDataSet;

// The range and display format of a number editor of maxLength characters
// with decimals places: the largest value that fits and the pattern that
// shows a zero as an empty field when there are no decimals. Raises
// EIntOverflow when more than 9 integer digits are left.
void NumberEditRange(Integer maxLength, Integer decimals, Extended& maxValue,
                     AnsiString& displayFormat);

// Whether control is of the class named className or derives from it.
bool IsOfClassNamed(const TObject* control, const AnsiString& className);

// Closes the drop-down of control without accepting when control is a date,
// combo or lookup editor whose drop-down is open; true when it did.
bool CloseOpenDropDown(TWinControl* control);

// Takes back the typed text of control when control is a date editor whose
// text it refuses (a day the calendar lacks); true when it did.
bool TakeBackRefusedDate(TWinControl* control);

// The cards' button keys: Left and Up focus the previous control, Right
// and Down the next (the key is then used up).
void StepFocusByArrow(TWinControl* form, Word& key);

class TQZForm : public TForm {
  RUNTIME_CLASS(TQZForm, TForm)
 public:
  explicit TQZForm(TComponent* owner);

  TActionList* alForm;
  // Editors set up so far; the next one gets tab order TabCounter + 1.
  Integer TabCounter = 0;
  // The bag handed in by ShowFormNearControl; not owned.
  TPrms* Prms = nullptr;

  void InitDateEdit(TQZDateTimeEditXo* edit, const AnsiString& fieldName, TDataSource* dataSource,
                    bool editable, TNotifyEvent onClear);
  void InitEdit(TQZEditXo* edit, const AnsiString& fieldName, TDataSource* dataSource,
                bool editable, const AnsiString& editMask, TNotifyEvent onPick,
                TNotifyEvent onClear);
  void InitNumberEdit(TQZNumberEditXo* edit, const AnsiString& fieldName, TDataSource* dataSource,
                      bool editable, Integer maxLength, Integer decimals);
  void InitComboBox(TQZComboBoxXo* box, const AnsiString& fieldName, TDataSource* dataSource,
                    bool editable);
  void InitCheckBox(TQZCheckBoxXo* box, const AnsiString& fieldName, TDataSource* dataSource,
                    bool editable, bool allowGrayed, const AnsiString& valueChecked,
                    const AnsiString& valueUnchecked);

  void EnableNumberEdit(TQZNumberEditXo* edit);
  void DisableNumberEdit(TQZNumberEditXo* edit);
  // An editor with pick buttons takes its value only from them: it stays
  // read-only and its buttons are enabled.
  void EnableEdit(TQZEditXo* edit);
  void DisableEdit(TQZEditXo* edit);

  // Handlers cards bind to edit buttons (sender: the button control, owned
  // by the editor) and to combo boxes.
  void ClearDateClick(TObject* sender);
  void ClearEditClick(TObject* sender);
  void SuppressDeleteKey(TObject* sender, Word& key, TShiftState shift);

 protected:
  void Dispatch(TMessage& message) override;

 private:
  // The tab order, binding, read-only state and colour every routine sets.
  template <class TEditor>
  void SetupEditor(TEditor* editor, const AnsiString& fieldName, TDataSource* dataSource,
                   bool editable);
  void NextTabOrder(TWinControl* control);
};

// The Mode bits of a card.
enum class TBlankMode : Byte { Save = 1, Cancel = 2, Both = 3 };

class TQZBlankForm : public TQZForm {
  RUNTIME_CLASS(TQZBlankForm, TQZForm)
 public:
  explicit TQZBlankForm(TComponent* owner);

  TTabControl* pBlank;
  TPanel* pBottom;
  TPanel* pLeft;
  TPanel* pRight;
  TButton* bSave;
  TButton* bCancel;
  TAction* aSave;
  TAction* aCancel;

  // The row the card edits; set by the descendant before FormShow runs.
  TDataSource* DataSource = nullptr;
  TDataSet* DataSet = nullptr;
  TBlankMode Mode = TBlankMode::Both;

  void bKeyDown(TObject* sender, Word& key, TShiftState shift);

  virtual void DoInsertActivate() {}
  // Posts an edited row and closes with mrOk; a descendant validates first.
  virtual void DoSave();
  // Esc on an open drop-down closes only the drop-down, and on a refused
  // date only takes the typed text back.
  virtual void DoCancel();

 protected:
  // The card's own show step: descendants set DataSource, Mode and the
  // caption, run this, then set up their editors.
  virtual void FormShow();
  void DoShow() override;
  void Activate() override;
  void DoClose(TCloseAction& action) override;

 private:
  TButton* MakeButton(Integer left, Integer tabOrder);
  void FitProgramTitle();
};
