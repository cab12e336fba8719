// Questions to the terminfo database (kept apart: term.h defines many short macros).
#pragma once

#include <string>

namespace conio::detail {
bool terminfo_usable();

// The compiled entry of the plain ANSI terminal `ansi`, as a TERMINFO value ("hex:" and the
// entry's bytes), with the newline glitch set; empty when the entry is not found as a file. The
// entry says that the cursor moves to the next line as soon as the last column is written, but
// the terminals of today keep it in that column until the next character; with the glitch curses
// assumes neither and places the cursor anew after that column, which is right on both kinds.
std::string ansi_entry_with_late_wrap();
}
