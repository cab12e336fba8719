// Running the built tools in a scratch directory of their own, and the files they work on.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/temp_dir.h"

// The defaults also serve when no pipe could be made: exit_code -1 together with signal 0 means
// the tool was not run.
struct RunResult {
  std::string out;     // standard output and standard error, in order
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
};

// The settings are applied in the child between fork and exec, so the test process keeps its own
// rights, limits and signal mask.
struct RunOptions {
  bool as_nobody = false;          // drop root, so that permissions apply
  int pending_signal = 0;          // delivered as soon as the tool unblocks it
  rlim_t file_size_limit = 0;      // RLIMIT_FSIZE, 0 for none
  bool ignore_file_size_signal = false;  // writes past the limit fail instead of killing
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Takes ints so that values such as 0xFF need no cast, and keeps NUL bytes, at which a string
// literal would end.
inline std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    // Open to all, so that a tool running as nobody can still create files here.
    chmod(dir_.c_str(), 0777);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::vector<std::string> listing() const { return zep_test::names_in(dir_); }

  static bool nobody_can_run(const std::string& tool) {
    if (geteuid() != 0) return true;
    const passwd* pw = getpwnam("nobody");
    if (!pw) return false;
    // Tried in a child because a process that has given up root cannot take it back.
    const pid_t pid = fork();
    if (pid == 0) {
      // The group goes first: after setuid the process no longer has the right to change it.
      if (setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(1);
      _exit(access((std::string(ZEP_BIN_DIR) + "/" + tool).c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  RunResult run(const std::string& tool, const std::vector<std::string>& args, const RunOptions& opt = {}) const {
    const std::string program = std::string(ZEP_BIN_DIR) + "/" + tool;
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(pipefd[1], 1);
      dup2(pipefd[1], 2);
      close(pipefd[0]);
      close(pipefd[1]);
      if (chdir(dir_.c_str()) != 0) _exit(99);
      if (opt.as_nobody && geteuid() == 0) {
        const passwd* pw = getpwnam("nobody");
        if (!pw || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(98);
      }
      if (opt.file_size_limit) {
        rlimit lim{opt.file_size_limit, opt.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &lim);
      }
      // Set in both cases, since an ignored signal stays ignored across exec and could otherwise
      // be inherited from the test's caller.
      signal(SIGXFSZ, opt.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
      if (opt.pending_signal) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, opt.pending_signal);
        // Blocked before it is raised, or it would end the child here. Both the mask and the
        // pending signal survive execv.
        sigprocmask(SIG_BLOCK, &set, nullptr);
        raise(opt.pending_signal);
      }
      std::vector<char*> argv{const_cast<char*>(tool.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(97);
    }
    // The parent's copy of the write end must go, or read would never report the end of the
    // output.
    close(pipefd[1]);
    RunResult r;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    // Waits after the pipe is drained: a tool with more output than the pipe holds would otherwise
    // block for ever.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
  }

  // Must stay ahead of dir_, which is initialised from it; members are built in the order of
  // declaration.
  zep_test::TempDir scratch_{"zep-tools"};
  std::string dir_ = scratch_.path();
};

// Runs a shell command on a file and gives its standard output; false when it fails.
inline bool run_filter(const std::string& command, std::string& out) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  out.clear();
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return pclose(p) == 0;
}

inline bool iconv_has(const std::string& code) {
  std::string out;
  // A pipeline's status is that of its last command, so an unknown code and an absent iconv both
  // give false.
  return run_filter("printf A | iconv -f " + code + " -t UTF-8 2>/dev/null", out);
}
