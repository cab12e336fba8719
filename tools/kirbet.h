// kirbet: lists PC files with their sizes and checksums in a framed table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// One file found for the table: the path to open, the name shown and the size found.
struct FoundFile {
  std::string path;
  std::string name;
  uint64_t size = 0;
};

struct KirbetTotals {
  uint16_t total = 0;  // checksum over the file checksums
  int count = 0;       // files listed
};

enum class SumResult { ok, read_error, user_break };

// The directory part of a pattern with its final '/', so that it joins with a found name
// ("" when the pattern names no directory; "/" for the root).
std::string kirbet_dir_part(std::string_view pattern);

// The path of a name found in a directory part.
std::string kirbet_join_path(std::string_view dir_part, std::string_view name);

// Adds one byte to a file checksum: the low byte of a word at parity 0, the high byte at
// parity 1. Returns the next parity.
int kirbet_add_byte(uint16_t& sum, uint8_t byte, int parity);

// The files one command-line argument gives. A name without wildcards gives itself when it is
// a regular file. A pattern gives the regular files of its directory that match it as a DOS
// mask, without hidden (dot) files, sorted by name.
std::vector<FoundFile> kirbet_find(std::string_view argument);

// Reads the open file `fd`, at most its size found, and writes its row to `out` (the sum is
// added to the totals). Stops at a break or when the file ends before its size.
SumResult kirbet_sum_file(std::FILE* out, int fd, const FoundFile& file, KirbetTotals& totals);

int kirbet_main(int argc, char** argv);
