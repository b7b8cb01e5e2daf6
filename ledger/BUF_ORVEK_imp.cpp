#include "ledger/BUF_ORVEK_imp.h"

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "app/QZUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"

namespace {

TBufferSizes ColumnSizes(TDataSet* dataSet) {
  TBufferSizes sizes;
  sizes.OPER = dataSet->FieldByName("OPER")->Size();
  sizes.KLIEN = dataSet->FieldByName("KLIEN")->Size();
  sizes.DOKU = dataSet->FieldByName("DOKU")->Size();
  sizes.OSNOV = dataSet->FieldByName("OSNOV")->Size();
  return sizes;
}

void AppendRow(TDataSet* dataSet, const TBufferRow& row) {
  dataSet->Insert();
  try {
    ClearDataFields(dataSet);
    Variant id;
    QZDm->NewId(id);
    dataSet->FieldByName("NMR")->SetValue(id);
    dataSet->FieldByName("OPER")->SetAsString(row.OPER);
    dataSet->FieldByName("KLIEN")->SetAsString(row.KLIEN);
    if (row.DATA)
      dataSet->FieldByName("DATA")->SetAsDateTime(*row.DATA);
    dataSet->FieldByName("DOKU")->SetAsString(row.DOKU);
    dataSet->FieldByName("SUMMA")->SetAsFloat(row.SUMMA);
    dataSet->FieldByName("OSNOV")->SetAsString(row.OSNOV);
    dataSet->FieldByName("STS")->SetAsString("");
    dataSet->Post();
  } catch (...) {
    // A row the database refused must not stay half-inserted.
    dataSet->Cancel();
    throw;
  }
}

void LoadFile(const AnsiString& path, TDbfCoding coding) {
  if (!FileExists(path)) {
    ShowErrorDialog("Файл orvek.dbf отсутствует"_a, nullptr);
    return;
  }
  TFileStream stream(path, fmOpenRead | fmShareExclusive);
  TDataSet* dataSet = Dm->qBUF_ORVEK;
  const TDbfLoad load = ReadDbf(stream, coding, ColumnSizes(dataSet),
                                [dataSet](const TBufferRow& row) { AppendRow(dataSet, row); });
  if (load.Result != TDbfResult::Loaded)
    ShowErrorDialog(DbfResultText(load), nullptr);
}

}  // namespace

// The import file of the buffer folder. A DOS program may have written its
// name in capitals: with no file of the exact name, one whose name differs
// only in case is taken.
AnsiString BufferFilePath() {
  const AnsiString folder = QZDm->GetBufferDir();
  const AnsiString exact = folder + "\\orvek.dbf";
  if (FileExists(exact))
    return exact;
  TSearchRec found;
  AnsiString path = exact;
  if (FindFirst(exact, 0, found) == 0)
    path = folder + "\\" + found.Name;
  FindClose(found);
  return path;
}

void LoadBufferFile(TDbfCoding coding) {
  Screen->SetCursor(crHourGlass);
  TryFinally([&] { LoadFile(BufferFilePath(), coding); }, [] { Screen->SetCursor(crDefault); });
}

// ---------------------------------------------------------------------------
// TBUF_ORVEK_imp

TBUF_ORVEK_imp* BUF_ORVEK_imp = nullptr;

TBUF_ORVEK_imp::TBUF_ORVEK_imp(TComponent* owner) : TQZBlankForm(owner) {
  // Wide enough for the whole title in the desktop's title bar.
  SetClientWidth(384);
  SetClientHeight(110);
  cKODIR = new TQZComboBoxXo(this);
  cKODIR->SetParent(pBlank);
  cKODIR->Caption()->SetCaptionWidth(90);
  cKODIR->SetBounds(120, 20, 120, 20);
}

void TBUF_ORVEK_imp::FormShow() {
  SetCaption("  Загрузка из внешнего файла  orvek.dbf"_a);
  Mode = TBlankMode::Both;
  TQZBlankForm::FormShow();
  cKODIR->SetKeysAndItems({{"w", "Windows"}, {"d", "DOS"}});
  InitComboBox(cKODIR, "", nullptr, true);
  cKODIR->Caption()->SetCaption("Кодировка"_a);
  cKODIR->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) {
    SuppressDeleteKey(s, key, shift);
  };
  cKODIR->SetValue("w");
  aSave->SetCaption("Загрузить"_a);
  aSave->SetHint("Загрузить"_a);
  SetActiveControl(bCancel);
}

void TBUF_ORVEK_imp::DoSave() {
  const TDbfCoding coding =
      VarToStr(cKODIR->Value()) == "d" ? TDbfCoding::Dos : TDbfCoding::Windows;
  // The list reloads after the card, so a load the database broke off
  // still shows the rows posted before it.
  TryFinally([&] { LoadBufferFile(coding); }, [&] { SetModalResult(mrOk); });
}
