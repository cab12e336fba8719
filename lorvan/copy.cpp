// C: skips tape files, then copies each of the next ones into "mtcopy.<n>".
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lorvan/lorvan.h"
#include "platform/console/cp866.h"

namespace lorvan {

namespace {

// Passes one tape file by spacing 256 records at a time up to its tape mark. The end of tape
// or a driver failure stops the run instead of spacing on for ever.
Exit skip_tape_file(Session& s) {
  for (;;) {
    if (break_requested()) return on_ctrl_break(s);
    const int r = s.op(kOpSpaceForward, 256);
    if (r == 2) return std::nullopt;
    ++s.record_number;
    if (r == 0) continue;
    const std::string_view message = read_message(r);
    if (!message.empty()) out_line(message);
    show_record_number(s);
    if (waits_for_key(r)) wait_for_key();
    return program_exit(s, true);
  }
}

// Copies one tape file; nothing to go on means the next file follows.
Exit copy_tape_file(Session& s, const std::string& name) {
  s.file_record_number = 0;
  if (Exit e = open_stream(s, name, "wb")) return e;
  const auto remove_file = [&] { std::remove(name.c_str()); };
  bool first = true;
  const ResultActions actions{
      .take_record = [&](unsigned length) { return write_to_file(s, s.buffer->data(), length); },
      .show_position = [&] { show_file_record(s, name); },
      // A file that got no record is not left behind.
      .discard =
          [&] {
            s.stream.close();
            if (first) remove_file();
          },
      .keeps_data = true,
  };
  for (;;) {
    if (break_requested()) return on_ctrl_break(s);
    ++s.record_number;
    ++s.file_record_number;
    first = s.file_record_number == 1;
    unsigned length = 0;
    const int r = s.read_record(length);
    if (r == 2 || r == 3) {
      if (first) {
        s.stream.close();
        remove_file();
        return program_exit(s, false);
      }
      if (r == 3) {
        out_line(read_message(r));
        return program_exit(s, true);
      }
      errno = 0;
      if (!s.stream.close()) {
        out_line("\nОшибка записи на диск !"_cpv);
        std::printf("%s: %s\n", shown_name(name).c_str(), std::strerror(errno));
        return program_exit(s, true);
      }
      return std::nullopt;
    }
    if (Exit e = handle_result(s, r, length, false, actions)) return e;
  }
}

}  // namespace

int copy_tape_files(Session& s) {
  for (unsigned long i = 0; i < s.files_to_skip; ++i)
    if (Exit e = skip_tape_file(s)) return *e;
  for (unsigned long n = 0; n < s.files_to_copy; ++n)
    if (Exit e = copy_tape_file(s, "mtcopy." + std::to_string(n))) return *e;
  return program_exit(s, false);
}

}  // namespace lorvan
