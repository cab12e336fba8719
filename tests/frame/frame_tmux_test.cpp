// The start-up frame on a real terminal: tmux runs the program, capture-pane reads it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/common/tmux_session.h"
#include "tests/common/temp_dir.h"

namespace {

using zep_test::shell_quote;

class FrameTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(::symlink(ZEP_BIN_DIR "/framedemo", (dir_ / "orsel").c_str()), 0);
  }
  void start(const std::string& words) {
    term_.emplace("frame", "cd " + shell_quote(dir_.path()) +
                               " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE"
                               " ZEP_ESC_DELAY=20 ZEP_TAPE=" + shell_quote(dir_ / "tape.tap") + " ./orsel " +
                               words + "; echo EXIT=$?; stty -a | grep -q -- -icanon || echo COOKED; sleep 60");
    ASSERT_TRUE(term_->started());
  }
  std::string capture() const { return term_->capture(); }
  bool wait_for(const std::string& text) const { return term_->wait_for(text); }
  std::string alternate_on() const { return term_->display("#{alternate_on}"); }

  zep_test::TempDir dir_{"zep-frame-tmux"};
  std::optional<zep_test::TmuxSession> term_;
};

// The count check ends at once, past the exit routine: the terminal is back all the same.
TEST_F(FrameTmux, EarlyExitRestoresTheTerminal) {
  start("0 6 6 6");
  ASSERT_TRUE(wait_for("Недопустимое число параметров")) << capture();
  term_->keys("Enter");
  ASSERT_TRUE(wait_for("EXIT=255")) << capture();
  EXPECT_TRUE(wait_for("COOKED")) << capture();
  EXPECT_EQ(alternate_on(), "0\n");
}

// Leaving the main menu ends with the program's code on a terminal put back.
TEST_F(FrameTmux, NormalEndRestoresTheTerminal) {
  start("0 6 6 6 0");
  ASSERT_TRUE(wait_for("Проба")) << capture();
  term_->keys("Escape");
  ASSERT_TRUE(wait_for("EXIT=1")) << capture();
  EXPECT_TRUE(wait_for("COOKED")) << capture();
  EXPECT_EQ(alternate_on(), "0\n");
}

}  // namespace
