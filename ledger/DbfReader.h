// The reader of the import file: a DBF table (version byte 3, no memo) whose
// records become buffer rows. It reads the header and the field descriptors,
// then every record up to the first short read, skips deleted records, and
// hands each other record, mapped onto the buffer's columns, to a row sink.
#pragma once

#include <functional>
#include <optional>

#include "platform/runtime/Streams.h"
#include "platform/runtime/System.h"

enum class TDbfCoding { Windows, Dos };

enum class TDbfResult { Loaded, WrongType, BrokenHeader };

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

// One record as the buffer takes it. Texts are empty and the amount 0 when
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
TDbfResult ReadDbf(TStream& stream, TDbfCoding coding, const TBufferSizes& sizes,
                   const TBufferRowSink& sink);

// The message shown for a refused file.
AnsiString DbfResultText(TDbfResult result);
