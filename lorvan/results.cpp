// The driver's results as every command answers them: the messages, the reset, the key wait and
// the operator check. Only what is done with the record differs from command to command.
#include "lorvan/lorvan.h"

namespace lorvan {

namespace {

enum class Kind {
  record,     // read without trouble
  recovered,  // a soft error: the record came, the driver is reset and the run goes on
  failed,     // a hard error: the operator is told and a key awaited
  fatal,      // the tape cannot be used further
  timed_out,  // the device stopped answering
  other,      // nothing to do here
};

Kind classify(int r, bool writing) {
  switch (r) {
    case 0: return writing ? Kind::other : Kind::record;
    case 1:
    case -1: return Kind::recovered;
    case -2:
    case -5:
    case -6:
    case -7: return Kind::failed;
    case -3: return writing ? Kind::failed : Kind::other;
    case -8: return writing ? Kind::other : Kind::failed;
    case -4: return Kind::fatal;
    case -10: return Kind::timed_out;
    default: return Kind::other;
  }
}

}  // namespace

Exit handle_result(Session& s, int r, unsigned length, bool writing, const ResultActions& a) {
  const std::string_view message = writing ? write_message(r) : read_message(r);
  const auto show_position = [&] {
    if (a.show_position)
      a.show_position();
    else
      show_record_number(s);
  };
  const auto take = [&](unsigned n) -> Exit {
    if (writing || !a.take_record) return std::nullopt;
    return a.take_record(n);
  };
  // The image file itself failed (disk full, an I/O error): the tape cannot be used further.
  if (!s.host_error.empty()) {
    show_position();
    if (a.discard) a.discard();
    return program_exit(s, true);
  }
  // Data lost in transfer or a record cut to the transfer area: the file does not hold it whole.
  if (!writing && a.keeps_data && (r == -7 || r == -8)) s.lost = true;
  switch (classify(r, writing)) {
    case Kind::record:
      if (Exit e = take(length)) return e;
      s.after_tape_mark = false;
      return std::nullopt;
    case Kind::recovered:
      out_line(message);
      show_position();
      if (Exit e = take(length)) return e;
      s.op(kOpReset);
      if (!writing) s.after_tape_mark = false;
      return std::nullopt;
    case Kind::failed:
      show_position();
      out_line(message);
      // A record longer than the transfer area filled all of it.
      if (Exit e = take(r == -8 ? kBufferSize : length)) return e;
      s.op(kOpReset);
      if (!writing) s.after_tape_mark = false;
      wait_for_key();
      if (needs_operator(r, writing) && !operator_present()) {
        if (a.discard) a.discard();
        return program_exit(s, true);
      }
      return std::nullopt;
    case Kind::fatal:
      s.stream.close();
      out_line(message);
      if (a.discard) a.discard();
      return program_exit(s, true);
    case Kind::timed_out:
      show_position();
      out_line(message);
      wait_for_key();
      return program_exit(s, true);
    case Kind::other:
      break;
  }
  return std::nullopt;
}

int read_tape(Session& s, const ResultActions& a, const std::function<Exit()>& put_tape_mark) {
  for (;;) {
    if (break_requested()) return on_ctrl_break(s);
    ++s.record_number;
    unsigned length = 0;
    const int r = s.read_record(length);
    if (r == 2) {
      // Two marks in a row end the tape; the file limit ends the run at its last mark.
      if (s.after_tape_mark || (s.file_limit != 0 && --s.file_limit == 0))
        return program_exit(s, false);
      if (Exit e = put_tape_mark()) return *e;
      s.after_tape_mark = true;
    } else if (r == 3) {
      return program_exit(s, false);
    } else if (Exit e = handle_result(s, r, length, false, a)) {
      return *e;
    }
  }
}

}  // namespace lorvan
