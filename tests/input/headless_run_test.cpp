// The demo program run headless from key scripts: typing, clicks, dumps, the hand-over rule
// for non-blocking tests, and the end of a script.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"

namespace {

struct DemoRun {
  int exit_code = -1;
  std::vector<std::string> dump_lines;
  std::string out, err;
  // Text row (1-based) of dump number n (0-based).
  std::string row(int n, int r) const { return dump_lines.at(static_cast<std::size_t>(n * 51 + r - 1)); }
  int dumps() const { return static_cast<int>(dump_lines.size() / 51); }
};

using zep_test::slurp;

DemoRun run_demo(const std::string& name, const std::string& script, const std::string& extra_env = "") {
  const zep_test::TempDir tmp("zep-condemo");
  const std::string dir = tmp.path() + "/";
  const std::string keys = dir + name + ".keys", dump = dir + name + ".dump", out = dir + name + ".out",
                    err = dir + name + ".err";
  std::ofstream(keys, std::ios::binary) << script;
  std::remove(dump.c_str());
  const std::string cmd = "env ZEP_SCREEN=headless ZEP_KEYS='" + keys + "' ZEP_DUMP='" + dump + "' " + extra_env +
                          " " ZEP_BIN_DIR "/condemo </dev/null >'" + out + "' 2>'" + err + "'";
  const int status = std::system(cmd.c_str());
  DemoRun r;
  r.exit_code = zep_test::exit_code(status);
  r.dump_lines = zep_test::lines_of(slurp(dump));
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

TEST(HeadlessRun, TypesClicksAndDumps) {
  const DemoRun r = run_demo("types", "# a comment\n\ntext Привет, мир\nclick 20 10\ndump\nrclick 80 25\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.dumps(), 2);  // the "dump" item and the end of the program
  EXPECT_TRUE(contains(r.row(0, 7), "═ Проба консоли ═"));
  EXPECT_TRUE(contains(r.row(0, 12), "Текст: Привет, мир"));
  EXPECT_TRUE(contains(r.row(0, 14), "Щелчок 20 10"));
  EXPECT_TRUE(contains(r.row(1, 11), "Клавиша 011B"));
  // Attributes: the frame is yellow on blue.
  EXPECT_EQ(r.row(0, 25 + 7).substr(15 * 2, 4), "1E1E");
  EXPECT_EQ(r.out, "\tКонец проверки\n");
}

TEST(HeadlessRun, RightClickAndCursorLine) {
  const DemoRun r = run_demo("rclick", "rclick 80 25\ndump\nkey Esc\n");
  ASSERT_GE(r.dumps(), 1);
  EXPECT_TRUE(contains(r.row(0, 14), "Правый щелчок 80 25"));
  EXPECT_EQ(r.row(0, 51), "cursor 37 14 hidden");
}

TEST(HeadlessRun, ScriptRunningOutEndsTheProgramWithItsCode) {
  const DemoRun r = run_demo("runout", "text ab\n");
  EXPECT_EQ(r.exit_code, 86);
  ASSERT_EQ(r.dumps(), 1);
  EXPECT_TRUE(contains(r.row(0, 12), "Текст: ab"));
  EXPECT_TRUE(r.out.empty());  // the program did not reach its end
}

// A long operation's Esc test sees only what was handed over: the keys after F5 wait for the
// next blocking read, while an async key reaches the operation.
TEST(HeadlessRun, NonBlockingTestsSeeOnlyHandedOverKeys) {
  const DemoRun plain = run_demo("busy", "key F5\ntext x\ndump\nkey Esc\n");
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_TRUE(contains(plain.row(0, 13), "Операция завершена"));
  EXPECT_TRUE(contains(plain.row(0, 12), "Текст: x"));
  const DemoRun async = run_demo("async", "key F5\nasync key Esc\ndump\nkey Esc\n");
  EXPECT_EQ(async.exit_code, 0);
  EXPECT_TRUE(contains(async.row(0, 13), "Прервано по Esc на шаге 0"));
}

TEST(HeadlessRun, MouseSwitchedOff) {
  const DemoRun r = run_demo("nomouse", "click 20 10\ndump\nkey Esc\n", "ZEP_MOUSE=0");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(contains(r.row(0, 14), "Щелчок"));
}

TEST(HeadlessRun, BadScriptIsReported) {
  struct Case { const char* script; const char* message; };
  for (const Case& c : {Case{"key Nope\n", "line 1: unknown key \"Nope\""},
                        Case{"# x\nclick 81 1\n", "line 2: expected COL ROW"},
                        Case{"async text a\n", "line 1: only a key can be async"},
                        Case{"press a\n", "line 1: unknown item \"press\""}}) {
    const DemoRun r = run_demo("bad", c.script);
    EXPECT_EQ(r.exit_code, 2) << c.script;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
  }
}

}  // namespace
