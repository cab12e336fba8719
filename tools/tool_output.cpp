/*
 * Converts the tools' CP866 texts to UTF-8 on output and provides their formatting, error exits
 * and file opening. Both exits print through put_text.
 */
#include "tools/tool_output.h"

#include <fcntl.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"

void put_text(std::FILE* out, std::string_view text) {
  const std::string utf8 = cp866::to_utf8_text(text);
  std::fwrite(utf8.data(), 1, utf8.size(), out);
}

std::string shown_name(std::string_view linux_name) {
  return ascii::printable(cp866::from_utf8(linux_name, '?'));
}

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string s(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  // For "%d" with 42, n is 2 and the limit 3: the NUL lands on the string's own terminator.
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, format, again);
  va_end(again);
  return s;
}

void tool_fail(std::string_view message, const std::string& path, int error) {
  put_text(stdout, message);
  put_text(stdout, "\n");
  // Keeps the message ahead of the stderr line when both share a terminal.
  std::fflush(stdout);
  put_text(stderr, shown_name(path) + ": " + std::strerror(error) + "\n");
  std::exit(1);
}

int open_no_wait(const std::string& path, int flags, unsigned mode) {
  // Opening a FIFO only for writing fails with ENXIO while it has no reader.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void kirbet_fail(std::string_view message) {
  put_text(stdout, message);
  put_text(stdout, "\n");
  std::exit(1);
}
