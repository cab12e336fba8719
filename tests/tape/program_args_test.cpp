// The command line of the format programs and the exit report text.
#include <gtest/gtest.h>

#include <vector>

#include "tape/program_frame.h"

namespace {

// Skips leading blanks and tabs, takes one sign, and reads digits up to the first other character;
// without digits the value is 0. The result is wider than 16 bits, so 65536 stays 65536 and does
// not wrap to 0.
TEST(FrameDecimal, RunTimeConversion) {
  struct Case {
    const char* text;
    long long value;
  };
  const Case cases[] = {
      {"0", 0},         {"99", 99},      {"  7", 7},        {"\t+3", 3},  {"-1", -1},
      {"12abc", 12},    {"abc", 0},      {"", 0},           {"-", 0},     {"65536", 65536},
      {"65539", 65539}, {"4294967296", 4294967296LL},       {" 1 2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_decimal(c.text), c.value) << '"' << c.text << '"';
  // Far beyond any range: saturates, stays positive or negative.
  EXPECT_GT(frame_decimal("99999999999999999999999999"), 1000000000LL);
  // The exact limit is left open; what counts is that an overflow keeps its sign and stays out of
  // any accepted range.
  EXPECT_LT(frame_decimal("-99999999999999999999999999"), -1000000000LL);
}

// Puts a program name in front, as in a real argv, so five words arrive as argc 6. out receives
// the parsed values whatever the result.
ArgsCheck check(std::vector<const char*> words, DriveArgs* out = nullptr) {
  words.insert(words.begin(), "prog");
  DriveArgs args;
  const ArgsCheck r = frame_parse_args(static_cast<int>(words.size()), words.data(), args);
  if (out != nullptr) *out = args;
  return r;
}

// The words are the type index 0-3, three retry counts up to 99 and the gap flag 0-1. Words after
// the fifth are ignored.
TEST(FrameParseArgs, RangesCountsAndExtraWords) {
  struct Case {
    std::vector<const char*> words;
    ArgsCheck result;
  };
  // 65542 is 65536 + 6: cut to 16 bits it would pass as the valid count 6.
  const Case cases[] = {
      {{"0", "6", "6", "6", "0"}, ArgsCheck::ok},
      {{"3", "99", "99", "99", "1"}, ArgsCheck::ok},
      {{"0", "6", "6", "6", "0", "junk", "9"}, ArgsCheck::ok},
      {{"x", "6", "6", "6", "0"}, ArgsCheck::ok},  // a non-numeric word counts as 0
      {{"4", "6", "6", "6", "0"}, ArgsCheck::out_of_range},
      {{"-1", "6", "6", "6", "0"}, ArgsCheck::out_of_range},
      {{"0", "100", "6", "6", "0"}, ArgsCheck::out_of_range},
      {{"0", "6", "100", "6", "0"}, ArgsCheck::out_of_range},
      {{"0", "6", "6", "100", "0"}, ArgsCheck::out_of_range},
      {{"0", "6", "6", "6", "2"}, ArgsCheck::out_of_range},
      // Only the low 16 bits of these are 0-3 or 0-1: the whole value is refused.
      {{"65536", "6", "6", "6", "0"}, ArgsCheck::out_of_range},
      {{"0", "6", "6", "6", "65537"}, ArgsCheck::out_of_range},
      {{"0", "65542", "6", "6", "0"}, ArgsCheck::out_of_range},
      {{"0", "6", "6", "6"}, ArgsCheck::too_few},
      {{}, ArgsCheck::too_few},
  };
  for (const Case& c : cases) {
    std::string line;
    // The joined words name the failing case in the message.
    for (const char* w : c.words) line += std::string(w) + " ";
    EXPECT_EQ(check(c.words), c.result) << line;
  }
  DriveArgs args;
  // Five different values, so that two fields swapped by the parser would show.
  ASSERT_EQ(check({"2", "7", "8", "9", "1"}, &args), ArgsCheck::ok);
  EXPECT_EQ(args.type_index, 2);
  EXPECT_EQ(args.write_retries, 7);
  EXPECT_EQ(args.read_retries, 8);
  EXPECT_EQ(args.op_retries, 9);
  EXPECT_EQ(args.rewrite_with_gap, 1);
}

TEST(FrameHeapLines, OnlyWhatTheProfileAsksAndOnlyADifference) {
  EXPECT_EQ(frame_heap_lines(true, true, 100, 100), "");
  EXPECT_EQ(frame_heap_lines(true, true, 100, 164), "\tFree memory: 100 164\n");
  // The sizes differ, but with the second flag off there is no line.
  EXPECT_EQ(frame_heap_lines(true, false, 100, 164), "");
}

}  // namespace
