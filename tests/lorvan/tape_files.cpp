/*
 * Makes repeatable record data, moves whole files in and out of byte vectors, and runs a program
 * in a child process whose output and exit status come back together. run() prepares the argument
 * and environment arrays before it forks, so the child only has to make system calls up to execve.
 * Output passes through two files in the working directory that are deleted after reading, so two
 * runs at once need separate directories.
 */
#include "tape_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/common/files.h"

extern char** environ;

namespace lorvan_test {

namespace fs = std::filesystem;
using zep_test::slurp;

Bytes pattern(std::size_t size, unsigned seed) {
  Bytes b(size);
  // Unsigned arithmetic wraps, so equal arguments give equal bytes on each run and a test can
  // rebuild what it expects.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& byte : b) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, so bits 16 to 23 are used.
    byte = static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

Bytes read_file(const std::string& path) {
  const std::string s = slurp(path);
  return Bytes(s.begin(), s.end());
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

void write_file(const std::string& path, const std::string& text) {
  write_file(path, Bytes(text.begin(), text.end()));
}

bool exists(const std::string& path) { return fs::exists(path); }

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& dir, const std::map<std::string, std::string>& env,
              long file_size_limit) {
  const std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers aim into argv_s, which must not change from here on.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string kv = *e;
    const auto eq = kv.find('=');
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // Values from `env` replace inherited ones, and the map leaves one entry per name.
  for (const auto& [k, v] : env) merged[k] = v;
  std::vector<std::string> env_s;
  for (const auto& [k, v] : merged) env_s.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    // Opened after chdir, so `dir` has to be an absolute path.
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // With SIGXFSZ ignored, which execve preserves, an oversized write returns an error instead of
    // killing the program.
    if (file_size_limit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  RunResult result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by signal 9 gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return result;
}

std::string lorvan_path() { return std::string(ZEP_BIN_DIR) + "/lorvan"; }

}  // namespace lorvan_test
