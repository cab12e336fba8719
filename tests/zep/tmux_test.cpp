// The shell on a real terminal: tmux runs it, capture-pane reads the screen back. A stand-in
// format program shows its command line on the screen zep hands it and waits for a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/common/tmux_session.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class ZepTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    for (const char* f : {"zep", "zep.hlp", "zep.hdx"})
      fs::copy_file(fs::path(ZEP_BIN_DIR) / f, dir_ / f);
    fs::copy_file(ZEP_STUB_CHILD, dir_ / "solvard");
    fs::permissions(dir_ / "solvard", fs::perms::owner_all);
  }
  std::string capture() const { return term_->capture(); }
  void keys(const std::string& k) const { term_->keys(k); }
  bool wait_for(const std::string& text) const { return term_->wait_for(text); }
  bool wait_gone(const std::string& text) const { return term_->wait_gone(text); }

  zep_test::TempDir dir_{"zep-shell-tmux"};
  std::optional<zep_test::TmuxSession> term_;
};

TEST_F(ZepTmux, SettingsSavedThenAProgramRunsAndTheShellIsRepainted) {
  // The allocator as a user has it: the exit report counts the program's own allocations, so
  // what the allocator caches (or the child took) never shows as "Free memory".
  term_.emplace("zep", "cd " + zep_test::shell_quote(dir_.path()) +
                          " && env -u ZEP_SCREEN -u ZEP_KEYS -u GLIBC_TUNABLES ZEP_STUB_SCREEN=1 ZEP_STUB_LOG=stub.log ZEP_ESC_DELAY=20"
                          " PATH=/usr/bin:/bin ./zep; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(term_->started());
  ASSERT_TRUE(wait_for("ZEP - интегратор")) << capture();
  ASSERT_TRUE(wait_for("Параметры")) << capture();

  keys("Enter");
  ASSERT_TRUE(wait_for("Установка параметров")) << capture();
  keys("Tab DC 9");  // write retries 9
  ASSERT_TRUE(wait_for("Попыток записи     9 ")) << capture();
  keys("Tab Tab Tab Tab Enter");  // Сохранить
  zep_test::eventually([&] { return zep_test::slurp(dir_ / "zep.cnf") == "0\n9\n6\n6\n0\n"; });
  EXPECT_EQ(zep_test::slurp(dir_ / "zep.cnf"), "0\n9\n6\n6\n0\n");
  keys("Escape");
  ASSERT_TRUE(wait_gone("Установка параметров")) << capture();

  keys("Down Down Enter");
  ASSERT_TRUE(wait_for("┌──────── VMS ─────────┐")) << capture();
  keys("Enter");
  // The program starts on the screen the shell left.
  ASSERT_TRUE(wait_for("STUB solvard 0 9 6 6 0")) << capture() << "stub log: " << zep_test::slurp(dir_ / "stub.log");
  EXPECT_NE(capture().find("ZEP - интегратор"), std::string::npos) << capture();

  // Its drawing is gone once it ends: the shell repaints its screen, the submenu included.
  keys("x");
  EXPECT_TRUE(term_->wait_screen({"┌──────── VMS ─────────┐", "│   Параметры          │", "F1 - справка  Esc - выход"},
                                 {"STUB"}))
      << capture();

  // A second run, and a resize while it runs.
  keys("Enter");
  ASSERT_TRUE(wait_for("STUB solvard 0 9 6 6 0")) << capture();
  term_->run("resize-window -t zep -x 100 -y 30");
  term_->run("resize-window -t zep -x 80 -y 25");
  keys("x");
  ASSERT_TRUE(wait_gone("STUB")) << capture();

  keys("Escape");
  ASSERT_TRUE(wait_gone("VMS")) << capture();
  keys("Escape");
  ASSERT_TRUE(wait_for("EXIT=0")) << capture();
  // Nothing but the shell's own end: no exit report.
  EXPECT_EQ(capture().find("Free memory"), std::string::npos) << capture();
  EXPECT_EQ(capture().find("Heap"), std::string::npos) << capture();
}

// An unknown TERM is driven as the plain ANSI terminal, whose entry says the cursor wraps at
// once after the last column; terminals of today keep it in that column. The screen must come
// out in place on them all: the title bar on row 1, the menu from row 2.
TEST_F(ZepTmux, AnUnknownTermDrawsEveryRowInPlace) {
  term_.emplace("zep", "cd " + zep_test::shell_quote(dir_.path()) +
                          " && env -u ZEP_SCREEN -u ZEP_KEYS TERM=zep-no-such-terminal ZEP_ESC_DELAY=20"
                          " ./zep 2>/dev/null; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(term_->started());
  ASSERT_TRUE(wait_for("F1 - справка  Esc - выход")) << capture();
  keys("Down Enter");
  EXPECT_TRUE(term_->wait_screen({"\n░░┌──────────────────────┐░░", "\n░░│  ┌─────── Ладор ────────┐░░"})) << capture();
  const std::string screen = capture();
  EXPECT_EQ(screen.rfind(std::string(25, ' ') + "ZEP - интегратор", 0), 0u) << screen;
  keys("Escape");
  ASSERT_TRUE(wait_gone("Ладор ─")) << capture();
  keys("Escape");
  ASSERT_TRUE(wait_for("EXIT=0")) << capture();
}

}  // namespace
