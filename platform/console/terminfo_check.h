// Whether $TERM has a terminfo entry (kept apart: term.h defines many short macros).
#pragma once

namespace conio::detail {
bool terminfo_usable();
}
