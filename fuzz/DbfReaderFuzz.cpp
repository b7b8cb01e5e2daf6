// Reading any bytes as the import file, in either code page. The reader
// either refuses the file with a message or hands on rows that fit the
// buffer: texts within their columns, amounts the buffer's column holds.
#include <cmath>
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "ledger/DbfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input(data, size);
  const TDbfCoding coding = input.Flag() ? TDbfCoding::Dos : TDbfCoding::Windows;
  const AnsiString bytes =
      size > 0 ? AnsiString(reinterpret_cast<const char*>(data) + 1, size - 1) : AnsiString();
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<LongInt>(bytes.size()));
  stream.SetPosition(0);
  const TBufferSizes sizes;
  Integer rows = 0;
  const TDbfLoad load = ReadDbf(stream, coding, sizes, [&](const TBufferRow& row) {
    ++rows;
    if (static_cast<Integer>(row.OPER.size()) > sizes.OPER ||
        static_cast<Integer>(row.KLIEN.size()) > sizes.KLIEN ||
        static_cast<Integer>(row.DOKU.size()) > sizes.DOKU ||
        static_cast<Integer>(row.OSNOV.size()) > sizes.OSNOV ||
        !(std::fabs(row.SUMMA) <= 9999999999999.99))
      std::abort();
  });
  const bool loadedAll = load.Result == TDbfResult::Loaded || load.Result == TDbfResult::CutShort ||
                         load.Result == TDbfResult::CountedFewer;
  if (rows != load.Loaded || (!loadedAll && rows != 0) ||
      (load.Result != TDbfResult::Loaded && DbfResultText(load).empty()))
    std::abort();
  return 0;
}
