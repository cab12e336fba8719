// A: lists the records of the tape, as R reads them, without a file.
#include "lorvan/lorvan.h"
#include "platform/console/cp866.h"

namespace lorvan {

namespace {

void show_zone(const Session& s, unsigned length) {
  out(format("\nЗона %lu, длина %u"_cp, s.record_number, length));
}

}  // namespace

int analyze_tape(Session& s) {
  for (;;) {
    if (break_requested()) return on_ctrl_break(s);
    ++s.record_number;
    unsigned length = 0;
    const int r = s.read_record(length);
    switch (r) {
      case 0:
        show_zone(s, length);
        s.after_tape_mark = false;
        break;
      case 1:
      case -1:
        out_line(read_message(r));
        show_record_number(s);
        show_zone(s, length);
        s.op(kOpReset);
        s.after_tape_mark = false;
        break;
      case -2:
      case -5:
      case -6:
      case -7:
      case -8:
        show_record_number(s);
        out_line(read_message(r));
        show_zone(s, r == -8 ? kBufferSize : length);
        s.op(kOpReset);
        s.after_tape_mark = false;
        wait_for_key();
        if (needs_operator(r, false) && !operator_present()) return program_exit(s, true);
        break;
      case 2:
        if (s.after_tape_mark || (s.file_limit != 0 && --s.file_limit == 0))
          return program_exit(s, false);
        out(format("\nЗона %lu, конец файла"_cp, s.record_number));
        s.after_tape_mark = true;
        break;
      case 3:
        return program_exit(s, false);
      case -4:
        out_line(read_message(r));
        return program_exit(s, true);
      case -10:
        show_record_number(s);
        out_line(read_message(r));
        wait_for_key();
        return program_exit(s, true);
      default:
        break;
    }
  }
}

}  // namespace lorvan
