#include "platform/machine/tap_image.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <optional>

#include "machine_fixture.h"

namespace {

using namespace machine_test;
using pc::ObjectKind;
using pc::TapeStatus;
using pc::TapImage;

struct Step {
  TapeStatus status;
  std::size_t length;
};

std::vector<Step> read_all(TapImage& image) {
  std::vector<Step> steps;
  for (int guard = 0; guard < 100; ++guard) {
    Bytes data;
    const auto motion = image.read_forward(&data);
    steps.push_back({motion.status, data.size()});
    if (motion.status == TapeStatus::eom) break;
  }
  return steps;
}

TEST(TapImage, ReadsEveryLayoutAndLeavesTheFileAlone) {
  ScratchDir dir;
  struct Case {
    const char* name;
    Bytes file;
    std::vector<Step> expected;
  };
  Bytes odd, unpadded, gaps, eom, bad, truncated, mismatched, absurd, stub;
  record(odd, counting(3));
  record(odd, counting(4));
  mark(odd);
  record(unpadded, counting(5), false);
  record(unpadded, counting(2));
  put32(gaps, pc::MTR_GAP);
  put32(gaps, pc::MTR_GAP);
  record(gaps, counting(6));
  put32(gaps, pc::MTR_GAP);
  mark(gaps);
  record(eom, counting(2));
  put32(eom, pc::MTR_EOM);
  record(eom, counting(8));  // beyond the end of the medium: not on the tape
  record(bad, counting(4), true, pc::MTR_ERF);
  record(bad, counting(2));
  record(truncated, counting(2));
  put32(truncated, 100);
  truncated.insert(truncated.end(), 10, 0xAA);  // runs past the end of the file
  record(mismatched, counting(2));
  put32(mismatched, 4);
  put32(mismatched, 0x01020304);
  put32(mismatched, 5);  // trailing length disagrees
  record(mismatched, counting(2));
  put32(absurd, 0x0FFFFFF0);
  absurd.insert(absurd.end(), 16, 0);
  record(stub, counting(2));
  stub.push_back(0x7F);  // three stray bytes at the end
  stub.push_back(0x7F);
  stub.push_back(0x7F);

  const std::vector<Case> cases = {
      {"odd", odd, {{TapeStatus::ok, 3}, {TapeStatus::ok, 4}, {TapeStatus::tape_mark, 0}, {TapeStatus::eom, 0}}},
      {"unpadded", unpadded, {{TapeStatus::ok, 5}, {TapeStatus::ok, 2}, {TapeStatus::eom, 0}}},
      {"gaps", gaps, {{TapeStatus::ok, 6}, {TapeStatus::tape_mark, 0}, {TapeStatus::eom, 0}}},
      {"eom", eom, {{TapeStatus::ok, 2}, {TapeStatus::eom, 0}}},
      {"bad", bad, {{TapeStatus::record_error, 4}, {TapeStatus::ok, 2}, {TapeStatus::eom, 0}}},
      {"truncated", truncated, {{TapeStatus::ok, 2}, {TapeStatus::record_error, 0}, {TapeStatus::eom, 0}}},
      {"mismatched", mismatched, {{TapeStatus::ok, 2}, {TapeStatus::record_error, 0}, {TapeStatus::ok, 2}, {TapeStatus::eom, 0}}},
      {"absurd", absurd, {{TapeStatus::record_error, 0}, {TapeStatus::eom, 0}}},
      {"stub", stub, {{TapeStatus::ok, 2}, {TapeStatus::record_error, 0}, {TapeStatus::eom, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".tap");
    write_file(path, c.file);
    TapImage image;
    ASSERT_EQ(image.open(path), TapeStatus::ok);
    const auto steps = read_all(image);
    ASSERT_EQ(steps.size(), c.expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].status, c.expected[i].status) << "object " << i;
      EXPECT_EQ(steps[i].length, c.expected[i].length) << "object " << i;
    }
    // and back again to the start, over every object
    std::size_t back = 0;
    while (image.space_reverse().status != TapeStatus::bot) ++back;
    EXPECT_EQ(image.index(), 0u);
    image.close();
    EXPECT_EQ(read_file(path), c.file);
  }
}

TEST(TapImage, ReadsTheDataOfEachRecord) {
  ScratchDir dir;
  Bytes file;
  record(file, counting(7, 0x40));
  write_file(dir.file("t.tap"), file);
  TapImage image;
  ASSERT_EQ(image.open(dir.file("t.tap")), TapeStatus::ok);
  Bytes data;
  EXPECT_EQ(image.read_forward(&data).status, TapeStatus::ok);
  EXPECT_EQ(data, counting(7, 0x40));
}

// Reading on may come from bytes read earlier: a record rewritten since must read as written.
TEST(TapImage, ReadsWhatWasWrittenSinceTheLastRead) {
  ScratchDir dir;
  Bytes file;
  record(file, counting(7, 0x40));
  record(file, counting(9, 0x10));
  write_file(dir.file("t.tap"), file);
  TapImage image;
  ASSERT_EQ(image.open(dir.file("t.tap")), TapeStatus::ok);
  Bytes data;
  ASSERT_EQ(image.read_forward(&data).status, TapeStatus::ok);
  ASSERT_EQ(image.write_record(filled(9, 0x77)), TapeStatus::ok);
  ASSERT_EQ(image.space_reverse().status, TapeStatus::ok);
  ASSERT_EQ(image.read_forward(&data).status, TapeStatus::ok);
  EXPECT_EQ(data, filled(9, 0x77));
  image.rewind();
  ASSERT_EQ(image.write_record(filled(7, 0x66)), TapeStatus::ok);
  image.rewind();
  ASSERT_EQ(image.read_forward(&data).status, TapeStatus::ok);
  EXPECT_EQ(data, filled(7, 0x66));
}

// An extended gap is written as erase-gap words only when asked for; otherwise it costs time
// to pass while the image stays open and leaves nothing in the file.
TEST(TapImage, WritesAStandardImageWithGapWordsOnlyWhenAsked) {
  ScratchDir dir;
  for (const bool gaps : {false, true}) {
    SCOPED_TRACE(gaps ? "gap words" : "no gap words");
    const std::string path = dir.file(gaps ? "gaps.tap" : "plain.tap");
    TapImage image;
    image.set_record_gaps(gaps);
    ASSERT_EQ(image.open(path), TapeStatus::ok);  // missing: a blank tape
    ASSERT_EQ(image.write_record(counting(3)), TapeStatus::ok);
    ASSERT_EQ(image.write_mark(), TapeStatus::ok);
    ASSERT_EQ(image.write_record(counting(2), 8), TapeStatus::ok);
    Bytes expected;
    record(expected, counting(3));
    mark(expected);
    if (gaps) {
      put32(expected, pc::MTR_GAP);
      put32(expected, pc::MTR_GAP);
    }
    record(expected, counting(2));
    ASSERT_TRUE(image.flush());
    EXPECT_EQ(read_file(path), expected);
    image.rewind();
    image.space_forward();
    image.space_forward();
    const auto motion = image.read_forward(nullptr);
    EXPECT_EQ(motion.status, TapeStatus::ok);
    EXPECT_EQ(motion.gap_bytes, 8u);
  }
}

// Writing ends the recorded data behind the object written; only an object of exactly the same
// length is rewritten in place, keeping what follows.
TEST(TapImage, WriteEndsTheTapeUnlessItReplacesAnObjectOfTheSameLength) {
  ScratchDir dir;
  struct Object {
    bool is_mark;
    Bytes data;
  };
  const Object r20{false, counting(20)}, r6{false, counting(6, 0x80)}, tm{true, {}};
  const std::vector<Object> tape = {r20, tm, r6, tm};
  struct Case {
    const char* name;
    std::size_t at;          // objects spaced over before the write
    std::optional<std::size_t> length;  // the record written, or a tape mark
    std::vector<Object> after;
  };
  const Object n8{false, filled(8, 0x55)}, n20{false, filled(20, 0x55)}, n24{false, filled(24, 0x55)},
      n6{false, filled(6, 0x55)}, n2{false, filled(2, 0x55)}, n5{false, filled(5, 0x55)};
  const std::vector<Case> cases = {
      {"same length at the load point", 0, 20, {n20, tm, r6, tm}},
      {"shorter at the load point", 0, 8, {n8}},
      {"longer at the load point", 0, 24, {n24}},
      {"mark over a record", 0, std::nullopt, {tm}},
      {"record over a mark", 1, 5, {r20, n5}},
      {"mark over a mark", 1, std::nullopt, {r20, tm, r6, tm}},
      {"same length in the middle", 2, 6, {r20, tm, n6, tm}},
      {"shorter in the middle", 2, 2, {r20, tm, n2}},
      {"behind the last object", 4, 2, {r20, tm, r6, tm, n2}},
  };
  const auto bytes_of = [](const std::vector<Object>& objects) {
    Bytes file;
    for (const Object& o : objects) o.is_mark ? mark(file) : record(file, o.data);
    return file;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("w.tap");
    write_file(path, bytes_of(tape));
    {
      TapImage image;
      ASSERT_EQ(image.open(path), TapeStatus::ok);
      for (std::size_t i = 0; i < c.at; ++i) image.space_forward();
      const TapeStatus written = c.length ? image.write_record(filled(*c.length, 0x55)) : image.write_mark();
      ASSERT_EQ(written, TapeStatus::ok);
      EXPECT_EQ(image.index(), c.at + 1);
      std::size_t objects = image.index();
      while (image.space_forward().status != TapeStatus::eom) ++objects;
      EXPECT_EQ(objects, c.after.size());
      // read back through the same image: nothing read before the write may come back
      image.rewind();
      for (const Object& o : c.after) {
        Bytes data;
        const TapeStatus status = image.read_forward(&data).status;
        EXPECT_EQ(status, o.is_mark ? TapeStatus::tape_mark : TapeStatus::ok);
        EXPECT_EQ(data, o.data);
      }
    }
    EXPECT_EQ(read_file(path), bytes_of(c.after));
  }
}

// A damaged end of the image is made into a bad record holding its bytes before anything is
// written behind it, so the new objects read back and what lay in front is untouched.
TEST(TapImage, WritingBehindADamagedEndKeepsItAsABadRecord) {
  ScratchDir dir;
  Bytes front;
  record(front, counting(4));
  mark(front);
  struct Case {
    const char* name;
    Bytes tail;
  };
  Bytes cut_word = {0x11, 0x22};
  Bytes cut_data;
  put32(cut_data, 100);
  cut_data.insert(cut_data.end(), 10, 0xAA);
  Bytes mismatch;
  put32(mismatch, 4);
  put32(mismatch, 0x01020304);
  put32(mismatch, 5);
  Bytes half_gap;
  put32(half_gap, pc::MTR_FHGAP);
  Bytes long_cut;  // longer than one bad record holds
  put32(long_cut, 0x00F00000);
  for (std::size_t i = 0; i < (std::size_t{5} << 19) + 3; ++i) long_cut.push_back(std::uint8_t(i * 7));
  const std::vector<Case> cases = {
      {"cut length word", cut_word},
      {"cut data", cut_data},
      {"trailing length differs", mismatch},
      {"half gap", half_gap},
      {"long cut record", long_cut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("d.tap");
    Bytes file = front;
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    write_file(path, file);
    {
      TapImage image;
      ASSERT_EQ(image.open(path), TapeStatus::ok);
      while (image.read_forward(nullptr).status != TapeStatus::eom) {
      }
      ASSERT_EQ(image.write_record(filled(3, 0x31)), TapeStatus::ok);
      ASSERT_EQ(image.write_record(filled(6, 0x36)), TapeStatus::ok);
      ASSERT_EQ(image.write_mark(), TapeStatus::ok);
    }
    const Bytes after = read_file(path);
    ASSERT_GE(after.size(), front.size());
    EXPECT_TRUE(std::equal(front.begin(), front.end(), after.begin()));
    TapImage image;
    ASSERT_EQ(image.open(path), TapeStatus::ok);
    Bytes data;
    EXPECT_EQ(image.read_forward(&data).status, TapeStatus::ok);
    EXPECT_EQ(image.read_forward(&data).status, TapeStatus::tape_mark);
    Bytes kept;
    pc::TapeMotion motion;
    while ((motion = image.read_forward(&data)).status == TapeStatus::record_error)
      kept.insert(kept.end(), data.begin(), data.end());
    EXPECT_EQ(kept, c.tail);
    EXPECT_EQ(motion.status, TapeStatus::ok);
    EXPECT_EQ(data, filled(3, 0x31));
    EXPECT_EQ(image.read_forward(&data).status, TapeStatus::ok);
    EXPECT_EQ(data, filled(6, 0x36));
    EXPECT_EQ(image.read_forward(&data).status, TapeStatus::tape_mark);
    EXPECT_EQ(image.read_forward(&data).status, TapeStatus::eom);
  }
}

// A missing image is created and locked at once, so a second program cannot create it too; left
// unwritten, it is removed again.
// Records collect in memory until a tape mark: the file holds the tape as it was until then,
// and a write of them that fails is said at the mark, with everything before it kept.
TEST(TapImage, RecordsGoToTheFileAtTheMarkAndAFailedWriteIsSaidThere) {
  ScratchDir dir;
  const std::string path = dir.file("w.tap");
  Bytes before;
  record(before, counting(20));
  mark(before);
  record(before, counting(6));
  write_file(path, before);
  {
    TapImage image;
    ASSERT_EQ(image.open(path), TapeStatus::ok);
    image.space_forward();
    ASSERT_EQ(image.write_record(counting(8)), TapeStatus::ok);
    EXPECT_EQ(read_file(path), before);
    ASSERT_EQ(image.write_mark(), TapeStatus::ok);
    Bytes after;
    record(after, counting(20));
    record(after, counting(8));
    mark(after);
    EXPECT_EQ(read_file(path), after);
  }

  // A program ended by a signal sends out the whole records collected, from the handler.
  {
    write_file(path, before);
    TapImage image;
    ASSERT_EQ(image.open(path), TapeStatus::ok);
    ASSERT_EQ(image.write_record(counting(8)), TapeStatus::ok);
    ASSERT_EQ(image.write_record(counting(3)), TapeStatus::ok);
    TapImage::flush_on_signal();
    Bytes after;
    record(after, counting(8));
    record(after, counting(3));
    EXPECT_EQ(read_file(path), after);
  }

  // The file may not grow past 4100 bytes: the third record of 2000 bytes does not fit.
  const std::string full = dir.file("full.tap");
  rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TapImage image;
  ASSERT_EQ(image.open(full), TapeStatus::ok);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(image.write_record(counting(2000)), TapeStatus::ok);
  EXPECT_EQ(image.write_mark(), TapeStatus::io_error);
  EXPECT_NE(image.take_error().find(full), std::string::npos);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  image.rewind();
  const std::vector<Step> steps = read_all(image);
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[0].status, TapeStatus::ok);
  EXPECT_EQ(steps[0].length, 2000u);
  EXPECT_EQ(steps[1].status, TapeStatus::ok);
  EXPECT_EQ(steps[1].length, 2000u);
  EXPECT_NE(steps[2].status, TapeStatus::ok);
}

// A long tape: only the objects near the position are kept in memory, and those far behind are
// found again when the tape moves back, with the same positions, data and gaps.
TEST(TapImage, ALongTapeReadsTheSameForwardBackAndAfterARewind) {
  ScratchDir dir;
  const std::string path = dir.file("long.tap");
  constexpr std::uint32_t kRecords = 100000;
  const auto numbered = [](std::uint32_t n) {
    Bytes data;
    put32(data, n);
    return data;
  };
  {
    TapImage image;
    ASSERT_EQ(image.open(path), TapeStatus::ok);
    ASSERT_EQ(image.write_record(numbered(0), 8), TapeStatus::ok);  // its gap is not recorded
    for (std::uint32_t n = 1; n < kRecords; ++n) ASSERT_EQ(image.write_record(numbered(n)), TapeStatus::ok);
    ASSERT_EQ(image.write_mark(), TapeStatus::ok);
    EXPECT_GT(image.first_object(), 0u);  // the first records are no longer kept
    // back to the start, one record at a time
    ASSERT_EQ(image.space_reverse().status, TapeStatus::tape_mark);
    for (std::uint32_t n = kRecords; n-- > 0;) {
      ASSERT_EQ(image.space_reverse().status, TapeStatus::ok);
      ASSERT_EQ(image.records_before(), n) << n;
      if (n % 997 == 0) {
        Bytes data;
        ASSERT_EQ(image.read_forward(&data).status, TapeStatus::ok);
        ASSERT_EQ(data, numbered(n));
        image.space_reverse();
      }
    }
    EXPECT_EQ(image.space_reverse().status, TapeStatus::bot);
    image.rewind();
    EXPECT_EQ(image.read_forward(nullptr).gap_bytes, 8u);
  }
  // opened again: the gap is gone (the file never held it); forward to the end, then a rewind
  TapImage image;
  ASSERT_EQ(image.open(path), TapeStatus::ok);
  for (std::uint32_t n = 0; n < kRecords; ++n) {
    Bytes data;
    const auto motion = image.read_forward(&data);
    ASSERT_EQ(motion.status, TapeStatus::ok);
    ASSERT_EQ(data, numbered(n));
  }
  EXPECT_EQ(image.read_forward(nullptr).status, TapeStatus::tape_mark);
  EXPECT_EQ(image.read_forward(nullptr).status, TapeStatus::eom);
  image.rewind();
  Bytes data;
  ASSERT_EQ(image.read_forward(&data).status, TapeStatus::ok);
  EXPECT_EQ(data, numbered(0));
  // a write far from the end ends the tape there
  for (int i = 0; i < 9; ++i) image.space_forward();
  ASSERT_EQ(image.write_mark(), TapeStatus::ok);
  image.rewind();
  std::size_t objects = 0;
  while (image.space_forward().status != TapeStatus::eom) ++objects;
  EXPECT_EQ(objects, 11u);
}

TEST(TapImage, AMissingImageIsLockedFromTheStart) {
  ScratchDir dir;
  const std::string path = dir.file("new.tap");
  {
    TapImage first;
    ASSERT_EQ(first.open(path), TapeStatus::ok);
    TapImage second;
    EXPECT_EQ(second.open(path), TapeStatus::unattached);
    EXPECT_NE(second.error().find(std::string(pc::kInUse)), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  {
    TapImage image;
    ASSERT_EQ(image.open(path), TapeStatus::ok);
    ASSERT_EQ(image.write_mark(), TapeStatus::ok);
  }
  EXPECT_EQ(read_file(path).size(), 4u);
}

// Anything but a regular file is refused at once, never waited on (a FIFO without a writer
// would block an ordinary open).
TEST(TapImage, AFifoOrDirectoryIsRefusedAtOnce) {
  ScratchDir dir;
  const std::string fifo = dir.file("fifo.tap");
  const std::string locked_fifo = dir.file("ro-fifo.tap");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(locked_fifo.c_str(), 0444), 0);
  std::filesystem::create_directory(dir.file("dir.tap"));
  for (const std::string& path : {fifo, locked_fifo, dir.file("dir.tap")}) {
    SCOPED_TRACE(path);
    TapImage image;
    EXPECT_EQ(image.open(path), TapeStatus::unattached);
    EXPECT_NE(image.error().find("not a tape image file"), std::string::npos);
  }
}

// A missing image is a blank tape, but not in a directory that does not exist: that is said.
TEST(TapImage, AnImageInAMissingDirectoryIsRefusedWithItsReason) {
  ScratchDir dir;
  const std::string path = dir.file("none/tape.tap");
  TapImage image;
  EXPECT_EQ(image.open(path), TapeStatus::unattached);
  EXPECT_EQ(image.error(), path + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}

TEST(TapImage, ReadOnlyFileIsWriteProtectedAndALockedOneUnavailable) {
  ScratchDir dir;
  Bytes file;
  record(file, counting(4));
  const std::string path = dir.file("ro.tap");
  write_file(path, file);
  {
    TapImage first;
    ASSERT_EQ(first.open(path), TapeStatus::ok);
    TapImage second;
    EXPECT_EQ(second.open(path), TapeStatus::unattached);
    EXPECT_FALSE(second.error().empty());
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  TapImage image;
  ASSERT_EQ(image.open(path), TapeStatus::ok);
  EXPECT_TRUE(image.read_only());
  EXPECT_EQ(image.write_record(counting(4)), TapeStatus::write_protected);
  EXPECT_EQ(read_file(path), file);
}

}  // namespace
