/*
 * Checks the stream through which a dataset's blob field is read and written, using a value held
 * in memory and a closed dataset. Each test opens a stream over the fixture's field and value in
 * an inner scope, because the field's change event is sent when the stream is destroyed. The
 * fixture counts those events. Writing is refused unless the dataset is editing or the field is
 * marked as client-only.
 */
#include <gtest/gtest.h>

#include "db/client/TRMBlobStream.h"
#include "db/client/TRMErrors.h"
#include "db/dataset/TRMDSBlobStream.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"

namespace {

// A blob field of a closed dataset (not editing) with a value held on the
// client only, so no server is needed.
struct TBlobFixture {
  TBlobFixture() {
    dataSet.SetName("ds");
    field = new TTRMBlobField(&dataSet);
    field->SetFieldName("DATA");
    field->SetDataSet(&dataSet);
    value.SetClientField(true);
    value.SetMode(bmReadWrite);
    // Counts events of this field alone; a change of another field adds nothing.
    dataSet.OnFieldChange = [this](TField* changed) { changes += changed == field; };
  }
  TTRMDataSet dataSet;
  TTRMBlobField* field;
  TTRMBlobStream value;
  int changes = 0;
};

// Rewinds first and reads at most 64 bytes, enough for the short texts here. The position is left
// behind the last byte read.
AnsiString ReadAll(TStream& stream) {
  stream.Seek(0, soBeginning);
  AnsiString text(64, '\0');
  text.resize(stream.Read(text.data(), 64));
  return text;
}

}  // namespace

TEST(DSBlobStream, WritingNeedsAnEditingDataSetUnlessTheFieldIsClientOnly) {
  TBlobFixture fixture;
  {
    TTRMDSBlobStream stream(fixture.field, &fixture.value, bmReadWrite, ISC_QUAD{});
    try {
      stream.Write("abc", 3);
      ADD_FAILURE() << "written while not editing";
    } catch (const ETRMClientError& e) {
      EXPECT_EQ(e.SQLCode, 43);
      EXPECT_EQ(e.Message(), "Not editing.");
    }
    // A refused write must leave no mark, or destroying the stream would report a change.
    EXPECT_FALSE(stream.Modified());
  }
  EXPECT_EQ(fixture.changes, 0);

  fixture.field->IsClientField = true;
  {
    TTRMDSBlobStream stream(fixture.field, &fixture.value, bmReadWrite, ISC_QUAD{});
    EXPECT_EQ(stream.Write("abc", 3), 3);
    EXPECT_TRUE(stream.Modified());
    EXPECT_TRUE(fixture.field->Modified());
    EXPECT_TRUE(fixture.dataSet.Modified());
    EXPECT_EQ(ReadAll(stream), "abc");
    EXPECT_EQ(fixture.changes, 0);  // told when the stream is freed
  }
  EXPECT_EQ(fixture.changes, 1);
}

TEST(DSBlobStream, WriteModeEmptiesTheValueAndCountsAsModified) {
  TBlobFixture fixture;
  fixture.field->IsClientField = true;
  fixture.value.Write("old value", 9);
  {
    TTRMDSBlobStream stream(fixture.field, &fixture.value, bmWrite, ISC_QUAD{});
    // Opening with bmWrite already discards the old nine bytes, so the stream is modified before
    // the first Write.
    EXPECT_TRUE(stream.Modified());
    EXPECT_EQ(ReadAll(stream), "");
    stream.Write("new", 3);
  }
  EXPECT_EQ(fixture.value.AsString(), "new");
  EXPECT_EQ(fixture.changes, 1);
}

TEST(DSBlobStream, WithoutAValueStreamNothingIsReadOrWritten) {
  TBlobFixture fixture;
  fixture.field->IsClientField = true;
  ISC_QUAD id{};
  id.gds_quad_low = 77;
  {
    TTRMDSBlobStream stream(fixture.field, nullptr, bmRead, id);
    EXPECT_EQ(stream.BlobID().gds_quad_low, 77u);
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    // Without a value there is no position to move to, so Seek stays at 0 and Read and Write
    // report no bytes.
    EXPECT_EQ(stream.Seek(2, soBeginning), 0);
    EXPECT_EQ(stream.Write("x", 1), 0);
  }
  // The event is still sent once, although no byte was stored.
  EXPECT_EQ(fixture.changes, 1);
}
