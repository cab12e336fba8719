// orsel run headless from key scripts in a scratch directory: a PC tree initialised, written
// to tape as a save set, listed and read back into another directory, compared byte for byte;
// a blank set name; and one run on a real terminal in tmux.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/common/files.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using zep_test::slurp;

bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

class OrselRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    fs::create_directories(dir_ / "src/sub");
    fs::create_directories(dir_ / "out");
  }
  // orsel in `cwd` (under the scratch directory) on dir/tape.tap with the script items; the
  // screens it dumped.
  std::vector<std::string> run(const std::string& cwd, const std::vector<std::string>& items) {
    std::string keys;
    for (const std::string& i : items) keys += i + "\n";
    const std::string work = dir_ / cwd;
    const std::string k = dir_.write("keys", keys), d = dir_ / "dump", o = dir_ / "out.txt";
    fs::remove(d);
    const std::string cmd = "cd '" + work +
                            "' && env -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE -u ZEP_FAULTS -u ZEP_TRACE -u ZEP_PACE"
                            " ZEP_SCREEN=headless ZEP_KEYS='" + k + "' ZEP_DUMP='" + d + "' ZEP_TAPE='" +
                            (dir_ / "tape.tap") + "' '" ZEP_BIN_DIR "/orsel' 0 6 6 6 0 </dev/null >'" + o +
                            "' 2>&1";
    EXPECT_EQ(zep_test::exit_code(std::system(cmd.c_str())), 1) << keys;
    EXPECT_EQ(slurp(o), "");
    return zep_test::dump_screens(slurp(d));
  }
  static std::vector<std::string> menu(int k) {
    std::vector<std::string> v(static_cast<std::size_t>(k), "key Down");
    v.push_back("key Enter");
    return v;
  }
  static std::vector<std::string> operator_plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  zep_test::TempDir dir_{"zep-orsel-run"};
};

TEST_F(OrselRun, TreeToTapeListedAndReadBack) {
  std::mt19937 r(5);
  std::string bin(20000, '\0');
  for (char& c : bin) c = static_cast<char>(r());
  dir_.write("src/data.bin", bin);
  const std::string text = cp866::from_utf8("паpаметpы для ленты\r\nвторая строка\r\n\r\nend\r\n");
  dir_.write("src/readme.txt", text);
  dir_.write("src/sub/prog.c", "int main() { return 0; }\r\n");

  run("src", operator_plus(menu(4), {"key Tab", "key Enter", "key Esc"}));
  const auto before = slurp(dir_ / "tape.tap");

  // A blank set name is refused and nothing is written.
  auto screens = run("src", operator_plus(menu(3), {"text    ", "key Tab", "key Tab", "key Tab", "key Enter", "dump",
                                                    "key Enter", "key Esc", "key Esc"}));
  ASSERT_FALSE(screens.empty());
  EXPECT_TRUE(contains(screens[0], "Введите имя набоpа сохpанения !!!")) << screens[0];
  EXPECT_EQ(slurp(dir_ / "tape.tap"), before);

  // Subdirectories ticked in the settings, then the copy.
  run("src", operator_plus(menu(3), {"text demo1", "key Tab", "key Tab", "key Tab", "key Tab", "key Enter", "key Tab",
                                     "key Tab", "key Down", "key Space", "key Esc", "key Tab", "key Tab", "key Tab",
                                     "key Tab", "key Tab", "key Enter", "key Esc", "key Esc"}));

  screens = run(".", operator_plus(menu(1), {"key Tab", "key Tab", "key Enter", "dump", "key Esc", "key Esc"}));
  ASSERT_FALSE(screens.empty());
  const std::string& list = screens[0];
  // The whole window is on the screen: its top frame with the title, its bottom frame.
  EXPECT_TRUE(contains(list, "═ Список файлов ═")) << list;
  EXPECT_TRUE(contains(list, "╚═")) << list;
  EXPECT_TRUE(contains(list, "DATA.BIN;1" + std::string(28, ' ') + "40")) << list;
  EXPECT_TRUE(contains(list, "README.TXT;1")) << list;
  EXPECT_TRUE(contains(list, "[SUB]PROG.C;1")) << list;
  EXPECT_TRUE(contains(list, "Всего файлов:    3")) << list;

  screens = run(".", operator_plus(menu(0), {"key Tab", "key Enter", "dump", "key Esc", "key Esc"}));
  ASSERT_FALSE(screens.empty());
  EXPECT_TRUE(contains(screens[0], "DEMO1")) << screens[0];
  EXPECT_TRUE(contains(screens[0], "ORSEL DEMO1 *.*")) << screens[0];
  EXPECT_TRUE(contains(screens[0], "V1.0")) << screens[0];

  // Back into another directory, the VMS directories rebuilt.
  run("out", operator_plus(menu(2), {"key Tab", "key Tab", "key Tab", "key Tab", "key Enter", "key Tab", "key Down",
                                     "key Space", "key Esc", "key Tab", "key Tab", "key Tab", "key Tab", "key Tab",
                                     "key Enter", "key Esc", "key Esc"}));
  EXPECT_EQ(slurp(dir_ / "out/DATA1.BIN"), bin);
  EXPECT_EQ(slurp(dir_ / "out/README1.TXT"), text);
  EXPECT_EQ(slurp(dir_ / "out/SUB/PROG1.C"), "int main() { return 0; }\r\n");

  // Again, without confirmation: only the overwrite question comes, and No keeps the file.
  dir_.write("out/DATA1.BIN", "mine");
  screens = run("out", operator_plus(menu(2), {"key Tab", "key Tab", "key Tab", "key Enter", "dump", "key Tab",
                                               "key Enter", "key Tab", "key Enter", "key Esc", "key Esc"}));
  ASSERT_FALSE(screens.empty());
  EXPECT_TRUE(contains(screens[0], "Файл: DATA1.BIN уже существует, копировать ?")) << screens[0];
  EXPECT_FALSE(contains(screens[0], "Копировать файл:")) << screens[0];
  EXPECT_EQ(slurp(dir_ / "out/DATA1.BIN"), "mine");
  EXPECT_EQ(slurp(dir_ / "out/PROG1.C"), "int main() { return 0; }\r\n");
}

// A '~' in a text from tape (here the command stored in the summary) shows as it is.
TEST_F(OrselRun, ATildeFromTapeShowsInTheSummary) {
  dir_.write("src/~a.txt", "x\r\n");
  run("src", operator_plus(menu(4), {"key Tab", "key Enter", "key Esc"}));
  run("src", operator_plus(menu(3), {"text t1", "key Tab", "key End", "key Backspace", "key Backspace", "key Backspace",
                                     "text ~*", "key Tab", "key Tab", "key Enter", "key Esc", "key Esc"}));
  const auto screens = run(".", operator_plus(menu(0), {"key Tab", "key Enter", "dump", "key Esc", "key Esc"}));
  ASSERT_FALSE(screens.empty());
  EXPECT_TRUE(contains(screens[0], "ORSEL T1 ~*")) << screens[0];
}

TEST(OrselTmux, MenuOnTheTerminal) {
  if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  zep_test::TempDir dir("zep-orsel-tmux");
  zep_test::TmuxSession term("or", "cd " + dir.path() +
                                       " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE"
                                       " ZEP_ESC_DELAY=20 ZEP_TAPE=" + (dir / "tape.tap") + " " ZEP_BIN_DIR
                                       "/orsel 0 6 6 6 0; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Инициализация МЛ")) << term.capture();
  term.keys("Down");
  term.keys("Enter");
  ASSERT_TRUE(term.wait_for("Имя файла")) << term.capture();
  term.keys("Escape");
  ASSERT_TRUE(zep_test::eventually([&] { return term.capture().find("Имя файла") == std::string::npos; }))
      << term.capture();
  term.keys("Escape");
  EXPECT_TRUE(term.wait_for("EXIT=1")) << term.capture();
}

}  // namespace
