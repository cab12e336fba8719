// The PC file a copy from tape writes: a hidden temporary renamed when complete, nothing left
// behind a failure, nothing but a regular file written over, and stale temporaries of killed
// runs of this program removed.
#include "lador/pc_transfer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/process.h"
#include "tape/error_routine.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zep_test::slurp;

class PcTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_error_routine([this](const char*, const char* text) { errors.emplace_back(text); });
  }
  void TearDown() override { set_error_routine({}); }
  std::string path(const std::string& name) const { return dir.path() + "/" + name; }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) out.insert(e.path().filename().string());
    return out;
  }

  zep_test::TempDir dir{"zep-pc-target"};
  std::vector<std::string> errors;
};

TEST_F(PcTargetTest, TheFileTakesItsNameOnlyWhenComplete) {
  std::string p = path("A.TXT");
  PcTarget target;
  ASSERT_EQ(open_pc_target(p, existing_file_policy(), "op", target), PC_TARGET_OPEN);
  ASSERT_EQ(target.file().write("abc", 3), 3);
  // while it is written only the hidden temporary is there
  const std::set<std::string> during = names();
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during.begin()->rfind(".zep-", 0), 0u);
  ASSERT_TRUE(target.commit());
  EXPECT_EQ(names(), std::set<std::string>{"A.TXT"});
  EXPECT_EQ(slurp(p), "abc");

  // a copy that fails leaves nothing
  std::string q = path("B.TXT");
  {
    PcTarget failed;
    ASSERT_EQ(open_pc_target(q, existing_file_policy(), "op", failed), PC_TARGET_OPEN);
    ASSERT_EQ(failed.file().write("partial", 7), 7);
  }
  EXPECT_EQ(names(), std::set<std::string>{"A.TXT"});
  EXPECT_TRUE(errors.empty());
}

// Anything at the name that is not a regular file is refused at once and never opened: a FIFO
// without a reader would block an ordinary open for ever.
TEST_F(PcTargetTest, AFifoLinkOrDirectoryUnderTheNameIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(path("FIFO.TXT").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/nonexistent", path("LINK.TXT").c_str()), 0);
  fs::create_directory(path("DIR.TXT"));
  for (const char* name : {"FIFO.TXT", "LINK.TXT", "DIR.TXT"}) {
    SCOPED_TRACE(name);
    errors.clear();
    std::string p = path(name);
    PcTarget target;
    EXPECT_EQ(open_pc_target(p, existing_file_policy(), "op", target), PC_TARGET_FAILED);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(std::string(" Ошибка создания файла "_cpv) + p + ": ", 0), 0u) << errors[0];
  }
  EXPECT_EQ(names(), (std::set<std::string>{"FIFO.TXT", "LINK.TXT", "DIR.TXT"}));
}

// A full disk: the write fails with the system's error and the temporary goes, in a child
// process whose file size is limited (SIGXFSZ ignored, so the write gets EFBIG).
TEST_F(PcTargetTest, AFullDiskLeavesNothingBehind) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string p = path("BIG.BIN");
    PcTarget target;
    if (open_pc_target(p, existing_file_policy(), "op", target) != PC_TARGET_OPEN) ::_exit(2);
    const std::vector<char> block(8192, 'x');
    if (target.file().write(block.data(), block.size()) != -1 || target.file().error() != EFBIG) ::_exit(3);
    target.abandon();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(names().empty());
}

TEST_F(PcTargetTest, OnlyThisProgramsStaleTemporariesAreRemoved) {
  const std::string stale = zep_test::dead_run_temporary_name();
  const std::string tag = stale.substr(5, stale.find('-', 5) - 5);
  const std::string live = ".zep-" + tag + "-" + std::to_string(::getppid()) + "-1.part";
  const std::string other = ".zep-otherprogram-" + stale.substr(6 + tag.size());
  for (const std::string& n : {stale, live, other, std::string("KEEP.TXT")}) std::ofstream(path(n)) << "x";
  EXPECT_EQ(remove_stale_pc_temporaries(dir.path()), 1);
  EXPECT_EQ(names(), (std::set<std::string>{live, other, "KEEP.TXT"}));
}

}  // namespace
