/*
 * Finds the files for all arguments first, then opens, checksums and prints them one at a time.
 * kirbet_sum_file writes a row in two steps, name and sizes before reading and the checksum after
 * it, and gathers the count and total in the KirbetTotals that kirbet_main prints at the end. The
 * first break, open failure or read failure ends the run.
 */
#include "tools/kirbet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "lador/checksum.h"
#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "tools/break_signal.h"
#include "tools/tool_output.h"

namespace {
// Width of the name column. The %-12s of the row format must agree with it: the format pads short
// names but does not cut long ones.
constexpr std::size_t kNameCells = 12;
constexpr std::size_t kReadSize = 1 << 20;

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

[[noreturn]] void kirbet_usage() {
  put_text(stdout, " Format :\n");
  put_text(stdout, "      kirbet [input.fil] \n");
  std::exit(1);
}
}  // namespace

std::string kirbet_dir_part(std::string_view pattern) {
  const auto slash = pattern.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(pattern.substr(0, slash + 1));
}

std::string kirbet_join_path(std::string_view dir_part, std::string_view name) {
  std::string path(dir_part);
  path += name;
  return path;
}

int kirbet_add_byte(uint16_t& sum, uint8_t byte, int parity) {
  // From parity 0, the bytes 0x34 and 0x12 are added as 0x0034 and 0x1200, together the
  // little-endian word 0x1234.
  checksum_add(sum, static_cast<uint16_t>(parity == 0 ? byte : byte << 8));
  return parity ^ 1;
}

std::vector<FoundFile> kirbet_find(std::string_view argument) {
  std::vector<FoundFile> found;
  struct stat st {};
  if (!has_wildcard(argument)) {
    const std::string path(argument);
    if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      found.push_back({path, base_name(path), static_cast<uint64_t>(st.st_size)});
    return found;
  }
  // As the DOS search with the read-only attribute: ordinary files, read-only or not, and no
  // hidden files or directories; in name order.
  const std::string dir = kirbet_dir_part(argument);
  // The braces evaluate from left to right, so the path is built from e.name before that name is
  // moved out.
  for (dos::FindEntry& e : dos::list_directory(dir, argument.substr(dir.size()), dos::kAttrReadOnly))
    found.push_back({kirbet_join_path(dir, e.name), std::move(e.name), e.size});
  return found;
}

SumResult kirbet_sum_file(std::FILE* out, int fd, const FoundFile& file, KirbetTotals& totals) {
  // Static to keep a megabyte off the stack; calls share it, so two must not run at the same time.
  static unsigned char buffer[kReadSize];
  // Rounds up to whole 512-byte sectors: 0 bytes give 0, 512 give 1, 513 give 2.
  const uint64_t sectors = (file.size + 511) / 512;
  const std::string name = shown_name(file.name).substr(0, kNameCells);
  put_text(out, format_text("\n║ %-12s   │%8llu  │ "_cp, name.c_str(), static_cast<unsigned long long>(file.size)));
  put_text(out, format_text(" %6llu   │"_cp, static_cast<unsigned long long>(sectors)));
  ++totals.count;

  ChecksumState sum;
  uint64_t remaining = file.size;
  while (remaining > 0) {
    if (break_requested()) return SumResult::user_break;
    const ssize_t n = read(fd, buffer, static_cast<std::size_t>(std::min<uint64_t>(remaining, kReadSize)));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before the size found earlier; that counts as a read error, and
    // the row stays without a checksum.
    if (n <= 0) return SumResult::read_error;
    checksum_feed(sum, buffer, static_cast<std::size_t>(n));
    remaining -= static_cast<uint64_t>(n);
  }
  const uint16_t file_sum = checksum_result(sum);
  put_text(out, format_text("   %6u  ║"_cp, static_cast<unsigned>(file_sum)));
  checksum_add(totals.total, file_sum);
  return SumResult::ok;
}

int kirbet_main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == '-') kirbet_usage();

  std::vector<std::string> patterns;
  for (int i = 1; i < argc; ++i) patterns.emplace_back(argv[i]);
  if (patterns.empty()) patterns.emplace_back("*.*");

  std::vector<FoundFile> files;
  // Results are appended in argument order without removing duplicates, so a file matched by two
  // arguments is listed and summed twice.
  for (const std::string& p : patterns) {
    std::vector<FoundFile> more = kirbet_find(p);
    files.insert(files.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  // An argument that finds nothing passes silently as long as another finds a file; otherwise the
  // message names the first argument only.
  if (files.empty()) {
    put_text(stdout, format_text("\n File not found %-12s\n", shown_name(patterns.front()).c_str()));
    return 1;
  }

  // Until here a break has its default effect and ends the search at once; from here on it is
  // polled.
  break_install();
  KirbetTotals totals;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (break_requested()) kirbet_fail("\n?kirbet-F-User break");
    const int fd = open_no_wait(files[i].path, O_RDONLY);
    if (fd < 0) tool_fail("\n?kirbet-F-Error open", files[i].path, errno);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The table head waits for the first successful open, so a failure on the first file leaves no
    // empty frame.
    if (i == 0) {
      put_text(stdout, "\n╔════════════════╤══════════╤═══════════╤═══════════╗\n"_cpv);
      put_text(stdout, "║ File name      │  Bytes   │  Sectors  │  Checksum ║"_cpv);
      put_text(stdout, "\n╟────────────────┼──────────┼───────────┼───────────╢"_cpv);
    }
    const SumResult r = kirbet_sum_file(stdout, fd, files[i], totals);
    // Saved before close, which may overwrite the errno of the failed read.
    const int read_errno = errno;
    close(fd);
    if (r == SumResult::user_break) kirbet_fail("\n?kirbet-F-User break");
    if (r == SumResult::read_error) tool_fail("\n?kirbet-F-Error read", files[i].path, read_errno);
  }
  put_text(stdout, "\n╚════════════════╧══════════╧═══════════╧═══════════╝\n"_cpv);
  put_text(stdout, format_text("\n%d File(s).\n", totals.count));
  put_text(stdout, format_text("Total checksum is %lu.\n", static_cast<unsigned long>(totals.total)));
  // A table that could not be written (a full disk, a closed pipe) is a failure, not a listing.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    put_text(stderr, "\n?kirbet-F-Error write\n");
    return 1;
  }
  return 0;
}
