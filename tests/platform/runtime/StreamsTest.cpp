/*
 * Exercises the memory, string and file streams through their common interface: positions, sizes,
 * copying, block growth, error texts and the locks that file streams hold. WriteText leaves the
 * position behind the last byte written, so tests rewind with SetPosition before ReadAll, which
 * takes only what lies between the position and the end. File tests build their paths inside the
 * fixture's temporary folder, which goes away with the fixture. Streams are closed by leaving a
 * brace scope or resetting a pointer, and that order matters because closing is what releases a
 * lock.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"

namespace {

// Sizes the buffer to what remains, so ReadBuffer is asked for exactly that many bytes and has no
// reason to raise. With size 11 and position 6 it reads 5 bytes.
AnsiString ReadAll(TStream& stream) {
  AnsiString text(static_cast<std::size_t>(stream.Size() - stream.Position()), '\0');
  stream.ReadBuffer(text.data(), static_cast<LongInt>(text.size()));
  return text;
}

void WriteText(TStream& stream, const AnsiString& text) {
  stream.WriteBuffer(text.data(), static_cast<LongInt>(text.size()));
}

// A memory stream that counts how often its block is reallocated.
class TCountingStream : public TMemoryStream {
  RUNTIME_CLASS(TCountingStream, TMemoryStream)
 public:
  int Reallocs = 0;

 protected:
  // Hands newCapacity on by reference, so a value the inherited version writes back still reaches
  // the caller.
  void* Realloc(Int64& newCapacity) override {
    ++Reallocs;
    return inherited::Realloc(newCapacity);
  }
};

class StreamsTest : public testing::Test {
 protected:
  // Only composes a path and creates nothing, so it also serves for files that must not exist.
  AnsiString PathOf(const char* name) const { return FromQPath(FDir.filePath(name)); }
  QTemporaryDir FDir;
};

}  // namespace

TEST_F(StreamsTest, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream stream;
  WriteText(stream, "hello world");
  EXPECT_EQ(stream.Size(), 11);
  EXPECT_EQ(stream.Position(), 11);

  struct Case {
    Int64 Offset;
    Word Origin;
    Int64 Expected;
  };
  // The rows depend on their order, as soFromCurrent starts where the row before ended: 2, 2+3=5,
  // 11-5=6, 11, 11-11=0.
  const Case seeks[] = {{2, soFromBeginning, 2},
                        {3, soFromCurrent, 5},
                        {-5, soFromEnd, 6},
                        {0, soFromEnd, 11},
                        {-11, soFromCurrent, 0}};
  for (const Case& c : seeks)
    EXPECT_EQ(stream.Seek(c.Offset, c.Origin), c.Expected);

  stream.SetPosition(6);
  EXPECT_EQ(ReadAll(stream), "world");
  char buffer[4];
  // At the end Read reports a short count of 0, while ReadBuffer treats the same shortage as an
  // error.
  EXPECT_EQ(stream.Read(buffer, 4), 0);
  try {
    stream.ReadBuffer(buffer, 1);
    FAIL() << "reading past the end succeeded";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }

  // Writing past the end leaves zeros in the gap.
  stream.SetPosition(13);
  WriteText(stream, "!");
  stream.SetPosition(11);
  // The length is given because the text starts with zero bytes, at which a plain literal would
  // end. Bytes 11 and 12 are the gap and 13 is the "!".
  EXPECT_EQ(ReadAll(stream), AnsiString("\0\0!", 3));

  // Shrinking below the position, 14 here, pulls it back to the new end.
  stream.SetSize(5);
  EXPECT_EQ(stream.Position(), 5);
  stream.SetPosition(0);
  EXPECT_EQ(ReadAll(stream), "hello");
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Memory(), nullptr);
}

TEST_F(StreamsTest, MemoryStreamGrowsInStepsOf8192ThroughRealloc) {
  TCountingStream stream;
  WriteText(stream, "x");
  EXPECT_EQ(stream.Capacity(), 8192);
  // One byte is already stored, so 8192 more make 8193, one too many for the first block, and a
  // second step is taken. The "z" then fits without a third.
  const AnsiString more(8192, 'y');
  WriteText(stream, more);
  EXPECT_EQ(stream.Capacity(), 16384);
  EXPECT_EQ(stream.Reallocs, 2);
  WriteText(stream, "z");
  EXPECT_EQ(stream.Reallocs, 2);
  stream.Clear();
  EXPECT_EQ(stream.Capacity(), 0);
}

TEST_F(StreamsTest, CopyFromWithCountZeroCopiesTheWholeSource) {
  TStringStream source("0123456789");
  source.SetPosition(7);
  TMemoryStream whole;
  // A count of 0 ignores the source's position 7 and starts from its beginning; a non-zero count
  // copies from the current position.
  EXPECT_EQ(whole.CopyFrom(&source, 0), 10);
  whole.SetPosition(0);
  EXPECT_EQ(ReadAll(whole), "0123456789");

  source.SetPosition(2);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(&source, 3), 3);
  part.SetPosition(0);
  EXPECT_EQ(ReadAll(part), "234");
  // The source stands at 5 with five bytes left, so a request for 100 cannot be met.
  EXPECT_THROW(part.CopyFrom(&source, 100), EReadError);
}

TEST_F(StreamsTest, StringStreamKeepsTheTailWhenWritingInside) {
  TStringStream stream("abcdef");
  stream.SetPosition(1);
  // Overwrites two characters at offset 1 and leaves the position at 3, which is why the next read
  // gives "de".
  stream.WriteString("XY");
  EXPECT_EQ(stream.DataString(), "aXYdef");
  EXPECT_EQ(stream.ReadString(2), "de");
  EXPECT_EQ(stream.ReadString(10), "f");
  // A string stream clamps a seek past the end to its size, whereas the memory stream above
  // accepts position 13 of 11.
  EXPECT_EQ(stream.Seek(5, soFromEnd), 6);
  stream.SetSize(2);
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(stream.DataString(), "aX");
}

TEST_F(StreamsTest, FileStreamCreatesReopensAndResizes) {
  const AnsiString file = PathOf("данные.bin");
  {
    TFileStream stream(file, fmCreate);
    WriteText(stream, "0123456789");
  }
  {
    TFileStream stream(file, fmOpenReadWrite);
    EXPECT_EQ(stream.Size(), 10);
    stream.SetSize(4);
    EXPECT_EQ(stream.Position(), 4);
    WriteText(stream, "!");
  }
  TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(ReadAll(stream), "0123!");
  EXPECT_EQ(stream.FileName(), file);
}

TEST_F(StreamsTest, FileErrorsNameTheFileAndTheReason) {
  const AnsiString missing = PathOf("нет.txt");
  try {
    TFileStream stream(missing, fmOpenRead);
    FAIL() << "a missing file was opened";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  const AnsiString badFolder = PathOf("no/such/folder.txt");
  try {
    // fmCreate does not make missing parent folders, and its failure has an exception class of its
    // own.
    TFileStream stream(badFolder, fmCreate);
    FAIL() << "a file was created in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + badFolder + "\". No such file or directory");
  }
}

TEST_F(StreamsTest, ShareModesDecideWhetherASecondStreamMayOpen) {
  const AnsiString file = PathOf("share.dat");
  {
    TFileStream stream(file, fmCreate);
    WriteText(stream, "content");
  }
  struct Case {
    Word First;
    Word Second;
    bool Allowed;
  };
  // A mode without a share flag behaves as exclusive (second row). The check works both ways: an
  // open writer also stops a later stream that wants to deny writing. fmCreate is refused even
  // beside a reader that denies nothing.
  const Case cases[] = {
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
      {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
      {fmOpenWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyRead, true},
      {fmOpenWrite | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyNone, fmCreate, false},
  };
  for (const Case& c : cases) {
    auto first = std::make_unique<TFileStream>(file, c.First);
    bool opened = true;
    try {
      TFileStream second(file, c.Second);
    } catch (const EFOpenError& e) {
      opened = false;
      EXPECT_NE(e.Message().find("used by another process"), AnsiString::npos);
    } catch (const EFCreateError&) {
      opened = false;
    }
    EXPECT_EQ(opened, c.Allowed) << std::hex << c.First << " then " << c.Second;
    // With the first stream gone the same mode must succeed, which shows that the refusal came
    // from sharing and not from the mode itself.
    first.reset();
    EXPECT_NO_THROW((TFileStream{file, c.Second})) << "still locked after closing";
    // A successful create has emptied the file, so the text is put back for the check after the
    // loop.
    if (c.Second == fmCreate) {
      TFileStream restore(file, fmCreate);
      WriteText(restore, "content");
    }
  }
  // A refused create left the file as it was.
  auto holder = std::make_unique<TFileStream>(file, fmOpenRead | fmShareDenyWrite);
  EXPECT_THROW((TFileStream{file, fmCreate}), EFCreateError);
  EXPECT_EQ(ReadAll(*holder), "content");
}

TEST_F(StreamsTest, ExclusiveSharingHoldsAgainstOtherProcessesLocks) {
  const AnsiString file = PathOf("locked.dat");
  { TFileStream stream(file, fmCreate); }

  // Another process's exclusive lock: a descriptor of our own, locked by
  // hand, is a separate open file to the lock.
  const int other = ::open(ToNativePath(file).c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // LOCK_NB makes a conflict fail at once; without it flock would wait and hang the test.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_THROW((TFileStream{file, fmOpenRead | fmShareDenyNone}), EFOpenError);
  ::flock(other, LOCK_UN);

  {
    TFileStream exclusive(file, fmOpenReadWrite | fmShareExclusive);
    // Even a shared lock is refused, so the exclusive stream holds an exclusive one.
    EXPECT_NE(::flock(other, LOCK_SH | LOCK_NB), 0);
  }
  {
    TFileStream shared(file, fmOpenRead | fmShareDenyWrite);
    // A stream that denies writing holds a shared lock: another shared lock fits beside it, an
    // exclusive one does not.
    EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  }
  ::close(other);
}
