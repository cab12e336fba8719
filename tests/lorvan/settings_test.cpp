// lorvan's settings record in its own binary, and the S command that stores it.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tape_files.h"

using namespace lorvan_test;
namespace fs = std::filesystem;

namespace {

// Checks the ten-byte settings record that lorvan carries in its own executable, directly after
// this eight-byte marker. The S command rewrites the program file it was started from, so the
// tests that use it work on a private copy and compare that copy's bytes with the built program or
// with an earlier reading. A later run of the changed copy shows that the stored values take
// effect. Refused or failed stores must leave the copy as it was and no other file beside it.
const std::string kMarker = "MaGtAPe ";

std::vector<std::size_t> find_all(const Bytes& hay, const std::string& needle) {
  std::vector<std::size_t> at;
  const std::string_view h(reinterpret_cast<const char*>(hay.data()), hay.size());
  // Searching again from p + 1 finds every occurrence, even overlapping ones, so a size of 1
  // proves the marker unique.
  for (auto p = h.find(needle); p != std::string_view::npos; p = h.find(needle, p + 1))
    at.push_back(p);
  return at;
}

// A private copy of the program, so S can rewrite it.
std::string copy_of_lorvan(const TempDir& dir, fs::perms perms) {
  const std::string copy = dir / "lorvan";
  fs::copy_file(lorvan_path(), copy);
  // Setting the mode explicitly gives the check after a store a known value to compare with.
  fs::permissions(copy, perms);
  return copy;
}

// `cmp -l` lines: one per differing byte, with its 1-based offset.
std::vector<std::size_t> cmp_l(const std::string& a, const std::string& b) {
  std::vector<std::size_t> offsets;
  const std::string cmd = "cmp -l '" + a + "' '" + b + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return offsets;
  unsigned long off = 0;
  // cmp prints the offset in decimal and the two byte values in octal, so these are read with %o.
  unsigned x = 0, y = 0;
  while (std::fscanf(p, "%lu %o %o", &off, &x, &y) == 3) offsets.push_back(off);
  ::pclose(p);
  return offsets;
}

}  // namespace

TEST(LorvanSettings, BinaryHoldsTheMarkerOnceWithTheFactoryRecord) {
  const Bytes exe = read_file(lorvan_path());
  const auto at = find_all(exe, kMarker);
  ASSERT_EQ(at.size(), 1u);
  const Bytes record(exe.begin() + static_cast<long>(at[0] + 8),
                     exe.begin() + static_cast<long>(at[0] + 18));
  // The record is five two-byte values, high byte first: 00 01 is 1 and 00 08 is 8.
  EXPECT_EQ(record, (Bytes{0x00, 0x20, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x08}));
}

TEST(LorvanSettings, StoreRewritesOnlyTheRecordOfTheRunningProgram) {
  TempDir dir;
  const std::string copy = copy_of_lorvan(dir, fs::perms(0750));
  const RunResult r = run(copy, {"S", "5309", "3", "8", "1", "8"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;

  const Bytes after = read_file(copy);
  const auto at = find_all(after, kMarker);
  ASSERT_EQ(at.size(), 1u);
  const Bytes stored(after.begin() + static_cast<long>(at[0] + 8),
                     after.begin() + static_cast<long>(at[0] + 18));
  // The drive type 5309 is stored as 00 80, and the other four words follow in the order typed: 3,
  // 8, 1, 8.
  EXPECT_EQ(stored, (Bytes{0x00, 0x80, 0x00, 0x03, 0x00, 0x08, 0x00, 0x01, 0x00, 0x08}));
  for (std::size_t off : cmp_l(lorvan_path(), copy)) {
    // cmp counts from 1, so the record's first byte, at offset at[0] + 8, is reported as at[0] +
    // 9.
    EXPECT_GE(off - 1, at[0] + 8);
    EXPECT_LT(off - 1, at[0] + 18);
  }
  EXPECT_EQ(fs::status(copy).permissions(), fs::perms(0750));
  // Only the program may remain, with no working file beside it. The count is taken before the
  // tape file is added to the same directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // The next start drives the tape with the stored type: bit 7 in every command byte.
  write_file(dir / "tape.tap", tap_bytes({record(pattern(10, 1)), mark(), mark()}));
  const RunResult listed = run(copy, {"A"}, dir.path(),
                               {{"ZEP_TAPE", dir / "tape.tap"}, {"ZEP_TRACE", dir / "trace"}});
  EXPECT_EQ(listed.exit_code, 0) << listed.out;
  const Bytes trace = read_file(dir / "trace");
  const std::string trace_text(trace.begin(), trace.end());
  // The stored 80 shows in the read command as 81; 21 would carry the factory's 20.
  EXPECT_NE(trace_text.find("cmd=81 read"), std::string::npos) << trace_text;
  EXPECT_EQ(trace_text.find("cmd=21 read"), std::string::npos) << trace_text;
}

TEST(LorvanSettings, BadValuesChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    bool usage;
  };
  // Two kinds of refusal differ in exit code: an unknown drive type or a missing word prints the
  // usage and returns 0, while a value out of range returns 1 with its own message.
  const Case cases[] = {
      {{"S", "5309", "256", "8", "1", "8"}, 1, false},  // over 255
      {{"S", "5309", "x", "8", "1", "8"}, 1, false},    // not a number
      {{"S", "5309", "3", "8", "2", "8"}, 1, false},    // the rewrite flag is 0 or 1
      {{"S", "5309", "3", "8", "1", "-1"}, 1, false},
      {{"S", "5309", "3", "8", "1", ""}, 1, false},
      {{"S", "1234", "3", "8", "1", "8"}, 0, true},     // no such drive type
      {{"S", "5309", "3", "8", "1"}, 0, true},          // too few words
  };
  TempDir dir;
  // One copy serves all the cases, because none of them may change it.
  const std::string copy = copy_of_lorvan(dir, fs::perms(0755));
  const Bytes before = read_file(copy);
  for (const Case& c : cases) {
    const RunResult r = run(copy, c.args, dir.path());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[1] << " " << c.args[2];
    EXPECT_EQ(r.out.find("Формат:") != std::string::npos, c.usage) << r.out;
    if (!c.usage) {
      EXPECT_NE(r.out.find("Недопустимые параметры"), std::string::npos) << r.out;
    }
    EXPECT_EQ(read_file(copy), before);
  }
}

TEST(LorvanSettings, AFileThatCannotBeReplacedIsReported) {
  TempDir dir;
  const std::string copy = copy_of_lorvan(dir, fs::perms(0755));
  // Writes fail as on a full disk, so the patched copy cannot be made.
  const RunResult r = run(copy, {"S", "5003", "1", "8", "1", "8"}, dir.path(), {}, 4096);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Невозможно открыть файл"), std::string::npos) << r.out;
  // The running program's file must stay whole when the patched copy fails part-way.
  EXPECT_EQ(read_file(copy), read_file(lorvan_path()));
  // The unfinished copy must be gone as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
