// The reference books of clients, operations and bases of documents: one
// list form and one card per book, built alike. A list opened from the
// menu with "_spr" = "true" maintains its book; opened from a card, the
// filter or the acceptance it is a picker that leaves the chosen entry in
// its bag.
#pragma once

#include "app/QZForm.h"
#include "app/QZPrms.h"
#include "ledger/LedgerGrid.h"
#include "platform/ui/Forms.h"

class TpTRMDataSet;

// How the three books differ.
struct TReferenceBook {
  AnsiString ListCaption;
  Integer ListWidth;
  // The short name: column and its grid title.
  AnsiString ShortField;
  AnsiString ShortTitle;
  // The column the picker returns under its own name, and positions on.
  AnsiString ReturnedField;
  AnsiString CardCaption;
  AnsiString ShortCaption;
  // The unique constraint of the short name whose violation shows
  // "Повтор"; empty: none.
  AnsiString UniqueConstraint;
  // Whether the card refuses to save an empty short name.
  bool ShortRequired;
  TDataSource* (*Source)();
};

extern const TReferenceBook KlienBook;
extern const TReferenceBook OperaBook;
extern const TReferenceBook OsnovBook;

// The status text of a reference-book entry ("" for an unknown value).
AnsiString ReferenceStatusText(const AnsiString& status);
// The status after status in the cycle "" → "+" → "-" → "#" → "".
AnsiString NextReferenceStatus(const AnsiString& status);

class TS_Reference_fm : public TForm, public IPrmsHolder, public TLedgerGridParts {
  RUNTIME_CLASS(TS_Reference_fm, TForm)
 public:
  TS_Reference_fm(TComponent* owner, const TReferenceBook& book);
  ~TS_Reference_fm() override;

  TLabel* lEnt;
  TLabel* lIns;
  TLabel* lBs;
  TLabel* lDel;
  TLabel* lTab;
  TAction* aEsc;
  TAction* aEnt;
  TAction* aIns;
  TAction* aOpe;
  TAction* aDel;
  TAction* aTab;
  TAction* aAll;
  TPrms* Prms;

  TPrms* GetPrms() override { return Prms; }

  const TReferenceBook& Book() const { return FBook; }
  TDataSet* DataSet() const;

  void aEscExecute(TObject* sender);
  void aEntExecute(TObject* sender);
  void aInsExecute(TObject* sender);
  void aOpeExecute(TObject* sender);
  void aDelExecute(TObject* sender);
  void aTabExecute(TObject* sender);
  void aAllExecute(TObject* sender);
  void gDblClick(TObject* sender);

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& action) override;
  bool FSetUp = false;
  // Shows the member's card on the current row.
  virtual Integer ShowCard() = 0;

 private:
  void PlaceByMainWindow();
  void SetupActions();
  const TReferenceBook& FBook;
};

class TS_Reference_bk : public TQZBlankForm {
  RUNTIME_CLASS(TS_Reference_bk, TQZBlankForm)
 public:
  TS_Reference_bk(TComponent* owner, const TReferenceBook& book);

  TQZEditXo* eShort;
  TQZEditXo* eNAMEP;
  TLabel* lSTS;

  void eShortExit(TObject* sender);
  void DoSave() override;

 protected:
  void FormShow() override;

 private:
  const TReferenceBook& FBook;
};

class TS_KLIEN_fm : public TS_Reference_fm {
  RUNTIME_CLASS(TS_KLIEN_fm, TS_Reference_fm)
 public:
  explicit TS_KLIEN_fm(TComponent* owner) : TS_Reference_fm(owner, KlienBook) {}

 protected:
  Integer ShowCard() override;
};

class TS_OPERA_fm : public TS_Reference_fm {
  RUNTIME_CLASS(TS_OPERA_fm, TS_Reference_fm)
 public:
  explicit TS_OPERA_fm(TComponent* owner) : TS_Reference_fm(owner, OperaBook) {}

 protected:
  Integer ShowCard() override;
};

class TS_OSNOV_fm : public TS_Reference_fm {
  RUNTIME_CLASS(TS_OSNOV_fm, TS_Reference_fm)
 public:
  explicit TS_OSNOV_fm(TComponent* owner) : TS_Reference_fm(owner, OsnovBook) {}

 protected:
  Integer ShowCard() override;
};

class TS_KLIEN_bk : public TS_Reference_bk {
  RUNTIME_CLASS(TS_KLIEN_bk, TS_Reference_bk)
 public:
  explicit TS_KLIEN_bk(TComponent* owner) : TS_Reference_bk(owner, KlienBook) {}
};

class TS_OPERA_bk : public TS_Reference_bk {
  RUNTIME_CLASS(TS_OPERA_bk, TS_Reference_bk)
 public:
  explicit TS_OPERA_bk(TComponent* owner) : TS_Reference_bk(owner, OperaBook) {}
};

class TS_OSNOV_bk : public TS_Reference_bk {
  RUNTIME_CLASS(TS_OSNOV_bk, TS_Reference_bk)
 public:
  explicit TS_OSNOV_bk(TComponent* owner) : TS_Reference_bk(owner, OsnovBook) {}
};

extern TS_KLIEN_fm* S_KLIEN_fm;
extern TS_OPERA_fm* S_OPERA_fm;
extern TS_OSNOV_fm* S_OSNOV_fm;
extern TS_KLIEN_bk* S_KLIEN_bk;
extern TS_OPERA_bk* S_OPERA_bk;
extern TS_OSNOV_bk* S_OSNOV_bk;

// Runs the picker of TList with the bag items given; the value of item
// from its bag afterwards (Null when nothing was chosen).
template <class TList>
Variant PickFromList(TList*& reference, const std::vector<std::pair<AnsiString, Variant>>& items,
                     const AnsiString& item) {
  TPrms* prms = CreateFormPrms(reference);
  TList* list = reference;
  Variant picked = Null();
  TryFinally(
      [&] {
        for (const auto& [name, value] : items)
          prms->SetValue(name, value);
        list->ShowModal();
        picked = prms->GetValue(item);
      },
      [&] { list->Release(); });
  return picked;
}
