// Break keys on Linux: SIGINT, SIGTERM and SIGHUP only set a flag; the tools poll it between
// reads and end there, so no stdio or file service is ever interrupted half way.
#pragma once

// The signal handler: records the signal, nothing more.
extern "C" void kirbet_break_isr(int signo);

// Installs kirbet_break_isr for the break signals (without restarting interrupted reads, so a
// blocked read comes back to the loop) and unblocks them in case the parent had them blocked.
void break_install();

// The signal that asked for a break, or 0.
int break_requested();
