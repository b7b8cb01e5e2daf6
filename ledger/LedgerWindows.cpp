/*
 * Fills the main window's tables of callbacks with the ledger's frames, reports, reference books
 * and cards, and installs the import list for the book section. The lambdas create or show a
 * window only when the main window calls them. Modal lists get a parameter bag before they are
 * shown and are released afterwards, even when showing them throws.
 */
#include "ledger/LedgerWindows.h"

#include "app/BookReports.h"
#include "app/MainForm.h"
#include "ledger/BUF_ORVEK_fm.h"
#include "ledger/ORVEKFrame.h"
#include "ledger/OSNMAFrame.h"
#include "ledger/OSSDSFrame.h"
#include "ledger/PreviewNastr.h"
#include "ledger/Preview_fm.h"
#include "ledger/ReferenceBooks.h"
#include "ledger/S_GOD.h"
#include "ledger/S_OFFIC_bk.h"
#include "ledger/TORGSFrame.h"

namespace {

// A reference book opened from the menu keeps its book; it chooses nothing.
template <class TList>
void ShowReferenceBook(TList*& reference) {
  // The global is read after CreateFormPrms has set it, and the local copy makes sure that the
  // list shown is also the one released.
  TPrms* prms = CreateFormPrms(reference);
  TList* list = reference;
  TryFinally(
      [&] {
        prms->SetValue("_spr", "true");
        list->ShowModal();
      },
      [&] { list->Release(); });
}

void ShowYearList(TPrms& prms) {
  TPrms* bag = CreateFormPrms(S_GOD_fm);
  TS_GOD_fm* list = S_GOD_fm;
  TryFinally(
      [&] {
        // NMR goes in as the starting year, and NMR, GOD and NAMEV come back. They are copied
        // before the list is released and whatever ShowModal returned, so the caller gets what the
        // bag holds at closing.
        bag->SetValue("NMR", prms.GetValue("NMR"));
        list->ShowModal();
        for (const char* name : {"NMR", "GOD", "NAMEV"})
          prms.SetValue(name, bag->GetValue(name));
      },
      [&] { list->Release(); });
}

}  // namespace

void RegisterLedgerWindows() {
  // Each frame receives the main form as its owner. The index is the section's place in the table,
  // so reordering these lines' numbers changes which section opens.
  MainWindowParts.Sections[0] = [](TMainForm* owner) { return new TORVEKFrame(owner); };
  MainWindowParts.Sections[1] = [](TMainForm* owner) { return new TOSNMAFrame(owner); };
  MainWindowParts.Sections[2] = [](TMainForm* owner) { return new TOSSDSFrame(owner); };
  MainWindowParts.Sections[3] = [](TMainForm* owner) { return new TTORGSFrame(owner); };
  MainWindowParts.MenuWindows[55] = [](TMainForm* window) {
    ShowFormNearControl(PreviewNastr, TPlacement::Centre, window->Panel1, nullptr);
  };
  RegisterReportPreview();
  MainWindowParts.MenuWindows[51] = IncomeBookReportClick;
  MainWindowParts.MenuWindows[52] = IncomeExpenseBookReportClick;
  MainWindowParts.MenuWindows[53] = PatentBookReportClick;
  MainWindowParts.MenuWindows[54] = AgriculturalBookReportClick;
  MainWindowParts.MenuWindows[61] = [](TMainForm*) { ShowReferenceBook(S_KLIEN_fm); };
  MainWindowParts.MenuWindows[62] = [](TMainForm*) { ShowReferenceBook(S_OPERA_fm); };
  MainWindowParts.MenuWindows[63] = [](TMainForm*) { ShowReferenceBook(S_OSNOV_fm); };
  MainWindowParts.MenuWindows[64] = [](TMainForm* window) {
    ShowFormNearControl(S_OFFIC_bk, TPlacement::Centre, window->Panel1, nullptr);
  };
  MainWindowParts.ShowYearList = ShowYearList;
  ShowImportBuffer = ShowBufferList;
}
