// lorvan in a real terminal (tmux): the controller message goes to the terminal, not into the
// redirected output, and "press any key" waits for a key, which Ctrl-C also ends.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tape_files.h"

using namespace lorvan_test;

namespace {

std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class Tmux {
 public:
  explicit Tmux(const TempDir& dir) : socket_(dir.file("tmux.sock")) {}
  ~Tmux() { tmux("kill-server"); }
  bool start(const std::string& command) {
    return tmux("new-session -d -x 80 -y 25 " + shell_quote(command)) == 0;
  }
  void keys(const std::string& keys) { tmux("send-keys " + keys); }
  std::string screen() {
    std::string text;
    std::FILE* p = ::popen(("tmux -S " + shell_quote(socket_) + " capture-pane -p").c_str(), "r");
    if (p == nullptr) return text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    ::pclose(p);
    return text;
  }

 private:
  int tmux(const std::string& args) {
    return std::system(("tmux -S " + shell_quote(socket_) + " " + args + " >/dev/null 2>&1").c_str());
  }
  std::string socket_;
};

// The terminal runs on its own clock: look again until the condition holds, for a few seconds.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string text_of(const std::string& path) {
  const Bytes b = read_file(path);
  return std::string(b.begin(), b.end());
}

std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

}  // namespace

TEST(LorvanTerminal, ControllerMessageGoesToTheTerminal) {
  if (!have_tmux()) GTEST_SKIP() << "no tmux";
  TempDir dir;
  Tmux term(dir);
  const std::string out = dir.file("out.txt"), rc = dir.file("rc.txt");
  ASSERT_TRUE(term.start("cd " + shell_quote(dir.path()) + " && ZEP_NO_CONTROLLER=1 " +
                         shell_quote(lorvan_path()) + " A > out.txt; echo $? > rc.txt; sleep 30"));
  ASSERT_TRUE(eventually([&] { return exists(rc) && !text_of(rc).empty(); }));
  EXPECT_EQ(text_of(rc), "1\n");
  EXPECT_EQ(text_of(out), "");
  EXPECT_TRUE(eventually([&] { return term.screen().find("Контроллер НМЛ не найден") != std::string::npos; }))
      << term.screen();
}

TEST(LorvanTerminal, PressAnyKeyWaitsAndCtrlCEndsTheWait) {
  if (!have_tmux()) GTEST_SKIP() << "no tmux";
  TempDir dir;
  write_file(dir.file("tape.tap"), tap_bytes({record(pattern(10, 1)), mark(), mark()}));
  Tmux term(dir);
  const std::string out = dir.file("out.txt"), rc = dir.file("rc.txt");
  const std::string waiting = "НМЛ в автономном режиме, нажмите любую клавишу ...";
  // The shell ignores Ctrl-C, so only lorvan answers it.
  ASSERT_TRUE(term.start("trap '' INT; cd " + shell_quote(dir.path()) + " && ZEP_TAPE=tape.tap ZEP_OFFLINE=1 " +
                         shell_quote(lorvan_path()) + " A > out.txt; echo $? > rc.txt; sleep 30"));
  ASSERT_TRUE(eventually([&] { return count(text_of(out), waiting) == 1; })) << text_of(out);
  EXPECT_FALSE(exists(rc));  // waiting for the operator
  term.keys("x");            // the drive is still off line: the next read asks again
  ASSERT_TRUE(eventually([&] { return count(text_of(out), waiting) == 2; })) << text_of(out);
  EXPECT_FALSE(exists(rc));
  term.keys("C-c");
  ASSERT_TRUE(eventually([&] { return exists(rc) && !text_of(rc).empty(); }));
  EXPECT_EQ(text_of(rc), "0\n");
  EXPECT_TRUE(text_of(out).ends_with("\nПрерывание пользователем ...\n")) << text_of(out);
}
