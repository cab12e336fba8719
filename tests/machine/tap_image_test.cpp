#include "platform/machine/tap_image.h"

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

TEST(TapImage, WritesAStandardImage) {
  ScratchDir dir;
  const std::string path = dir.file("new.tap");
  TapImage image;
  ASSERT_EQ(image.open(path), TapeStatus::ok);  // missing: a blank tape
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(image.write_record(counting(3)), TapeStatus::ok);
  ASSERT_EQ(image.write_mark(), TapeStatus::ok);
  ASSERT_EQ(image.write_record(counting(2), 8), TapeStatus::ok);
  Bytes expected;
  record(expected, counting(3));
  mark(expected);
  put32(expected, pc::MTR_GAP);
  put32(expected, pc::MTR_GAP);
  record(expected, counting(2));
  EXPECT_EQ(read_file(path), expected);
  EXPECT_EQ(image.index(), 4u);  // record, mark, gap, record
}

// Rewriting at a position erases exactly the stretch written: what lies wholly beyond survives,
// the tail of an object partly overwritten reads as bad tape.
TEST(TapImage, WriteErasesWhatItPassesOver) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::size_t new_length;
    std::vector<Step> after_write;  // read from behind the new record
  };
  // tape: [record 20][mark][record 6]
  const std::vector<Case> cases = {
      {"same length: in place", 20, {{TapeStatus::tape_mark, 0}, {TapeStatus::ok, 6}, {TapeStatus::eom, 0}}},
      {"shorter: a bad tail", 8, {{TapeStatus::record_error, 4}, {TapeStatus::tape_mark, 0}, {TapeStatus::ok, 6}, {TapeStatus::eom, 0}}},
      {"four shorter: erased tail", 16, {{TapeStatus::tape_mark, 0}, {TapeStatus::ok, 6}, {TapeStatus::eom, 0}}},
      {"over the mark", 24, {{TapeStatus::ok, 6}, {TapeStatus::eom, 0}}},
      {"into the next record", 28, {{TapeStatus::record_error, 2}, {TapeStatus::eom, 0}}},
      {"two shorter: a tail too short for a header takes the next objects along", 18, {{TapeStatus::record_error, 12}, {TapeStatus::eom, 0}}},
      {"past everything", 60, {{TapeStatus::eom, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file;
    record(file, counting(20));
    mark(file);
    record(file, counting(6, 0x80));
    const std::string path = dir.file("w.tap");
    write_file(path, file);
    {
      TapImage image;
      ASSERT_EQ(image.open(path), TapeStatus::ok);
      ASSERT_EQ(image.write_record(filled(c.new_length, 0x55)), TapeStatus::ok);
      EXPECT_EQ(image.index(), 1u);
    }
    TapImage image;  // the file alone tells the same story
    ASSERT_EQ(image.open(path), TapeStatus::ok);
    Bytes data;
    ASSERT_EQ(image.read_forward(&data).status, TapeStatus::ok);
    EXPECT_EQ(data, filled(c.new_length, 0x55));
    const auto steps = read_all(image);
    ASSERT_EQ(steps.size(), c.after_write.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].status, c.after_write[i].status) << i;
      EXPECT_EQ(steps[i].length, c.after_write[i].length) << i;
    }
  }
}

TEST(TapImage, MarkOverMarkIsInPlace) {
  ScratchDir dir;
  Bytes file;
  mark(file);
  record(file, counting(4));
  write_file(dir.file("m.tap"), file);
  TapImage image;
  ASSERT_EQ(image.open(dir.file("m.tap")), TapeStatus::ok);
  ASSERT_EQ(image.write_mark(), TapeStatus::ok);
  EXPECT_EQ(read_file(dir.file("m.tap")), file);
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
