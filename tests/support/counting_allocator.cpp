/*
 * Replaces the global new and delete to count heap bytes. Each block's size sits in a header
 * before it, so delete can subtract exactly what new added.
 */
#include "support/counting_allocator.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

size_t gLive = 0, gPeak = 0;

// Room in front of each block for its size, keeping the block aligned.
constexpr size_t kHeader = 16;

}  // namespace

void* operator new(size_t size) {
  auto* p = static_cast<size_t*>(std::malloc(size + kHeader));
  if (!p) throw std::bad_alloc();
  *p = size;
  gLive += size;
  // Only growth can raise the peak, so delete leaves it alone.
  gPeak = std::max(gPeak, gLive);
  return reinterpret_cast<char*>(p) + kHeader;
}

void operator delete(void* q) noexcept {
  if (!q) return;
  auto* p = reinterpret_cast<size_t*>(static_cast<char*>(q) - kHeader);
  gLive -= *p;
  std::free(p);
}

// The header already holds the size, so the one passed is not needed.
void operator delete(void* q, size_t) noexcept { operator delete(q); }

namespace testing_support {

size_t LiveHeapBytes() { return gLive; }
size_t PeakHeapBytes() { return gPeak; }
void ResetHeapPeak() { gPeak = gLive; }

}  // namespace testing_support
