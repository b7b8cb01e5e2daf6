// The older family of base forms: cards built around a dataset handed in by
// the caller. TfmBase owns a bag, a string list and a data source; TbkBase
// makes it a fixed-size card with optional Print, Settings, Save and Cancel
// buttons; TbkQ binds the card to the caller's dataset, and
// ShowDataSetCard builds such a card by a control, shows and releases it.
#pragma once

#include <memory>

#include "app/QZEditors.h"
#include "app/QZPrms.h"
#include "platform/data/DataLinks.h"
#include "platform/runtime/Strings.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TfmBase : public TForm {
  RUNTIME_CLASS(TfmBase, TForm)
 public:
  explicit TfmBase(TComponent* owner);
  ~TfmBase() override;

  Integer TabCounter = 0;
  TDataSource* DataSource;
  TStringList* List;
  TPrms* Prms;

  void InitEdit(TQZEditXo* edit, const AnsiString& fieldName, TDataSource* dataSource,
                bool editable, const AnsiString& editMask, TNotifyEvent onPick,
                TNotifyEvent onClear);
};

// The Flags bits of a TbkBase card.
enum TbkFlag : Byte {
  bkfPreview = 1,
  bkfNastr = 2,
  bkfSave = 4,
  bkfApply = 8,
  bkfCancel = 16,
  bkfClose = 32,
};

class TbkBase : public TfmBase {
  RUNTIME_CLASS(TbkBase, TfmBase)
 public:
  explicit TbkBase(TComponent* owner);

  TTabControl* pBlank;
  TPanel* pBottom;
  TPanel* pLeft;
  TPanel* pRight;
  TButton* bPreview;
  TButton* bNastr;
  TButton* bSave;
  TButton* bCancel;
  TActionList* alForm;
  TAction* aPreview;
  TAction* aNastr;
  TAction* aSave;
  TAction* aCancel;

  // Bits of TbkFlag, chosen before the card is shown.
  Byte Flags = 0;
  // Stored by ShowDataSetCard; the base card does not read it.
  Byte Mode = 0;

  void SetupButtonAction(TButton* button, TShortCut shortCut, TAction* action,
                         TNotifyEvent onExecute, const AnsiString& caption);
  void bKeyDown(TObject* sender, Word& key, TShiftState shift);

  virtual void DoInsertActivate() {}
  virtual void DoPreview() {}
  virtual void DoNastr() {}
  virtual void DoSave();
  virtual void DoCancel();

 protected:
  virtual void FormShow();
  void DoShow() override;
  void Activate() override;
  void DoClose(TCloseAction& action) override;
  void Dispatch(TMessage& message) override;

 private:
  TPanel* MakePanel(TWinControl* parent, TAlign align, Integer size);
  TButton* MakeButton(TPanel* panel, Integer left);
};

class TbkQ : public TbkBase {
  RUNTIME_CLASS(TbkQ, TbkBase)
 public:
  TbkQ(TComponent* owner, TDataSet* dataSet);

  // The caller's dataset; not owned.
  TDataSet* DataSet = nullptr;
};

// Builds a TCard (a TbkQ descendant constructed from owner and dataSet) by
// nearControl, stores mode, shows it modally, releases it and returns the
// modal result.
template <class TCard>
Integer ShowDataSetCard(TComponent* owner, TDataSet* dataSet, TPlacement placement,
                        TControl* nearControl, Byte mode) {
  auto* card = new TCard(owner, dataSet);
  Integer result = mrNone;
  TryFinally(
      [&] {
        card->AfterConstruction();
        PlaceFormNearControl(card, placement, nearControl);
        card->Mode = mode;
        result = card->ShowModal();
      },
      [&] { card->Release(); });
  return result;
}
