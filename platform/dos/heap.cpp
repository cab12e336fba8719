#include "platform/dos/heap.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace dos {

namespace {
// Bytes handed out by operator new and not yet deleted. glibc's own figure (mallinfo2) also
// counts freed blocks that its per-thread cache still holds and the terminal library's
// buffers, so a program that gave everything back could still show a difference; the count
// of the program's own allocations does not. It is constant-initialised, so allocations made
// before main() are counted too.
constinit std::atomic<std::int64_t> g_live_bytes{0};
}  // namespace

namespace detail {
#if !defined(__SANITIZE_ADDRESS__)
void* counted_alloc(std::size_t size, std::size_t align) {
  if (size == 0) size = 1;
  void* p = align <= alignof(std::max_align_t) ? std::malloc(size)
                                               : std::aligned_alloc(align, (size + align - 1) / align * align);
  if (p) g_live_bytes.fetch_add(static_cast<std::int64_t>(::malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}

void counted_free(void* p) noexcept {
  if (!p) return;
  g_live_bytes.fetch_sub(static_cast<std::int64_t>(::malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
#endif
}  // namespace detail

std::uint64_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps its own allocator; its figures are all there is.
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
#else
  const std::int64_t live = g_live_bytes.load(std::memory_order_relaxed);
  return live > 0 ? static_cast<std::uint64_t>(live) : 0;
#endif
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

#if !defined(__SANITIZE_ADDRESS__)
// The program's operator new and delete, counted. Every program that reports its heap links
// this file (heap_in_use lives here), so the count covers all of its C++ allocations.
void* operator new(std::size_t size) {
  if (void* p = dos::detail::counted_alloc(size, alignof(std::max_align_t))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return dos::detail::counted_alloc(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return dos::detail::counted_alloc(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = dos::detail::counted_alloc(size, static_cast<std::size_t>(align))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
void operator delete(void* p) noexcept { dos::detail::counted_free(p); }
void operator delete[](void* p) noexcept { dos::detail::counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { dos::detail::counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { dos::detail::counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { dos::detail::counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { dos::detail::counted_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { dos::detail::counted_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { dos::detail::counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { dos::detail::counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { dos::detail::counted_free(p); }
#endif
