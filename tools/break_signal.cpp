/*
 * The handler stores the signal number in one flag; break_requested reads it without clearing, so
 * a break stays pending.
 */
#include "tools/break_signal.h"

#include <csignal>

namespace {
// Volatile sig_atomic_t lets the handler store the value whole and makes each poll read it afresh.
volatile std::sig_atomic_t g_break_signal = 0;
constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};
}  // namespace

extern "C" void kirbet_break_isr(int signo) { g_break_signal = signo; }

void break_install() {
  struct sigaction action {};
  action.sa_handler = kirbet_break_isr;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kBreakSignals) {
    sigaction(sig, &action, nullptr);
    sigaddset(&set, sig);
  }
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int break_requested() { return g_break_signal; }
