// The suite's programs run on the headless console: a key script in, screen dumps out, and the
// pieces that read the dumps back.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/files.h"

namespace zep_test {

// The exit code of a std::system status; -1 when the command did not exit.
inline int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A key script of these lines ("key Enter", "text ABC", "dump", ...), each ended by '\n'.
inline std::string key_script(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// A dump is 51 lines: 25 rows of text (UTF-8), 25 rows of attributes (two hex digits a cell) and
// the cursor.
constexpr std::size_t kDumpLines = 51;

// The text of each dump in a dump file, its 25 rows each ended by '\n'.
inline std::vector<std::string> dump_screens(const std::string& dump) {
  const std::vector<std::string> lines = lines_of(dump);
  std::vector<std::string> screens;
  for (std::size_t i = 0; i + kDumpLines <= lines.size(); i += kDumpLines) {
    std::string screen;
    for (std::size_t r = 0; r < 25; ++r) screen += lines[i + r] + "\n";
    screens.push_back(screen);
  }
  return screens;
}

struct HeadlessRun {
  int exit_code = -1;
  std::string dump;   // every screen dump of the run
  std::string out;    // standard output and error (the console lines)
  std::string trace;  // the controller's command trace
};

// Runs `program` (a path) with the words from `dir`, headless, on the tape dir/tape.tap: the key
// script, the dumps, the output and the trace are files in `dir`. The settings that change how
// a run goes are cleared first; `env` (NAME=value words) sets some again.
inline HeadlessRun run_headless(const std::string& dir, const std::string& program, const std::string& words,
                                const std::string& keys, const std::string& env = "") {
  const std::string k = dir + "/keys", d = dir + "/dump", o = dir + "/out", t = dir + "/trace";
  std::ofstream(k, std::ios::binary) << keys;
  std::filesystem::remove(d);
  std::filesystem::remove(t);
  const std::string cmd =
      "cd '" + dir + "' && env -u ZEP_NO_CONTROLLER -u ZEP_OFFLINE -u ZEP_FAULTS -u ZEP_PACE -u ZEP_MOUSE"
      " -u ZEP_DEMO_NO_MEMORY -u ZEP_DEMO_LEAK -u ZEP_DEMO_BUILD_FAILS"
      " ZEP_SCREEN=headless ZEP_KEYS='" + k + "' ZEP_DUMP='" + d + "' ZEP_TAPE='" + dir +
      "/tape.tap' ZEP_TRACE='" + t + "' " + env + " '" + program + "' " + words + " </dev/null >'" + o + "' 2>&1";
  HeadlessRun r;
  r.exit_code = exit_code(std::system(cmd.c_str()));
  r.dump = slurp(d);
  r.out = slurp(o);
  r.trace = slurp(t);
  return r;
}

}  // namespace zep_test
