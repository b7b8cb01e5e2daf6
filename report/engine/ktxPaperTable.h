// The customary paper numbers of printers with their sizes: what a page
// takes when its paper is chosen by number, and what the printers offer.
#pragma once

#include <vector>

#include "platform/runtime/System.h"

struct TPaperInfo {
  Integer Number;
  const char* Name;
  Integer Width;  // tenths of a millimetre
  Integer Height;
};

// The 66 customary paper numbers with their sizes.
const std::vector<TPaperInfo>& ktxPaperTable();
// The size in millimetres of a paper of the table; false when the number is
// not in it.
bool ktxGetPaperSize(Integer paperSize, Extended& width, Extended& height);
