#include "solvard/files11_tape.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/dos/file.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/strings.h"
#include "toolkit/boxes.h"
#include "toolkit/screen.h"

namespace {

constexpr std::size_t kChunk = 256 * 1024;  // PC file reads and writes

const char* op_from() { return " Копирование с МЛ "_cp; }
const char* op_to() { return " Копирование на МЛ "_cp; }

void init_label(LabeledTape& tape, TapeLabel& l, int kind) {
  tape_label_init(l, *tape.drive, *tape.buffer, kind);
}

int write_marks(LabeledTape& tape, int count, const char* operation) {
  const int r = mt_command(*tape.drive, MT_CMD_WRITE_TM, count);
  if (r < 0) {
    error_box(operation, mt_error_text(*tape.drive, r));
    return -1;
  }
  return 1;
}

void rewind(LabeledTape& tape) { mt_command(*tape.drive, MT_CMD_REWIND, 0); }

int ask(std::string_view text) {
  return confirm_show(confirm_new(title_init(text, 0x7E, 0x70), FRAME_DOUBLE, 0x70, 0x7F, 0x2F,
                                  0x20, 0x2E, 0x2E, "Окно подтверждения"_cp));
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Writes the label built by `build` with the given kind; 1 or -1.
template <typename Build>
int put_label(LabeledTape& tape, int kind, Build build) {
  TapeLabel l;
  init_label(tape, l, kind);
  build(l);
  return tape_label_write(l);
}

struct FileFormat {
  char format;
  int record_length;
  char carriage_control;
};
FileFormat format_of(char format) {
  return format == 'D' ? FileFormat{'D', kFiles11Block, ' '}
                       : FileFormat{'F', kFiles11FixedRecord, 'M'};
}

int write_trailer(LabeledTape& tape, const std::string& id, int sequence, long blocks,
                  const FileFormat& f) {
  const dos::DateTime now = tape.clock();
  if (write_marks(tape, 1, op_to()) < 0) return -1;
  if (put_label(tape, LABEL_FILE1, [&](TapeLabel& l) {
        tape_label_build_file1(l, "EOF", id, "PC", sequence, blocks, now);
      }) < 0)
    return -1;
  if (put_label(tape, LABEL_FILE2, [&](TapeLabel& l) {
        tape_label_build_file2(l, "EOF", f.format, kFiles11Block, f.record_length,
                               f.carriage_control);
      }) < 0)
    return -1;
  if (put_label(tape, LABEL_FILE3, [&](TapeLabel& l) { tape_label_build_file3(l, "EOF"); }) < 0)
    return -1;
  return write_marks(tape, 1, op_to());
}

// After a tape failure: the closing tape marks are tried (their failure is not shown again).
void close_after_tape_failure(LabeledTape& tape) {
  mt_command(*tape.drive, MT_CMD_WRITE_TM, 2);
  tape.volume_open = false;
}

enum class Pump { ok, pc_failure, stream_failure };

Pump pump_fixed(LabeledTape& tape, dos::File& file, RecordStream& s, std::uint64_t size) {
  std::vector<std::uint8_t> in(kChunk);
  std::uint64_t done = 0;
  while (done < size) {
    const std::int64_t n = file.read(in.data(), in.size());
    if (n < 0) {
      error_box(op_to(), " Ошибка чтения файла "_cp);
      return Pump::pc_failure;
    }
    if (n == 0) break;  // the file got shorter since it was listed
    std::size_t got = static_cast<std::size_t>(n);
    if (got % kFiles11FixedRecord != 0) {
      const std::size_t full = (got / kFiles11FixedRecord + 1) * kFiles11FixedRecord;
      std::fill(in.begin() + static_cast<long>(got), in.begin() + static_cast<long>(full), 0);
      got = full;
    }
    for (std::size_t at = 0; at < got; at += kFiles11FixedRecord) {
      if (record_stream_write(s, in.data() + at, kFiles11FixedRecord) < 0) return Pump::stream_failure;
    }
    done += static_cast<std::uint64_t>(n);
    if (tape.progress) {
      progress_set(*tape.progress,
                   static_cast<std::int64_t>((done + kFiles11FixedRecord - 1) / kFiles11FixedRecord));
    }
    if (static_cast<std::size_t>(n) < in.size()) break;
  }
  return Pump::ok;
}

// Text lines (CR LF or LF) as 'D' records; longer lines are split into records of
// kFiles11MaxLine characters, and the number of lines split is counted.
class LineWriter {
 public:
  explicit LineWriter(RecordStream& s) : s_(s) {}

  // One piece of a line; `newline` when the line ends behind it.
  bool add(const std::uint8_t* a, const std::uint8_t* b, bool newline) {
    for (;;) {
      const std::size_t total = pend_.size() + static_cast<std::size_t>(b - a);
      if (total <= kMax) break;
      const std::uint8_t last = b > a ? b[-1] : static_cast<std::uint8_t>(pend_.back());
      if (total == kMax + 1 && last == '\r') break;  // the CR of a CR LF, or maybe one
      const std::size_t take = kMax - pend_.size();
      if (!pend_.empty()) {
        pend_.append(reinterpret_cast<const char*>(a), take);
        if (!emit(reinterpret_cast<const std::uint8_t*>(pend_.data()), pend_.size())) return false;
        pend_.clear();
      } else if (!emit(a, kMax)) {
        return false;
      }
      a += take;
      if (!split_now_) ++split_lines_;
      split_now_ = true;
    }
    if (!newline) {
      pend_.append(reinterpret_cast<const char*>(a), static_cast<std::size_t>(b - a));
      return true;
    }
    bool ok;
    if (pend_.empty()) {
      if (b > a && b[-1] == '\r') --b;
      ok = emit(a, static_cast<std::size_t>(b - a));
    } else {
      pend_.append(reinterpret_cast<const char*>(a), static_cast<std::size_t>(b - a));
      if (pend_.back() == '\r') pend_.pop_back();
      ok = emit(reinterpret_cast<const std::uint8_t*>(pend_.data()), pend_.size());
      pend_.clear();
    }
    split_now_ = false;
    return ok;
  }

  // The last line when the file does not end in a line feed.
  bool finish() {
    while (pend_.size() > kMax) {
      if (!emit(reinterpret_cast<const std::uint8_t*>(pend_.data()), kMax)) return false;
      pend_.erase(0, kMax);
      if (!split_now_) ++split_lines_;
      split_now_ = true;
    }
    if (pend_.empty()) return true;
    const bool ok = emit(reinterpret_cast<const std::uint8_t*>(pend_.data()), pend_.size());
    pend_.clear();
    return ok;
  }

  int split_lines() const { return split_lines_; }

 private:
  static constexpr std::size_t kMax = kFiles11MaxLine;
  bool emit(const std::uint8_t* p, std::size_t n) {
    return record_stream_write(s_, p, static_cast<int>(n)) > 0;
  }
  RecordStream& s_;
  std::string pend_;
  bool split_now_ = false;
  int split_lines_ = 0;
};

Pump pump_text(LabeledTape& tape, dos::File& file, RecordStream& s, int& split_lines) {
  std::vector<std::uint8_t> in(kChunk);
  LineWriter lines(s);
  std::uint64_t done = 0;
  for (;;) {
    const std::int64_t n = file.read(in.data(), in.size());
    if (n < 0) {
      error_box(op_to(), " Ошибка чтения файла "_cp);
      split_lines = lines.split_lines();
      return Pump::pc_failure;
    }
    if (n == 0) break;
    const std::uint8_t* p = in.data();
    const std::uint8_t* end = p + n;
    while (p < end) {
      const auto* nl = static_cast<const std::uint8_t*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (!lines.add(p, nl ? nl : end, nl != nullptr)) return Pump::stream_failure;
      p = nl ? nl + 1 : end;
    }
    done += static_cast<std::uint64_t>(n);
    if (tape.progress) progress_set(*tape.progress, static_cast<std::int64_t>(done));
  }
  split_lines = lines.split_lines();
  return lines.finish() ? Pump::ok : Pump::stream_failure;
}

bool exists_here(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// " Копирование файла " and the name right-aligned in 12 columns (a longer one whole).
void show_copying(Window* w, std::string_view name) {
  if (!w) return;
  MouseHidden hidden;
  std::string field = shown_tape_text(name);
  if (field.size() < 12) field.insert(0, 12 - field.size(), ' ');
  conio::textattr(0x31);
  put_text_clipped(*w, 2, 1, std::string(" Копирование файла "_cpv) + field, 0);
}

// Output to the PC file through a large buffer.
class PcWriter {
 public:
  explicit PcWriter(dos::File& f) : f_(f) { buf_.reserve(kChunk + 8192); }
  bool put(const std::uint8_t* p, std::size_t n) {
    buf_.insert(buf_.end(), p, p + n);
    return buf_.size() < kChunk || flush();
  }
  bool flush() {
    if (buf_.empty()) return true;
    const bool ok = f_.write(buf_.data(), buf_.size()) == static_cast<std::int64_t>(buf_.size());
    buf_.clear();
    return ok;
  }

 private:
  dos::File& f_;
  std::vector<std::uint8_t> buf_;
};

}  // namespace

void labeled_tape_init(LabeledTape& tape, const pc::DmaBuffer& buffer, TapeDrive& drive) {
  tape.buffer = &buffer;
  tape.drive = &drive;
  tape.progress = nullptr;
  tape.has_label4 = 1;
  tape.volume_open = false;
}

// --- names, dates, lines ---

std::string shown_tape_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return out;
}

std::string tape_file_id(std::string_view linux_name) {
  std::string id;
  for (std::size_t i = 0; i < linux_name.size(); ++i) {
    const auto c = static_cast<unsigned char>(linux_name[i]);
    if (c >= 0x80) {
      // One '_' for a whole UTF-8 character.
      while (i + 1 < linux_name.size() && (static_cast<unsigned char>(linux_name[i + 1]) & 0xC0) == 0x80) ++i;
      id += '_';
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_' || c == '$') {
      id += static_cast<char>(c);
    } else if (c >= 'a' && c <= 'z') {
      id += static_cast<char>(c - 'a' + 'A');
    } else {
      id += '_';
    }
  }
  constexpr std::size_t kMax = 17;
  if (id.size() <= kMax) return id;
  // Too long: the base gives way so that the extension stays.
  const std::size_t dot = id.rfind('.');
  if (dot != std::string::npos && dot > 0 && id.size() - dot <= 4) {
    const std::string ext = id.substr(dot);
    return id.substr(0, kMax - ext.size()) + ext;
  }
  return id.substr(0, kMax);
}

char record_format_for_name(const LabeledTape& tape, std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 'F';
  const std::string ext = upper_ascii(name.substr(dot + 1));
  for (int i = 0; i < tape.text_word_count; ++i) {
    if (tape.text_words[i] && upper_ascii(tape.text_words[i]) == ext) return 'D';
  }
  return 'F';
}

void split_dos_name(std::string_view name, std::string& base, std::string& ext) {
  const std::size_t dot = name.find('.');
  base = std::string(name.substr(0, dot));
  ext = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

void split_template(std::string_view tmpl, std::string& base, std::string& ext) {
  const std::size_t blank = tmpl.find(' ');
  if (blank != std::string_view::npos) tmpl = tmpl.substr(0, blank);
  if (tmpl.find('.') != std::string_view::npos) {
    split_dos_name(tmpl, base, ext);
    return;
  }
  base = std::string(tmpl);
  ext = !tmpl.empty() && tmpl.back() == '*' ? "*" : "";
}

bool name_matches(std::string_view name, const std::string& tmpl_base, const std::string& tmpl_ext) {
  std::string base, ext;
  split_dos_name(name, base, ext);
  return wildcard_mismatch(base, tmpl_base) == 0 && wildcard_mismatch(ext, tmpl_ext) == 0;
}

void decode_julian_date(long value, int& year, int& month, int& day) {
  year = static_cast<int>(value / 1000);
  int doy = static_cast<int>(value % 1000);
  const int full = year + 1900;
  const bool leap = (full % 4 == 0 && full % 100 != 0) || full % 400 == 0;
  const int lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  month = 0;
  day = 0;
  if (doy < 1 || doy > (leap ? 366 : 365)) return;
  for (int m = 0; m < 12; ++m) {
    if (doy <= lengths[m]) {
      month = m + 1;
      day = doy;
      return;
    }
    doy -= lengths[m];
  }
}

std::string format_catalog_line(std::string_view name, std::uint64_t units, long julian_date) {
  const std::string shown = shown_tape_text(name);
  std::string base, ext;
  split_dos_name(shown, base, ext);
  char field[16];
  std::string line;
  if (base.size() <= 8 && ext.size() <= 3 && ext.find('.') == std::string::npos) {
    std::snprintf(field, sizeof field, "%-8s.%-3s", base.c_str(), ext.c_str());
    line = field;
  } else if (shown.size() <= 12) {
    std::snprintf(field, sizeof field, "%-12s", shown.c_str());
    line = field;
  } else {
    line = shown.substr(0, 11) + "~";
  }
  int year = 0, month = 0, day = 0;
  decode_julian_date(julian_date, year, month, day);
  char rest[48];
  std::snprintf(rest, sizeof rest, "%8llu    %02d/%02d/%02d", static_cast<unsigned long long>(units),
                day, month, year % 100);
  return line + rest;
}

// --- labels of one file ---

int read_label_group(LabeledTape& tape, std::string_view prefix, LabelGroup& group) {
  group = LabelGroup{};
  init_label(tape, group.label1, LABEL_FILE1);
  init_label(tape, group.label2, LABEL_FILE2);
  init_label(tape, group.label3, LABEL_FILE3);
  init_label(tape, group.label4, LABEL_FILE4);
  const bool header = prefix == "HDR";
  TapeLabel l;
  init_label(tape, l, LABEL_FILE1);
  int r = tape_label_read(l);
  if (r == LABEL_TAPE_MARK) return 0;
  if (r < 0) return -1;
  if (header && tape_label_id(l) != "HDR1") {
    error_box(" Чтение заголовка "_cp, " Нет метки HDR1 "_cp);
    return -1;
  }
  // A group holds at most HDR1-HDR9 and nine user labels; more is not a label group.
  for (int n = 0; n < 24; ++n) {
    const std::string_view id = tape_label_id(l);
    if (id.substr(0, 3) == prefix) {
      switch (id[3]) {
        case '1': group.label1.image = l.image, group.has1 = true; break;
        case '2': group.label2.image = l.image, group.has2 = true; break;
        case '3': group.label3.image = l.image, group.has3 = true; break;
        case '4': group.label4.image = l.image, group.has4 = true; break;
        default: break;
      }
    }
    if (header && n == 0 && tape_label_file_seq(l) == 0) return 0;
    init_label(tape, l, LABEL_FILE4);
    r = tape_label_read(l);
    if (r == LABEL_TAPE_MARK) {
      tape.has_label4 = group.has4 ? 1 : 0;
      return 1;
    }
    if (r < 0) return -1;
  }
  error_box(" Чтение заголовка "_cp, " EOF вместо метки файла "_cp);
  return -1;
}

int skip_past_tape_mark(LabeledTape& tape) {
  const int r = mt_command(*tape.drive, MT_CMD_SKIP_FILES_FWD, 1);
  if (r < 0) {
    error_box(" Файлы МЛ "_cp, mt_error_text(*tape.drive, r));
    return -1;
  }
  return 1;
}

namespace {

int find_end(LabeledTape& tape, int& sequence, std::set<std::string>* names) {
  sequence = 1;
  TapeLabel vol;
  init_label(tape, vol, LABEL_VOLUME);
  if (tape_label_read(vol) < 0) return -1;
  for (;;) {
    LabelGroup h;
    const int r = read_label_group(tape, "HDR", h);
    if (r < 0) return -1;
    if (r == 0) {
      // Back over the tape mark or the empty volume's HDR1: the next file goes there.
      const int back = mt_command(*tape.drive, MT_CMD_SPACE_REV, 1);
      if (back < 0 && back != MT_ERR_EOF) {  // passing the tape mark is reported as such
        error_box(" Файлы МЛ "_cp, mt_error_text(*tape.drive, back));
        return -1;
      }
      return 1;
    }
    if (names) names->insert(tape_label_file_name(h.label1));
    if (skip_past_tape_mark(tape) < 0) return -1;
    LabelGroup e;
    const int t = read_label_group(tape, "EOF", e);
    if (t < 0) return -1;
    if (t == 0) {
      error_box(op_to(), " Последний файл МЛ не закрыт метками EOF "_cp);
      return -1;
    }
    ++sequence;
  }
}

}  // namespace

int find_end_of_volume(LabeledTape& tape, int& sequence) { return find_end(tape, sequence, nullptr); }

// --- catalogue ---

void tape_catalog(LabeledTape& tape, Window* list, int& file_count, std::uint64_t& total_bytes) {
  file_count = 0;
  total_bytes = 0;
  TapeLabel vol;
  init_label(tape, vol, LABEL_VOLUME);
  if (tape_label_read(vol) == 1) {
    if (list) {
      list->draw();
      conio::window(list->left, list->top, list->right, list->bottom);
      conio::gotoxy(1, 1);
    }
    for (;;) {
      LabelGroup h, e;
      if (read_label_group(tape, "HDR", h) <= 0) break;
      if (skip_past_tape_mark(tape) < 0) break;
      if (read_label_group(tape, "EOF", e) <= 0) break;
      const long blocks = tape_label_block_count(e.has1 ? e.label1 : h.label1);
      char format = 'F', cc = ' ';
      int block_length = 0, record_length = 0;
      if (h.has2) tape_label_parse_file2(h.label2, format, block_length, record_length, cc);
      if (block_length <= 0) block_length = kFiles11Block;
      const std::uint64_t bytes = static_cast<std::uint64_t>(blocks) * static_cast<std::uint64_t>(block_length);
      if (list) {
        MouseHidden hidden;
        const std::string line = format_catalog_line(tape_label_file_name(h.label1), (bytes + 511) / 512,
                                                     tape_label_creation_date(h.label1));
        put_text_attr_eol(*list, line);
        conio::cputs("\n\r");
      }
      ++file_count;
      total_bytes += bytes;
    }
  }
  rewind(tape);
}

// --- copy from tape ---

int confirm_file_copy(LabeledTape&, std::string_view shown_name) {
  return ask(std::string(" Копировать файл: "_cpv) + std::string(shown_name)) == 0 ? 0 : 1;
}

int read_file_from_tape(LabeledTape& tape, const LabelGroup& header, const std::string& pc_dir,
                        const std::string& name, Window* progress_window) {
  const std::string shown_name = shown_tape_text(name);
  char format = '?', cc = ' ';
  int block_length = 0, record_length = 0;
  if (header.has2) tape_label_parse_file2(header.label2, format, block_length, record_length, cc);
  if (format != 'F' && format != 'D') {
    const std::string f = shown_tape_text(std::string(1, format));
    error_box(op_from(), (std::string(" Файл "_cpv) + shown_name + std::string(": формат записей "_cpv) +
                          f + std::string(" не поддерживается, пропущен "_cpv)).c_str());
    return 2;
  }
  if (format == 'F' && (record_length <= 0 || record_length > kStreamMaxBlock)) {
    error_box(op_from(), (std::string(" Файл "_cpv) + shown_name +
                          std::string(": недопустимая длина записи, пропущен "_cpv)).c_str());
    return 2;
  }

  std::string path = dos::tape_name_path(pc_dir, name);
  if (exists_here(path)) {
    const std::string shown_path = dos::linux_name_to_cp866(path);
    if (ask(std::string(" Файл: "_cpv) + shown_path + std::string(" уже существует, копировать ?"_cpv)) != 0) {
      return 2;
    }
    std::vector<char> buffer(std::max<std::size_t>(256, shown_path.size() + 1), '\0');
    std::memcpy(buffer.data(), shown_path.data(), shown_path.size());
    if (inputbox_show(inputbox_new(title_init(" Введите новое имя файла "_cpv, 0x7E, 0x70), buffer.data(),
                                   static_cast<int>(buffer.size()), FRAME_DOUBLE, 0x70, 0x7F, 0x1F, 0x30,
                                   0x2F, 0x20, 0x2E, 0x2E, "Окно ввода"_cp)) != 0) {
      return 2;
    }
    const std::string edited(buffer.data());
    if (edited != shown_path) path = cp866::to_utf8(edited);
  }

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_box(op_from(), (std::string(" Ошибка создания файла "_cpv) + dos::linux_name_to_cp866(path)).c_str());
    return -1;
  }
  dos::File file = dos::File::adopt(fd);
  show_copying(progress_window, name);

  RecordStream s;
  record_stream_init(s, *tape.drive, 'r', *tape.buffer, format, block_length, record_length);
  const bool add_crlf = format == 'D' && cc == ' ';
  static const std::uint8_t kCrLf[2] = {'\r', '\n'};
  PcWriter out(file);
  int length = 0;
  bool written = true;
  for (;;) {
    const std::uint8_t* p = record_stream_read(s, length);
    if (!p) break;
    if (!out.put(p, static_cast<std::size_t>(length)) || (add_crlf && !out.put(kCrLf, 2))) {
      written = false;
      break;
    }
  }
  written = out.flush() && written;
  written = file.close() && written;
  if (!written) {
    error_box(op_from(), " Ошибка записи  файла "_cp);
    return -1;
  }
  if (length < 0) return s.error == STREAM_BAD_RECORD ? 2 : -1;
  return 1;
}

int tape_copy_from(LabeledTape& tape, const char* tmpl, int no_confirm, const std::string& pc_dir,
                   Window* progress_window) {
  int result = 1;
  TapeLabel vol;
  init_label(tape, vol, LABEL_VOLUME);
  if (tape_label_read(vol) == 1) {
    std::string tbase, text;
    split_template(tmpl ? tmpl : "", tbase, text);
    for (;;) {
      LabelGroup h;
      const int r = read_label_group(tape, "HDR", h);
      if (r < 0) result = -1;
      if (r <= 0) break;
      const std::string name = tape_label_file_name(h.label1);
      int copied = 2;
      if (name_matches(name, tbase, text) &&
          (no_confirm != 0 || confirm_file_copy(tape, shown_tape_text(name)) == 0)) {
        copied = read_file_from_tape(tape, h, pc_dir, name, progress_window);
        if (copied < 0) {
          result = -1;
          break;
        }
      }
      if (copied == 2 && skip_past_tape_mark(tape) < 0) {
        result = -1;
        break;
      }
      LabelGroup e;
      const int t = read_label_group(tape, "EOF", e);
      if (t < 0) result = -1;
      if (t <= 0) break;
    }
  } else {
    result = -1;
  }
  if (progress_window) progress_window->draw();
  rewind(tape);
  return result;
}

// --- copy to tape ---

int write_file_to_tape(LabeledTape& tape, const std::string& pc_dir, const char* name,
                       std::uint64_t size, int sequence) {
  const std::string path = pc_dir.empty() ? std::string(name) : pc_dir + "/" + name;
  const std::string shown = dos::linux_name_to_cp866(name);
  const std::string id = tape_file_id(name);
  const FileFormat f = format_of(record_format_for_name(tape, name));

  dos::File file = dos::open(path, dos::OpenMode::read);
  if (!file.is_open()) {
    error_box(op_to(), " Ошибка открытия файла "_cp);
    return -1;
  }
  if (f.format == 'F') {
    const std::uint64_t records = (size + kFiles11FixedRecord - 1) / kFiles11FixedRecord;
    if ((records + 3) / 4 > static_cast<std::uint64_t>(kLabelMaxBlockCount)) {
      error_box(op_to(), " Файл длиннее 999999 блоков "_cp);
      return -1;
    }
  }

  tape.volume_open = true;
  const dos::DateTime now = tape.clock();
  const bool labels_ok =
      put_label(tape, LABEL_FILE1, [&](TapeLabel& l) {
        tape_label_build_file1(l, "HDR", id, "PC", sequence, 0, now);
      }) > 0 &&
      put_label(tape, LABEL_FILE2, [&](TapeLabel& l) {
        tape_label_build_file2(l, "HDR", f.format, kFiles11Block, f.record_length, f.carriage_control);
      }) > 0 &&
      put_label(tape, LABEL_FILE3, [&](TapeLabel& l) { tape_label_build_file3(l, "HDR"); }) > 0 &&
      write_marks(tape, 1, op_to()) > 0;
  if (!labels_ok) {
    close_after_tape_failure(tape);
    return -1;
  }
  if (tape.progress) {
    progress_start(*tape.progress, shown.c_str(),
                   static_cast<std::int64_t>(f.format == 'F' ? (size + kFiles11FixedRecord - 1) / kFiles11FixedRecord
                                                             : size));
  }

  RecordStream s;
  record_stream_init(s, *tape.drive, 'w', *tape.buffer, f.format, kFiles11Block, f.record_length);
  int split_lines = 0;
  Pump pumped = f.format == 'F' ? pump_fixed(tape, file, s, size) : pump_text(tape, file, s, split_lines);
  if (pumped == Pump::ok && record_stream_flush(s) < 0) pumped = Pump::stream_failure;
  file.close();
  // A driver failure other than Esc leaves the tape in doubt: only the closing marks are tried.
  // Esc, a full block count and PC-side failures leave it sound: the file gets its trailer.
  const bool tape_failed = pumped == Pump::stream_failure && s.error != MT_ERR_ESC &&
                           s.error != STREAM_TOO_MANY_BLOCKS;
  if (tape_failed) {
    close_after_tape_failure(tape);
    return -1;
  }
  if (write_trailer(tape, id, sequence, static_cast<long>(record_stream_block_count(s)), f) < 0) {
    close_after_tape_failure(tape);
    return -1;
  }
  if (pumped != Pump::ok) {
    error_box(op_to(), (std::string(" Файл "_cpv) + shown + std::string(" записан на МЛ не полностью "_cpv)).c_str());
    return -1;
  }
  if (split_lines > 0) {
    char count[24];
    std::snprintf(count, sizeof count, "%d", split_lines);
    error_box(op_to(), (std::string(" Файл "_cpv) + shown + std::string(": длинных строк разделено - "_cpv) +
                        count + " ").c_str());
  }
  return 1;
}

int tape_copy_to(LabeledTape& tape, const std::string& pc_dir, const char* const* names,
                 const std::uint64_t* sizes, int count, const std::uint16_t* marks, int no_confirm,
                 const char* const* words, int word_count, ProgressBar* progress) {
  tape.text_words = words;
  tape.text_word_count = word_count;
  tape.progress = progress;
  tape.has_label4 = 1;
  tape.volume_open = false;
  int sequence = 0;
  std::set<std::string> on_tape;
  if (find_end(tape, sequence, &on_tape) < 0) return -1;
  int written = 0;
  bool failed = false;
  for (int i = 0; i < count && !failed; ++i) {
    if (marks[i] != 0) continue;
    const std::string shown = dos::linux_name_to_cp866(names[i]);
    if (no_confirm == 0 && confirm_file_copy(tape, shown) != 0) continue;
    const std::string id = tape_file_id(names[i]);
    if (!on_tape.insert(id).second) {
      error_box(op_to(), (std::string(" Имя "_cpv) + id + std::string(" уже есть на МЛ: файл "_cpv) + shown +
                          std::string(" записан под тем же именем "_cpv)).c_str());
    }
    if (write_file_to_tape(tape, pc_dir, names[i], sizes[i], sequence) < 0) {
      failed = true;
    } else {
      ++written;
      ++sequence;
    }
  }
  if (tape.volume_open) {
    write_marks(tape, 2, op_to());
    tape.volume_open = false;
  }
  return failed ? -1 : written;
}

// --- initialisation ---

int tape_initialize(LabeledTape& tape) {
  const dos::DateTime now = tape.clock();
  const auto file1 = [&](const char* id) {
    return put_label(tape, LABEL_FILE1, [&](TapeLabel& l) {
      tape_label_build_file1(l, id, "       ", "PC", 0, 0, now);
    });
  };
  const auto file2 = [&](const char* id) {
    return put_label(tape, LABEL_FILE2, [&](TapeLabel& l) { tape_label_build_file2(l, id, 'F', 0, 0, 'M'); });
  };
  if (put_label(tape, LABEL_VOLUME, [](TapeLabel& l) { tape_label_build_vol1(l, "PC"); }) < 0) return -1;
  if (file1("HDR") < 0 || file2("HDR") < 0) return -1;
  if (write_marks(tape, 2, " Инициализация МЛ "_cp) < 0) return -1;
  if (file1("EOF") < 0 || file2("EOF") < 0) return -1;
  return write_marks(tape, 2, " Инициализация МЛ "_cp);
}
