// Hands the ledger's windows to the main window: the section frames, the
// reference books, the organisation card, the page-numbering settings and
// the year list, the book reports and their preview; and the import
// buffer's list to the book section. Called once before the main window is
// created.
#pragma once

void RegisterLedgerWindows();
