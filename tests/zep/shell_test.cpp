// The shell run as a program, headless, from a scratch directory that holds a copy of it, the
// help files and stand-ins for the format programs that record their command lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/common/headless_run.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"
#include "zep/shell.h"

namespace {

namespace fs = std::filesystem;
using zep_test::slurp;
using zep_test::TempDir;

struct ZepRun {
  int exit_code = -1;
  std::vector<std::string> screens;  // the text rows of each dump, 25 lines joined by '\n'
  std::string out;                   // standard output and error
  std::vector<std::string> started;  // the command lines the stand-ins recorded
  const std::string& last() const { return screens.back(); }
};

// The allocator's per-thread cache keeps freed blocks counted as in use; without it the exit
// report's figures are exact, so a leak shows as "Free memory" on the console.
constexpr const char* kExactHeap = "GLIBC_TUNABLES=glibc.malloc.tcache_count=0";

bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

class ZepShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    for (const char* f : {"zep", "zep.hlp", "zep.hdx"})
      fs::copy_file(fs::path(ZEP_BIN_DIR) / f, dir_ / f);
  }
  // A stand-in for the program `name` beside zep.
  void add_program(const std::string& name) const {
    fs::copy_file(ZEP_STUB_CHILD, dir_ / name);
    fs::permissions(dir_ / name, fs::perms::owner_all);
  }
  void add_all_programs() const {
    for (const char* p : {"menkot", "prubel", "dravin", "solvard", "orsel", "esvar", "hesko", "tivra"})
      add_program(p);
  }

  ZepRun run(const std::string& keys) const {
    const std::string k = dir_ / "keys", d = dir_ / "dump", o = dir_ / "out", log = dir_ / "log";
    std::ofstream(k) << keys;
    fs::remove(d);
    fs::remove(log);
    const std::string cmd = "cd '" + dir_.path() +
                            "' && env -u ZEP_STUB_SCREEN PATH=/usr/bin:/bin " + kExactHeap + " ZEP_SCREEN=headless ZEP_KEYS='" +
                            k + "' ZEP_DUMP='" + d + "' ZEP_STUB_LOG='" + log + "' ./zep >'" + o +
                            "' 2>&1";
    ZepRun r;
    const int status = std::system(cmd.c_str());
    r.exit_code = zep_test::exit_code(status);
    r.out = slurp(o);
    r.screens = zep_test::dump_screens(slurp(d));
    r.started = zep_test::lines_of(slurp(log));
    return r;
  }

  TempDir dir_;
};

// Main menu items: 0 Параметры, 1 Ладор, 2 Vms, 3 EC ЭВМ, 4 Dos-11, 5 Rt-11, 6 Выход.
TEST_F(ZepShell, EveryItemStartsItsProgramWithTheDefaults) {
  add_all_programs();
  const ZepRun r = run(
      "dump\n"
      "key Down\nkey Enter\n"                    // Ладор
      "key Enter\nkey Down\nkey Enter\nkey Down\nkey Enter\n"  // Copy, Klemb, Backup
      "dump\nkey Down\nkey Enter\n"              // Выход: back to the main menu
      "key Down\nkey Enter\n"                    // Vms
      "key Enter\nkey Down\nkey Enter\n"         // Copy, Backup
      "key Down\nkey Enter\n"                    // Выход
      "key Down\nkey Enter\nkey Down\nkey Enter\nkey Down\nkey Enter\n"  // EC ЭВМ, Dos-11, Rt-11
      "dump\nkey Down\nkey Enter\n");            // Выход: the end
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.started, (std::vector<std::string>{"menkot 0 6 6 6 0", "prubel 0 6 6 6 0",
                                                 "dravin 0 6 6 6 0", "solvard 0 6 6 6 0",
                                                 "orsel 0 6 6 6 0", "esvar 0 6 6 6 0",
                                                 "hesko 0 6 6 6 0", "tivra 0 6 6 6 0"}));
  ASSERT_EQ(r.screens.size(), 4u);
  const std::string& start = r.screens[0];
  EXPECT_TRUE(has(start, "                         ZEP - интегратор ")) << start;
  EXPECT_TRUE(has(start, "      F1 - справка  Esc - выход  ")) << start;
  EXPECT_TRUE(has(start, "░░│   Параметры          │░░")) << start;
  EXPECT_TRUE(has(start, "░░│   Выход              │░░")) << start;
  EXPECT_TRUE(has(r.screens[1], "│  ┌─────── Ладор ────────┐")) << r.screens[1];
  EXPECT_TRUE(has(r.screens[1], "│  │   Klemb              │")) << r.screens[1];
  // After the programs the main menu is back, the submenus gone.
  EXPECT_EQ(r.screens[2].substr(0, 600), start.substr(0, 600));
  EXPECT_FALSE(has(r.screens[2], "Copy"));
  // At the end the screen is cleared.
  std::string blank;
  for (int i = 0; i < 25; ++i) blank += std::string(80, ' ') + "\n";
  EXPECT_EQ(r.last(), blank);
  EXPECT_EQ(r.out, "");
}

TEST_F(ZepShell, SettingsFromTheFileGoOnTheCommandLine) {
  add_program("solvard");
  dir_.write("zep.cnf", "2\n10\n8\n12\n1\n");
  const ZepRun r = run("key Down\nkey Down\nkey Enter\nkey Enter\nkey Esc\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.started, std::vector<std::string>{"solvard 2 10 8 12 1"});
}

TEST_F(ZepShell, MissingProgramShowsTheBoxAndTheMenuStays) {
  add_program("tivra");  // no hesko, no esvar
  const ZepRun r = run(
      "key Down\nkey Down\nkey Down\nkey Enter\ndump\nkey Enter\n"  // EC ЭВМ
      "key Down\nkey Enter\ndump\nkey Enter\ndump\n"                // Dos-11
      "key Down\nkey Enter\n"                                       // Rt-11 still starts
      "key Down\nkey Enter\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.started, std::vector<std::string>{"tivra 0 6 6 6 0"});
  ASSERT_GE(r.screens.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_TRUE(has(r.screens[i], " Не найдена программа для данного формата")) << r.screens[i];
    EXPECT_TRUE(has(r.screens[i], " Выход ")) << r.screens[i];
  }
  EXPECT_FALSE(has(r.screens[2], "Не найдена")) << r.screens[2];
  EXPECT_TRUE(has(r.screens[2], "░░│   Dos-11             │░░")) << r.screens[2];
}

// A program that is there but cannot be started is said with the system's reason.
TEST_F(ZepShell, AProgramThatCannotStartIsSaid) {
  std::ofstream(dir_ / "tivra") << "not a program\n";
  fs::permissions(dir_ / "tivra", fs::perms::owner_all);
  const ZepRun r = run("key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\ndump\nkey Enter\n"
                       "key Down\nkey Enter\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ASSERT_GE(r.screens.size(), 1u);
  EXPECT_TRUE(has(r.screens[0], " tivra: Exec format error ")) << r.screens[0];
}

TEST_F(ZepShell, InvalidFileShowsItsBoxAtStartAndTheDefaultsAreUsed) {
  add_program("solvard");
  dir_.write("zep.cnf", "4\n10\n8\n12\n1\n");
  const ZepRun r = run("dump\nkey Enter\nkey Down\nkey Down\nkey Enter\nkey Enter\nkey Esc\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ASSERT_FALSE(r.screens.empty());
  EXPECT_TRUE(has(r.screens[0], " Недопустимые параметры в файле конфигурации")) << r.screens[0];
  EXPECT_TRUE(has(r.screens[0], "Параметры")) << r.screens[0];  // over the main menu
  EXPECT_EQ(r.started, std::vector<std::string>{"solvard 0 6 6 6 0"});
  EXPECT_EQ(slurp(dir_ / "zep.cnf"), "4\n10\n8\n12\n1\n");  // loading never writes
}

TEST_F(ZepShell, WithoutTheHelpFileItEndsAtOnce) {
  fs::remove(dir_ / "zep.hlp");
  const ZepRun r = run("key Enter\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "\tОшибка открытия файла справки\n");
  EXPECT_TRUE(r.screens.empty());
}

TEST_F(ZepShell, ClicksChooseItems) {
  add_program("hesko");
  // Rows of the main menu: 3 Параметры, 4 a separator, 5-9 Ладор to Rt-11, 10 a separator,
  // 11 Выход.
  const ZepRun r = run("click 8 4\nclick 8 8\nclick 8 11\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.started, std::vector<std::string>{"hesko 0 6 6 6 0"});
}

TEST_F(ZepShell, EscClosesASubmenuAndThenTheShell) {
  const ZepRun r = run("key Down\nkey Down\nkey Enter\nkey Esc\ndump\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ASSERT_GE(r.screens.size(), 1u);
  EXPECT_FALSE(has(r.screens[0], "VMS")) << r.screens[0];
  EXPECT_TRUE(has(r.screens[0], "Параметры")) << r.screens[0];
}

}  // namespace

namespace {

// The settings dialog. Focus order: drive type, write, read and spacing retries, the gap box,
// " Сохранить ", " По умолчанию ", " Выход ".
const char* const kToVmsCopy = "key Down\nkey Down\nkey Enter\nkey Enter\n";

TEST_F(ZepShell, DialogChangesAreSavedAndUsed) {
  add_program("solvard");
  const ZepRun r = run(std::string("key Enter\n"
                                   "key Down\n"                        // 5003
                                   "key Tab\nkey Del\ntext 12\n"       // write retries 12
                                   "key Tab\nkey Tab\nkey Tab\nkey Space\n"  // the gap ticked
                                   "key Tab\nkey Enter\ndump\n"        // Сохранить: the dialog stays
                                   "key Esc\n") +
                       kToVmsCopy + "key Esc\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ASSERT_EQ(r.screens.size(), 2u);
  const std::string& dialog = r.screens[0];
  EXPECT_TRUE(has(dialog, "║    Тип НМЛ           Попыток записи     12        ║")) << dialog;
  EXPECT_TRUE(has(dialog, "║    ( )  5300                                      ║")) << dialog;
  EXPECT_TRUE(has(dialog, "║    (♦)  5003         Попыток чтения     6         ║")) << dialog;
  EXPECT_TRUE(has(dialog, "║                  [X]  Запись с РМП                ║")) << dialog;
  EXPECT_EQ(slurp(dir_ / "zep.cnf"), "1\n12\n6\n6\n1\n");
  EXPECT_EQ(r.started, std::vector<std::string>{"solvard 1 12 6 6 1"});
}

TEST_F(ZepShell, DefaultsCloseTheDialogAndASaveWritesThem) {
  add_program("solvard");
  dir_.write("zep.cnf", "2\n10\n8\n12\n1\n");
  const std::string to_defaults = "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\n";
  const ZepRun r = run("key Enter\n" + to_defaults + "key Enter\ndump\n" + kToVmsCopy +
                       // leave the submenu; in the main menu (on Vms) up to Параметры, save
                       "key Up\nkey Enter\nkey Up\nkey Up\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\n"
                       "key Tab\nkey Tab\nkey Enter\n"  // Выход
                       "key Esc\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ASSERT_GE(r.screens.size(), 1u);
  EXPECT_FALSE(has(r.screens[0], "Установка параметров")) << r.screens[0];
  EXPECT_EQ(r.started, std::vector<std::string>{"solvard 0 6 6 6 0"});
  EXPECT_EQ(slurp(dir_ / "zep.cnf"), "0\n6\n6\n6\n0\n");
}

TEST_F(ZepShell, UnsavedChangesAreUsedButNotWritten) {
  add_program("solvard");
  const ZepRun r = run(std::string("key Enter\nkey Tab\nkey Tab\nkey Del\ntext 3\nkey Esc\n") +
                       kToVmsCopy + "key Esc\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.started, std::vector<std::string>{"solvard 0 6 3 6 0"});
  EXPECT_FALSE(fs::exists(dir_ / "zep.cnf"));
}

}  // namespace

namespace {

TEST(ZepLaunch, MessagesForAProgramThatDidNotStart) {
  using S = dos::ExecResult::Status;
  EXPECT_STREQ(zep_launch_message(S::not_found), " Не найдена программа для данного формата"_cp);
  EXPECT_STREQ(zep_launch_message(S::no_memory), " Нет памяти для  выполнения "_cp);
  EXPECT_EQ(zep_launch_message(S::failed), nullptr);
  EXPECT_EQ(zep_launch_message(S::ok), nullptr);
}

}  // namespace
