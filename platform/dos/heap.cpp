#include "platform/dos/heap.h"

#include <malloc.h>

namespace dos {

std::uint64_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
}

HeapStatus heap_check() { return HeapStatus::ok; }

std::string HeapReport::lines(bool check_heap, bool free_memory) const {
  std::string out;
  if (check_heap && heap_check() == HeapStatus::corrupt) out += "\tHeap corrupt\n";
  if (free_memory) {
    const std::uint64_t now = heap_in_use();
    if (now != at_start_)
      out += "\tFree memory: " + std::to_string(at_start_) + " " + std::to_string(now) + "\n";
  }
  return out;
}

}  // namespace dos
