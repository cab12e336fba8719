// The demo program on a real terminal: tmux runs it, capture-pane reads the screen back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tests/common/files.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmux_session.h"

namespace {

using zep_test::TmuxSession;

class Tmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
  void start() {
    term_.emplace("demo",
                  "env -u ZEP_SCREEN -u ZEP_KEYS ZEP_ESC_DELAY=20 " ZEP_BIN_DIR
                  "/condemo; echo EXIT=$?; stty -a | grep -q -- -icanon || echo COOKED; sleep 60",
                  90, 30);
    ASSERT_TRUE(term_->started());
  }
  std::string capture(bool colours = false) const { return term_->capture(colours); }
  bool wait_for(const std::string& text, bool colours = false) const { return term_->wait_for(text, colours); }
  std::string flags() const { return term_->display("#{alternate_on} #{mouse_sgr_flag} #{mouse_button_flag}"); }
  void keys(const std::string& k) const { term_->keys(k); }
  std::optional<TmuxSession> term_;
};

TEST_F(Tmux, DemoDrawsAFramedBoxInColourAndReadsAKey) {
  start();
  ASSERT_TRUE(wait_for("Проба консоли")) << capture();
  // The terminal may show the first picture in pieces: wait for each part of it.
  EXPECT_TRUE(wait_for("               ╔════════════════ Проба консоли ════════════════╗")) << capture();
  EXPECT_TRUE(wait_for("║ Нажмите клавишу или щёлкните мышью            ║")) << capture();
  EXPECT_TRUE(wait_for("╚═══════════════════════════════════════════════╝")) << capture();
  // Yellow on blue for the frame.
  EXPECT_TRUE(wait_for("\x1b[93m\x1b[44m╔", true)) << capture(true).substr(0, 600);

  keys("Ж Up");
  ASSERT_TRUE(wait_for("Клавиша 4800")) << capture();
  EXPECT_NE(capture().find("Текст: Ж"), std::string::npos);

  keys("C-c");  // a key here, not a signal
  ASSERT_TRUE(wait_for("Клавиша 2E03")) << capture();

  // Mouse reports as the terminal sends them: a click, then a press whose release is lost and
  // which the next key ends.
  const auto send_bytes = [&](const std::string& bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
      char b[4];
      std::snprintf(b, sizeof b, " %02x", c);
      hex += b;
    }
    term_->run("send-keys -t demo -H" + hex);
  };
  send_bytes("\x1b[<0;20;10M\x1b[<0;20;10m");
  ASSERT_TRUE(wait_for("Щелчок 20 10")) << capture();
  send_bytes("\x1b[<2;30;12M");
  keys("q");
  ASSERT_TRUE(wait_for("Текст: Жq")) << capture();
  EXPECT_NE(capture().find("Правый щелчок 30 12"), std::string::npos) << capture();

  keys("Escape");
  ASSERT_TRUE(wait_for("EXIT=0")) << capture();
  const std::string after = capture();
  EXPECT_NE(after.find("Конец проверки"), std::string::npos);
  EXPECT_EQ(after.find("Проба консоли"), std::string::npos);  // the normal screen is back
  EXPECT_TRUE(wait_for("COOKED")) << capture();  // cooked mode again
  EXPECT_EQ(flags(), "0 0 0\n");
}

// A TERM that this machine has no terminfo entry for: the screen as on a plain ANSI terminal,
// and one line on standard error that says so.
TEST(TmuxUnknownTerm, FallsBackToAPlainAnsiTerminal) {
  if (!zep_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const zep_test::TempDir dir("zep-term");
  const std::string err = dir / "err";
  TmuxSession term("term", "env -u ZEP_SCREEN -u ZEP_KEYS TERM=zep-no-such-terminal " ZEP_BIN_DIR
                   "/condemo 2>'" + err + "'; echo EXIT=$?; sleep 60", 90, 30);
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("║ Нажмите клавишу или щёлкните мышью            ║")) << term.capture();
  term.keys("Escape");
  ASSERT_TRUE(term.wait_for("EXIT=0")) << term.capture();
  EXPECT_EQ(zep_test::slurp(err),
            "Тип терминала TERM=zep-no-such-terminal неизвестен: работаем как с простым терминалом ANSI\n");
}

// A resize repaints the whole box; SIGTERM restores the terminal before the program dies.
TEST_F(Tmux, ResizeRepaintsAndSignalRestores) {
  start();
  ASSERT_TRUE(wait_for("Проба консоли")) << capture();
  EXPECT_EQ(flags(), "1 1 1\n");  // alternate screen, SGR mouse reports, button events
  term_->run("resize-window -t demo -x 50 -y 15");
  ASSERT_TRUE(wait_for("щёлкните мышь\n")) << capture();
  term_->run("resize-window -t demo -x 90 -y 30");
  ASSERT_TRUE(wait_for("║ Нажмите клавишу или щёлкните мышью            ║")) << capture();
  // The program is the child of the pane's shell.
  const std::string shell = term_->display("#{pane_pid}");
  const int sh = std::atoi(shell.c_str());
  std::ifstream children("/proc/" + std::to_string(sh) + "/task/" + std::to_string(sh) + "/children");
  int pid = 0;
  children >> pid;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(wait_for("EXIT=143")) << capture();
  EXPECT_TRUE(wait_for("COOKED")) << capture();
  EXPECT_EQ(flags(), "0 0 0\n");
}

}  // namespace
