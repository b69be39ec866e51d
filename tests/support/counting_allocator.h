// The heap as a test or a benchmark counts it itself: a program that links
// counting_allocator.cpp has every operator new and delete carry the
// block's size in front of it, so what is live can be counted. (Wine's
// process memory counters do not follow the heap, and a sanitizer's count
// the program's own blocks with its allocator's.)
#pragma once

#include <cstddef>

namespace testing_support {

// Bytes held now through operator new.
size_t LiveHeapBytes();
// The most held at once since the last ResetHeapPeak.
size_t PeakHeapBytes();
// From here on the peak counts from what is held now.
void ResetHeapPeak();

}  // namespace testing_support
