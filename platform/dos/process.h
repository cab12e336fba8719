// The program's own executable, and running another program with wait.
//
// Differences from DOS, on purpose:
// - a program is run from an argument vector, never through a shell, so no argument text can
//   change what runs;
// - it is looked for in the suite's own directory (the directory of this executable) first,
//   then in the current directory, then along PATH, and only a regular file that may be
//   executed is taken; a name ending in ".exe" or ".com" (any case) is also found without it,
//   since Linux programs carry no extension;
// - while the child runs this process ignores SIGINT and SIGQUIT (as system() does), so a
//   Ctrl-C typed in the child's terminal ends the child, not the caller; the child starts with
//   the default handling of every signal.
// The console is not touched here: callers that own the full screen wrap the call in
// conio::run_suspended.
#pragma once

#include <string>
#include <vector>

namespace dos {

// The file this process runs (/proc/self/exe resolved), or "" when it cannot be read. This is
// the real executable, not whatever argv[0] names.
std::string own_executable_path();
// Its directory, or "" when it is not known.
std::string own_directory();

// Finds a program the way exec_wait does; "" when there is none.
std::string find_program(const std::string& name);

struct ExecResult {
  enum class Status {
    ok,         // the child ran and ended; exit_code tells how
    not_found,  // no regular executable file of that name (DOS error 2)
    no_memory,  // too little memory to start it (ENOMEM, E2BIG; DOS error 8)
    failed,     // any other failure to start it
  };
  Status status = Status::failed;
  int exit_code = -1;  // the child's exit status, 128 + the signal that ended it
  int error = 0;       // errno of a failure to start
};

// Runs argv[0] (searched as above) with argv as its arguments and waits for it to end.
ExecResult exec_wait(const std::vector<std::string>& argv);

}  // namespace dos
