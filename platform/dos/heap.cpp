#include "platform/dos/heap.h"

#include <malloc.h>

namespace dos {

std::uint64_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
}

HeapStatus heap_check() { return HeapStatus::ok; }

}  // namespace dos
