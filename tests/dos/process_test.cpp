/*
 * Runs real child programs to check how a command is found, how its arguments arrive and how its
 * end is reported. Most of the programs are small shell scripts that append to one log, so the log
 * tells which copy ran and what it was given. The expected search order is the directory of the
 * test binary, then the current directory, then PATH. The Exec fixture controls the last two with
 * temporary directories, but the first is a real one, so files placed there need a unique name and
 * must be removed.
 */
#include "platform/dos/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos/directory.h"
#include "platform/dos/file.h"
#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

namespace {

using dos::ExecResult;
using zep_test::KeepCwd;
using zep_test::slurp;
using zep_test::TempDir;

// A script that appends its tag and its arguments, one a line, to `log`.
void make_program(const std::string& path, const std::string& tag, const std::string& log,
                  int exit_code = 0) {
  // The log path stands between single quotes in the script, so it must not contain one itself.
  // printf writes each argument as it is, where echo might interpret a backslash or a leading
  // dash.
  std::string text = "#!/bin/sh\necho " + tag + " >> '" + log + "'\n" +
                     "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n" +
                     "exit " + std::to_string(exit_code) + "\n";
  // The unnamed stream is closed at the end of this statement. That matters because Linux refuses
  // to execute a file that is still open for writing.
  std::ofstream(path) << text;
  ::chmod(path.c_str(), 0755);
}

class Exec : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* p = std::getenv("PATH");
    // The system directories stay in PATH behind path_dir_, so a script can still find ordinary
    // commands.
    saved_path_ = p ? p : "";
    ::setenv("PATH", (path_dir_.path() + ":/usr/bin:/bin").c_str(), 1);
    ASSERT_EQ(dos::chdir(cwd_.path()), dos::ChdirResult::ok);
    own_ = dos::own_directory();
    ASSERT_FALSE(own_.empty());
    // The process id keeps test runs going on at the same time from meeting in own_, which they
    // may share.
    name_ = "zep-exec-test-" + std::to_string(::getpid());
    log_ = cwd_ / "log";
  }
  // A failed ASSERT leaves a test early, and a program left in own_ would outlive the run.
  // Unlinking a name that is not there does no harm.
  void TearDown() override {
    ::unlink(dos::join_path(own_, name_).c_str());
    ::setenv("PATH", saved_path_.c_str(), 1);
  }

  // Members are constructed before SetUp() runs, so keep_ comes into being while the old directory
  // is still current.
  KeepCwd keep_;
  TempDir cwd_, path_dir_;
  std::string saved_path_, own_, name_, log_;
};

TEST_F(Exec, OwnDirectoryThenCurrentThenPath) {
  make_program(path_dir_ / name_, "path", log_);
  make_program(cwd_ / name_, "cwd", log_);
  make_program(dos::join_path(own_, name_), "own", log_);

  const std::string steps[] = {"own", "cwd", "path"};
  std::string expected;
  // The log is never emptied, so the expected text grows: after the second round it is
  // "own\ncwd\n". A wrong or doubled run shows up as a wrong or extra line.
  for (const std::string& where : steps) {
    const ExecResult r = dos::exec_wait({name_});
    ASSERT_EQ(r.status, ExecResult::Status::ok) << where;
    EXPECT_EQ(r.exit_code, 0);
    expected += where + "\n";
    EXPECT_EQ(slurp(log_), expected);
    // Take the one just run away; the next place is searched.
    if (where == "own") ::unlink(dos::join_path(own_, name_).c_str());
    if (where == "cwd") ::unlink((cwd_ / name_).c_str());
  }
  ::unlink((path_dir_ / name_).c_str());
  EXPECT_EQ(dos::exec_wait({name_}).status, ExecResult::Status::not_found);
}

TEST_F(Exec, OnlyRegularExecutableFiles) {
  make_program(path_dir_ / name_, "path", log_);
  std::ofstream(cwd_ / name_) << "#!/bin/sh\necho cwd >> log\n";  // not executable (0644)
  // Both places searched before PATH now hold the name in a form that cannot be run, and the
  // search has to go on past them.
  ASSERT_TRUE(dos::mkdir(dos::join_path(own_, name_)));           // a directory
  // The directory is removed before the first assertion, since TearDown() only unlinks and that
  // does not remove a directory.
  const ExecResult r = dos::exec_wait({name_});
  ::rmdir(dos::join_path(own_, name_).c_str());
  ASSERT_EQ(r.status, ExecResult::Status::ok);
  EXPECT_EQ(slurp(log_), "path\n");
}

TEST_F(Exec, ArgumentsPassWithoutAShell) {
  make_program(cwd_ / name_, "run", log_, 3);
  const std::string marker = cwd_ / "pwned";
  // A shell would change these arguments: it would split "6 6", run the touch, end the command at
  // ";" and expand "*". The log must show them unchanged, and the marker file must not appear.
  const ExecResult r = dos::exec_wait({name_, "0", "6 6", "$(touch " + marker + ")", ";", "*"});
  ASSERT_EQ(r.status, ExecResult::Status::ok);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(slurp(log_), "run\n0\n6 6\n$(touch " + marker + ")\n;\n*\n");
  EXPECT_FALSE(dos::is_regular_file(marker));
}

TEST_F(Exec, DosExtensionFoundWithoutIt) {
  make_program(cwd_ / name_, "bare", log_);
  EXPECT_EQ(dos::exec_wait({name_ + ".EXE", "x"}).status, ExecResult::Status::ok);
  EXPECT_EQ(slurp(log_), "bare\nx\n");
  // The program on disk has no extension; ".exe" is dropped in either case of letters, but ".bat"
  // is not.
  EXPECT_EQ(dos::find_program(name_ + ".exe"), cwd_ / name_);
  EXPECT_EQ(dos::find_program(name_ + ".bat"), "");
}

TEST_F(Exec, FailuresAndSignals) {
  // An empty argument list has no program name at all and counts as not found.
  EXPECT_EQ(dos::exec_wait({}).status, ExecResult::Status::not_found);
  EXPECT_EQ(dos::exec_wait({"no-such-program-zep"}).status, ExecResult::Status::not_found);

  // A file that is executable but no program the kernel can run.
  const std::string junk = cwd_ / name_;
  // Without "#!" or a binary header the kernel answers ENOEXEC. A shell would go on to try the
  // file as a script; here the error has to come back.
  std::ofstream(junk) << "not a program";
  ::chmod(junk.c_str(), 0755);
  const ExecResult bad = dos::exec_wait({name_});
  EXPECT_EQ(bad.status, ExecResult::Status::failed);
  EXPECT_EQ(bad.error, ENOEXEC);

  // A child that is killed reports 128 + the signal; the caller is not.
  std::ofstream(junk) << "#!/bin/sh\nkill -TERM $$\n";
  // Rewriting the file keeps its mode, so the execute bits set above still hold.
  const ExecResult killed = dos::exec_wait({name_});
  ASSERT_EQ(killed.status, ExecResult::Status::ok);
  // SIGTERM is 15 on Linux, so the value is 143; the status is still ok because the program did
  // start.
  EXPECT_EQ(killed.exit_code, 128 + SIGTERM);

  // A Ctrl-C while the child runs reaches the child's group, not the waiting caller.
  std::ofstream(junk) << "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nexit 7\n";
  // The script signals its parent, which is this test process: neither signal may end it while it
  // waits. The 7 shows that the script ran to its last line.
  const ExecResult interrupted = dos::exec_wait({name_});
  ASSERT_EQ(interrupted.status, ExecResult::Status::ok);
  EXPECT_EQ(interrupted.exit_code, 7);
}

TEST(OwnExecutable, IsThisTestBinary) {
  const std::string exe = dos::own_executable_path();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  EXPECT_TRUE(dos::is_regular_file(exe));
  // One character more than the directory is compared, so the slash after it is checked too.
  EXPECT_EQ(exe.substr(0, dos::own_directory().size() + 1), dos::own_directory() + "/");
  // Ties the test to the name of its binary; renaming the build target means changing this text.
  EXPECT_NE(exe.find("test_dos"), std::string::npos);
}

}  // namespace
