// The command line of the format programs, their profiles and the exit report text.
#include <cctype>
#include <climits>

#include "platform/console/cp866.h"
#include "platform/dos/heap.h"
#include "tape/program_frame.h"

long long frame_decimal(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Saturates well inside the range of long long: any such value is refused anyway.
  constexpr long long kLimit = LLONG_MAX / 10 - 10;
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < kLimit) value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

ArgsCheck frame_parse_args(int argc, const char* const* argv, DriveArgs& out) {
  if (argc < 6 || argv == nullptr) return ArgsCheck::too_few;
  long long v[5];
  for (int i = 0; i < 5; ++i) v[i] = frame_decimal(argv[i + 1]);
  const auto in = [](long long x, long long lo, long long hi) { return x >= lo && x <= hi; };
  if (!in(v[0], 0, 3) || !in(v[1], 0, 99) || !in(v[2], 0, 99) || !in(v[3], 0, 99) ||
      !in(v[4], 0, 1))
    return ArgsCheck::out_of_range;
  out.type_index = static_cast<int>(v[0]);
  out.write_retries = static_cast<int>(v[1]);
  out.read_retries = static_cast<int>(v[2]);
  out.op_retries = static_cast<int>(v[3]);
  out.rewrite_with_gap = static_cast<int>(v[4]);
  return ArgsCheck::ok;
}

namespace {
constexpr const char* kShortOfMemory = " Не хватает памяти "_cp;
}  // namespace

// memory message, normal code, allocate first, hide cursor first, count check via exit,
// heap check, free memory.
const FrameProfile kFrameOrsel{kShortOfMemory, 1, true, true, false, true, true};
const FrameProfile kFrameSolvard{" Нет памяти "_cp, 1, true, true, false, true, false};
const FrameProfile kFrameTivra{kShortOfMemory, 1, true, false, false, false, false};
const FrameProfile kFrameHesko{kShortOfMemory, 1, false, false, false, false, false, true};
const FrameProfile kFrameMenkot{kShortOfMemory, 0, false, false, true, true, false};
const FrameProfile kFrameDravin{kShortOfMemory, 0, false, false, true, false, false};
const FrameProfile kFramePrubel{kShortOfMemory, 0, false, false, true, true, true};

std::string frame_heap_lines(bool check_heap, bool report_free_memory, std::uint64_t at_start,
                             std::uint64_t at_exit) {
  std::string out;
  if (check_heap && dos::heap_check() == dos::HeapStatus::corrupt) out += "\tHeap corrupt\n";
  if (report_free_memory && at_start != at_exit)
    out += "\tFree memory: " + std::to_string(at_start) + " " + std::to_string(at_exit) + "\n";
  return out;
}
