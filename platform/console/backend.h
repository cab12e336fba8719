// How the console is shown: on the terminal (ncursesw) or headless (tests, no terminal).
//
// The back end is chosen on first use: ZEP_SCREEN=headless or ZEP_SCREEN=terminal; without the
// setting, headless when standard input or output is not a terminal or the terminal has no
// terminfo entry. The full screen is entered lazily, at the first refresh or input wait, so a
// program that fails during start-up prints its console line on an untouched terminal.
//
// The terminal is restored on every way out: normal exit (atexit), SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and the crash signals (restore, then the signal's default action). While a child runs
// (suspend), SIGINT and SIGQUIT are the child's and leave this program alone. SIGWINCH repaints
// the whole screen; SIGCONT takes the terminal back after a stop.
//
// Headless: nothing is drawn. ZEP_KEYS names a key script (see platform/input/script.h), ZEP_DUMP
// the file screen dumps are appended to. A dump is 25 lines of UTF-8 text (80 cells each), 25
// lines of attributes (80 two-digit hex numbers each), then "cursor COL ROW SHAPE" with the
// absolute 1-based position and hidden, normal or solid. A dump is written for the script's
// "dump" item, on dump_screen(), when the program ends and when the script has run out; in the
// last case the process ends with exit code kScriptEndExitCode instead of waiting for ever.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace conio {

enum class Backend { headless, terminal };

// Called first by the handler of the signals that end the program (it must be async-signal
// safe): the tape image's collected records go to the file there.
void set_fatal_signal_hook(void (*hook)());

// The exit code of a headless run whose key script ran out while the program waited for input.
inline constexpr int kScriptEndExitCode = 86;

// The chosen back end (chooses it on the first call).
Backend backend();

// A console line printed outside the full-screen UI ("\tHeap corrupt\n"): CP866 converted to
// UTF-8 on standard output, written as given (the caller supplies the newline). While the full
// screen is active the line is kept and printed when the program leaves it (suspend or exit).
void print_line(std::string_view cp866_text);

// Hands the terminal to a child program: leaves the full screen, restores the terminal modes and
// draws the current screen on the normal screen, so the child starts on what the program left.
// A child of this suite also takes over the screen contents themselves (and, headless, the
// position in the key script). resume() takes the terminal back: raw mode, mouse, stray input
// dropped, everything repainted.
void suspend();
void resume();
// suspend(), fn(), resume(); returns fn's result.
int run_suspended(const std::function<int()>& fn);

// Appends a dump of the screen to ZEP_DUMP (headless); does nothing when ZEP_DUMP is unset.
void dump_screen();
// The dump text of the current screen.
std::string dump_text();

// A fresh screen and conio state: blanks in 07h, the full window, attribute 07h (tests).
void reset_screen();

namespace detail {
// For the platform layer (input, exec); not for programs.
void mark_used();                  // the program uses the screen: dump it at exit (headless)
void bell();
bool mouse_wanted();               // ZEP_MOUSE is not 0
int esc_delay_ms();                // ZEP_ESC_DELAY, default 50
int signal_fd();                   // readable when a signal needs service; -1 when headless
void service_signals();            // repaints after SIGWINCH
void add_resume_hook(std::function<void()> hook);  // run after resume()
// The key script position handed between a program and its children (headless).
int script_position();
void set_script_position(int pos);
// Dumps, restores the terminal and ends the process with kScriptEndExitCode.
[[noreturn]] void script_ran_out();
}  // namespace detail

}  // namespace conio
