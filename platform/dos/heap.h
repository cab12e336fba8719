// The heap figures of the exit report.
//
// DOS reported the free memory left between the heap and the stack; a leak showed as less free
// memory at exit than at start. Linux has no such figure, so the report uses what the
// allocator knows: the bytes it has handed out and not yet got back. Compare the value noted
// at start with the value at exit; any difference is memory still held (or freed that was
// taken before the start).
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// Bytes the program's operator new has handed out and not got back (counted by the
// replacement operators in heap.cpp; under the sanitizers, glibc-style figures of its own
// allocator). Memory that C libraries take with malloc (the terminal library's buffers) is
// not the program's and is not counted.
std::uint64_t heap_in_use();

enum class HeapStatus { ok, corrupt };
// The heap check. glibc checks its chunks on every free and ends the process itself when it
// finds damage, and offers no walk of the heap; so a program that reaches this call has no
// damage the allocator can tell, and the check gives ok.
HeapStatus heap_check();

// The exit report of a program: note the figure at start, print lines() at exit (after the
// full screen has been left, so the console's own memory is back).
class HeapReport {
 public:
  HeapReport() : at_start_(heap_in_use()) {}
  std::uint64_t at_start() const { return at_start_; }
  // "\tHeap corrupt\n" when `check_heap` and the check finds damage, then, when
  // `free_memory` and the figure at exit differs from the one at start,
  // "\tFree memory: " START " " EXIT "\n". Empty when there is nothing to report.
  std::string lines(bool check_heap, bool free_memory) const;

 private:
  std::uint64_t at_start_;
};

}  // namespace dos
