// lorvan end to end: the built program on emulated tapes that each test writes byte by byte.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tape_files.h"

using namespace lorvan_test;

namespace {

// Runs the built lorvan program on emulated tapes and checks its exit code, its console text and
// the files it leaves. A test describes a tape as a list of records and marks, load stores it as
// tape.tap in the fixture's directory, and lorvan starts the program there with ZEP_TAPE naming
// that file. After a write, tape parses the same file back into objects; after a read or copy, the
// output files are compared with bytes rebuilt from the same patterns. The tape must be loaded
// before the run that reads it.
const std::string kEndOk = "\nКонец ленты, выход ...\n";
const std::string kEndError = "\nНеисправимая ошибка, выход ...\n";

// The test framework makes a new fixture for each test, so tapes and output files do not carry
// over between tests, though they do between runs inside one.
class Lorvan : public ::testing::Test {
 protected:
  std::string tape_path() const { return dir / "tape.tap"; }
  void load(const Tape& tape) { write_file(tape_path(), tap_bytes(tape)); }
  Tape tape() const { return parse_tap(read_file(tape_path())); }
  RunResult lorvan(const std::vector<std::string>& args,
                   std::map<std::string, std::string> env = {}) {
    // emplace keeps an entry that is already there, so a test that passes its own ZEP_TAPE
    // overrides this default.
    env.emplace("ZEP_TAPE", tape_path());
    return run(lorvan_path(), args, dir.path(), env);
  }
  std::string text(const std::string& name) const {
    const Bytes b = read_file(dir / name);
    return std::string(b.begin(), b.end());
  }

  TempDir dir;
};

std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The image lines of a sequence of objects.
std::string image_of(const Tape& objects) {
  // A record becomes its decimal length on a line, then its raw bytes with no line end after them;
  // a mark becomes a length of 0. Records of 3 and 2 bytes give "3\nabc2\nde".
  std::string image;
  for (const TapeObject& o : objects)
    image += o.mark ? "0\n" : std::to_string(o.data.size()) + "\n" + as_text(o.data);
  return image;
}

bool same_objects(const Tape& a, const Tape& b) {
  // Checking the sizes first keeps b[i] within range in the loop.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].mark != b[i].mark || a[i].data != b[i].data) return false;
  return true;
}

}  // namespace

TEST_F(Lorvan, UsageForNoWordAQuestionMarkOrAnUnknownFlag) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"?"}, {"r?"}, {"x"}, {"R", "a", "b", "c"},
        {"W", "1", "2", "3", "4", "5"}, {"R", "image", "many"}}) {
    const RunResult r = lorvan(args);
    EXPECT_EQ(r.exit_code, 0);
    // Finding the text at position 0 makes this a test of how the output begins.
    EXPECT_EQ(r.out.rfind("\nФормат:\n  LORvan <флаг> [информация о файлах]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  LORvan S <НМЛ> <ППЗ> <ППЧ> <РРМП> <ПП> где:\n"), std::string::npos);
    EXPECT_TRUE(r.out.ends_with("\n  LORvan A\n"));
  }
  EXPECT_FALSE(exists(tape_path()));  // the drive was never opened
}

TEST_F(Lorvan, ReadStopsAtTheDoubleTapeMark) {
  const Tape data = {record(pattern(100, 1)), mark(), record(pattern(7, 2)),
                     record(pattern(32256, 3)), mark()};
  Tape on_tape = data;
  on_tape.push_back(mark());
  on_tape.push_back(record(pattern(5, 4)));
  on_tape.push_back(mark());
  on_tape.push_back(mark());
  load(on_tape);
  const RunResult r = lorvan({"r"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kEndOk);
  // The image ends with one 0 line: the first mark of the closing pair is kept, the second only
  // ends the read, and the 5-byte record behind it is not reached.
  EXPECT_EQ(text("mt_image.mt"), image_of(data));
}

TEST_F(Lorvan, ReadStopsAtTheNthTapeMarkWithoutItsLine) {
  load({record(pattern(10, 1)), mark(), record(pattern(20, 2)), mark(), record(pattern(30, 3)),
        mark(), mark()});
  const RunResult r = lorvan({"R", "two.img", "2"});
  EXPECT_EQ(r.exit_code, 0);
  // The first mark is written as a 0 line, but the second, at which the count of 2 is met, leaves
  // none.
  EXPECT_EQ(text("two.img"), image_of({record(pattern(10, 1)), mark(), record(pattern(20, 2))}));
}

TEST_F(Lorvan, AnalyzeListsTheRecords) {
  load({record(pattern(100, 1)), record(pattern(200, 2)), mark(), record(pattern(5, 3)), mark(),
        mark()});
  const RunResult r = lorvan({"A"});
  EXPECT_EQ(r.exit_code, 0);
  // Marks take a zone number too, and the numbering runs on across files. The sixth object, the
  // second mark of the pair, ends the listing without a line.
  EXPECT_EQ(r.out,
            "\nЗона 1, длина 100\nЗона 2, длина 200\nЗона 3, конец файла\nЗона 4, длина 5"
            "\nЗона 5, конец файла" + kEndOk);
}

TEST_F(Lorvan, WriteGivesTheRecordsAndTheClosingMarks) {
  const Bytes data = pattern(512, 9);
  write_file(dir / "mt_image.mt", "512\n" + as_text(data) + "0\n");
  const RunResult r = lorvan({"W"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, kEndOk);
  // One mark comes from the image's 0 line, and the program adds two more to close the tape.
  EXPECT_TRUE(same_objects(tape(), {record(data), mark(), mark(), mark()}));
}

TEST_F(Lorvan, WriteThenReadGivesTheSameImage) {
  // The image must end in a mark to come back the same. Writing adds two marks and reading keeps
  // the first of a pair, so an image ending in a record would return with an extra 0 line.
  const Tape objects = {record(pattern(1, 1)),     record(pattern(513, 2)), mark(),
                        record(pattern(32256, 3)), record(pattern(80, 4)),  mark(),
                        record(pattern(2048, 5)),  mark()};
  const std::string image = image_of(objects);
  write_file(dir / "in.img", image);
  ASSERT_EQ(lorvan({"w", "in.img"}).exit_code, 0);
  const RunResult r = lorvan({"r", "out.img"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(text("out.img"), image);
}

TEST_F(Lorvan, BadImagesStopWithoutWritingStaleBytesOrFalseMarks) {
  const Bytes first = pattern(64, 1);
  struct Case {
    const char* what;
    std::string tail;
  };
  // "000064" names a fitting length and is still refused for its six digits. The lone "0" lacks
  // its line end and must not be taken as a mark, which would leave three marks on the tape
  // instead of two.
  const Case cases[] = {
      {"length over the buffer", "32257\n" + std::string(32257, 'x')},
      {"six digits", "000064\n" + as_text(first)},
      {"not a number", "abc\n"},
      {"empty line", "\n"},
      {"short data", "100\n" + std::string(50, 'y')},
      {"no line end", "0"},
  };
  for (const Case& c : cases) {
    // The tape file outlives each run, so it is emptied to keep one case's records out of the
    // next.
    load({});
    write_file(dir / "bad.img", "64\n" + as_text(first) + c.tail);
    const RunResult r = lorvan({"W", "bad.img"});
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_NE(r.out.find("Ошибка в файле образа"), std::string::npos) << c.what << r.out;
    EXPECT_TRUE(r.out.ends_with(kEndError)) << c.what;
    // The good record before, then only the closing marks.
    EXPECT_TRUE(same_objects(tape(), {record(first), mark(), mark()})) << c.what;
  }
}

TEST_F(Lorvan, CopySkipsFilesAndCopiesTheNextOnes) {
  Tape t;
  for (unsigned f = 0; f < 6; ++f) {
    // The files hold 1, 2, 3, 1, 2 and 3 records, each with its own length and pattern, so a wrong
    // file or a lost record changes the bytes.
    for (unsigned k = 0; k <= f % 3; ++k) t.push_back(record(pattern(100 + f * 10 + k, f * 8 + k)));
    t.push_back(mark());
  }
  t.push_back(mark());
  load(t);
  const RunResult r = lorvan({"C", "2", "3"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, kEndOk);
  for (unsigned n = 0; n < 3; ++n) {
    // Skipping 2 makes tape file 2 the first copy. Its records of 120, 121 and 122 bytes become
    // 363 bytes in mtcopy.0, joined with nothing between them.
    const unsigned f = n + 2;
    Bytes expected;
    for (unsigned k = 0; k <= f % 3; ++k) {
      const Bytes rec = pattern(100 + f * 10 + k, f * 8 + k);
      expected.insert(expected.end(), rec.begin(), rec.end());
    }
    EXPECT_EQ(read_file(dir / ("mtcopy." + std::to_string(n))), expected) << n;
  }
  EXPECT_FALSE(exists(dir / "mtcopy.3"));
}

TEST_F(Lorvan, AFileThatStartsWithATapeMarkGivesNoCopyFile) {
  load({record(pattern(300, 1)), record(pattern(301, 2)), mark(), mark()});
  const RunResult r = lorvan({"c"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kEndOk);
  Bytes expected = pattern(300, 1);
  const Bytes second = pattern(301, 2);
  expected.insert(expected.end(), second.begin(), second.end());
  // The two records give 601 bytes. The next file opens with a mark, which ends the copy normally
  // and creates no empty mtcopy.1.
  EXPECT_EQ(read_file(dir / "mtcopy.0"), expected);
  EXPECT_FALSE(exists(dir / "mtcopy.1"));
}

TEST_F(Lorvan, CopyStopsWhenTheTapeEndsWhileSkipping) {
  load({record(pattern(10, 1)), mark(), mark()});
  const RunResult r = lorvan({"C", "5"});
  // One file lies before the double mark, so five cannot be skipped; unlike the end of tape while
  // copying, this is an error.
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(r.out.ends_with(kEndError)) << r.out;
  EXPECT_FALSE(exists(dir / "mtcopy.0"));
}

TEST_F(Lorvan, LongNamesWork) {
  load({record(pattern(40, 1)), mark(), mark()});
  // The name stays under the 255 bytes that Linux file systems commonly allow for one name.
  const std::string name(200, 'n');
  ASSERT_EQ(lorvan({"R", name}).exit_code, 0);
  EXPECT_EQ(text(name), image_of({record(pattern(40, 1)), mark()}));
}

TEST_F(Lorvan, NoControllerIsReportedOnTheConsole) {
  const RunResult r = lorvan({"A"}, {{"ZEP_NO_CONTROLLER", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  // The message goes to the error stream, so standard output must stay empty.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Контроллер НМЛ не найден"), std::string::npos) << r.err;
}

TEST_F(Lorvan, CtrlBreakMidCopyRewindsAndEndsTheRun) {
  Tape t;
  // The records total 6,400,000 bytes, far more than a pipe holds, so the program cannot finish
  // before the break.
  for (unsigned k = 0; k < 200; ++k) t.push_back(record(pattern(32000, k)));
  t.push_back(mark());
  t.push_back(mark());
  load(t);
  // The copy file is a pipe this test reads, so the copy is held mid-way until the break.
  const std::string fifo = dir / "mtcopy.0";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string out_path = dir / "out.txt";

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    // The child leaves through _exit so that it does not run the test program's own exit handlers;
    // 126 and 127 then fail the exit code check in the parent.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::setenv("ZEP_TAPE", tape_path().c_str(), 1);
    const std::string program = lorvan_path();
    ::execl(program.c_str(), program.c_str(), "C", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Opening a pipe to read waits until the other side opens it to write, so the program has
  // reached its copy file once this returns.
  const int fd = ::open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<char> buf(65536);
  std::size_t total = 0;
  // At 100,000 bytes three records of 32,000 have passed and a later one is under way.
  while (total < 100000) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    ASSERT_GT(n, 0);
    total += static_cast<std::size_t>(n);
  }
  ::kill(pid, SIGINT);
  // The program may be blocked writing to the full pipe. Draining it lets the current record
  // finish, and read returns 0 once the writer has closed its end.
  for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += static_cast<std::size_t>(n);
  ::close(fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A run killed outright by the signal would fail here; the program has to handle the break and
  // exit by itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(total, 200u * 32000u);
  EXPECT_EQ(total % 32000, 0u);  // whole records only
  const Bytes out = read_file(out_path);
  EXPECT_TRUE(as_text(out).ends_with("\nПрерывание пользователем ...\n")) << as_text(out);
  EXPECT_FALSE(exists(dir / "mtcopy.1"));
}
