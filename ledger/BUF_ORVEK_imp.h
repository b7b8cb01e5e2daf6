// The load of the import file into the buffer, and the load card that runs
// it when the user presses "Загрузить".
#pragma once

#include "app/QZForm.h"
#include "ledger/DbfReader.h"
#include "platform/runtime/System.h"

// The import file's path: the buffer folder followed by "\orvek.dbf".
AnsiString BufferFilePath();

// Appends the records of the import file to the open buffer dataset
// Dm->qBUF_ORVEK, each row posted (and so committed) by itself. A missing
// or refused file shows its message in the error dialog and loads nothing.
// A file that cannot be opened raises the stream's open error; a row the
// database refuses raises its error, and the rows before it stay.
void LoadBufferFile(TDbfCoding coding);

// The load card: the code page of the import file, and "Загрузить", which
// loads it. The card closes with mrOk after every load, whatever its end.
class TBUF_ORVEK_imp : public TQZBlankForm {
  RUNTIME_CLASS(TBUF_ORVEK_imp, TQZBlankForm)
 public:
  explicit TBUF_ORVEK_imp(TComponent* owner);

  TQZComboBoxXo* cKODIR;

  void DoSave() override;

 protected:
  void FormShow() override;
};

extern TBUF_ORVEK_imp* BUF_ORVEK_imp;
