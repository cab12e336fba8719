// tivra and hesko run headless from key scripts on tape images in a scratch directory: a
// directory copied to tape, listed, checksummed and copied back; and one run of each on a real
// terminal in tmux.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmux_session.h"
#include "tests/pdp/pdp_fixture.h"

namespace pdptest {
namespace {

namespace fs = std::filesystem;
using zep_test::slurp;

bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

std::string bytes_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A program's main menu: the item positions of its commands.
struct Program {
  const char* name;
  int from_tape, to_tape, checksum, initialise;  // -1: no such item
};
inline void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
constexpr Program kTivra{"tivra", 1, 2, 3, 4};
constexpr Program kHesko{"hesko", 1, 3, 4, -1};

class PdpRun : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    fs::create_directory(dir_ / "src");
    fs::create_directory(dir_ / "out");
  }

  // Runs the program in `cwd` (under the scratch directory) with the script items.
  std::string run(const std::string& cwd, const std::vector<std::string>& items, int expected_exit = 1) {
    std::string keys;
    for (const std::string& i : items) keys += i + "\n";
    const std::string k = dir_.write("keys", keys), d = dir_ / "dump";
    fs::remove(d);
    const std::string cmd = "cd '" + (dir_ / cwd) +
                            "' && env -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE -u ZEP_FAULTS -u ZEP_TRACE"
                            " ZEP_SCREEN=headless ZEP_KEYS='" + k + "' ZEP_DUMP='" + d + "' ZEP_TAPE='" +
                            (dir_ / "tape.tap") + "' '" ZEP_BIN_DIR "/" + GetParam().name +
                            "' 0 6 6 6 0 </dev/null >'" + (dir_ / "out.txt") + "' 2>&1";
    EXPECT_EQ(zep_test::exit_code(std::system(cmd.c_str())), expected_exit);
    EXPECT_EQ(slurp(dir_ / "out.txt"), "");  // nothing on the console
    return slurp(d);
  }
  static std::vector<std::string> menu(int k, std::vector<std::string> then) {
    std::vector<std::string> v(static_cast<std::size_t>(k), "key Down");
    v.push_back("key Enter");
    v.insert(v.end(), then.begin(), then.end());
    v.push_back("key Esc");
    v.push_back("key Esc");
    return v;
  }

  zep_test::TempDir dir_{"zep-pdp-run"};
};

TEST_P(PdpRun, DirectoryToTapeAndBack) {
  const Program& p = GetParam();
  const bool rt11 = p.initialise >= 0;
  const Bytes text = {'A', '\r', '\n', 'B', 'B', '\r', '\n'};
  const Bytes data = bytes_of(1025, 3), block = bytes_of(512, 4);
  dir_.write("src/hello.txt", bytes_text(text));
  dir_.write("src/data.bin", bytes_text(data));
  dir_.write("src/block", bytes_text(block));

  if (rt11) run(".", menu(p.initialise, {"key Tab", "key Enter"}));
  // The mask "*" marks every file; Enter in the list copies them.
  const std::string to = run("src", menu(p.to_tape, {"text *", "key Enter", "dump", "key Tab", "key Tab", "key Tab",
                                                     "key Enter", "dump"}));
  EXPECT_TRUE(contains(to, " Файлов:   3 длиной:      1544 байт")) << to;

  const std::string cat = run(".", menu(0, {"dump"}));
  const char* const lines[3][2] = {{"BLOCK .        1", "block .        1"},
                                   {"DATA  .BIN     3", "data  .bin     3"},
                                   {"HELLO .TXT     1", "hello .txt     1"}};
  for (const auto& line : lines) EXPECT_TRUE(contains(cat, line[rt11 ? 0 : 1])) << cat;
  EXPECT_TRUE(contains(cat, " Всего файлов:  3 Длиной:     2560 байт ")) << cat;

  // Each file's checksum is that of the PC file, and the total theirs.
  const std::string sums = run(".", menu(p.checksum, {"key Enter", "dump"}));
  std::uint32_t total = 0;
  for (const Bytes* b : {&block, &data, &text}) {
    char sum[8];
    std::snprintf(sum, sizeof sum, "%05u", sum_of(*b));
    EXPECT_TRUE(contains(sums, sum)) << sum << "\n" << sums;
    total += sum_of(*b);
    total = (total & 0xFFFF) + (total >> 16);
  }
  char line[64];
  std::snprintf(line, sizeof line, " Общая контрольная сумма:  %5u", total);
  EXPECT_TRUE(contains(sums, line)) << line << "\n" << sums;

  // Back into out, typed over the directory field.
  std::vector<std::string> from{"key Tab", "key Home"};
  for (std::size_t i = 0; i < dir_.path().size() + 2; ++i) from.push_back("key Del");
  from.insert(from.end(), {"text " + (dir_ / "out"), "key Tab", "key Tab", "key Enter", "dump"});
  run(".", menu(p.from_tape, from));
  if (rt11) {
    // Whole 512-byte blocks, names in upper case.
    Bytes padded = data;
    padded.resize(1536, 0);
    Bytes text_block = text;
    text_block.resize(512, 0);
    EXPECT_EQ(slurp(dir_ / "out/BLOCK"), bytes_text(block));
    EXPECT_EQ(slurp(dir_ / "out/DATA.BIN"), bytes_text(padded));
    EXPECT_EQ(slurp(dir_ / "out/HELLO.TXT"), bytes_text(text_block));
  } else {
    // Every record with its length: a rest of one byte comes back with a zero byte.
    Bytes longer = data;
    longer.push_back(0);
    EXPECT_EQ(slurp(dir_ / "out/block"), bytes_text(block));
    EXPECT_EQ(slurp(dir_ / "out/data.bin"), bytes_text(longer));
    EXPECT_EQ(slurp(dir_ / "out/hello.txt"), bytes_text(text));
  }
}

// Esc in the middle of a file: the tape is closed behind the part written and still lists;
// Esc while a file comes back leaves no PC file.
TEST_P(PdpRun, EscInTheMiddleOfACopy) {
  const Program& p = GetParam();
  dir_.write("src/big.bin", bytes_text(bytes_of(40 * 512, 5)));
  dir_.write("src/small.bin", "s");
  if (p.initialise >= 0) run(".", menu(p.initialise, {"key Tab", "key Enter"}));
  // Keys other than Esc are taken and dropped by the reads and writes before the data.
  std::vector<std::string> s{"text *", "key Enter", "key Tab", "key Tab", "key Tab", "key Enter"};
  for (int i = 0; i < 10; ++i) s.push_back("async key 1E61");
  s.insert(s.end(), {"async key Esc", "dump", "key Enter", "dump", "key Enter"});
  const std::string to = run("src", menu(p.to_tape, s));
  EXPECT_TRUE(contains(to, "Прерывание по нажатию Esc")) << to;
  EXPECT_TRUE(contains(to, "Файл big.bin записан на МЛ не полностью")) << to;

  const std::string cat = run(".", menu(0, {"dump"}));
  EXPECT_TRUE(contains(cat, p.initialise >= 0 ? "BIG   .BIN" : "big   .bin")) << cat;
  EXPECT_FALSE(contains(cat, p.initialise >= 0 ? "SMALL" : "small")) << cat;
  EXPECT_TRUE(contains(cat, " Всего файлов:  1")) << cat;

  std::vector<std::string> from{"key Tab", "key Home"};
  for (std::size_t i = 0; i < dir_.path().size() + 2; ++i) from.push_back("key Del");
  from.insert(from.end(), {"text " + (dir_ / "out"), "key Tab", "key Tab", "key Enter"});
  for (int i = 0; i < 4; ++i) from.push_back("async key 1E61");
  from.insert(from.end(), {"async key Esc", "dump", "key Enter"});
  const std::string back = run(".", menu(p.from_tape, from));
  EXPECT_TRUE(contains(back, "Прерывание по нажатию Esc")) << back;
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// In the list a typed R marks like Ins and only refreshes the totals; Enter copies the marked
// files, or the one under the cursor when none is marked, which stays unmarked.
TEST_P(PdpRun, MarksAndEnterInTheList) {
  const Program& p = GetParam();
  dir_.write("src/a.bin", "a");
  dir_.write("src/b.bin", "bb");
  if (p.initialise >= 0) run(".", menu(p.initialise, {"key Tab", "key Enter"}));
  const std::string marked =
      run("src", menu(p.to_tape, {"key Tab", "key Tab", "key Tab", "text R", "dump", "key Enter", "dump"}));
  EXPECT_TRUE(contains(marked, " Файлов:   1 длиной:         1 байт")) << marked;
  std::string cat = run(".", menu(0, {"dump"}));
  EXPECT_TRUE(contains(cat, " Всего файлов:  1")) << cat;
  EXPECT_TRUE(contains(cat, p.initialise >= 0 ? "A     .BIN" : "a     .bin")) << cat;

  const std::string cursor =
      run("src", menu(p.to_tape, {"key Tab", "key Tab", "key Tab", "key Down", "key Enter", "dump"}));
  EXPECT_TRUE(contains(cursor, " Файлов:   0 длиной:         0 байт")) << cursor;
  cat = run(".", menu(0, {"dump"}));
  EXPECT_TRUE(contains(cat, " Всего файлов:  2")) << cat;
  EXPECT_TRUE(contains(cat, p.initialise >= 0 ? "B     .BIN" : "b     .bin")) << cat;
}

// A relative directory with a blank, typed over the field, is taken from the directory the
// program started in, whole.
TEST_P(PdpRun, CopyBackIntoARelativeDirectoryWithABlank) {
  const Program& p = GetParam();
  dir_.write("src/one.txt", "one");
  fs::create_directory(dir_ / "back dir");
  if (p.initialise >= 0) run(".", menu(p.initialise, {"key Tab", "key Enter"}));
  run("src", menu(p.to_tape, {"text *", "key Enter", "key Tab", "key Tab", "key Tab", "key Enter"}));
  std::vector<std::string> from{"key Tab", "key Home"};
  for (std::size_t i = 0; i < (dir_ / "src").size() + 2; ++i) from.push_back("key Del");
  from.insert(from.end(), {"text ../back dir", "key Tab", "key Tab", "key Enter"});
  run("src", menu(p.from_tape, from));
  Bytes one = {'o', 'n', 'e'};
  if (p.initialise >= 0) one.resize(512, 0);
  EXPECT_EQ(slurp(dir_ / (p.initialise >= 0 ? "back dir/ONE.TXT" : "back dir/one.txt")), bytes_text(one));
}

TEST_P(PdpRun, MenuHelpAndExit) {
  const Program& p = GetParam();
  const std::string d = run(".", {"key F1", "dump", "key Esc", "key Up", "key Enter"});
  EXPECT_TRUE(contains(d, std::string("Программа ") + p.name + " работает с лентами")) << d;
  if (p.initialise < 0) return;
  // The initialisation question: its second line beside " ~Да  ", the focus on " ~Нет ".
  const std::string q = run(".", menu(p.initialise, {"dump", "key Enter"}));
  bool beside = false;
  for (const std::string& row : zep_test::lines_of(q))
    beside = beside || (contains(row, "инициализацию МЛ ?") && contains(row, "Да"));
  EXPECT_TRUE(beside) << q;
  EXPECT_EQ(slurp(dir_ / "tape.tap"), "");  // " ~Нет " wrote nothing
}

INSTANTIATE_TEST_SUITE_P(Programs, PdpRun, ::testing::Values(kTivra, kHesko),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// On a real terminal: the catalogue of a tape that the other side wrote.
TEST(PdpTmux, CatalogueOnTheTerminal) {
  if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zep_test::TempDir dir{"zep-pdp-tmux"};
  for (const Program& p : {kTivra, kHesko}) {
    SCOPED_TRACE(p.name);
    const Tape tape = p.initialise >= 0 ? rt_tape({{"SWAP.SYS", {block("s"), block("s")}, " 80052"}})
                                        : Tape{dos_header("SWAP", "SYS", 10052), block("s"), block("s"), mark(), mark()};
    write_bytes(dir / "tape.tap", tap_bytes(tape));
    zep_test::TmuxSession term(p.name, "cd " + dir.path() +
                                           " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE"
                                           " ZEP_ESC_DELAY=20 ZEP_TAPE=" + (dir / "tape.tap") + " " ZEP_BIN_DIR "/" +
                                           p.name + " 0 6 6 6 0; echo EXIT=$?; sleep 60");
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.wait_for("Контрольная сумма МЛ")) << term.capture();
    term.keys("Enter");
    ASSERT_TRUE(term.wait_for("Всего файлов:  1")) << term.capture();
    const std::string screen = term.capture();
    const std::string expected = p.initialise >= 0 ? "SWAP  .SYS     2    21/02/80" : "swap  .sys     2    21/02/80";
    EXPECT_NE(screen.find(expected), std::string::npos) << screen;
    term.keys("Escape");
    ASSERT_TRUE(term.wait_gone("Всего файлов")) << term.capture();
    term.keys("Escape");
    ASSERT_TRUE(term.wait_for("EXIT=1")) << term.capture();
  }
}

}  // namespace
}  // namespace pdptest
