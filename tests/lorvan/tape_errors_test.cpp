// lorvan on tapes with faults: each driver result takes its own path, and the image stays true.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tape_files.h"

using namespace lorvan_test;

namespace {

const std::string kEndOk = "\nКонец ленты, выход ...\n";
const std::string kEndError = "\nНеисправимая ошибка, выход ...\n";

// The objects of an image file; false when it is not one.
bool parse_image(const Bytes& image, Tape& out) {
  std::size_t at = 0;
  while (at < image.size()) {
    std::size_t length = 0, digits = 0;
    while (at < image.size() && image[at] >= '0' && image[at] <= '9') {
      length = length * 10 + (image[at++] - '0');
      ++digits;
    }
    if (digits == 0 || at >= image.size() || image[at++] != '\n') return false;
    if (length == 0) {
      out.push_back(mark());
      continue;
    }
    if (at + length > image.size()) return false;
    out.push_back(record(Bytes(image.begin() + static_cast<long>(at),
                               image.begin() + static_cast<long>(at + length))));
    at += length;
  }
  return true;
}

class LorvanFaults : public ::testing::Test {
 protected:
  std::string tape_path() const { return dir / "tape.tap"; }
  RunResult lorvan(const std::vector<std::string>& args,
                   std::map<std::string, std::string> env = {}) {
    env.emplace("ZEP_TAPE", tape_path());
    return run(lorvan_path(), args, dir.path(), env);
  }
  TempDir dir;
};

}  // namespace

TEST_F(LorvanFaults, ReadErrorsAreReportedAndTheImageHoldsNoFalseMarks) {
  struct Case {
    const char* faults;
    std::string message;  // what the record's failure prints
    int exit_code;
    bool run_ends = false;  // the failure ends the run; otherwise it reads on to the end
  };
  // Data lost in transfer or cut to the transfer area is not in the image whole: code 1.
  const Case cases[] = {
      {"read at=1 always crc", "\nОшибка чтения\n\nЗапись 2", 0},
      {"read at=1 bad", "\nПлохая лента\n\nЗапись 2", 0},
      {"read at=1 lost", "\nЗапись 2\nПотеря данных, нажмите любую клавишу ...\n", 1},
      {"read at=1 long", "\nЗапись 2\nРазмер зоны превышает рабочую область, нажмите любую клавишу ...\n", 1},
      {"read at=1 no-irq", "\nЗапись 2\nТаймаут устройства, нажмите любую клавишу ...\n", 1, true},
  };
  const Bytes a = pattern(300, 1), b = pattern(301, 2), c = pattern(302, 3);
  for (const Case& k : cases) {
    write_file(tape_path(), tap_bytes({record(a), record(b), record(c), mark(), mark()}));
    const RunResult r = lorvan({"R"}, {{"ZEP_FAULTS", k.faults}});
    EXPECT_EQ(r.exit_code, k.exit_code) << k.faults << r.out;
    EXPECT_NE(r.out.find(k.message), std::string::npos) << k.faults << r.out;
    EXPECT_TRUE(r.out.ends_with(k.run_ends ? kEndError : kEndOk)) << k.faults << r.out;

    Tape image;
    ASSERT_TRUE(parse_image(read_file(dir / "mt_image.mt"), image)) << k.faults;
    ASSERT_FALSE(image.empty()) << k.faults;
    EXPECT_EQ(image.front().data, a) << k.faults;
    std::size_t marks = 0;
    for (const TapeObject& o : image) marks += o.mark ? 1 : 0;
    if (!k.run_ends) {
      // The failed record (if it moved bytes), then C and the one tape mark.
      EXPECT_EQ(marks, 1u) << k.faults;
      EXPECT_TRUE(image.back().mark) << k.faults;
      EXPECT_EQ(image[image.size() - 2].data, c) << k.faults;
    } else {
      EXPECT_EQ(marks, 0u) << k.faults;
    }
  }
}

TEST_F(LorvanFaults, ADriveOffLineWithNobodyAtTheKeyboardEndsTheRun) {
  write_file(tape_path(), tap_bytes({record(pattern(10, 1)), mark(), mark()}));
  for (const char* flag : {"R", "A", "C"}) {
    const RunResult r = lorvan({flag}, {{"ZEP_OFFLINE", "1"}});
    EXPECT_EQ(r.exit_code, 1) << flag << r.out;
    EXPECT_NE(r.out.find("НМЛ в автономном режиме, нажмите любую клавишу ..."), std::string::npos)
        << flag << r.out;
    EXPECT_TRUE(r.out.ends_with(kEndError)) << flag;
  }
  // The failed read moved nothing, so R wrote nothing: no "0" line, no false tape mark.
  EXPECT_TRUE(read_file(dir / "mt_image.mt").empty());
  EXPECT_FALSE(exists(dir / "mtcopy.0"));
}

TEST_F(LorvanFaults, WriteToAProtectedTapeChangesNothing) {
  const Bytes before = tap_bytes({record(pattern(10, 1)), mark(), mark()});
  write_file(tape_path(), before);
  write_file(dir / "mt_image.mt", "4\nabcd0\n");
  const RunResult r = lorvan({"W"}, {{"ZEP_FAULTS", "ring-off"}});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("\nЗащита записи на НМЛ, нажмите любую клавишу ...\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(read_file(tape_path()), before);
}

TEST_F(LorvanFaults, WriteThatReachesTheEndOfTapeClosesTheTapeAndFails) {
  std::string image;
  Tape records;
  for (unsigned k = 0; k < 40; ++k) {
    records.push_back(record(pattern(4096, k)));
    image += "4096\n" + std::string(records.back().data.begin(), records.back().data.end());
  }
  write_file(dir / "mt_image.mt", image);
  const RunResult r = lorvan({"W"}, {{"ZEP_TAPE_CAPACITY", "65536"}});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("\nКонец ленты\n"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with(kEndError));

  const Tape written = parse_tap(read_file(tape_path()));
  ASSERT_GE(written.size(), 3u);
  EXPECT_TRUE(written[written.size() - 1].mark);
  EXPECT_TRUE(written[written.size() - 2].mark);
  const std::size_t n = written.size() - 2;
  EXPECT_LT(n, records.size());
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(written[i].data, records[i].data) << i;
}

// A bad block is kept in the image when it holds data; one without data cannot be written in
// the image's form (its line would be a tape mark), so it is named and the run ends with code 1.
// Either way what follows it is read, and W then R gives the tape's records back.
TEST_F(LorvanFaults, BadBlocksAreKeptOrNamedAndWhatFollowsIsRead) {
  const Bytes a = pattern(10, 1), b = pattern(6, 2), c = pattern(8, 3);
  const Bytes good = tap_bytes({record(a), mark()});
  Bytes flagged = good;  // a record flagged bad that holds its data
  flagged.insert(flagged.end(), {6, 0, 0, 0x80});
  flagged.insert(flagged.end(), b.begin(), b.end());
  flagged.insert(flagged.end(), {6, 0, 0, 0x80});
  Bytes empty = good;  // lengths that disagree: a block without data
  empty.insert(empty.end(), {4, 0, 0, 0, 'x', 'x', 'x', 'x', 5, 0, 0, 0});
  const Bytes rest = tap_bytes({mark(), record(c), mark(), mark()});
  flagged.insert(flagged.end(), rest.begin(), rest.end());
  empty.insert(empty.end(), rest.begin(), rest.end());
  Bytes cut = good;  // the image ends inside a record
  const Bytes last = tap_bytes({record(c)});
  cut.insert(cut.end(), last.begin(), last.begin() + 9);
  struct Case {
    const char* name;
    Bytes tape;
    int exit_code;
    Tape image;  // what R keeps
  };
  const Case cases[] = {
      {"bad block with data", flagged, 0, {record(a), mark(), record(b), mark(), record(c), mark()}},
      {"bad block without data", empty, 1, {record(a), mark(), mark(), record(c), mark()}},
      {"image cut inside a record", cut, 1, {record(a), mark()}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    write_file(tape_path(), k.tape);
    RunResult r = lorvan({"R"});
    EXPECT_EQ(r.exit_code, k.exit_code) << r.out;
    if (k.exit_code != 0) {
      EXPECT_NE(r.out.find("\nЗапись 3 без данных не записана в образ"), std::string::npos) << r.out;
    }
    Tape image;
    ASSERT_TRUE(parse_image(read_file(dir / "mt_image.mt"), image));
    EXPECT_EQ(image, k.image);
    if (k.exit_code != 0) continue;
    std::filesystem::remove(tape_path());
    r = lorvan({"W"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    r = lorvan({"R", "again.mt"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(read_file(dir / "again.mt"), read_file(dir / "mt_image.mt"));
  }
}

// W over a longer tape ends it behind the closing marks: nothing of the old tape is left behind.
TEST_F(LorvanFaults, WriteOverALongerTapeLeavesNothingOfItBehind) {
  Tape old;
  for (unsigned k = 0; k < 6; ++k) old.push_back(record(pattern(100 + k, k)));
  old.push_back(mark());
  old.push_back(mark());
  write_file(tape_path(), tap_bytes(old));
  const Bytes data = pattern(50, 9);
  write_file(dir / "mt_image.mt", "50\n" + std::string(data.begin(), data.end()));
  const RunResult r = lorvan({"W"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(tape_path()), tap_bytes({record(data), mark(), mark()}));
}

// A failure of the host (disk full, a directory that does not exist) is said with the file's
// name and the system's words, and ends the run with code 1, for the tape image and for
// lorvan's own files.
TEST_F(LorvanFaults, HostErrorsAreSaidAsTheyAre) {
  std::string big;
  for (unsigned k = 0; k < 8; ++k) {
    const Bytes d = pattern(4096, k);
    big += "4096\n" + std::string(d.begin(), d.end());
  }
  Tape tape;
  for (unsigned k = 0; k < 8; ++k) tape.push_back(record(pattern(4096, k)));
  tape.push_back(mark());
  tape.push_back(mark());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string tape_path;  // "" for tape.tap
    long file_size_limit;
    std::string said;
  };
  const Case cases[] = {
      {"W, the disk full under the tape image", {"W"}, "", 10000, "tape.tap: File too large\n"},
      {"R, the disk full under the image file", {"R"}, "", 10000, "mt_image.mt: File too large\n"},
      {"C, the disk full under a copy file", {"C"}, "", 10000, "mtcopy.0: File too large\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    write_file(tape_path(), tap_bytes(tape));
    std::filesystem::remove(dir / "mt_image.mt");
    if (k.args[0] == "W") {
      std::filesystem::remove(tape_path());
      write_file(dir / "mt_image.mt", big);
    }
    std::map<std::string, std::string> env;
    if (!k.tape_path.empty()) env["ZEP_TAPE"] = dir / k.tape_path;
    env.emplace("ZEP_TAPE", tape_path());
    const RunResult r = run(lorvan_path(), k.args, dir.path(), env, k.file_size_limit);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find(k.said), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Плохая лента"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with(kEndError)) << r.out;
  }
}

// An image that cannot be mounted is said as it is, not as a drive off line, and nothing waits
// on a FIFO. A missing image is a blank tape, but not in a directory that does not exist.
TEST_F(LorvanFaults, AnImageInUseOrNotAFileIsSaidAtOnce) {
  const std::string fifo = dir / "fifo.tap";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0444), 0);
  write_file(tape_path(), tap_bytes({record(pattern(10, 1)), mark(), mark()}));
  const int held = ::open(tape_path().c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  struct Case {
    std::string image, said;
  };
  for (const Case& k : {Case{fifo, "fifo.tap: not a tape image file\n"},
                        Case{tape_path(), "tape.tap: in use by another program\n"},
                        Case{dir / "no/such/t.tap", "t.tap: No such file or directory\n"}}) {
    const RunResult r = lorvan({"A"}, {{"ZEP_TAPE", k.image}});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find(k.said), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("автономном"), std::string::npos) << r.out;
  }
  ::close(held);
}
