/*
 * Translates a file through a 256-entry table built at compile time for the chosen direction.
 * copyfile reads the original in chunks, maps each chunk within its buffer and hands it to a
 * SafeRewrite, whose commit comes last. Failures and breaks on the way leave through errormsg or
 * end_by_signal, which do not return.
 */
#include "tools/ebcdic_ascii.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/safe_rewrite.h"
#include "tools/break_signal.h"
#include "tools/tool_output.h"

namespace {
constexpr ByteMap kToAscii = [] {
  ByteMap m{};
  for (int v = 0; v < 256; ++v) {
    m[v] = static_cast<unsigned char>(v);
    for (int k = 0; k < 91; ++k)
      if (EBCDIC[k] == v) {
        // 0x7D stands at k = 7 and k = 64; the break keeps the first, giving 0x27.
        m[v] = static_cast<unsigned char>(k + 0x20);
        break;
      }
  }
  return m;
}();

constexpr ByteMap kToEbcdic = [] {
  ByteMap m{};
  // 0x41 takes entry 33, which is 0xC1; the bound 0x7A keeps the index within the 91 entries.
  for (int v = 0; v < 256; ++v) m[v] = static_cast<unsigned char>(v >= 0x20 && v <= 0x7A ? EBCDIC[v - 0x20] : v);
  return m;
}();

constexpr std::size_t kChunk = 1 << 20;

// A break ends the program as the signal would have, once the temporary file is gone.
[[noreturn]] void end_by_signal(dos::SafeRewrite& rewrite, int signo) {
  rewrite.abandon();
  // Death by a signal flushes no stdio buffers, so pending output is written first.
  std::fflush(stdout);
  std::signal(signo, SIG_DFL);
  std::raise(signo);
  std::_Exit(1);
}
}  // namespace

const ByteMap& ebcdic_byte_map(EbcdicDirection direction) {
  return direction == EbcdicDirection::to_ascii ? kToAscii : kToEbcdic;
}

void errormsg(const std::string& path, const char* why) {
  std::fputs("\n\n\t\tError in file structure.\n", stdout);
  if (why) {
    std::fflush(stdout);
    put_text(stderr, shown_name(path) + ": " + why + "\n");
  }
  std::exit(1);
}

int copyfile(const std::string& src, EbcdicDirection direction) {
  const ByteMap& map = ebcdic_byte_map(direction);
  const int hnd_src = open_no_wait(src, O_RDWR);
  struct stat st {};
  if (hnd_src < 0 || fstat(hnd_src, &st) != 0) errormsg(src, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) errormsg(src, "not a regular file");
  // A file without any write permission is read-only even for root.
  if ((st.st_mode & 0222) == 0) errormsg(src, std::strerror(EACCES));

  // Installed before the rewrite begins, so that a break from here on only sets the flag and the
  // loop can still abandon the new contents.
  break_install();
  dos::SafeRewrite rewrite(src);
  if (!rewrite.ok()) errormsg();
  std::vector<unsigned char> buffer(kChunk);
  for (;;) {
    if (const int sig = break_requested()) end_by_signal(rewrite, sig);
    const ssize_t n = read(hnd_src, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved because abandon may change errno. The abandon is explicit because errormsg exits
      // without running the destructors of locals.
      const int err = errno;
      rewrite.abandon();
      errormsg(src, std::strerror(err));
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) buffer[i] = map[buffer[i]];
    if (!rewrite.write(buffer.data(), static_cast<std::size_t>(n))) {
      const int err = errno;
      rewrite.abandon();
      errormsg(src, std::strerror(err));
    }
  }
  // A break noticed here still leaves the original in place, since nothing is committed yet.
  if (const int sig = break_requested()) end_by_signal(rewrite, sig);
  if (!rewrite.commit()) errormsg(src, std::strerror(errno));
  return close(hnd_src) == 0 ? 0 : 1;
}

int ebcdic_tool_main(int argc, char** argv, EbcdicDirection direction) {
  if (argc != 2) {
    std::fputs(direction == EbcdicDirection::to_ascii ? "Convert EBCDIC to ASCII. Usage: nyrob.exe file\n\n"
                                                      : "Convert ASCII to EBCDIC. Usage: teblo.exe file\n\n",
               stdout);
    return 1;
  }
  return copyfile(argv[1], direction);
}
