// Console output and the key wait of lorvan.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "lorvan/lorvan.h"
#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"

namespace lorvan {

// Goes through stdout's buffer, so this text keeps its order with the direct printf calls
// elsewhere; whatever bypasses that buffer must flush it first.
void out(std::string_view text) {
  const std::string utf8 = cp866::to_utf8_text(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void out_line(std::string_view text) {
  out(text);
  std::fputc('\n', stdout);
}

void out_console(std::string_view text) {
  // The controller message is meant for the operator, not for redirected output.
  std::fflush(stdout);
  const std::string utf8 = cp866::to_utf8_text(text) + "\n";
  // Without a controlling terminal the open fails and the text goes to standard error instead.
  // Only a descriptor opened here is closed below.
  const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  const int fd = tty >= 0 ? tty : STDERR_FILENO;
  const char* p = utf8.data();
  std::size_t left = utf8.size();
  while (left > 0) {
    // A write may take only part of the text, so the loop goes on from the first unsent byte; an
    // error ends the attempt.
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (tty >= 0) ::close(tty);
}

std::string shown_name(std::string_view name) {
  // A Linux path is shown as its own bytes (UTF-8), with control bytes replaced.
  return ascii::printable(name);
}

bool operator_present() { return ::isatty(STDIN_FILENO) != 0; }

void wait_for_key() {
  std::fflush(stdout);
  // Returns at once when nobody can press a key or a break is already pending, so callers must
  // decide for themselves whether going on makes sense.
  if (!::isatty(STDIN_FILENO) || break_requested()) return;
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // Ctrl-C still raises SIGINT
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // SIGINT stays blocked except inside ppoll, so a break that comes at any moment ends the wait.
  sigset_t block{}, old{};
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  pollfd in{STDIN_FILENO, POLLIN, 0};
  // The flag is tested again because SIGINT may have come before it was blocked. One that comes
  // later stays pending until ppoll restores the old mask, and then makes ppoll return -1, which
  // skips the read.
  if (!break_requested() && ::ppoll(&in, 1, nullptr, &old) > 0) {
    // Room for the several bytes that one function key sends, so that the rest does not answer the
    // next wait.
    unsigned char key[16];
    (void)::read(STDIN_FILENO, key, sizeof key);
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

std::string format(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  if (n < 0) return {};
  // n leaves out the closing zero: 511 bytes still fit in buf, 512 take the second pass.
  if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  // The first vsnprintf used up args, so the list must be started again.
  va_start(args, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  va_end(args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

// Results without a text, such as 0 and 2, give an empty view, which skip_tape_file tests before
// printing.
std::string_view read_message(int result) {
  switch (result) {
    case 1: return "\nОшибка чтения"_cpv;
    case -1: return "\nПлохая лента"_cpv;
    case 3: return "\nКонец ленты"_cpv;
    case -4: return "\nНеожиданный маркер"_cpv;
    case -2: return "\nНМЛ в автономном режиме, нажмите любую клавишу ..."_cpv;
    case -5: return "\nАппаратная ошибка, нажмите любую клавишу ..."_cpv;
    case -6: return "\nОшибка программирования, нажмите любую клавишу ..."_cpv;
    case -7: return "\nПотеря данных, нажмите любую клавишу ..."_cpv;
    case -8: return "\nРазмер зоны превышает рабочую область, нажмите любую клавишу ..."_cpv;
    case -10: return "\nТаймаут устройства, нажмите любую клавишу ..."_cpv;
    default: return {};
  }
}

std::string_view write_message(int result) {
  switch (result) {
    case 1: return "\nОшибка записи"_cpv;
    case -3: return "\nЗащита записи на НМЛ, нажмите любую клавишу ..."_cpv;
    default: return read_message(result);
  }
}

// Keep in step with the texts above that ask for a key; -3 has such a text only in write_message.
bool waits_for_key(int result) {
  switch (result) {
    case -2: case -3: case -5: case -6: case -7: case -8: case -10: return true;
    default: return false;
  }
}

// Leaves the line open: the next message begins with its own line feed.
void show_record_number(const Session& s) {
  out(format("\nЗапись %lu"_cp, s.record_number));
}

void show_file_record(const Session& s, const std::string& name) {
  out(format("\nФайл %s, Запись %lu, Запись в файле %lu"_cp, shown_name(name).c_str(),
             s.record_number, s.file_record_number));
}

}  // namespace lorvan
