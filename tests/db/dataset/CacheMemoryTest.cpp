#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "db/dataset/CacheMemory.h"

namespace {

struct TPiece {
  char* Address;
  std::size_t Size;
};

bool ZeroFilled(const TPiece& piece) {
  for (std::size_t i = 0; i < piece.Size; ++i)
    if (piece.Address[i] != 0)
      return false;
  return true;
}

// Pieces of mixed sizes, past the small blocks into regions and one larger
// than a region: each zero-filled and aligned when handed out, and none
// overwrites another (each is filled with its own byte and checked at the
// end).
TEST(CacheMemory, PiecesAreZeroedAlignedAndApart) {
  const std::size_t regionsBefore = TCacheMemory::RegionBytes();
  TCacheMemory memory;
  std::vector<TPiece> pieces;
  std::size_t total = 0;
  const std::size_t sizes[] = {1, 352, 4096, 7168, 65536, 1048576, 3 * 1048576, 24};
  for (int round = 0; total < 8 * TCacheMemory::RegionSize; ++round) {
    const std::size_t size = sizes[round % std::size(sizes)];
    TPiece piece{memory.Allocate(size), size};
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(piece.Address) % alignof(std::max_align_t), 0u);
    ASSERT_TRUE(ZeroFilled(piece)) << "piece " << pieces.size();
    std::memset(piece.Address, static_cast<int>(pieces.size() % 251) + 1, size);
    pieces.push_back(piece);
    total += size;
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const char expected = static_cast<char>(i % 251 + 1);
    for (std::size_t b = 0; b < pieces[i].Size; ++b)
      ASSERT_EQ(pieces[i].Address[b], expected) << "piece " << i << " byte " << b;
  }
  const std::size_t mapped = TCacheMemory::RegionBytes() - regionsBefore;
  EXPECT_GT(mapped, 0u);
  EXPECT_EQ(mapped % TCacheMemory::RegionSize, 0u);

  // Cleared, it gives its regions back and serves again from small blocks.
  memory.Clear();
  EXPECT_EQ(TCacheMemory::RegionBytes(), regionsBefore);
  TPiece again{memory.Allocate(100), 100};
  EXPECT_TRUE(ZeroFilled(again));
  EXPECT_EQ(TCacheMemory::RegionBytes(), regionsBefore);
}

// The string table's chunks and the record blocks are pieces of one size:
// they fill regions without gaps.
TEST(CacheMemory, PiecesOfOneSizeFillRegions) {
  const std::size_t regionsBefore = TCacheMemory::RegionBytes();
  TCacheMemory memory;
  memory.Allocate(TCacheMemory::SmallTotal);
  for (int i = 0; i < 8; ++i)
    memory.Allocate(TCacheMemory::RegionSize / 2);
  EXPECT_EQ(TCacheMemory::RegionBytes() - regionsBefore, 4 * TCacheMemory::RegionSize);
}

TEST(CacheMemory, SmallMemoryMapsNoRegion) {
  const std::size_t regionsBefore = TCacheMemory::RegionBytes();
  {
    TCacheMemory memory;
    for (std::size_t total = 0; total + 4096 <= TCacheMemory::SmallTotal; total += 4096)
      memory.Allocate(4096);
    EXPECT_EQ(TCacheMemory::RegionBytes(), regionsBefore);
    memory.Allocate(4096);
    EXPECT_EQ(TCacheMemory::RegionBytes(), regionsBefore + TCacheMemory::RegionSize);
  }
  EXPECT_EQ(TCacheMemory::RegionBytes(), regionsBefore);
}

}  // namespace
