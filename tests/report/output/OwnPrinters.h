// The printers the process sees while the object lives, in place of the
// machine's: the dialogs and lists under test show the same printers on
// every machine.
#pragma once

#include <memory>
#include <vector>

#include "report/output/ktxPrinter.h"

class OwnPrinters {
 public:
  // No names: no printer installed, the virtual printer stands in.
  OwnPrinters(const std::vector<AnsiString>& names, const AnsiString& defaultName)
      : FMachine(ktxSetPrinters(std::make_unique<TktxPrinters>(names, defaultName))) {}
  ~OwnPrinters() { ktxSetPrinters(std::move(FMachine)); }
  OwnPrinters(const OwnPrinters&) = delete;
  OwnPrinters& operator=(const OwnPrinters&) = delete;

 private:
  std::unique_ptr<TktxPrinters> FMachine;
};
