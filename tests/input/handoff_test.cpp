// A program that starts a child of the suite hands it the screen and, headless, its place in
// the key script; afterwards it goes on from where the child stopped.
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/console/backend.h"
#include "platform/console/conio.h"
#include "platform/input/keyboard.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"

namespace {

TEST(Handoff, ChildGetsTheScreenAndTheScriptPosition) {
  const zep_test::TempDir tmp("zep-handoff");
  const std::string dir = tmp.path() + "/";
  const std::string keys = dir + "handoff.keys", dump = dir + "handoff.dump";
  std::ofstream(keys) << "text p\ntext z\nkey Esc\ntext q\n";
  std::remove(dump.c_str());
  EXPECT_EXIT(
      {
        ::setenv("ZEP_SCREEN", "headless", 1);
        ::setenv("ZEP_KEYS", keys.c_str(), 1);
        ::setenv("ZEP_DUMP", dump.c_str(), 1);
        conio::cputs("PARENT");
        if (bios::key_read() != 0x1970) std::exit(3);
        const int rc = conio::run_suspended([] { return std::system(ZEP_BIN_DIR "/condemo >/dev/null"); });
        if (rc != 0) std::exit(4);
        if (bios::key_read() != 0x1071) std::exit(5);  // 'q': the child took 'z' and Esc
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  const std::vector<std::string> lines = zep_test::lines_of(zep_test::slurp(dump));
  ASSERT_EQ(lines.size(), 102u);  // the child's final dump, then the parent's
  EXPECT_EQ(lines[0].substr(0, 6), "PARENT");  // the child started on the parent's screen
  EXPECT_NE(lines[10].find("Клавиша 011B"), std::string::npos);
  EXPECT_NE(lines[11].find("Текст: z"), std::string::npos);
  EXPECT_EQ(lines[51].substr(0, 6), "PARENT");
  EXPECT_EQ(lines[51 + 6].find("Проба"), std::string::npos);  // the parent keeps its own screen
}

}  // namespace
