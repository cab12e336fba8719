// Back-end choice, the full screen's lifetime, signals, console lines, dumps and the hand-over
// of the screen to child programs.
#include "platform/console/backend.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "platform/console/terminal.h"
#include "platform/console/terminfo_check.h"
#include "platform/console/video.h"

namespace conio {

namespace {

constexpr const char* kHandoffVar = "ZEP_SCREEN_HANDOFF";
constexpr char kHandoffMagic[] = "ZEPSCR1\n";

bool env_is(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, value) == 0;
}

struct Session {
  Backend backend = Backend::headless;
  bool explicit_terminal = false;
  bool auto_headless = false;  // chosen because there is no terminal
  bool used = false;
  bool final_dump_done = false;
  bool suspended = false;
  bool mouse = true;
  int esc_delay = 50;
  std::string dump_path;
  std::unique_ptr<Terminal> term;
  std::vector<std::string> pending_lines;
  std::vector<std::function<void()>> resume_hooks;
  int script_pos = 0;
  std::string inherited_handoff;  // the parent's hand-over file, written back at exit
  std::string own_handoff;        // the file handed to a child while it runs
  termios saved_modes{};
  bool have_saved_modes = false;
  int sig_pipe[2] = {-1, -1};
};

Session* g_session = nullptr;
volatile std::sig_atomic_t g_winch = 0;
volatile std::sig_atomic_t g_cont = 0;
volatile std::sig_atomic_t g_suspended = 0;  // a child has the terminal
const char* g_leave_bytes = nullptr;  // for the signal handler
void (*volatile g_fatal_hook)() = nullptr;
std::size_t g_leave_len = 0;

void at_exit();

bool read_handoff(const std::string& path, VideoBuffer* v, int* pos);
bool write_handoff(const std::string& path, const VideoBuffer& v, int pos);

// A terminal whose TERM has no terminfo entry (a remote session that names a terminal this
// machine does not know) is driven as a plain ANSI terminal, and the user is told once. TERM is
// changed for the programs started from here too, so they do not say it again.
// A relative ZEP_DUMP names a file in the directory the program started in, whatever
// directory it changes to later (and so for the programs it starts): made absolute before main.
[[maybe_unused]] const bool g_dump_path_resolved = [] {
  const char* d = std::getenv("ZEP_DUMP");
  if (d == nullptr || *d == '\0' || *d == '/') return false;
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return false;
  const std::string absolute = std::string(cwd) + "/" + d;
  std::free(cwd);
  return ::setenv("ZEP_DUMP", absolute.c_str(), 1) == 0;
}();

void write_all(int fd, const char* p, std::size_t n);

bool fall_back_to_ansi() {
  const char* term = std::getenv("TERM");
  const std::string given = term != nullptr ? term : "";
  ::setenv("TERM", "ansi", 1);
  if (!detail::terminfo_usable()) {
    if (term != nullptr) ::setenv("TERM", given.c_str(), 1);
    else ::unsetenv("TERM");
    return false;
  }
  // The same entry, read by curses from TERMINFO, with the wrap at the last column as terminals
  // have it now (the programs that zep starts inherit both).
  const std::string entry = detail::ansi_entry_with_late_wrap();
  if (!entry.empty()) {
    const char* ti = std::getenv("TERMINFO");
    const std::string before = ti != nullptr ? ti : "";
    ::setenv("TERMINFO", entry.c_str(), 1);
    if (!detail::terminfo_usable()) {
      if (ti != nullptr) ::setenv("TERMINFO", before.c_str(), 1);
      else ::unsetenv("TERMINFO");
    }
  }
  std::string name = given;
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  const std::string line = cp866::to_utf8_text("Тип терминала TERM="_cpv) + name +
                           cp866::to_utf8_text(" неизвестен: работаем как с простым терминалом ANSI\n"_cpv);
  write_all(STDERR_FILENO, line.data(), line.size());
  return true;
}

Session& session() {
  if (g_session != nullptr) return *g_session;
  g_session = new Session;  // lives to the end of the process, after every atexit handler
  Session& s = *g_session;
  const char* screen = std::getenv("ZEP_SCREEN");
  const bool ttys = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
  if (screen != nullptr && std::strcmp(screen, "headless") == 0) {
    s.backend = Backend::headless;
  } else if (screen != nullptr && std::strcmp(screen, "terminal") == 0) {
    s.backend = Backend::terminal;
    s.explicit_terminal = true;
    if (ttys && !detail::terminfo_usable()) fall_back_to_ansi();
  } else {
    s.backend = ttys && (detail::terminfo_usable() || fall_back_to_ansi()) ? Backend::terminal : Backend::headless;
    s.auto_headless = s.backend == Backend::headless;
  }
  s.mouse = !env_is("ZEP_MOUSE", "0");
  if (const char* d = std::getenv("ZEP_ESC_DELAY")) {
    char* end = nullptr;
    const long ms = std::strtol(d, &end, 10);
    if (end != d && *end == '\0' && ms >= 0 && ms <= 5000) s.esc_delay = static_cast<int>(ms);
  }
  if (const char* d = std::getenv("ZEP_DUMP")) s.dump_path = d;
  if (const char* h = std::getenv(kHandoffVar)) {
    s.inherited_handoff = h;
    ::unsetenv(kHandoffVar);  // for this process only, not for its own children
    int pos = 0;
    if (read_handoff(s.inherited_handoff, &video(), &pos)) s.script_pos = pos;
  }
  std::atexit(at_exit);
  return s;
}

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void print_now(std::string_view cp866_text) {
  const std::string utf8 = cp866::to_utf8_text(cp866_text);
  std::fflush(stdout);
  write_all(STDOUT_FILENO, utf8.data(), utf8.size());
}

void flush_pending_lines() {
  Session& s = session();
  for (const auto& line : s.pending_lines) print_now(line);
  s.pending_lines.clear();
}

// Signals while the full screen is active.
void on_fatal_signal(int sig) {
  // While a child runs, Ctrl-C and Ctrl-\ are the child's (it gets default handling on exec).
  if (g_suspended && (sig == SIGINT || sig == SIGQUIT)) return;
  if (g_fatal_hook != nullptr) g_fatal_hook();
  if (g_leave_bytes != nullptr) write_all(STDOUT_FILENO, g_leave_bytes, g_leave_len);
  if (!g_suspended && g_session != nullptr && g_session->have_saved_modes)
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_session->saved_modes);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void on_wake_signal(int sig) {
  if (sig == SIGWINCH) g_winch = 1;
  if (sig == SIGCONT) g_cont = 1;
  if (g_session != nullptr && g_session->sig_pipe[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] auto r = ::write(g_session->sig_pipe[1], &b, 1);
  }
}

void install_signals(Session& s) {
  if (s.sig_pipe[0] < 0 && ::pipe2(s.sig_pipe, O_CLOEXEC | O_NONBLOCK) != 0) s.sig_pipe[0] = -1;
  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  sigemptyset(&fatal.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    sigaction(sig, &fatal, nullptr);
  struct sigaction wake {};
  wake.sa_handler = on_wake_signal;
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &wake, nullptr);
  sigaction(SIGCONT, &wake, nullptr);
}

void leave_full_screen(Session& s) {
  if (s.term && s.term->active()) s.term->leave();
  g_leave_bytes = nullptr;
}

// Enters the full screen on the first refresh or wait.
bool ensure_full_screen(Session& s) {
  if (s.backend != Backend::terminal || s.suspended) return false;
  if (s.term) {
    if (!s.term->active()) {
      s.term->enter();
      video().invalidate();
    }
  } else {
    if (!(::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))) {
      std::fprintf(stderr, "ZEP_SCREEN=terminal, but standard input or output is not a terminal\n");
      std::exit(1);
    }
    if (::tcgetattr(STDIN_FILENO, &s.saved_modes) == 0) s.have_saved_modes = true;
    install_signals(s);  // before curses starts, so it keeps ours
    std::string error;
    s.term = Terminal::open(s.mouse, &error);
    if (!s.term) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    video().invalidate();
  }
  g_leave_bytes = s.term->leave_bytes().data();
  g_leave_len = s.term->leave_bytes().size();
  return true;
}

void at_exit() {
  Session& s = session();
  if (s.backend == Backend::headless) {
    if (s.used && !s.final_dump_done) {
      s.final_dump_done = true;
      dump_screen();
    }
  } else {
    leave_full_screen(s);
    if (s.term) s.term->clear_normal_screen();
  }
  flush_pending_lines();
  if (!s.inherited_handoff.empty()) write_handoff(s.inherited_handoff, video(), s.script_pos);
}

bool read_handoff(const std::string& path, VideoBuffer* v, int* pos) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  char magic[sizeof kHandoffMagic - 1];
  std::uint8_t cells[kCols * kRows * 2];
  int col = 0, row = 0, shape = 0, p = 0;
  if (std::fread(magic, 1, sizeof magic, f.get()) != sizeof magic ||
      std::memcmp(magic, kHandoffMagic, sizeof magic) != 0 ||
      std::fread(cells, 1, sizeof cells, f.get()) != sizeof cells ||
      std::fscanf(f.get(), "%d %d %d %d", &col, &row, &shape, &p) != 4)
    return false;
  if (v != nullptr) {
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) {
        const std::size_t i = static_cast<std::size_t>(((r - 1) * kCols + (c - 1)) * 2);
        v->set(c, r, Cell{cells[i], cells[i + 1]});
      }
    if (col >= 1 && col <= kCols && row >= 1 && row <= kRows) v->set_cursor(col, row);
    if (shape >= 0 && shape <= 2) v->set_cursor_shape(static_cast<CursorShape>(shape));
  }
  *pos = p < 0 ? 0 : p;
  return true;
}

bool write_handoff(const std::string& path, const VideoBuffer& v, int pos) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  std::string out(kHandoffMagic);
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      const Cell cell = v.get(c, r);
      out.push_back(static_cast<char>(cell.ch));
      out.push_back(static_cast<char>(cell.attr));
    }
  out += std::to_string(v.cursor_col()) + ' ' + std::to_string(v.cursor_row()) + ' ' +
         std::to_string(static_cast<int>(v.cursor_shape())) + ' ' + std::to_string(pos) + '\n';
  return std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
}

const char* shape_name(CursorShape s) {
  return s == CursorShape::hidden ? "hidden" : s == CursorShape::normal ? "normal" : "solid";
}

}  // namespace

VideoBuffer& video() {
  static VideoBuffer* v = nullptr;  // never destroyed: the exit dump reads it
  if (v == nullptr) {
    v = new VideoBuffer;
    session();  // takes over a parent's screen
  }
  return *v;
}

Backend backend() { return session().backend; }

void refresh() {
  Session& s = session();
  s.used = true;
  if (!ensure_full_screen(s)) return;
  detail::service_signals();
  video().present(*s.term);
}

void print_line(std::string_view cp866_text) {
  Session& s = session();
  if (s.term && s.term->active()) {
    s.pending_lines.emplace_back(cp866_text);
    return;
  }
  print_now(cp866_text);
}

void suspend() {
  Session& s = session();
  if (s.suspended) return;
  if (s.backend == Backend::terminal && s.term && s.term->active()) {
    leave_full_screen(s);
    s.term->draw_on_normal_screen(video());
  }
  s.suspended = true;
  g_suspended = 1;
  flush_pending_lines();
  // A child of this suite takes over the screen (and the script position) from this file.
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zep-screen-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd >= 0) {
    ::close(fd);
    if (write_handoff(path, video(), s.script_pos)) {
      s.own_handoff = path;
      ::setenv(kHandoffVar, path.c_str(), 1);
    } else {
      ::unlink(path.c_str());
    }
  }
}

void resume() {
  Session& s = session();
  if (!s.suspended) return;
  s.suspended = false;
  g_suspended = 0;
  if (!s.own_handoff.empty()) {
    int pos = s.script_pos;
    if (read_handoff(s.own_handoff, nullptr, &pos)) s.script_pos = pos;
    ::unlink(s.own_handoff.c_str());
    ::unsetenv(kHandoffVar);
    s.own_handoff.clear();
  }
  // Keys typed while the child ran and not read by it stay for the shell, as typed-ahead keys
  // did in the keyboard buffer; the terminal's input is not flushed, since the child's screen
  // is gone before the shell takes the terminal back and a key pressed then is the shell's.
  if (s.term) ensure_full_screen(s);
  video().invalidate();
  for (auto& hook : s.resume_hooks) hook();
  if (s.term) refresh();
}

int run_suspended(const std::function<int()>& fn) {
  suspend();
  const int r = fn();
  resume();
  return r;
}

std::string dump_text() {
  const VideoBuffer& v = video();
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) cp866::append_utf8(out, v.get(col, row).ch);
    out.push_back('\n');
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const std::uint8_t a = v.get(col, row).attr;
      out.push_back(kHex[a >> 4]);
      out.push_back(kHex[a & 15]);
    }
    out.push_back('\n');
  }
  out += "cursor " + std::to_string(v.cursor_col()) + ' ' + std::to_string(v.cursor_row()) + ' ' +
         shape_name(v.cursor_shape()) + '\n';
  return out;
}

void dump_screen() {
  Session& s = session();
  if (s.dump_path.empty()) return;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(s.dump_path.c_str(), "ab"), std::fclose);
  if (!f) return;
  const std::string text = dump_text();
  std::fwrite(text.data(), 1, text.size(), f.get());
}

void set_fatal_signal_hook(void (*hook)()) { g_fatal_hook = hook; }

namespace detail {

void mark_used() { session().used = true; }

void bell() {
  Session& s = session();
  if (s.term && s.term->active()) s.term->bell();
}

bool mouse_wanted() { return session().mouse; }
int esc_delay_ms() { return session().esc_delay; }
int signal_fd() { return session().sig_pipe[0]; }

void service_signals() {
  Session& s = session();
  if (s.sig_pipe[0] >= 0) {
    char buf[64];
    while (::read(s.sig_pipe[0], buf, sizeof buf) > 0) {
    }
  }
  if (!s.term || !s.term->active()) return;
  if (g_cont) {
    g_cont = 0;
    s.term->leave();
    s.term->enter();
    video().invalidate();
  }
  if (g_winch) {
    g_winch = 0;
    s.term->resize();
    video().invalidate();
  }
}

void add_resume_hook(std::function<void()> hook) { session().resume_hooks.push_back(std::move(hook)); }

int script_position() { return session().script_pos; }
void set_script_position(int pos) { session().script_pos = pos; }

void script_ran_out() {
  Session& s = session();
  const char* keys = std::getenv("ZEP_KEYS");
  if (s.auto_headless && (keys == nullptr || *keys == '\0'))
    std::fprintf(stderr, "no terminal to show the screen on (standard input or output is not a terminal, "
                         "or neither TERM nor ansi has a terminfo entry); ZEP_SCREEN=headless with ZEP_KEYS runs from a key script\n");
  if (!s.final_dump_done) {
    s.final_dump_done = true;
    dump_screen();
  }
  std::exit(kScriptEndExitCode);
}

}  // namespace detail

}  // namespace conio
