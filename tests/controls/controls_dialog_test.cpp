// The options dialog of the controls driven headless by key scripts.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/headless_run.h"

namespace {

struct DialogRun {
  int exit_code = -1;
  std::vector<std::string> dump;  // 51 lines a dump
  std::string out;
  const std::string& row(int n, int r) const { return dump.at(static_cast<std::size_t>(n * 51 + r - 1)); }
  int dumps() const { return static_cast<int>(dump.size() / 51); }
};

using zep_test::slurp;

// A directory of this test process: test runs of other builds may share the temporary folder.
struct RunDir {
  std::string path;
  RunDir() {
    std::string pattern = ::testing::TempDir() + "ctldemo.XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    path = made ? std::string(made) + "/" : ::testing::TempDir();
  }
  ~RunDir() { ::rmdir(path.c_str()); }  // only when it is empty
};
const std::string& run_dir() {
  static const RunDir dir;
  return dir.path;
}

DialogRun run_dialog(const std::string& name, const std::string& script) {
  const std::string& dir = run_dir();
  const std::string keys = dir + name + ".keys", dump = dir + name + ".dump", out = dir + name + ".out";
  std::ofstream(keys, std::ios::binary) << script;
  std::remove(dump.c_str());
  const std::string cmd = "env ZEP_SCREEN=headless ZEP_KEYS='" + keys + "' ZEP_DUMP='" + dump +
                          "' " CTLDEMO " </dev/null >'" + out + "' 2>/dev/null";
  const int status = std::system(cmd.c_str());
  DialogRun r;
  r.exit_code = zep_test::exit_code(status);
  r.dump = zep_test::lines_of(slurp(dump));
  r.out = slurp(out);
  for (const std::string* f : {&keys, &dump, &out}) std::remove(f->c_str());
  return r;
}

bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

TEST(ControlsDialog, KeysAndClicksReachEveryControl) {
  const DialogRun r = run_dialog("dialog",
                    "dump\n"
                    "key Down\n"            // radio: 5306 -> 5309
                    "key Tab\n"             // the check group
                    "key Space\n"           // ticks the first switch
                    "click 15 12\n"         // unticks the second, highlight there
                    "key Tab\n"             // the file list
                    "text PP\n"             // typed P moves like Down
                    "key End\n"
                    "key Ins\n"             // marks the last file, the cursor stays
                    "rclick 45 5\n"         // marks the first file shown
                    "key Enter\n"
                    "dump\n"
                    "click 66 5\n"          // the scroll bar's up arrow
                    "key Enter\n"
                    "click 14 17\n");       // the button ends the dialog
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_EQ(r.dumps(), 3);
  EXPECT_TRUE(has(r.row(0, 5), " ( )  5300"));
  EXPECT_TRUE(has(r.row(0, 7), " (♦)  5306"));
  EXPECT_TRUE(has(r.row(0, 11), " [ ]  Перезапись"));
  EXPECT_TRUE(has(r.row(0, 12), " [X]  Контроль"));
  EXPECT_TRUE(has(r.row(0, 5), "FILE0.DAT"));
  EXPECT_TRUE(has(r.row(0, 5), "▲"));
  // After End the list shows files 19-29 with the thumb at the bottom of the track.
  EXPECT_TRUE(has(r.row(1, 5), "FILE19.DAT"));
  EXPECT_TRUE(has(r.row(1, 15), "FILE29.DAT"));
  EXPECT_TRUE(has(r.row(1, 14), "■"));
  // Marked files in their colour, the cursor on a marked file in the marked cursor colour.
  EXPECT_EQ(r.row(1, 25 + 5).substr(38 * 2, 2), "1E");
  EXPECT_EQ(r.row(1, 25 + 15).substr(38 * 2, 2), "7E");
  EXPECT_EQ(r.row(1, 25 + 14).substr(38 * 2, 2), "1F");
  EXPECT_TRUE(has(r.row(1, 8), " (♦)  5309"));
  EXPECT_TRUE(has(r.row(1, 11), " [X]  Перезапись"));
  EXPECT_TRUE(has(r.row(1, 12), " [ ]  Контроль"));
  EXPECT_EQ(r.out, "type 3\nflags 0 1\nmarked FILE19.DAT,FILE29.DAT\nchosen FILE28.DAT\n");
}

TEST(ControlsDialog, EscLeavesTheChoicesAsTheyWere) {
  const DialogRun r = run_dialog("esc", "key Esc\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "type 2\nflags 1 0\nmarked \nchosen \n");
}

}  // namespace
