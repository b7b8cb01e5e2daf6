// The memory of a record cache that grows with the rows it holds: zero-filled
// pieces that live until the whole memory is cleared or destroyed.
//
// Fetching a large result writes every byte of its cache once, and the
// first write to each fresh 4 KB page costs a page fault; on a virtual
// machine a fault costs as much as fetching several rows. So once a cache
// has outgrown a few small heap blocks, its pieces are cut from regions of
// whole 2 MB pages that the system is asked to back with huge pages: one
// fault then serves 512 small pages. A small cache (most lookups and
// dialogs) never takes a region and stays in small heap blocks.
#pragma once

#include <cstddef>
#include <vector>

class TCacheMemory {
 public:
  // Total of the small heap blocks after which pieces come from regions.
  static constexpr std::size_t SmallTotal = 256 * 1024;
  // The size of a region, and the alignment of its start: a huge page.
  static constexpr std::size_t RegionSize = 2 * 1024 * 1024;

  TCacheMemory() = default;
  TCacheMemory(const TCacheMemory&) = delete;
  TCacheMemory& operator=(const TCacheMemory&) = delete;
  ~TCacheMemory();

  // bytes of zero-filled memory aligned for any value; raises
  // std::bad_alloc when the system has none.
  char* Allocate(std::size_t bytes);
  // Gives every piece back.
  void Clear();

  // The bytes that regions of all cache memories of the process take (heap
  // probes add them to the allocator's own figures).
  static std::size_t RegionBytes();

 private:
  struct TBlock {
    char* Address;
    std::size_t Size;
    bool Region;
  };
  char* AllocateRegion(std::size_t bytes);

  std::vector<TBlock> FBlocks;
  std::size_t FSmallTotal = 0;
  // The unused rest of the newest region.
  char* FFree = nullptr;
  std::size_t FFreeSize = 0;
};
