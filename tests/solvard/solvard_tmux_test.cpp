// solvard on a real terminal: tmux runs it, capture-pane reads the screen back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "tests/solvard/tap_fixture.h"

namespace {

using namespace solvard_test;

std::string sh(const std::string& cmd) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
  return out;
}

class SolvardTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    socket_ = "zep-solvard-" + std::to_string(::getpid());
    char tmpl[] = "/tmp/zep-solvard-tmux-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!socket_.empty()) sh(tmux("kill-server") + " 2>/dev/null");
    if (!dir_.empty()) sh("rm -rf '" + dir_ + "'");
  }
  std::string tmux(const std::string& args) const {
    return "tmux -L " + socket_ + " -f /dev/null " + args;
  }
  std::string capture() const { return sh(tmux("capture-pane -p -t sv")); }
  // Waits (a bounded number of short naps) until the pane shows the text.
  bool wait_for(const std::string& text) const {
    for (int i = 0; i < 500; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      const timespec nap{0, 10'000'000};
      nanosleep(&nap, nullptr);
    }
    return false;
  }
  std::string socket_, dir_;
};

// The catalogue of a foreign tape on the terminal, a name with control bytes among its files;
// leaving the menu puts the terminal back.
TEST_F(SolvardTmux, CatalogueOnTheTerminal) {
  std::ofstream(dir_ + "/tape.tap", std::ios::binary)
      << tap_bytes(foreign_tape({{"HELLO.TXT", "0005A"}, {"\x1b[31mRED.TXT", "0005B"}}));
  const std::string cmd = tmux(
      "new-session -d -s sv -x 80 -y 25 'cd " + dir_ +
      " && env -u ZEP_SCREEN -u ZEP_KEYS -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE ZEP_ESC_DELAY=20"
      " ZEP_TAPE=" + dir_ + "/tape.tap " ZEP_BIN_DIR "/solvard 0 6 6 6 0"
      "; echo EXIT=$?; stty -a | grep -q -- -icanon || echo COOKED; sleep 60'");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(wait_for("Копировать на МЛ")) << capture();
  sh(tmux("send-keys -t sv Enter"));
  ASSERT_TRUE(wait_for("Всего файлов:  2")) << capture();
  const std::string screen = capture();
  EXPECT_NE(screen.find("HELLO   .TXT       4    03/05/85"), std::string::npos) << screen;
  EXPECT_NE(screen.find("?[31mRED.TXT"), std::string::npos) << screen;
  sh(tmux("send-keys -t sv Escape"));
  ASSERT_TRUE(wait_for("Инициализация МЛ")) << capture();
  sh(tmux("send-keys -t sv Escape"));
  ASSERT_TRUE(wait_for("EXIT=1")) << capture();
  EXPECT_TRUE(wait_for("COOKED")) << capture();
}

}  // namespace
