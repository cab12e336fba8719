/*
 * Answers two questions about terminfo: whether curses can load the entry for the current TERM,
 * and what the `ansi` entry looks like with one flag changed. For the second, the candidate
 * directories are walked in order, and the first file with a plausible header is patched in memory
 * and returned as hex text; the files themselves are not modified.
 */
#include "platform/console/terminfo_check.h"

#include <curses.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace conio::detail {

bool terminfo_usable() {
  int err = 0;
  // Passing &err makes setupterm return an error; with a null pointer it would print a message and
  // exit the process.
  if (setupterm(nullptr, 1, &err) != OK) return false;
  del_curterm(cur_term);
  return true;
}

namespace {

// The bytes of a regular file of at most 64 KiB (a FIFO or device is never opened).
bool read_small_file(const std::string& path, std::vector<unsigned char>& out) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 65536) return false;
  // O_NONBLOCK keeps the open from hanging if the path has become a FIFO since the stat.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  out.assign(static_cast<std::size_t>(st.st_size), 0);
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A short read leaves fewer bytes than st_size, so callers must check the size.
  out.resize(got);
  return true;
}

// The directories curses looks in, in its order.
std::vector<std::string> terminfo_dirs() {
  std::vector<std::string> dirs;
  const char* ti = std::getenv("TERMINFO");
  // A TERMINFO value with a colon may hold the entry itself ("hex:...") and is not taken as a
  // directory.
  if (ti != nullptr && *ti != '\0' && std::string(ti).find(':') == std::string::npos) dirs.push_back(ti);
  if (const char* home = std::getenv("HOME")) dirs.push_back(std::string(home) + "/.terminfo");
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                           "/usr/lib/terminfo"};
  if (const char* list = std::getenv("TERMINFO_DIRS")) {
    std::string s = list;
    for (std::size_t start = 0;;) {
      const std::size_t end = s.find(':', start);
      const std::string d = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // An empty field stands for the system directories: "/x::/y" gives /x, the four system ones,
      // then /y.
      if (d.empty()) dirs.insert(dirs.end(), system.begin(), system.end());
      else dirs.push_back(d);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  } else {
    dirs.insert(dirs.end(), system.begin(), system.end());
  }
  return dirs;
}

}  // namespace

std::string ansi_entry_with_late_wrap() {
  constexpr std::size_t kNewlineGlitch = 4;  // the fifth boolean of every compiled entry
  for (const std::string& dir : terminfo_dirs()) {
    std::vector<unsigned char> e;
    // Entries are filed under their first letter or under its hex code ('a' is 0x61).
    if (!read_small_file(dir + "/a/ansi", e) && !read_small_file(dir + "/61/ansi", e)) continue;
    if (e.size() < 12) continue;
    auto word = [&](std::size_t i) { return static_cast<unsigned>(e[i] | (e[i + 1] << 8)); };
    const unsigned magic = word(0), names = word(2), booleans = word(4);
    if ((magic != 0432 && magic != 01036) || booleans <= kNewlineGlitch || 12 + names + booleans > e.size())
      continue;
    // The flags follow the 12-byte header and the names: with 41 bytes of names, this is offset 12
    // + 41 + 4 = 57. The checks above keep it inside the file.
    e[12 + names + kNewlineGlitch] = 1;
    static const char* const kHex = "0123456789abcdef";
    std::string value = "hex:";
    for (unsigned char c : e) {
      value += kHex[c >> 4];
      value += kHex[c & 15];
    }
    return value;
  }
  return {};
}

}  // namespace conio::detail
