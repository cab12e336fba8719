// lorvan in a real terminal (tmux): the controller message goes to the terminal, not into the
// redirected output, and "press any key" waits for a key, which Ctrl-C also ends.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tape_files.h"
#include "tests/common/tmux_session.h"

using namespace lorvan_test;
using zep_test::eventually;
using zep_test::shell_quote;

namespace {

std::string text_of(const std::string& path) {
  const Bytes b = read_file(path);
  return std::string(b.begin(), b.end());
}

std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(LorvanTerminal, ControllerMessageGoesToTheTerminal) {
  if (!zep_test::have_tmux()) GTEST_SKIP() << "no tmux";
  TempDir dir;
  const std::string out = dir / "out.txt", rc = dir / "rc.txt";
  const zep_test::TmuxSession term("lorvan", "cd " + shell_quote(dir.path()) + " && ZEP_NO_CONTROLLER=1 " +
                                                 shell_quote(lorvan_path()) + " A > out.txt; echo $? > rc.txt; sleep 30");
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(eventually([&] { return exists(rc) && !text_of(rc).empty(); }));
  EXPECT_EQ(text_of(rc), "1\n");
  EXPECT_EQ(text_of(out), "");
  EXPECT_TRUE(term.wait_for("Контроллер НМЛ не найден")) << term.capture();
}

TEST(LorvanTerminal, PressAnyKeyWaitsAndCtrlCEndsTheWait) {
  if (!zep_test::have_tmux()) GTEST_SKIP() << "no tmux";
  TempDir dir;
  write_file(dir / "tape.tap", tap_bytes({record(pattern(10, 1)), mark(), mark()}));
  const std::string out = dir / "out.txt", rc = dir / "rc.txt";
  const std::string waiting = "НМЛ в автономном режиме, нажмите любую клавишу ...";
  // The shell ignores Ctrl-C, so only lorvan answers it.
  const zep_test::TmuxSession term("lorvan", "trap '' INT; cd " + shell_quote(dir.path()) +
                                                 " && ZEP_TAPE=tape.tap ZEP_OFFLINE=1 " + shell_quote(lorvan_path()) +
                                                 " A > out.txt; echo $? > rc.txt; sleep 30");
  ASSERT_TRUE(term.started());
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
