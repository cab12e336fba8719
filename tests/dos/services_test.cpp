// Files, dates and the heap figures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/file.h"
#include "platform/dos/heap.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

using zep_test::TempDir;

TEST(File, ReadWriteSeekSize) {
  TempDir dir;
  const std::string path = dir / "f.bin";
  {
    dos::File f = dos::create(path);
    ASSERT_TRUE(f.is_open());
    EXPECT_EQ(f.write("0123456789", 10), 10);
    // Overwrites positions 4 and 5 in the middle, so the size below stays 10.
    EXPECT_EQ(f.seek(4), 4);
    EXPECT_EQ(f.write("xy", 2), 2);
    EXPECT_EQ(f.size(), 10);
    // 10 - 3 = 7, which leaves "789" for the read: 3 bytes where 8 were asked for, and then 0 at
    // the end of the file.
    EXPECT_EQ(f.seek(-3, dos::Seek::end), 7);
    char buf[8] = {};
    EXPECT_EQ(f.read(buf, sizeof buf), 3);  // short only at the end
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(f.read(buf, sizeof buf), 0);
    EXPECT_TRUE(f.close());
    // A second close has nothing left to close and reports failure.
    EXPECT_FALSE(f.close());
  }
  EXPECT_EQ(zep_test::slurp(path), "0123xy6789");

  // Beyond 4 GiB positions stay exact (a sparse file, nothing is written there).
  {
    dos::File f = dos::open(path, dos::OpenMode::read_write);
    // 4294967301: cut to 32 bits it would be 5, a position inside the ten bytes already there.
    const std::int64_t far = (std::int64_t{1} << 32) + 5;
    ASSERT_EQ(f.seek(far), far);
    ASSERT_EQ(f.write("!", 1), 1);
    EXPECT_EQ(f.size(), far + 1);
  }
  EXPECT_TRUE(dos::remove_file(path));
  EXPECT_FALSE(dos::is_regular_file(path));
}

TEST(File, Failures) {
  TempDir dir;
  dos::File missing = dos::open(dir / "none", dos::OpenMode::read);
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(missing.error(), ENOENT);
  // Even a read of zero bytes gives -1 here, so a file that did not open cannot be mistaken for
  // one at its end.
  EXPECT_EQ(missing.read(nullptr, 0), -1);

  // Linux itself lets a directory be opened for reading, so EISDIR needs a check beyond the plain
  // open call.
  dos::File directory = dos::open(dir.path(), dos::OpenMode::read);
  EXPECT_FALSE(directory.is_open());
  EXPECT_EQ(directory.error(), EISDIR);
  EXPECT_FALSE(dos::remove_file(dir.path()));
  EXPECT_FALSE(dos::remove_file(dir / "none"));

  // A full disk is an error, never a short success.
  dos::File full = dos::open("/dev/full", dos::OpenMode::write);
  // /dev/full opens normally and fails on writing, so the error has to come from write().
  ASSERT_TRUE(full.is_open());
  EXPECT_EQ(full.write("x", 1), -1);
  EXPECT_EQ(full.error(), ENOSPC);
}

TEST(Clock, LocalTimeHonoursTz) {
  const char* old = std::getenv("TZ");
  // After the first setenv() the old pointer may be stale; from there on it only tells whether TZ
  // was set, and the text comes from this copy.
  const std::string saved = old ? old : "";
  struct Case {
    const char* tz;
    std::int64_t t;
    dos::DateTime want;
  };
  // The fields after the date are day of the year counted from 1, hour, minute, second and weekday
  // with Sunday as 0. February 29 is day 31 + 29 = 60. The sign in TZ is reversed, so "MSK-3" is
  // three hours ahead of UTC. The last time is midnight UTC on January 1, 2025; five hours earlier
  // it is still 19:00 on day 366 of 2024.
  const Case cases[] = {
      {"UTC0", 0, {1970, 1, 1, 1, 0, 0, 0, 4}},
      {"MSK-3", 0, {1970, 1, 1, 1, 3, 0, 0, 4}},
      {"UTC0", 951782400 + 86399, {2000, 2, 29, 60, 23, 59, 59, 2}},  // leap day
      {"EST5", 1735689600, {2024, 12, 31, 366, 19, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    ::setenv("TZ", c.tz, 1);
    const dos::DateTime d = dos::local_time(c.t);
    EXPECT_EQ(d.year, c.want.year) << c.tz << " " << c.t;
    EXPECT_EQ(d.month, c.want.month);
    EXPECT_EQ(d.day, c.want.day);
    EXPECT_EQ(d.day_of_year, c.want.day_of_year);
    EXPECT_EQ(d.hour, c.want.hour);
    EXPECT_EQ(d.minute, c.want.minute);
    EXPECT_EQ(d.second, c.want.second);
    EXPECT_EQ(d.weekday, c.want.weekday);
  }
  // An unset TZ means the system's zone and an empty one does not, so the two cases are restored
  // differently.
  if (old) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  EXPECT_GE(dos::local_now().year, 2024);
}

TEST(Heap, LeakShowsAsDifference) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own figures";
#else
  const std::uint64_t before = dos::heap_in_use();
  auto kept = std::make_unique<char[]>(1 << 20);
  kept[0] = 1;
  // the block escapes, so the compiler may not leave the allocation out
  asm volatile("" : : "r"(kept.get()) : "memory");
  const std::uint64_t during = dos::heap_in_use();
  // At least the megabyte asked for; the allocator may add its own overhead, so no exact figure is
  // expected.
  EXPECT_GE(during, before + (1u << 20));
  kept.reset();
  EXPECT_EQ(dos::heap_in_use(), before);
  EXPECT_EQ(dos::heap_check(), dos::HeapStatus::ok);

  // The exit report names both figures only when they differ.
  const dos::HeapReport report;
  // Must come before the allocation below: the figures still agree, so there is nothing to report.
  EXPECT_EQ(report.lines(true, true), "");
  auto leak = std::make_unique<char[]>(4096);
  leak[0] = 1;
  asm volatile("" : : "r"(leak.get()) : "memory");
  const std::string line = report.lines(true, true);
  // rfind() with position 0 can match only at the start, so this is a test for the prefix.
  EXPECT_EQ(line.rfind("\tFree memory: " + std::to_string(report.at_start()) + " ", 0), 0u) << line;
  EXPECT_EQ(line.back(), '\n');
  // The block is still held here, so the empty text is due to the second flag alone.
  EXPECT_EQ(report.lines(true, false), "");
#endif
}

}  // namespace
