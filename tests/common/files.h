// Reading back what a test or a program wrote.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace zep_test {

// The whole file as bytes; nothing when it cannot be read.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zep_test
