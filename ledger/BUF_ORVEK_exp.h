// The acceptance of the marked buffer rows into the book of the current
// year: what the acceptance card runs once the quarter and the operation are
// chosen.
#pragma once

#include "platform/runtime/System.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/Controls.h"

// Copies every buffer row marked "*" that has a date into the open book
// dataset Dm->qORVEK (the current year Dm->YearNmr, the given quarter and
// operation) and deletes it from the buffer Dm->qBUF_ORVEK. Rows without a
// date and rows the book refuses stay in the buffer with their mark; then
// one information dialog near `nearControl` says so and the result is true.
// The buffer returns to the row that was current, or to its first row when
// that row has been accepted.
bool AcceptMarkedRows(const AnsiString& quarter, const Variant& operation, TControl* nearControl);
