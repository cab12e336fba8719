// lorvan on tapes with faults: each driver result takes its own path, and the image stays true.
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
  };
  const Case cases[] = {
      {"read at=1 always crc", "\nОшибка чтения\n\nЗапись 2", 0},
      {"read at=1 bad", "\nПлохая лента\n\nЗапись 2", 0},
      {"read at=1 lost", "\nЗапись 2\nПотеря данных, нажмите любую клавишу ...\n", 0},
      {"read at=1 long", "\nЗапись 2\nРазмер зоны превышает рабочую область, нажмите любую клавишу ...\n", 0},
      {"read at=1 no-irq", "\nЗапись 2\nТаймаут устройства, нажмите любую клавишу ...\n", 1},
  };
  const Bytes a = pattern(300, 1), b = pattern(301, 2), c = pattern(302, 3);
  for (const Case& k : cases) {
    write_file(tape_path(), tap_bytes({record(a), record(b), record(c), mark(), mark()}));
    const RunResult r = lorvan({"R"}, {{"ZEP_FAULTS", k.faults}});
    EXPECT_EQ(r.exit_code, k.exit_code) << k.faults << r.out;
    EXPECT_NE(r.out.find(k.message), std::string::npos) << k.faults << r.out;
    EXPECT_TRUE(r.out.ends_with(k.exit_code == 0 ? kEndOk : kEndError)) << k.faults << r.out;

    Tape image;
    ASSERT_TRUE(parse_image(read_file(dir / "mt_image.mt"), image)) << k.faults;
    ASSERT_FALSE(image.empty()) << k.faults;
    EXPECT_EQ(image.front().data, a) << k.faults;
    std::size_t marks = 0;
    for (const TapeObject& o : image) marks += o.mark ? 1 : 0;
    if (k.exit_code == 0) {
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
