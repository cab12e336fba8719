/*
 * Finds a program on disk, starts it directly with posix_spawn and blocks until it ends. exec_wait
 * drives the rest: find_program turns argv[0] into a path, trying the executable's own directory,
 * the current directory and PATH in turn, and that path goes to the spawn call. The outcome comes
 * back in an ExecResult, whose status must be looked at before exit_code. While the child runs,
 * two guard objects change signal handling for the whole process and put it back on return.
 */
#include "platform/dos/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/dos/directory.h"

extern char** environ;

namespace dos {
namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Five characters are the least, so that something is left once the extension is cut: "a.exe"
// passes, ".exe" does not.
bool has_dos_program_extension(std::string_view name) {
  if (name.size() < 5) return false;
  std::string ext(name.substr(name.size() - 4));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".exe" || ext == ".com";
}

std::string find_exact(const std::string& name) {
  // A name with a slash is already a path, so it is checked as given and no directory is searched.
  if (name.find('/') != std::string::npos) return is_executable_file(name) ? name : std::string();
  const std::string own = own_directory();
  if (!own.empty()) {
    std::string candidate = join_path(own, name);
    if (is_executable_file(candidate)) return candidate;
  }
  const std::string cwd = getcwd();
  if (!cwd.empty()) {
    std::string candidate = join_path(cwd, name);
    if (is_executable_file(candidate)) return candidate;
  }
  return find_along_path(name, is_executable_file);
}

// Restores a signal disposition when it goes out of scope.
class IgnoreSignal {
 public:
  explicit IgnoreSignal(int sig) : sig_(sig) {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(sig_, &ign, &old_);
  }
  ~IgnoreSignal() { ::sigaction(sig_, &old_, nullptr); }
  IgnoreSignal(const IgnoreSignal&) = delete;
  IgnoreSignal& operator=(const IgnoreSignal&) = delete;

 private:
  int sig_;
  struct sigaction old_ {};
};

}  // namespace

std::string own_executable_path() {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink does not report truncation, so a result that fills the buffer may be cut and only a
    // shorter one is accepted. A path of 256 bytes fills the first buffer and is read again with
    // 512.
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::string own_directory() {
  const std::string exe = own_executable_path();
  const auto slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string find_program(const std::string& name) {
  if (name.empty()) return {};
  std::string found = find_exact(name);
  // The full name wins: ZEP.EXE is looked for in every place before ZEP is tried at all. A name
  // with a slash gets no second try.
  if (found.empty() && has_dos_program_extension(name) && name.find('/') == std::string::npos)
    found = find_exact(name.substr(0, name.size() - 4));
  return found;
}

ExecResult exec_wait(const std::vector<std::string>& argv) {
  ExecResult result;
  if (argv.empty()) {
    result.status = ExecResult::Status::not_found;
    result.error = ENOENT;
    return result;
  }
  const std::string program = find_program(argv[0]);
  if (program.empty()) {
    result.status = ExecResult::Status::not_found;
    result.error = ENOENT;
    return result;
  }

  // The pointers borrow the strings of argv. The child sees argv[0] as the caller wrote it, not
  // the path that was found.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // Whatever this process has buffered goes out before the child writes to the same streams.
  std::fflush(nullptr);

  // Set before the spawn, so that a Ctrl-C just after the child starts cannot end this process.
  // The destructors restore the old dispositions on every return below.
  IgnoreSignal ignore_int(SIGINT);
  IgnoreSignal ignore_quit(SIGQUIT);

  // The child gets default dispositions and an empty signal mask.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // An ignored signal stays ignored across exec, so without this the child would inherit the
  // SIG_IGN set just above.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.error = rc;
    result.status = rc == ENOMEM || rc == E2BIG ? ExecResult::Status::no_memory
                    : rc == ENOENT             ? ExecResult::Status::not_found
                                               : ExecResult::Status::failed;
    return result;
  }

  int status = 0;
  // A signal handler can interrupt the wait; returning then would leave the child running and
  // never reaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = errno;
      result.status = ExecResult::Status::failed;
      return result;
    }
  }
  result.status = ExecResult::Status::ok;
  // An exit with 3 gives 3; an end by SIGKILL (9) gives 137. Status ok means only that the child
  // ran, not that it succeeded.
  result.exit_code = WIFEXITED(status)     ? WEXITSTATUS(status)
                     : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                           : -1;
  return result;
}

}  // namespace dos
