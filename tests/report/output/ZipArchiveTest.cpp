/*
 * Builds ZIP archives with TktxZipArchive from files in a temporary folder and checks the
 * resulting bytes. Put writes an input file and remembers its content, Zip saves the archive to
 * memory, optionally after some leading bytes, and ParseArchive walks it as a reader would, from
 * the end record through the directory to each local header. The tests compare the parsed entries
 * with what was put in, and one also hands the archive to the unzip tool. The last test covers the
 * packing of dates and times into two 16-bit DOS words.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "report/output/ktxZip.h"
#include "tests/report/output/CommandOutput.h"

namespace {

struct ParsedEntry {
  Word method = 0;
  Word flags = 0;
  Cardinal crc = 0;
  Cardinal compressedSize = 0;
  Cardinal size = 0;
  Cardinal offset = 0;
  std::string name;
  std::string content;  // inflated or stored bytes
};

// Lowest byte first. The cast to Byte comes before widening because char may be signed, and a byte
// such as 0x80 would otherwise fill the upper bits with ones. The bytes 50 4B 05 06 give
// 0x06054B50.
Cardinal U32(const std::string& b, size_t at) {
  return Cardinal(Byte(b[at])) | Cardinal(Byte(b[at + 1])) << 8 | Cardinal(Byte(b[at + 2])) << 16 |
         Cardinal(Byte(b[at + 3])) << 24;
}
Word U16(const std::string& b, size_t at) {
  return Word(Byte(b[at]) | Byte(b[at + 1]) << 8);
}

// Unpacks in one call into a buffer of exactly the size the directory states. A stream that yields
// less leaves zeros at the tail, which then go into the CRC check in ParseArchive.
std::string InflateRaw(const std::string& data, size_t expected) {
  std::string out(expected, '\0');
  z_stream z{};
  // Negative window bits select raw deflate, the form a ZIP entry holds; with a positive value
  // zlib would expect its own header and checksum.
  EXPECT_EQ(Z_OK, inflateInit2(&z, -MAX_WBITS));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(Z_STREAM_END, inflate(&z, Z_FINISH));
  // Input left over would mean that the stated compressed size covers more than the deflate
  // stream.
  EXPECT_EQ(0u, z.avail_in);
  inflateEnd(&z);
  return out;
}

// Reads an archive that starts at byte base of bytes through its end record
// and central directory, and checks each local header against its
// directory entry.
std::vector<ParsedEntry> ParseArchive(const std::string& bytes, size_t base) {
  // An end record without a comment takes 22 bytes, so it is read at a fixed place and not
  // searched for. The input must hold at least that many bytes, or the subtraction wraps around.
  const size_t end = bytes.size() - 22;
  EXPECT_EQ(0x06054B50u, U32(bytes, end));
  const Word count = U16(bytes, end + 10);
  EXPECT_EQ(count, U16(bytes, end + 8));
  const Cardinal dirSize = U32(bytes, end + 12);
  size_t at = U32(bytes, end + 16);
  // The directory must end exactly where the end record begins. Offsets count from the start of
  // bytes, prefix included, so base is not added.
  EXPECT_EQ(end, at + dirSize);
  EXPECT_GE(at, base);
  std::vector<ParsedEntry> entries;
  for (Word i = 0; i < count; ++i) {
    EXPECT_EQ(0x02014B50u, U32(bytes, at));
    ParsedEntry e;
    e.flags = U16(bytes, at + 8);
    e.method = U16(bytes, at + 10);
    e.crc = U32(bytes, at + 16);
    e.compressedSize = U32(bytes, at + 20);
    e.size = U32(bytes, at + 24);
    const Word nameLength = U16(bytes, at + 28);
    e.offset = U32(bytes, at + 42);
    e.name = bytes.substr(at + 46, nameLength);
    // Steps over the fixed part and the name alone; an extra field or comment in an entry would
    // put the next signature check out of place.
    at += 46 + nameLength;

    const size_t local = e.offset;
    EXPECT_EQ(0x04034B50u, U32(bytes, local));
    EXPECT_EQ(e.method, U16(bytes, local + 8));
    EXPECT_EQ(e.crc, U32(bytes, local + 14));
    EXPECT_EQ(e.compressedSize, U32(bytes, local + 18));
    EXPECT_EQ(e.name, bytes.substr(local + 30, U16(bytes, local + 26)));
    EXPECT_EQ(0, U16(bytes, local + 28));
    const std::string data = bytes.substr(local + 30 + nameLength, e.compressedSize);
    e.content = e.method == 8 ? InflateRaw(data, e.size) : data;
    // The CRC is that of the unpacked bytes, so for a deflated entry this also confirms what
    // InflateRaw returned.
    EXPECT_EQ(e.crc, Cardinal(crc32(0, reinterpret_cast<const Bytef*>(e.content.data()),
                                    uInt(e.content.size()))))
        << e.name;
    entries.push_back(e);
  }
  return entries;
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  AnsiString Root() const { return FromQString(FDir.path()) + "/"; }

  // Writes a file under the package folder; name is Windows-1251 and may
  // hold "/".
  void Put(const AnsiString& name, const std::string& content) {
    const AnsiString path = Root() + "package/" + name;
    ForceDirectories(ExtractFilePath(path));
    TFileStream file(path, fmCreate);
    if (!content.empty())
      file.WriteBuffer(content.data(), LongInt(content.size()));
    // The key is the path below package/, the same form as the entry names, so a parsed name can
    // be looked up directly.
    FContents[name] = content;
  }

  std::string Zip(TktxZipArchive& zip, const std::string& prefix = {}) {
    TMemoryStream out;
    if (!prefix.empty())
      out.WriteBuffer(prefix.data(), LongInt(prefix.size()));
    zip.SaveToStream(&out);
    return std::string(out.Bytes());
  }

  QTemporaryDir FDir;
  std::map<std::string, std::string> FContents;
};

std::string Text(size_t length) {
  std::string s;
  while (s.size() < length)
    s += "Книга учёта доходов и расходов; "_a;
  // Windows-1251 takes one byte a letter, so the cut gives the exact size and splits no character.
  s.resize(length);
  return s;
}

}  // namespace

// A package folder with Cyrillic names, a sub-folder, an empty folder and
// files around the store limit: every file gets one entry whose bytes come
// back unchanged, small files are stored and larger ones deflated.
TEST_F(ZipArchiveTest, PacksFolderTreeThatReadersAccept) {
  REQUIRE_TOOLS("unzip");
  Put("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
  Put("empty.txt", "");
  Put("limit128.bin", std::string(128, 'x'));
  Put("limit129.bin", std::string(129, 'x'));
  Put("content.xml", Text(50000));
  Put("META-INF/manifest.xml", Text(300));
  Put("Рисунки/Отчёт №1.png"_a, Text(2000));
  ForceDirectories(Root() + "package/Пустая"_a);

  TktxZipArchive zip;
  zip.RootFolder = Root() + "package/";
  zip.AddDir(Root() + "package");
  // The empty folder has no place in FContents, so equal counts also show that it added nothing to
  // the list.
  ASSERT_EQ(Integer(FContents.size()), zip.FileCount());
  Integer progress = 0;
  zip.OnProgress = [&](TObject* sender) {
    EXPECT_EQ(&zip, sender);
    ++progress;
  };
  const std::string bytes = Zip(zip);
  EXPECT_EQ(zip.FileCount(), progress);

  const auto entries = ParseArchive(bytes, 0);
  // Has to stop the test on a mismatch, since the loop below indexes entries by position in the
  // file list.
  ASSERT_EQ(FContents.size(), entries.size());
  for (Integer i = 0; i < zip.FileCount(); ++i) {
    const ParsedEntry& e = entries[size_t(i)];
    // Entries follow the order of the file list.
    EXPECT_EQ(zip.FileNames()->Strings(i), Root() + "package/" + e.name);
    // Comes before the lookup because operator[] would add an empty entry for an unknown name.
    ASSERT_TRUE(FContents.count(e.name)) << e.name;
    EXPECT_EQ(FContents[e.name], e.content) << e.name;
    EXPECT_EQ(e.content.size() <= 128 ? 0 : 8, e.method) << e.name;
    // Zero flags mean, among other things, that no data descriptor follows the data, so the sizes
    // and CRC stand in the local header itself.
    EXPECT_EQ(0, e.flags);
  }
  EXPECT_TRUE(FContents.count("Рисунки/Отчёт №1.png"_a));

  const AnsiString path = Root() + "book.ods";
  {
    // The inner block closes the file before unzip opens it.
    TFileStream file(path, fmCreate);
    file.WriteBuffer(bytes.data(), LongInt(bytes.size()));
  }
  const TCommandOutput tested = RunCommand("unzip -t '" + ToNativePath(path) + "'");
  EXPECT_EQ(0, tested.Status) << tested.Text;
  EXPECT_NE(std::string::npos, tested.Text.find("No errors detected")) << tested.Text;
  const std::string listed = RunCommand("unzip -l '" + ToNativePath(path) + "'").Text;
  EXPECT_NE(std::string::npos, listed.find("META-INF/manifest.xml")) << listed;
  // The leading space keeps a count such as 17 from passing for 7.
  EXPECT_NE(std::string::npos, listed.find(" " + std::to_string(FContents.size()) + " files"))
      << listed;
  EXPECT_EQ(std::string::npos, listed.find("Пустая")) << listed;
}

// The empty file is stored with CRC 0 and sizes 0; a 129-byte file that does
// not compress is deflated all the same.
TEST_F(ZipArchiveTest, EdgeSizesAndStreamOffset) {
  // A fixed formula gives bytes that deflate cannot shrink, yet the same ones on each run.
  std::string noise(129, '\0');
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = char((i * 7919 + 13) * 2654435761u >> 13);
  Put("a", "");
  Put("b", noise);

  TktxZipArchive zip;
  zip.AddFile(Root() + "package/a");
  zip.AddFile(Root() + "package/b");
  // RootFolder was not set here; adding a file filled it in from that file's folder.
  EXPECT_EQ(Root() + "package/", zip.RootFolder);
  const std::string prefix = "PREFIX-0123";
  const std::string bytes = Zip(zip, prefix);
  EXPECT_EQ(prefix, bytes.substr(0, prefix.size()));

  const auto entries = ParseArchive(bytes, prefix.size());
  ASSERT_EQ(2u, entries.size());
  // The first entry lies at 11, the length of the prefix, because offsets count from the start of
  // the stream.
  EXPECT_EQ(prefix.size(), entries[0].offset);
  EXPECT_EQ(0, entries[0].method);
  EXPECT_EQ(0u, entries[0].crc);
  EXPECT_EQ(0u, entries[0].compressedSize);
  EXPECT_EQ(8, entries[1].method);
  EXPECT_GT(entries[1].compressedSize, 129u);
  EXPECT_EQ(noise, entries[1].content);
}

TEST_F(ZipArchiveTest, NoFilesGivesTheEndRecordAlone) {
  TktxZipArchive zip;
  // A folder that does not exist is passed over without an error, unlike the missing file in the
  // next test.
  zip.AddDir(Root() + "нет такой папки"_a);
  EXPECT_EQ(0, zip.FileCount());
  EXPECT_EQ(0, zip.Errors()->Count());
  const std::string bytes = Zip(zip, "xyz");
  ASSERT_EQ(3u + 22u, bytes.size());
  EXPECT_EQ(0x06054B50u, U32(bytes, 3));
  EXPECT_EQ(0, U16(bytes, 3 + 10));
  EXPECT_EQ(0u, U32(bytes, 3 + 12));
  // With an empty directory its offset is the position of the end record itself, just after the 3
  // prefix bytes.
  EXPECT_EQ(3u, U32(bytes, 3 + 16));
}

TEST_F(ZipArchiveTest, MissingFileIsRecordedAndSkipped) {
  Put("есть.txt"_a, "1");
  TktxZipArchive zip;
  const AnsiString missing = Root() + "нет.txt"_a;
  zip.AddFile(missing);
  zip.AddFile(Root() + "package/есть.txt"_a);
  ASSERT_EQ(1, zip.Errors()->Count());
  EXPECT_EQ("File " + missing + " not found!", zip.Errors()->Strings(0));
  EXPECT_EQ(1, zip.FileCount());
  // The missing file lies one folder higher, so this shows that a skipped file does not decide the
  // root.
  EXPECT_EQ(Root() + "package/", zip.RootFolder);
  const auto entries = ParseArchive(Zip(zip), 0);
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(std::string("есть.txt"_a), entries[0].name);
}

// A file removed after it was listed fails the save with the file error.
TEST_F(ZipArchiveTest, UnreadableFileRaises) {
  Put("gone.txt", "x");
  TktxZipArchive zip;
  zip.AddFile(Root() + "package/gone.txt");
  DeleteFile(Root() + "package/gone.txt");
  TMemoryStream out;
  EXPECT_THROW(zip.SaveToStream(&out), Exception);
}

TEST(ZipDosStamp, PacksFatDateAndTime) {
  struct Case {
    Word year, month, day, hour, minute, second;
    Word date, time;
  };
  // The date is (year - 1980) * 512 + month * 32 + day, and the time is hour * 2048 + minute * 32
  // + second / 2. Seconds lose their lowest bit, so 59 becomes 29. The year has 7 bits, which
  // makes 2107 (127) the last one that fits.
  const Case cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
      {2026, 12, 12, 13, 5, 59, Word(46 * 512 + 12 * 32 + 12), Word(13 * 2048 + 5 * 32 + 29)},
      {2107, 12, 31, 23, 59, 58, Word(127 * 512 + 12 * 32 + 31), Word(23 * 2048 + 59 * 32 + 29)},
      // Before the FAT epoch: its first day, midnight.
      {1979, 6, 15, 10, 0, 0, 0x0021, 0x0000},
  };
  for (const Case& c : cases) {
    const TDateTime t =
        EncodeDate(c.year, c.month, c.day) + EncodeTime(c.hour, c.minute, c.second, 0);
    EXPECT_EQ(c.date, DosDate(t)) << c.year;
    EXPECT_EQ(c.time, DosTime(t)) << c.year;
  }
}
