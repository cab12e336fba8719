// Reading back what a test or a program wrote.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/process.h"

namespace zep_test {

// The whole file as bytes; nothing when it cannot be read.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The names in a directory, sorted.
inline std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The name a PC-file temporary of this test program has when the run that wrote it was killed:
// ".zep-PROGRAM-PID-1.part" with the pid of a process that has ended.
inline std::string dead_run_temporary_name() {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  std::string program = dos::own_executable_path();
  program = program.substr(program.rfind('/') + 1);
  std::string tag;
  for (char c : program)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') tag += c;
  return ".zep-" + tag + "-" + std::to_string(gone) + "-1.part";
}

}  // namespace zep_test
