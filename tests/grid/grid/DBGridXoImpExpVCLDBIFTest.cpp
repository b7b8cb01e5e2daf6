/*
 * Checks the binary VCLDBIF block that carries typed grid values from one grid to another.
 * ExportColumns turns columns of the Source grid into bytes, and Paste feeds bytes to the Target
 * grid at its current cell, so a test can compare the bytes, the pasted records or both. A block
 * is an 8-byte signature, a 4-byte column count, two bytes per column, the tagged values record by
 * record and a closing zero byte. Damaged blocks must raise the format error and leave the
 * dataset's controls enabled.
 */
#include "grid/grid/DBGridXoImpExpVCLDBIF.h"
#include "grid/grid/DBGridXoSelection.h"

#include <QTemporaryDir>

#include "GridExchangeSupport.h"

namespace {

struct VCLDBIFTest : ExchangeFixture {
  std::unique_ptr<TExchangeGrid> Target;

  void SetUp() override {
    ExchangeFixture::SetUp();
    Target = std::make_unique<TExchangeGrid>(Form, 210);
    // Two old records against the source's three: a full paste from record 1 overwrites both and
    // needs an append for the third.
    Target->Append("Старый 1"_a, 1.0, EncodeDate(2025, 1, 1), 1);
    Target->Append("Старый 2"_a, 2.0, EncodeDate(2025, 1, 2), 2);
    Target->Data->First();
  }

  AnsiString ExportColumns(std::initializer_list<Integer> columns) {
    // A column selection keeps the grid's column order: the listed columns
    // are moved to the front in the order given.
    std::vector<TColumnXo*> listed;
    // The pointers are collected before any column moves, since a move could change which column a
    // number means.
    for (const Integer i : columns)
      listed.push_back(Source->Column(i));
    // Going upwards, each move leaves the columns already placed in front where they are. The new
    // order stays in the Source grid after the call.
    for (std::size_t k = 0; k < listed.size(); ++k)
      listed[k]->SetIndex(static_cast<Integer>(k));
    Source->Grid->Selection()->Columns()->Clear();
    for (TColumnXo* column : listed)
      Source->Grid->Selection()->Columns()->Add(column);
    Source->Grid->Selection()->SetSelectionType(gstColumns);
    TMemoryStream stream;
    ExportGridToStream(&MakeGridExporter<TDBGridXoExportAsVCLDBIF>, Source->Grid, &stream, false);
    return AnsiString(static_cast<const char*>(stream.Memory()),
                      static_cast<std::size_t>(stream.Size()));
  }

  // Pastes at the target's current cell.
  void Paste(const AnsiString& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
    // Writing leaves the position at the end, where the import would find nothing to read.
    stream.SetPosition(0);
    ImportGridFromStream(&MakeGridImporter<TDBGridXoImportAsVCLDBIF>, Target->Grid, &stream, false);
  }

  template <class T>
  static AnsiString Bytes(T value) {
    return AnsiString(reinterpret_cast<const char*>(&value), sizeof(T));
  }
  static AnsiString Str(const AnsiString& text) {
    // A string is tag 5, a 4-byte length and the text without a terminator: "Иванов И.И." takes 1
    // + 4 + 11 = 16 bytes.
    return "\x05" + Bytes<Integer>(static_cast<Integer>(text.size())) + text;
  }
};

TEST_F(VCLDBIFTest, WritesAHeaderAndTypedValuesWithoutTitles) {
  // Explicit lengths keep the zero bytes that would otherwise end a literal. Tag 4 precedes an
  // 8-byte double; the third record's empty sum is tag 2 alone, followed by the block's closing
  // zero.
  const AnsiString expected = AnsiString("VCLDBIF\x01", 8) + Bytes<Integer>(2) +
                              AnsiString("\x01\x00\x01\x00", 4) + Str("Иванов И.И."_a) + "\x04" +
                              Bytes(1500.5) + Str("ООО \"Ромашка\""_a) + "\x04" + Bytes(20000.0) +
                              Str("Петров\tП."_a) + "\x02" + AnsiString(1, '\0');
  EXPECT_EQ(ExportColumns({0, 1}), expected);
  // Dates travel as day counts, integers as four bytes.
  const AnsiString dates = ExportColumns({2, 3});
  // The values start at 8 + 4 + 2 * 2 = 16. The date takes a tag and 8 bytes, so the count's tag 3
  // is at 25.
  EXPECT_EQ(dates.substr(16, 9), "\x04" + Bytes(static_cast<double>(EncodeDate(2026, 3, 1))));
  EXPECT_EQ(dates.substr(25, 5), "\x03" + Bytes<Integer>(2));
}

TEST_F(VCLDBIFTest, PastedValuesKeepTheirTypesAndGoByPosition) {
  // Four columns pasted on the target's second column go by position:
  // SUMMA gets the sum, DATA the date, KOL the count; the fourth value of
  // every record is read and dropped, and the third record is appended.
  const AnsiString block = ExportColumns({1, 2, 3, 0});
  Target->Data->SetRecNo(1);
  Target->Grid->SetSelectedIndex(1);
  Target->Grid->SetAllowedOperations({alopUpdateXo, alopAppendXo});
  Paste(block);
  ASSERT_EQ(Target->Data->RecordCount(), 3);
  EXPECT_EQ(Target->Text(1, "NAME"), "Старый 1"_a);
  EXPECT_EQ(Target->Text(1, "SUMMA"), "1500,5");
  EXPECT_EQ(Target->Text(1, "DATA"), "01.03.2026");
  // An empty source value is pasted as null and replaces the old count 2, rather than being
  // skipped.
  EXPECT_EQ(Target->Text(2, "KOL"), "");
  EXPECT_TRUE(Target->IsNull(2, "KOL"));
  EXPECT_TRUE(Target->IsNull(3, "SUMMA"));
  EXPECT_TRUE(Target->IsNull(3, "DATA"));
  EXPECT_EQ(Target->Text(3, "KOL"), "7");
  // The appended record has no name because the names were the fourth value, beyond the target's
  // last column.
  EXPECT_EQ(Target->Text(3, "NAME"), "");
}

TEST_F(VCLDBIFTest, AColumnWithoutFieldLeavesTheTargetAlone) {
  Source->Column(1)->SetFieldName("");
  const AnsiString block = ExportColumns({0, 1});
  // The first name fills bytes 16 to 31, so byte 32 is the tag of the column without a field.
  // Unlike tag 2, which clears the target, tag 1 leaves its old value.
  EXPECT_EQ(block.substr(16 + Str("Иванов И.И."_a).size(), 1), "\x01");
  Target->Data->SetRecNo(1);
  Target->Grid->SetSelectedIndex(0);
  Paste(block);
  EXPECT_EQ(Target->Text(1, "NAME"), "Иванов И.И."_a);
  EXPECT_EQ(Target->Text(1, "SUMMA"), "1");
}

TEST_F(VCLDBIFTest, DamagedBlocksAreRejectedWithTheFormatError) {
  const AnsiString block = ExportColumns({0, 1});
  AnsiString version2 = block;
  version2[7] = '\x02';
  AnsiString wrongLetter = block;
  wrongLetter[3] = 'd';
  const AnsiString negativeCount =
      AnsiString("VCLDBIF\x01", 8) + Bytes<Integer>(-1) + AnsiString(1, '\0');
  // The length claims 1073741824 bytes but no text follows, so it has to be rejected instead of
  // believed.
  const AnsiString hugeString = AnsiString("VCLDBIF\x01", 8) + Bytes<Integer>(1) +
                                AnsiString("\x01\x00", 2) + "\x05" + Bytes<Integer>(1 << 30);
  // The cuts fall inside the column count (11), the column bytes (15), the first string's length
  // (20) and just before the closing zero.
  for (const AnsiString& bad :
       {block.substr(0, 11), block.substr(0, 15), block.substr(0, 20),
        block.substr(0, block.size() - 1), wrongLetter, negativeCount, hugeString}) {
    Target->Data->SetRecNo(1);
    Target->Grid->SetSelectedIndex(0);
    try {
      Paste(bad);
      ADD_FAILURE() << "accepted " << bad.size() << " bytes";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "TDBGridXoImportAsVCLDBIF.ReadPrefix: Неверный формат VCLDBIF"_a);
    }
    EXPECT_FALSE(Target->Data->ControlsDisabled());
    // A paste that fails midway can leave a record in edit state; cancelling drops it before the
    // next input.
    Target->Data->Cancel();
  }
  // Another version byte is accepted.
  Target->Data->SetRecNo(1);
  Paste(version2);
  EXPECT_EQ(Target->Text(1, "NAME"), "Иванов И.И."_a);
}

// A copied block saved to a file and cut short anywhere reads back as the
// format error, never as a crash or a paste without end.
TEST_F(VCLDBIFTest, EveryCutOfASavedBlockIsRejected) {
  const QTemporaryDir folder;
  const std::string path = folder.path().toStdString() + "/block.bin";
  TDBGridXoExportAsVCLDBIF exporter;
  exporter.Grid = Source->Grid;
  exporter.WriteGridToFile(path, true);
  TFileStream whole(path, fmOpenRead);
  AnsiString block(static_cast<std::size_t>(whole.Size()), '\0');
  whole.ReadBuffer(block.data(), static_cast<LongInt>(block.size()));
  ASSERT_EQ(block.substr(0, 7), "VCLDBIF");
  const std::string cutPath = folder.path().toStdString() + "/cut.bin";
  // Appending lets the paste read every value of the block.
  Target->Grid->SetAllowedOperations({alopUpdateXo, alopAppendXo});
  // Size 0 gives an empty file, and the largest cut lacks just the closing zero.
  for (std::size_t size = 0; size < block.size(); ++size) {
    {
      // The inner scope closes the file before the importer opens it, and fmCreate discards the
      // previous, shorter cut.
      TFileStream cut(cutPath, fmCreate);
      cut.WriteBuffer(block.data(), static_cast<LongInt>(size));
    }
    TDBGridXoImportAsVCLDBIF importer;
    importer.Grid = Target->Grid;
    try {
      importer.ImportFromFile(cutPath, true);
      ADD_FAILURE() << "accepted the first " << size << " bytes";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "TDBGridXoImportAsVCLDBIF.ReadPrefix: Неверный формат VCLDBIF"_a);
    }
    EXPECT_FALSE(Target->Data->ControlsDisabled());
    Target->Data->Cancel();
  }
}

TEST_F(VCLDBIFTest, ABlockWithoutColumnsEndsAnInsertingPaste) {
  // Records of zero columns take no bytes, so reading on until the data ends would never advance.
  // The paste has to stop by itself, and the count of 2 shows that it posted nothing.
  const AnsiString empty = AnsiString("VCLDBIF\x01", 8) + Bytes<Integer>(0) + "\x02\x02\x02";
  Target->Data->Insert();
  Paste(empty);
  Target->Data->Cancel();
  EXPECT_EQ(Target->Data->RecordCount(), 2);
}

}  // namespace
