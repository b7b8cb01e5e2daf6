#include "db/dataset/CacheMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);

std::atomic<std::size_t> gRegionBytes{0};

std::size_t RoundUp(std::size_t value, std::size_t step) {
  return (value + step - 1) / step * step;
}

// size bytes (a multiple of the region size) mapped at a region-size
// boundary: a larger mapping is made and its unaligned head and tail are
// given back, so that every 2 MB of it can be one huge page.
char* MapAligned(std::size_t size) {
  const std::size_t span = size + TCacheMemory::RegionSize;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = RoundUp(start, TCacheMemory::RegionSize);
  if (aligned > start)
    munmap(mapped, aligned - start);
  const std::size_t tail = start + span - (aligned + size);
  if (tail > 0)
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  auto* region = reinterpret_cast<char*>(aligned);
  // Only advice: without huge pages the region works with small ones.
  madvise(region, size, MADV_HUGEPAGE);
  return region;
}

}  // namespace

TCacheMemory::~TCacheMemory() {
  Clear();
}

std::size_t TCacheMemory::RegionBytes() {
  return gRegionBytes.load(std::memory_order_relaxed);
}

char* TCacheMemory::Allocate(std::size_t bytes) {
  bytes = RoundUp(bytes == 0 ? 1 : bytes, kAlignment);
  if (bytes <= FFreeSize) {
    char* piece = FFree;
    FFree += bytes;
    FFreeSize -= bytes;
    return piece;
  }
  if (FSmallTotal + bytes > SmallTotal)
    return AllocateRegion(bytes);
  // The entry is made first: a block is never allocated without one.
  FBlocks.push_back({nullptr, 0, false});
  auto* block = static_cast<char*>(std::calloc(bytes, 1));
  if (!block) {
    FBlocks.pop_back();
    throw std::bad_alloc();
  }
  FBlocks.back() = {block, bytes, false};
  FSmallTotal += bytes;
  return block;
}

// A piece that does not fit the rest of the newest region starts a new one
// (a piece larger than a region gets one of its own); the rest of the old
// region stays unused.
char* TCacheMemory::AllocateRegion(std::size_t bytes) {
  const std::size_t size = RoundUp(bytes, RegionSize);
  FBlocks.push_back({nullptr, 0, false});
  char* region = nullptr;
  try {
    region = MapAligned(size);
  } catch (...) {
    FBlocks.pop_back();
    throw;
  }
  FBlocks.back() = {region, size, true};
  gRegionBytes.fetch_add(size, std::memory_order_relaxed);
  FFree = region + bytes;
  FFreeSize = size - bytes;
  return region;
}

void TCacheMemory::Clear() {
  for (const TBlock& block : FBlocks) {
    if (block.Region) {
      munmap(block.Address, block.Size);
      gRegionBytes.fetch_sub(block.Size, std::memory_order_relaxed);
    } else {
      std::free(block.Address);
    }
  }
  FBlocks.clear();
  FSmallTotal = 0;
  FFree = nullptr;
  FFreeSize = 0;
}
