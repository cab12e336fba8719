// Test helpers for lorvan: SIMH .tap images built byte by byte, a temporary directory, and a
// runner for the built program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/common/tap_image.h"
#include "tests/common/temp_dir.h"

namespace lorvan_test {

using zep_test::Bytes;
using zep_test::Tape;
using zep_test::TapeObject;
using zep_test::TempDir;
using zep_test::parse_tap;
using zep_test::tap_bytes;

inline TapeObject record(Bytes data) { return {false, std::move(data)}; }
inline TapeObject mark() { return {true, {}}; }
// `size` bytes that differ from record to record.
Bytes pattern(std::size_t size, unsigned seed);

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);
void write_file(const std::string& path, const std::string& text);
bool exists(const std::string& path);

struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `program` with `args` in `dir`, without a controlling terminal, standard input from
// /dev/null, and the environment of the test plus `env`. A `file_size_limit` of 0 or more makes
// every write beyond that size fail (even for root), as a full disk would.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& dir, const std::map<std::string, std::string>& env = {},
              long file_size_limit = -1);

// The built lorvan.
std::string lorvan_path();

}  // namespace lorvan_test
