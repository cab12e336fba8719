// R and W: the tape to an image file and back. The image holds, for each record, its length
// in decimal and a line feed, then the raw bytes; a tape mark is the line "0".
#include <cerrno>
#include <charconv>
#include <cstring>

#include "lorvan/lorvan.h"
#include "platform/console/cp866.h"

namespace lorvan {

namespace {

// The length line and the bytes of one record. A record that moved no bytes (a bad block
// without data) cannot be held: its line would read "0", a tape mark that the tape does not hold.
// It is named, and the run ends with code 1.
Exit put_record(Session& s, unsigned length) {
  if (length == 0) {
    out(format("\nЗапись %lu без данных не записана в образ"_cp, s.record_number));
    s.lost = true;
    return std::nullopt;
  }
  char line[16];
  char* end = std::to_chars(line, line + sizeof line - 1, length).ptr;
  *end++ = '\n';
  if (Exit e = write_to_file(s, line, static_cast<std::size_t>(end - line))) return e;
  return write_to_file(s, s.buffer->data(), length);
}

void write_closing_marks(Session& s) {
  s.op(kOpWriteMark, 1);
  s.op(kOpWriteMark, 1);
}

}  // namespace

int read_image(Session& s) {
  if (Exit e = open_stream(s, s.file_name, "wb")) return *e;
  const ResultActions actions{
      .take_record = [&](unsigned length) { return put_record(s, length); },
      .keeps_data = true,
  };
  return read_tape(s, actions, [&] { return write_to_file(s, "0\n", 2); });
}

int write_image(Session& s) {
  if (Exit e = open_stream(s, s.file_name, "rb")) return *e;
  std::FILE* image = s.stream.get();
  for (;;) {
    if (break_requested()) return on_ctrl_break(s);
    ++s.record_number;
    unsigned length = 0;
    const ImageLine line = next_image_length(image, length);
    if (line == ImageLine::end) break;
    bool bad = line != ImageLine::record;
    if (!bad && length > 0 && fread_unlocked(s.buffer->data(), 1, length, image) != length) bad = true;
    if (bad) {
      // A line that is no length, or fewer bytes than it promised: stop rather than write
      // stale bytes or a false tape mark.
      const int err = errno;
      const bool read_error = line == ImageLine::read_error || std::ferror(image) != 0;
      show_record_number(s);
      out_line(read_error ? "\nОшибка чтения с диска !"_cpv : "\nОшибка в файле образа"_cpv);
      if (read_error) std::printf("%s: %s\n", shown_name(s.file_name).c_str(), std::strerror(err));
      write_closing_marks(s);
      return program_exit(s, true);
    }

    const int r = length == 0 ? s.op(kOpWriteMark, 1) : s.op(kOpWrite, length);
    if (r == 3) {
      // The end of tape: the image did not fit. End what was written with the closing marks.
      out_line(write_message(r));
      write_closing_marks(s);
      return program_exit(s, true);
    }
    if (Exit e = handle_result(s, r, length, true, {})) return *e;
  }
  write_closing_marks(s);
  return program_exit(s, !s.host_error.empty());
}

}  // namespace lorvan
