// solvard run headless from key scripts on tape images in a scratch directory: a directory
// copied to tape, listed and copied back; the copy-to dialog's settings and its empty
// selection; hostile names on a foreign tape; Esc in the middle of a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"
#include "tests/solvard/tap_fixture.h"

namespace {

using namespace solvard_test;

using zep_test::slurp;

namespace fs = std::filesystem;

bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

Bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n, '\0');
  for (char& c : b) c = static_cast<char>(gen());
  return b;
}

struct RunResult {
  int exit_code = -1;
  std::string dump;
};

class SolvardRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    fs::create_directory(dir_ / "src");
    fs::create_directory(dir_ / "out");
  }

  // Runs solvard in `cwd` (under the scratch directory) with the script items.
  RunResult run(const std::string& cwd, const std::vector<std::string>& items) {
    std::string keys;
    for (const std::string& i : items) keys += i + "\n";
    const std::string k = dir_.write("keys", keys), d = dir_ / "dump";
    fs::remove(d);
    // A relative ZEP_DUMP names the file from the directory the program starts in.
    const std::string dump_arg = relative_dump_ ? fs::relative(d, dir_ / cwd).string() : d;
    const std::string cmd = "cd '" + (dir_ / cwd) +
                            "' && env -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE -u ZEP_FAULTS -u ZEP_TRACE"
                            " ZEP_SCREEN=headless ZEP_KEYS='" + k + "' ZEP_DUMP='" +
                            dump_arg + "' ZEP_TAPE='" + tape() + "' '" ZEP_BIN_DIR
                            "/solvard' 0 6 6 6 0 </dev/null >'" + (dir_ / "out.txt") + "' 2>&1";
    RunResult r;
    r.exit_code = zep_test::exit_code(std::system(cmd.c_str()));
    r.dump = slurp(d);
    // Nothing on the console: no heap report, no sanitizer report.
    EXPECT_EQ(slurp(dir_ / "out.txt"), "");
    return r;
  }

  std::string tape() const { return dir_ / "tape.tap"; }
  bool relative_dump_ = false;

  // The main menu's item k (0 catalogue, 1 from tape, 2 to tape, 3 initialise).
  static std::vector<std::string> menu(int k) {
    std::vector<std::string> v(k, "key Down");
    v.push_back("key Enter");
    return v;
  }
  static void add(std::vector<std::string>& v, const std::vector<std::string>& more) {
    v.insert(v.end(), more.begin(), more.end());
  }

  void initialise() {
    std::vector<std::string> s = menu(3);
    add(s, {"key Tab", "key Enter", "key Esc"});
    ASSERT_EQ(run(".", s).exit_code, 1);
  }

  // Copy to tape of every file of src, without questions.
  RunResult copy_all_to_tape() {
    std::vector<std::string> s = menu(2);
    add(s, {"text *", "key Enter", "key Tab", "key Tab", "key Enter", "dump", "key Esc", "key Esc"});
    return run("src", s);
  }

  // Copy from tape of the template's files into `target`, typed over the directory field.
  RunResult copy_from_tape(const std::string& target, const std::string& tmpl = "") {
    std::vector<std::string> s = menu(1);
    if (!tmpl.empty()) {
      s.push_back("key Home");
      for (int i = 0; i < 3; ++i) s.push_back("key Del");
      s.push_back("text " + tmpl);
    }
    s.push_back("key Tab");
    s.push_back("key Home");
    for (std::size_t i = 0; i < dir_.path().size() + 2; ++i) s.push_back("key Del");
    add(s, {"text " + target, "key Tab", "key Tab", "key Enter", "dump", "key Esc", "key Esc"});
    return run(".", s);
  }

  RunResult catalogue() {
    std::vector<std::string> s = menu(0);
    add(s, {"dump", "key Esc", "key Esc"});
    return run(".", s);
  }

  zep_test::TempDir dir_{"zep-solvard"};
};

TEST_F(SolvardRun, DirectoryToTapeAndBack) {
  const Bytes hello = "A\r\nBB\r\nCCC\r\n";
  const Bytes notes = "first line\r\n\r\nthird line after an empty one\r\n";
  const Bytes data = random_bytes(4096, 1);
  const Bytes odd = random_bytes(1000, 2);
  dir_.write("src/HELLO.TXT", hello);
  dir_.write("src/notes.doc", notes);
  dir_.write("src/data.bin", data);
  dir_.write("src/odd.bin", odd);

  initialise();
  const RunResult to = copy_all_to_tape();
  EXPECT_EQ(to.exit_code, 1);
  EXPECT_TRUE(contains(to.dump, " Выбрано файлов:   4 общей длиной:      5153 байт")) << to.dump;

  const RunResult cat = catalogue();
  EXPECT_EQ(cat.exit_code, 1);
  // In the list's order: by extension, then name (upper-case letters first).
  for (const char* line : {"HELLO   .TXT       4", "DATA    .BIN       8", "ODD     .BIN       4",
                           "NOTES   .DOC       4"})
    EXPECT_TRUE(contains(cat.dump, line)) << line << "\n" << cat.dump;
  EXPECT_LT(cat.dump.find("HELLO"), cat.dump.find("DATA"));
  EXPECT_LT(cat.dump.find("ODD"), cat.dump.find("NOTES"));
  EXPECT_TRUE(contains(cat.dump, " Всего файлов:  4 Длиной:    10240 байт ")) << cat.dump;

  const RunResult from = copy_from_tape(dir_ / "out");
  EXPECT_EQ(from.exit_code, 1);
  EXPECT_EQ(slurp(dir_ / "out/HELLO.TXT"), hello);
  EXPECT_EQ(slurp(dir_ / "out/NOTES.DOC"), notes);
  EXPECT_EQ(slurp(dir_ / "out/DATA.BIN"), data);
  // Fixed records: the last one is filled with zeros.
  EXPECT_EQ(slurp(dir_ / "out/ODD.BIN"), odd + Bytes(24, '\0'));

  // A template takes only its files; a relative directory is the current one's.
  fs::create_directory(dir_ / "txt");
  EXPECT_EQ(copy_from_tape("txt", "*.TXT").exit_code, 1);
  EXPECT_EQ(zep_test::names_in(dir_ / "txt"), std::vector<std::string>{"HELLO.TXT"});
}

TEST_F(SolvardRun, HelpTopicsOfMenuAndDialogs) {
  initialise();
  std::vector<std::string> s = {"key F1", "dump", "key Esc"};
  add(s, menu(0));
  add(s, {"key F1", "dump", "key Esc", "key Esc", "key Esc"});
  const RunResult r = run(".", s);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.dump, "Программа solvard копирует файлы между")) << r.dump;
  EXPECT_TRUE(contains(r.dump, "Каталог показывает файлы ленты")) << r.dump;
}

TEST_F(SolvardRun, NothingMarkedWritesNothing) {
  dir_.write("src/a.bin", "x");
  initialise();
  const Bytes before = slurp(tape());
  std::vector<std::string> s = menu(2);
  add(s, {"key Tab", "key Tab", "key Tab", "key Tab", "key Enter", "dump", "key Enter", "key F1"});
  for (int i = 0; i < 20; ++i) s.push_back("key Down");  // down the help text
  add(s, {"dump", "key Esc", "key Esc", "key Esc"});
  const RunResult r = run("src", s);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.dump, " Выделите файлы для копирования")) << r.dump;
  // The dialog's help says what the program does.
  EXPECT_TRUE(contains(r.dump, "Без отметок solvard сообщает")) << r.dump;
  EXPECT_TRUE(contains(r.dump, " Выбрано файлов:   0 общей длиной:         0 байт")) << r.dump;
  EXPECT_EQ(slurp(tape()), before);
}

// The directory line changes the list; a bad name is refused; closing the dialog comes back to
// the directory it started in.
TEST_F(SolvardRun, DirectoryLineChangesTheListUntilTheDialogCloses) {
  fs::create_directory(dir_ / "src/sub");
  dir_.write("src/top.bin", "t");
  dir_.write("src/sub/inner.bin", "in");
  const std::string src = dir_ / "src";
  auto retype = [&](std::vector<std::string>& v, const std::string& text) {
    v.push_back("key Home");
    for (std::size_t i = 0; i < src.size() + 8; ++i) v.push_back("key Del");
    v.push_back("text " + text);
    v.push_back("key Enter");
  };
  relative_dump_ = true;  // the dumps taken in src/sub still go to the one file
  std::vector<std::string> s = menu(2);
  s.push_back("key Tab");
  retype(s, "no-such-dir");
  add(s, {"dump", "key Enter"});
  retype(s, "sub");
  add(s, {"dump", "key Esc", "key Enter", "dump", "key Esc", "key Esc"});
  const RunResult r = run("src", s);
  EXPECT_EQ(r.exit_code, 1);
  const std::size_t refused = r.dump.find("Недопустимое имя каталога");
  const std::size_t inner = r.dump.find("inner    bin        2");
  const std::size_t back = r.dump.find("top      bin        1", inner == std::string::npos ? 0 : inner);
  EXPECT_NE(refused, std::string::npos) << r.dump;
  EXPECT_NE(inner, std::string::npos) << r.dump;
  EXPECT_NE(back, std::string::npos) << r.dump;
  EXPECT_LT(refused, inner);
  // The next opening shows the directory it started in.
  EXPECT_NE(r.dump.find(src, inner == std::string::npos ? 0 : inner), std::string::npos) << r.dump;
}

// A Cyrillic directory name typed on a UTF-8 terminal reaches the file system as the same
// name; a character CP866 does not have is refused with a message and leaves the line as it was.
TEST_F(SolvardRun, CyrillicDirectoryNameIsTypedAndFound) {
  fs::create_directory(dir_ / "src/Данные");
  dir_.write("src/Данные/inner.bin", "in");
  std::vector<std::string> s = menu(2);
  s.push_back("key Tab");
  s.push_back("key Home");
  for (std::size_t i = 0; i < (dir_ / "src").size() + 8; ++i) s.push_back("key Del");
  add(s, {"text 😀", "dump", "key Enter", "text Данные", "dump", "key Enter", "dump", "key Esc", "key Esc"});
  const RunResult r = run("src", s);
  EXPECT_EQ(r.exit_code, 1);
  const std::vector<std::string> screens = zep_test::dump_screens(r.dump);
  ASSERT_GE(screens.size(), 3u) << r.dump;
  EXPECT_TRUE(contains(screens[0], " Такого символа нет в кодовой таблице CP866 ")) << screens[0];
  EXPECT_TRUE(contains(screens[1], "Данные")) << screens[1];
  EXPECT_FALSE(contains(screens[1], "Такого символа")) << screens[1];
  EXPECT_TRUE(contains(screens[2], "inner    bin        2")) << screens[2];
  EXPECT_FALSE(contains(screens[2], "Недопустимое имя каталога")) << screens[2];
}

// The extension list edited in the settings holds while the dialog is open; the next opening
// starts from the default again.
TEST_F(SolvardRun, ExtensionListHoldsUntilTheDialogCloses) {
  dir_.write("src/run.log", "one\r\ntwo\r\n");
  initialise();
  std::vector<std::string> s = menu(2);
  // Settings: add LOG, close; then mask, list, copy.
  add(s, {"key Tab", "key Tab", "key Tab", "key Enter", "key End", "key Right", "text  LOG", "dump", "key Esc",
          "key Tab", "key Tab", "key Tab", "text *.log", "key Enter", "key Tab", "key Tab",
          "key Enter", "key Esc"});
  // Again, without settings: the same name a second time is said to be on the tape already.
  add(s, {"key Enter", "text *.log", "key Enter", "key Tab", "key Tab", "key Enter", "dump",
          "key Enter", "key Esc", "key Esc"});
  const RunResult r = run("src", s);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.dump, "TXT DOC C H CPP FOR PAS LOG")) << r.dump;
  EXPECT_TRUE(contains(r.dump, "RUN.LOG")) << r.dump;

  std::string formats;
  const zep_test::Tape t = parse_tap(slurp(tape()));
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    if (zep_test::text_of(t[i].data).starts_with("HDR1RUN.LOG") &&
        zep_test::text_of(t[i + 1].data).starts_with("HDR2"))
      formats += static_cast<char>(t[i + 1].data[4]);
  EXPECT_EQ(formats, "DF");
}

// The totals line keeps its columns as minimums: a count of four digits still shows whole.
TEST_F(SolvardRun, TotalsOfAThousandFilesShowWhole) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 1000; ++i) files.emplace_back("F" + std::to_string(i) + ".TXT", "0005E");
  dir_.write("tape.tap", tap_text(foreign_tape(files)));
  const RunResult cat = catalogue();
  EXPECT_EQ(cat.exit_code, 1);
  EXPECT_TRUE(contains(cat.dump, " Всего файлов: 1000 Длиной:  2048000 байт ")) << cat.dump;
}

TEST_F(SolvardRun, HostileTapeNamesStayInTheDirectoryAndOffTheTerminal) {
  dir_.write("tape.tap", tap_text(foreign_tape({{"../X", "0006AB^^"}, {"\x1b[2J\x1b]0;T\x07Z.TXT", "0005E"}})));
  const RunResult cat = catalogue();
  EXPECT_EQ(cat.exit_code, 1);
  EXPECT_TRUE(contains(cat.dump, " Всего файлов:  2")) << cat.dump;
  EXPECT_TRUE(contains(cat.dump, "?[2J?]0;T?Z")) << cat.dump;

  const RunResult from = copy_from_tape("out");
  EXPECT_EQ(from.exit_code, 1);
  for (const RunResult* r : {&cat, &from}) {
    EXPECT_FALSE(contains(r->dump, "\x1b"));
    EXPECT_FALSE(contains(r->dump, "\x07"));
  }
  EXPECT_FALSE(fs::exists(dir_ / "X"));
  EXPECT_EQ(slurp(dir_ / "out/.._X"), "AB\r\n");
  EXPECT_EQ(zep_test::names_in(dir_ / "out"), (std::vector<std::string>{".._X", "_[2J_]0;T_Z.TXT"}));
}

// Esc pressed while a file is being written: the copy stops, and the tape still lists.
TEST_F(SolvardRun, EscDuringACopyLeavesATapeThatLists) {
  dir_.write("src/big.bin", random_bytes(256 * 1024, 3));
  dir_.write("src/small.bin", random_bytes(512, 4));
  initialise();
  std::vector<std::string> s = menu(2);
  add(s, {"text *", "key Enter", "key Tab", "key Tab", "key Enter"});
  // Keys other than Esc are taken and dropped by the label reads and writes before the data.
  for (int i = 0; i < 10; ++i) s.push_back("async key 1E61");
  add(s, {"async key Esc", "dump", "key Enter", "dump", "key Enter", "key Esc", "key Esc"});
  const RunResult r = run("src", s);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.dump, "Прерывание по нажатию Esc")) << r.dump;
  EXPECT_TRUE(contains(r.dump, "Файл big.bin записан на МЛ не полностью")) << r.dump;

  const RunResult cat = catalogue();
  EXPECT_TRUE(contains(cat.dump, "BIG     .BIN")) << cat.dump;
  EXPECT_FALSE(contains(cat.dump, "SMALL")) << cat.dump;
  EXPECT_TRUE(contains(cat.dump, " Всего файлов:  1")) << cat.dump;
}

}  // namespace
