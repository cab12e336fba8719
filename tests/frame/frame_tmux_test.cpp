// The start-up frame on a real terminal: tmux runs the program, capture-pane reads it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

std::string run(const std::string& cmd) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
  return out;
}

class FrameTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    socket_ = "zep-frame-" + std::to_string(::getpid());
    char tmpl[] = "/tmp/zep-frame-tmux-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(::symlink(ZEP_BIN_DIR "/framedemo", (dir_ + "/orsel").c_str()), 0);
  }
  void TearDown() override {
    if (!socket_.empty()) run(tmux("kill-server") + " 2>/dev/null");
    if (!dir_.empty()) run("rm -rf '" + dir_ + "'");
  }
  std::string tmux(const std::string& args) const {
    return "tmux -L " + socket_ + " -f /dev/null " + args;
  }
  std::string capture() const { return run(tmux("capture-pane -p -t frame")); }
  // Waits (a bounded number of short naps) until the pane shows the text.
  bool wait_for(const std::string& text) const {
    for (int i = 0; i < 3000; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      const timespec nap{0, 10'000'000};
      nanosleep(&nap, nullptr);
    }
    return false;
  }
  void start(const std::string& words) const {
    const std::string cmd = tmux(
        "new-session -d -s frame -x 80 -y 25 'cd " + dir_ +
        " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE ZEP_ESC_DELAY=20"
        " ZEP_TAPE=" + dir_ + "/tape.tap ./orsel " + words +
        "; echo EXIT=$?; stty -a | grep -q -- -icanon || echo COOKED; sleep 60'");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string socket_, dir_;
};

// The count check ends at once, past the exit routine: the terminal is back all the same.
TEST_F(FrameTmux, EarlyExitRestoresTheTerminal) {
  start("0 6 6 6");
  ASSERT_TRUE(wait_for("Недопустимое число параметров")) << capture();
  run(tmux("send-keys -t frame Enter"));
  ASSERT_TRUE(wait_for("EXIT=255")) << capture();
  EXPECT_TRUE(wait_for("COOKED")) << capture();
  EXPECT_EQ(run(tmux("display -p -t frame '#{alternate_on}'")), "0\n");
}

// Leaving the main menu ends with the program's code on a terminal put back.
TEST_F(FrameTmux, NormalEndRestoresTheTerminal) {
  start("0 6 6 6 0");
  ASSERT_TRUE(wait_for("Проба")) << capture();
  run(tmux("send-keys -t frame Escape"));
  ASSERT_TRUE(wait_for("EXIT=1")) << capture();
  EXPECT_TRUE(wait_for("COOKED")) << capture();
  EXPECT_EQ(run(tmux("display -p -t frame '#{alternate_on}'")), "0\n");
}

}  // namespace
