// The shell on a real terminal: tmux runs it, capture-pane reads the screen back. A stand-in
// format program shows its command line on the screen zep hands it and waits for a key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/dos/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& cmd) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
  return out;
}

void nap() {
  const timespec t{0, 10'000'000};
  nanosleep(&t, nullptr);
}

class ZepTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    socket_ = "zep-shell-" + std::to_string(::getpid());
    for (const char* f : {"zep", "zep.hlp", "zep.hdx"})
      fs::copy_file(fs::path(ZEP_BIN_DIR) / f, dir_ / f);
    fs::copy_file(ZEP_STUB_CHILD, dir_ / "solvard");
    fs::permissions(dir_ / "solvard", fs::perms::owner_all);
  }
  void TearDown() override {
    if (!socket_.empty()) run(tmux("kill-server") + " 2>/dev/null");
  }
  std::string tmux(const std::string& args) const {
    return "tmux -L " + socket_ + " -f /dev/null " + args;
  }
  std::string capture() const { return run(tmux("capture-pane -p -t zep")); }
  void keys(const std::string& k) const { run(tmux("send-keys -t zep " + k)); }
  // Waits (a bounded number of short naps) until the pane shows the text.
  bool wait_for(const std::string& text) const {
    for (int i = 0; i < 3000; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      nap();
    }
    return false;
  }
  bool wait_gone(const std::string& text) const {
    for (int i = 0; i < 3000; ++i) {
      if (capture().find(text) == std::string::npos) return true;
      nap();
    }
    return false;
  }
  std::string socket_;
  dos_test::TempDir dir_;
};

TEST_F(ZepTmux, SettingsSavedThenAProgramRunsAndTheShellIsRepainted) {
  // Without the allocator's per-thread cache the exit report's figures are exact.
  const std::string cmd = tmux("new-session -d -s zep -x 80 -y 25 'cd " + dir_.path() +
                               " && env -u ZEP_SCREEN -u ZEP_KEYS ZEP_STUB_SCREEN=1 ZEP_ESC_DELAY=20"
                               " PATH=/usr/bin:/bin GLIBC_TUNABLES=glibc.malloc.tcache_count=0 ./zep; echo EXIT=$?; sleep 60'");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(wait_for("ZEP - интегратор")) << capture();
  ASSERT_TRUE(wait_for("Параметры")) << capture();

  keys("Enter");
  ASSERT_TRUE(wait_for("Установка параметров")) << capture();
  keys("Tab DC 9");  // write retries 9
  ASSERT_TRUE(wait_for("Попыток записи     9 ")) << capture();
  keys("Tab Tab Tab Tab Enter");  // Сохранить
  for (int i = 0; i < 3000 && dos_test::read_all(dir_ / "zep.cnf") != "0\n9\n6\n6\n0\n"; ++i) nap();
  EXPECT_EQ(dos_test::read_all(dir_ / "zep.cnf"), "0\n9\n6\n6\n0\n");
  keys("Escape");
  ASSERT_TRUE(wait_gone("Установка параметров")) << capture();

  keys("Down Down Enter");
  ASSERT_TRUE(wait_for("┌──────── VMS ─────────┐")) << capture();
  keys("Enter");
  // The program starts on the screen the shell left.
  ASSERT_TRUE(wait_for("STUB solvard 0 9 6 6 0")) << capture();
  EXPECT_NE(capture().find("ZEP - интегратор"), std::string::npos) << capture();

  // Its drawing is gone once it ends: the shell repaints its screen, the submenu included.
  keys("x");
  ASSERT_TRUE(wait_gone("STUB")) << capture();
  const std::string back = capture();
  EXPECT_NE(back.find("┌──────── VMS ─────────┐"), std::string::npos) << back;
  EXPECT_NE(back.find("│   Параметры          │"), std::string::npos) << back;
  EXPECT_NE(back.find("F1 - справка  Esc - выход"), std::string::npos) << back;

  keys("Escape");
  ASSERT_TRUE(wait_gone("VMS")) << capture();
  keys("Escape");
  ASSERT_TRUE(wait_for("EXIT=0")) << capture();
  EXPECT_EQ(capture().find("Free memory"), std::string::npos) << capture();
}

}  // namespace
