// The reader of the import file: a DBF table (version byte 3, no memo) whose
// records become buffer rows. It reads the header and the field descriptors,
// then the records the header counts, up to the first short read, skips
// deleted records, and hands each other record, mapped onto the buffer's
// columns, to a row sink.
#pragma once

#include <functional>
#include <optional>

#include "platform/runtime/Streams.h"
#include "platform/runtime/System.h"

enum class TDbfCoding { Windows, Dos };

// CutShort: the file ends before the last record the header counts.
enum class TDbfResult { Loaded, WrongType, BrokenHeader, CutShort };

struct TDbfLoad {
  TDbfResult Result = TDbfResult::Loaded;
  Integer Promised = 0;  // the records the header counts, deleted ones too
  Integer Loaded = 0;    // the rows handed to the sink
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

// One record as the buffer takes it, texts without their trailing blanks.
// Texts are empty and the amount 0 when
// the file has no such field; DATA is empty when the file has none or an
// invalid one.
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

// The message shown for a refused or cut-short file; empty for a whole one.
AnsiString DbfResultText(const TDbfLoad& load);
