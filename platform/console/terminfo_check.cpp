#include "platform/console/terminfo_check.h"

#include <curses.h>
#include <term.h>

namespace conio::detail {

bool terminfo_usable() {
  int err = 0;
  if (setupterm(nullptr, 1, &err) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace conio::detail
