/*
 * Checks a group of unrelated helpers: centring one rectangle in another, comparing and
 * upper-casing Cyrillic text, growing a memory stream, and finding the dataset behind a component
 * property. The tests share no state. The property test relies on THolder, whose properties are
 * registered during static initialization, so GetPropInfo can find them by name once the tests
 * run.
 */
#include "grid/editors/DabloVCL.h"

#include <gtest/gtest.h>

#include "platform/data/DataLinks.h"
#include "platform/runtime/Cp1251Literal.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

TEST(DabloVCLTest, CenteredRectPutsTheOddPixelRightAndBelow) {
  // The expected corners match halving the two sizes separately with truncation: left is 10/2 -
  // 5/2 = 5 - 2 = 3, top is 10/2 - 3/2 = 5 - 1 = 4.
  EXPECT_EQ(CenteredRect(Rect(0, 0, 10, 10), Rect(0, 0, 5, 3)), Rect(3, 4, 8, 7));
  EXPECT_EQ(CenteredRect(Rect(-10, -10, 0, 0), Rect(0, 0, 4, 4)), Rect(-7, -7, -3, -3));
  // An inner rectangle larger than the outer one is neither clipped nor shrunk: 3/2 - 6/2 = 1 - 3
  // = -2, so it sticks out on both sides.
  EXPECT_EQ(CenteredRect(Rect(0, 0, 3, 3), Rect(0, 0, 6, 6)), Rect(-2, -2, 4, 4));
}

TEST(DabloVCLTest, LocaleComparisonsFollowTheRussianCollation) {
  EXPECT_EQ(LocaleCompareText("Ёлка"_a, "ёЛКА"_a), 0);
  EXPECT_NE(LocaleCompareStr("Ёлка"_a, "ёЛКА"_a), 0);
  EXPECT_EQ(LocaleCompareText("ёж"_a, "жук"_a), -1);
  EXPECT_EQ(LocaleCompareText("яма"_a, "Абрикос"_a), 1);
  EXPECT_EQ(AnsiUpperCaseCompat("счёт"_a), "СЧЁТ"_a);
}

TEST(DabloVCLTest, MemoryStreamGrowsInSteps0f8192Bytes) {
  TMemoryStreamXo stream;
  const char byte = 1;
  stream.WriteBuffer(&byte, 1);
  EXPECT_EQ(stream.Capacity(), 8192);
  TMemoryStreamXo big;
  const std::vector<char> data(8193, 'x');
  // One byte past the first step takes a whole second one: 8193 bytes need 2 * 8192 = 16384.
  big.WriteBuffer(data.data(), static_cast<LongInt>(data.size()));
  EXPECT_EQ(big.Capacity(), 16384);
  big.Clear();
  EXPECT_EQ(big.Capacity(), 0);
  EXPECT_EQ(big.Memory(), nullptr);
  // A size no memory holds raises the stream error; the content stays.
  // (The address sanitizer ends the program at such an allocation instead.)
#if !defined(__SANITIZE_ADDRESS__)
  try {
    stream.SetSize(Int64(1) << 52);
    FAIL() << "a stream of 4 PB was made";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), "Out of memory while expanding memory stream");
  }
  EXPECT_EQ(stream.Size(), 1);
  EXPECT_EQ(stream.Capacity(), 8192);
  EXPECT_EQ(*static_cast<const char*>(stream.Memory()), byte);
#endif
}

// A component with a published data-source property.
class THolder : public TComponent {
  RUNTIME_CLASS(THolder, TComponent)
 public:
  using TComponent::TComponent;
  TDataSource* Source() const { return FSource; }
  void SetSource(TDataSource* value) { FSource = value; }
  TComponent* Other() const { return FOther; }
  void SetOther(TComponent* value) { FOther = value; }

 private:
  // Neither pointer is owned; the test points them at its own locals.
  TDataSource* FSource = nullptr;
  TComponent* FOther = nullptr;
};

// The flag exists only so that its initializer runs the registration, hence maybe_unused.
[[maybe_unused]] const bool kHolderProperties = RegisterProperties<THolder>(
    Property("Source", &THolder::Source, &THolder::SetSource),
    Property("Other", &THolder::Other, &THolder::SetOther), Property("Tag", &THolder::Tag));

TEST(DabloVCLTest, DataSourcePropertyGivesItsDataSetOrNothing) {
  auto dataSet = MakeNumberedDataSet(2);
  TDataSource source;
  source.SetDataSet(dataSet.get());
  TComponent other;
  THolder holder;
  // The property exists but still holds null, which must give no dataset.
  EXPECT_EQ(GetDataSourcePropDataSet(&holder, GetPropInfo(&holder, "Source")), nullptr);
  holder.SetSource(&source);
  holder.SetOther(&other);
  EXPECT_EQ(GetDataSourcePropDataSet(&holder, GetPropInfo(&holder, "Source")), dataSet.get());
  // Other holds a plain TComponent, so an object property alone is not enough: the object must be
  // a data source.
  EXPECT_EQ(GetDataSourcePropDataSet(&holder, GetPropInfo(&holder, "Other")), nullptr);
  EXPECT_EQ(GetDataSourcePropDataSet(&holder, GetPropInfo(&holder, "Tag")), nullptr);
  EXPECT_EQ(GetDataSourcePropDataSet(&holder, nullptr), nullptr);
}

}  // namespace
