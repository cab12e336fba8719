// The README hands build/bin and build/demo to the user. Do there what it tells a user to do
// (put tapes of one's own over the demo tapes, store zep's, ganvik's and lorvan's settings),
// then run the other test programs: none of them may notice. The user's real files are never
// touched: the steps run in a private mount namespace where scratch copies stand in for both
// directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/files.h"
#include "tests/common/headless_run.h"
#include "tests/common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

bool can_unshare() {
  return zep_test::exit_code(std::system("unshare -m true >/dev/null 2>&1")) == 0 ||
         zep_test::exit_code(std::system("unshare -rm true >/dev/null 2>&1")) == 0;
}

TEST(ReadmeSteps, LeaveEveryOtherTestAsItWas) {
  if (!can_unshare()) GTEST_SKIP() << "no private mount namespace here";
  const zep_test::TempDir dir("zep-readme");
  ASSERT_FALSE(dir.path().empty());
  const std::string bin = ZEP_USER_BIN_DIR, demo = ZEP_BUILD_DIR "/demo";
  const std::string tape_before = zep_test::slurp(demo + "/tape.tap");
  const std::string lorvan_before = zep_test::slurp(bin + "/lorvan");

  // One record and two tape marks: a tape that is no labelled volume.
  dir.write("own.tap", std::string("\x04\0\0\0ABCD\x04\0\0\0\0\0\0\0\0\0\0\0", 20));
  // ganvik: Установки, drive type 5309, Сохpанить.
  dir.write("ganvik.keys", "key Enter\nkey Down\nkey Down\nkey Down\nkey Enter\n"
                           "key End\nkey Left\nkey Enter\nkey Esc\n");
  // zep: Параметры, drive type 5003, Сохранить, leave.
  dir.write("zep.keys", "key Enter\nkey Down\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\n"
                        "key Enter\nkey Esc\nkey Esc\n");
  const std::string script =
      "set -e\n"
      "mkdir '" + dir / "bin" + "' '" + dir / "demo" + "'\n"
      "cp -a '" + bin + "/.' '" + dir / "bin" + "'\n"
      "cp -a '" + demo + "/.' '" + dir / "demo" + "'\n"
      "mount --bind '" + dir / "bin" + "' '" + bin + "'\n"
      "mount --bind '" + dir / "demo" + "' '" + demo + "'\n"
      "cd '" + demo + "'\n"
      "for t in *.tap; do cp '" + dir / "own.tap" + "' \"$t\"; done\n"
      "export ZEP_SCREEN=headless\n"
      "ZEP_KEYS='" + dir / "zep.keys" + "' ../bin/zep >/dev/null 2>&1 || true\n"
      "ZEP_KEYS='" + dir / "ganvik.keys" + "' ../bin/ganvik no >/dev/null 2>&1 || true\n"
      "../bin/lorvan S 5309 3 3 1 3 >/dev/null\n"
      "cmp -s '" + dir / "own.tap" + "' tape.tap\n"
      "! cmp -s ../bin/lorvan '" ZEP_BIN_DIR "/lorvan'\n"
      "! cmp -s ../bin/ganvik '" ZEP_BIN_DIR "/ganvik'\n"
      "test -s zep.cnf\n"
      "unset ZEP_SCREEN\n"
      "echo STEPS-DONE\n"
      "cd '" + dir.path() + "'\n"
      // The affected tests: those that name the programs' directory (the built programs, the
      // help files, the demo tapes beside them). Four at a time; the names of those that fail
      // are collected.
      "grep -l '" ZEP_BIN_DIR "' '" ZEP_BUILD_DIR "'/tests-bin/test_* | grep -v '/test_readme$' >affected\n"
      "test -s affected\n"
      "xargs -P 4 -I{} sh -c '\"$1\" --gtest_brief=1 >\"$(basename \"$1\").log\" 2>&1 || echo \"$1\" >>failed' _ {} "
      "<affected\n";
  dir.write("steps.sh", script);
  const std::string unshare = zep_test::exit_code(std::system("unshare -m true >/dev/null 2>&1")) == 0
                                  ? "unshare -m" : "unshare -rm";
  const std::string cmd = unshare + " sh '" + dir / "steps.sh" + "' >'" + dir / "out" + "' 2>&1";
  const int rc = zep_test::exit_code(std::system(cmd.c_str()));
  const std::string out = zep_test::slurp(dir / "out");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("STEPS-DONE"), std::string::npos) << out;
  EXPECT_NE(zep_test::slurp(dir / "affected").find("test_lorvan"), std::string::npos);
  // A test program that fails here and passes on the untouched tree is one the steps broke; one
  // that fails either way is reported by its own tests.
  for (const std::string& t : zep_test::lines_of(zep_test::slurp(dir / "failed"))) {
    const std::string again = "'" + t + "' --gtest_brief=1 >/dev/null 2>&1";
    if (zep_test::exit_code(std::system(again.c_str())) == 0)
      ADD_FAILURE() << t << " fails only after the README's steps:\n"
                    << zep_test::slurp(dir / (fs::path(t).filename().string() + ".log"));
  }
  // The user's own files are as they were.
  EXPECT_EQ(zep_test::slurp(demo + "/tape.tap"), tape_before);
  EXPECT_EQ(zep_test::slurp(bin + "/lorvan"), lorvan_before);
}

}  // namespace
