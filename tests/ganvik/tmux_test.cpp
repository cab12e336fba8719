// ganvik on a real terminal: tmux runs it, capture-pane reads it back. An arrow's escape
// sequence moves the menu (it is not Esc); Ctrl-\ stops like Break; Ctrl-C leaves the menu.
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

class GanvikTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    socket_ = "zep-ganvik-" + std::to_string(::getpid());
    char tmpl[] = "/tmp/zep-ganvik-tmux-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!socket_.empty()) run(tmux("kill-server") + " 2>/dev/null");
    if (!dir_.empty()) run("rm -rf '" + dir_ + "'");
  }
  std::string tmux(const std::string& args) const {
    return "tmux -L " + socket_ + " -f /dev/null " + args;
  }
  std::string capture() const { return run(tmux("capture-pane -p -t gv")); }
  // Waits (a bounded number of short naps) until the pane shows the text.
  bool wait_for(const std::string& text) const {
    for (int i = 0; i < 3000; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      const timespec nap{0, 10'000'000};
      nanosleep(&nap, nullptr);
    }
    return false;
  }
  void keys(const std::string& k) const { run(tmux("send-keys -t gv " + k)); }
  std::string socket_, dir_;
};

TEST_F(GanvikTmux, ArrowsMoveStopKeysStop) {
  const std::string cmd = tmux(
      "new-session -d -s gv -x 80 -y 25 'cd " + dir_ +
      " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_FAULTS ZEP_ESC_DELAY=20"
      " ZEP_TAPE=" + dir_ + "/tape.tap " ZEP_BIN_DIR "/ganvik no; echo EXIT=$?; sleep 60'");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(wait_for("Установки")) << capture();
  // Up twice and Down four times: from "Установки" round to "Регистры УУНМЛ".
  keys("Up Up Down Down Down Down");
  keys("Enter");
  ASSERT_TRUE(wait_for("* Регистры УУНМЛ *")) << capture();
  keys("C-\\\\");  // stops the display, back in the menu
  ASSERT_TRUE(wait_for("│ Выход           │")) << capture();
  keys("C-c");
  ASSERT_TRUE(wait_for("EXIT=0")) << capture();
}

}  // namespace
