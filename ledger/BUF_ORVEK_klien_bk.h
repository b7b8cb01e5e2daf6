// The card that registers the client of an import buffer row in the
// clients reference book, so that the book accepts the row.
#pragma once

#include "app/QZBase.h"

class TBUF_ORVEK_klien_bk : public TbkQ {
  RUNTIME_CLASS(TBUF_ORVEK_klien_bk, TbkQ)
 public:
  // dataSet: the clients dataset, standing on the new client's row.
  TBUF_ORVEK_klien_bk(TComponent* owner, TDataSet* dataSet);

  TQZEditXo* eKLIEN;
  TQZEditXo* eNAMEP;
  TLabel* lSTS;

  void eKLIENExit(TObject* sender);
  void DoSave() override;

 protected:
  void FormShow() override;
};
