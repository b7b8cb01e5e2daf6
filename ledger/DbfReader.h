// The reader of the import file: a DBF table (version byte 3, no memo) whose
// records become buffer rows. It reads the header and the field descriptors,
// then every record up to the first short read, skips deleted records, and
// hands each other record, mapped onto the buffer's columns, to a row sink.
// A file whose amounts or dates are not kept as numbers and dates, one of
// whose amounts is no number the buffer holds, or one of whose records is
// neither income nor expense, is refused before any row is handed on.
#pragma once

#include <functional>
#include <optional>

#include "platform/runtime/Streams.h"
#include "platform/runtime/System.h"

enum class TDbfCoding { Windows, Dos };

// WrongFieldType: SUMMA is not a numeric field or DATA not a date field.
// UnknownOperation: a record's OPER is neither "d" (income) nor "k"
// (expense). WrongAmount: a record's SUMMA is no number; AmountTooLarge: one
// larger than the buffer's column holds. CutShort: the file holds fewer
// records than its header counts; CountedFewer: more.
enum class TDbfResult {
  Loaded,
  WrongType,
  BrokenHeader,
  WrongFieldType,
  UnknownOperation,
  WrongAmount,
  AmountTooLarge,
  CutShort,
  CountedFewer
};

struct TDbfLoad {
  TDbfResult Result = TDbfResult::Loaded;
  Int64 Promised = 0;  // the records the header counts, deleted ones too
  Integer Found = 0;   // the records the file holds, deleted ones too
  Integer Loaded = 0;  // the rows handed to the sink
  // WrongFieldType: the type letters of a SUMMA or DATA field of the wrong
  // type, 0 for a field of the right type or none.
  char AmountType = 0;
  char DateType = 0;
  // UnknownOperation, WrongAmount, AmountTooLarge: the record's number from
  // 1 (deleted records counted) and the text of its field.
  Integer Record = 0;
  AnsiString Value;
};

// The longest record the reader takes.
inline constexpr Integer kDbfMaxRecordLength = 32766;

// How many characters the buffer's text columns hold; a field gives at most
// that many.
struct TBufferSizes {
  Integer OPER = 1;
  Integer KLIEN = 20;
  Integer DOKU = 12;
  Integer OSNOV = 240;
};

// One record as the buffer takes it, texts as the file gives them (blanks
// included) up to the column's size. Texts are empty and the amount 0 when
// the file has no such field; DATA is empty when the file has none or an
// invalid one. The amount keeps all the decimals the file gives: the
// buffer's column rounds it.
struct TBufferRow {
  AnsiString OPER;
  AnsiString KLIEN;
  std::optional<TDateTime> DATA;
  AnsiString DOKU;
  double SUMMA = 0;
  AnsiString OSNOV;
};

using TBufferRowSink = std::function<void(const TBufferRow&)>;

// Reads the table from the stream's current position. Rows already handed to
// the sink stay handed when the sink throws; the exception goes on.
TDbfLoad ReadDbf(TStream& stream, TDbfCoding coding, const TBufferSizes& sizes,
                 const TBufferRowSink& sink);

// The message shown for a refused file or one whose record count is off;
// empty for a whole one.
AnsiString DbfResultText(const TDbfLoad& load);
