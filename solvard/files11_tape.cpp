/*
 * Lists, reads, appends and initialises files on a labelled tape. A file on tape is a header
 * group, its data and a trailer group, and the functions walk the tape strictly in that order, so
 * each must leave it where the next expects it. Labels and record streams share the drive and the
 * single buffer of LabeledTape, so only one of them can be in use at a time. For writing,
 * files11_prepare must have set the tape name and format first; tape_copy_to then finds the end of
 * the volume and calls write_file_to_tape file by file. Reading goes through tape_copy_from and
 * read_file_from_tape.
 */
#include "solvard/files11_tape.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"
#include "platform/dos/file.h"
#include "platform/dos/tape_name.h"
#include "tape/controller.h"
#include "tape/error_routine.h"
#include "toolkit/screen.h"
#include "tape/strings.h"

namespace {

constexpr std::size_t kChunk = 256 * 1024;  // PC file reads and writes

const char* op_from() { return " Копирование с МЛ "_cp; }
const char* op_to() { return " Копирование на МЛ "_cp; }

void init_label(LabeledTape& tape, TapeLabel& l, int kind) {
  tape_label_init(l, *tape.drive, *tape.buffer, kind);
}

void rewind(LabeledTape& tape) { mt_command(*tape.drive, MT_CMD_REWIND, 0); }

// The HDR2 values that depend on the record format. They are kept together so that the labels and
// the record stream of a file can't disagree.
struct FileFormat {
  char format;
  int record_length;
  char carriage_control;
};
// Any letter other than 'D' gives the fixed format, so a file whose format was never set is
// written as 'F'.
FileFormat format_of(char format) {
  return format == 'D' ? FileFormat{'D', kFiles11Block, ' '}
                       : FileFormat{'F', kFiles11FixedRecord, 'M'};
}

// The same labels serve for the header and the trailer group. The block count is not among them:
// it is known only after the data and goes to write_trailer_group by itself.
FileLabels labels_of(const PcFileToCopy& file, int sequence) {
  const FileFormat f = format_of(file.record_format);
  FileLabels l;
  l.file_id = file.tape_id;
  l.sequence = sequence;
  l.record_format = f.format;
  l.block_length = kFiles11Block;
  l.record_length = f.record_length;
  l.carriage_control = f.carriage_control;
  return l;
}

// How the data phase ended. The caller needs the difference: after pc_failure the tape is still
// sound and the file gets a trailer, while after stream_failure the stream's error code decides.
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
    // Only a chunk that isn't a whole number of records is padded. For 1300 bytes, full is (1300 /
    // 512 + 1) * 512 = 1536, so 236 zeros follow and three records are written. kChunk is a
    // multiple of 512, so the padding can't run past the buffer; keep it so if the size is
    // changed.
    if (got % kFiles11FixedRecord != 0) {
      const std::size_t full = (got / kFiles11FixedRecord + 1) * kFiles11FixedRecord;
      std::fill(in.begin() + static_cast<long>(got), in.begin() + static_cast<long>(full), 0);
      got = full;
    }
    for (std::size_t at = 0; at < got; at += kFiles11FixedRecord) {
      if (record_stream_write(s, in.data() + at, kFiles11FixedRecord) < 0) return Pump::stream_failure;
    }
    // Counts the bytes read, without the padding. The bar runs in records, rounded up in the same
    // way as the total given to progress_start.
    done += static_cast<std::uint64_t>(n);
    if (tape.progress) {
      progress_set(*tape.progress,
                   static_cast<std::int64_t>((done + kFiles11FixedRecord - 1) / kFiles11FixedRecord));
    }
    // A short read counts as the end of the file. Its tail may already have been padded, so
    // reading on would put zeros in the middle of the data.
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
    // Cuts off full records until the rest fits. A line of 5000 characters in one piece gives
    // records of 2043 and 2043, and the remaining 914 are left for the code below; it counts as
    // one split line.
    for (;;) {
      const std::size_t total = pend_.size() + static_cast<std::size_t>(b - a);
      if (total <= kMax) break;
      const std::uint8_t last = b > a ? b[-1] : static_cast<std::uint8_t>(pend_.back());
      // One character too many is allowed if it is a CR, since it may belong to the line end. A
      // line of 2043 characters with CR LF thus stays one record and isn't counted as split. With
      // no new characters the last one is in pend_, which can't be empty here because the total is
      // above kMax.
      if (total == kMax + 1 && last == '\r') break;  // the CR of a CR LF, or maybe one
      const std::size_t take = kMax - pend_.size();
      // Characters kept from an earlier piece come first, so they are filled up to a full record.
      // With nothing pending the record goes out straight from the read buffer, without a copy.
      if (!pend_.empty()) {
        pend_.append(reinterpret_cast<const char*>(a), take);
        if (!emit(reinterpret_cast<const std::uint8_t*>(pend_.data()), pend_.size())) return false;
        pend_.clear();
      } else if (!emit(a, kMax)) {
        return false;
      }
      a += take;
      // split_now_ stays set until the line ends, also across pieces, so a line cut many times
      // adds one to the count.
      if (!split_now_) ++split_lines_;
      split_now_ = true;
    }
    // The line goes on in the next chunk. Its start must be copied, as the read buffer is about to
    // be overwritten.
    if (!newline) {
      pend_.append(reinterpret_cast<const char*>(a), static_cast<std::size_t>(b - a));
      return true;
    }
    bool ok;
    if (pend_.empty()) {
      if (b > a && b[-1] == '\r') --b;
      ok = emit(a, static_cast<std::size_t>(b - a));
    } else {
      // The CR is looked for after joining, because a chunk may end between CR and LF. The new
      // piece is then empty and the CR is the last character of pend_.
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
    // More than kMax characters can be pending when add() kept a CR that might have belonged to a
    // line end. No line feed followed, so that CR is ordinary data here and is written, not
    // dropped.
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

// Cuts the chunks at line feeds and leaves CRs and lines that cross a chunk to LineWriter. It
// reads to the end of the file and not to the listed size, and its progress is in bytes, unlike
// the records of pump_fixed.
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

}  // namespace

void labeled_tape_init(LabeledTape& tape, const pc::DmaBuffer& buffer, TapeDrive& drive) {
  labelled_volume_init(tape, buffer, drive);
  // A null bar is valid: the pumps and write_file_to_tape test it before use. tape_copy_to sets it
  // anew on each call.
  tape.progress = nullptr;
}

// --- names, dates, lines ---

std::string tape_file_id(std::string_view linux_name) {
  // The result is plain ASCII, so the cuts by length below can't split a character. Different
  // names can become the same identifier; tape_copy_to watches for that.
  std::string id;
  for (std::size_t i = 0; i < linux_name.size(); ++i) {
    const auto c = static_cast<unsigned char>(linux_name[i]);
    if (c >= 0x80) {
      // One '_' for a whole UTF-8 character.
      while (i + 1 < linux_name.size() && (static_cast<unsigned char>(linux_name[i + 1]) & 0xC0) == 0x80) ++i;
      id += '_';
    } else if (const char u = ascii::upper(static_cast<char>(c));
               (u >= 'A' && u <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' ||
               c == '$') {
      id += u;
    } else {
      id += '_';
    }
  }
  constexpr std::size_t kMax = 17;
  if (id.size() <= kMax) return id;
  // Too long: the base gives way so that the extension stays.
  const std::size_t dot = id.rfind('.');
  // Only an extension of up to three characters behind a non-empty base is kept.
  // "averylongfilename1.txt" has 22 characters: the base is cut to 17 - 4 = 13 and gives
  // "AVERYLONGFILE.TXT". A name with a longer extension, or whose only dot comes first, is simply
  // cut at 17.
  if (dot != std::string::npos && dot > 0 && id.size() - dot <= 4) {
    const std::string ext = id.substr(dot);
    return id.substr(0, kMax - ext.size()) + ext;
  }
  return id.substr(0, kMax);
}

char record_format_for_name(const TextExtensions& extensions, std::string_view name) {
  return extensions.is_text(name) ? 'D' : 'F';
}

// Must run before tape_copy_to, which takes the label name, the check for duplicates and the
// record format from these two fields.
void files11_prepare(PcFileToCopy& file, const TextExtensions& extensions) {
  file.tape_id = tape_file_id(file.name);
  file.record_format = record_format_for_name(extensions, file.name);
}

std::string format_catalog_line(std::string_view name, std::uint64_t units, long julian_date) {
  const std::string shown = shown_tape_text(name);
  std::string base, ext;
  split_dos_name(shown, base, ext);
  char field[16];
  std::string line;
  // The name takes 12 columns in each of the three cases, which keeps the lengths and dates
  // aligned. "README.TXT" becomes "README  .TXT"; a name too long for the columns keeps 11
  // characters and gets '~' as the twelfth.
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

// --- catalogue ---

void tape_catalog(LabeledTape& tape, CatalogWriter out, int& file_count, std::uint64_t& total_bytes) {
  file_count = 0;
  total_bytes = 0;
  TapeLabel vol;
  init_label(tape, vol, LABEL_VOLUME);
  // Without a readable volume label nothing is listed and both totals stay 0, but the tape is
  // still rewound.
  if (tape_label_read(vol) == 1) {
    out.begin();
    for (;;) {
      LabelGroup h, e;
      if (read_label_group(tape, "HDR", h) <= 0) break;
      if (skip_past_tape_mark(tape) < 0) break;
      if (read_label_group(tape, "EOF", e) <= 0) break;
      // The trailer is preferred because its label is written after the data, when the number of
      // blocks is known. HDR1 serves only when the trailer group has no first label.
      const long blocks = tape_label_block_count(e.has1 ? e.label1 : h.label1);
      char format = 'F', cc = ' ';
      int block_length = 0, record_length = 0;
      if (h.has2) tape_label_parse_file2(h.label2, format, block_length, record_length, cc);
      if (block_length <= 0) block_length = kFiles11Block;
      // Whole blocks are counted, so a part-filled last block counts in full. Three blocks of 2048
      // give 6144 bytes, shown as 12 units of 512. Without a usable HDR2 the block length is taken
      // as kFiles11Block.
      const std::uint64_t bytes = static_cast<std::uint64_t>(blocks) * static_cast<std::uint64_t>(block_length);
      // The list window is optional: the files are counted and summed without it too.
      if (out.window()) {
        out.line(format_catalog_line(tape_label_file_name(h.label1), (bytes + 511) / 512,
                                     tape_label_creation_date(h.label1)));
      }
      ++file_count;
      total_bytes += bytes;
    }
  }
  rewind(tape);
}

// --- copy from tape ---

int read_file_from_tape(LabeledTape& tape, const LabelGroup& header, const std::string& pc_dir,
                        const std::string& name, Window* progress_window) {
  const std::string shown_name = shown_tape_text(name);
  // A file without HDR2 keeps '?' and is refused below. The format and length checks come before
  // the PC file is opened, so a refused file creates nothing; they return 2 because its data is
  // still unread and the caller must skip it.
  char format = '?', cc = ' ';
  int block_length = 0, record_length = 0;
  if (header.has2) tape_label_parse_file2(header.label2, format, block_length, record_length, cc);
  if (format != 'F' && format != 'D') {
    const std::string f = shown_tape_text(std::string(1, format));
    error_box(op_from(), (std::string(" Файл "_cpv) + hot_literal(shown_name) + std::string(": формат записей "_cpv) +
                          hot_literal(f) + std::string(" не поддерживается, пропущен "_cpv)).c_str());
    return 2;
  }
  if (format == 'F' && (record_length <= 0 || record_length > kStreamMaxBlock)) {
    error_box(op_from(), (std::string(" Файл "_cpv) + hot_literal(shown_name) +
                          std::string(": недопустимая длина записи, пропущен "_cpv)).c_str());
    return 2;
  }

  std::string path = dos::tape_name_path(pc_dir, name);
  PcTarget target;
  const int opened = open_pc_target(path, existing_file_policy(), op_from(), target);
  // A skipped target returns 2 so that the caller passes over the data and goes on with the next
  // file; other failures end the whole copy.
  if (opened != PC_TARGET_OPEN) return opened == PC_TARGET_SKIP ? 2 : -1;
  show_copying(progress_window, name, kPalette.progress);

  RecordStream s;
  record_stream_init(s, *tape.drive, 'r', *tape.buffer, format, block_length, record_length);
  // With carriage control ' ' the records of a text file carry no line ends of their own, so CR LF
  // is put behind each one: a record "ABC" becomes 5 bytes. Fixed records are copied as they are.
  const bool add_crlf = format == 'D' && cc == ' ';
  static constexpr std::uint8_t kCrLf[2] = {'\r', '\n'};
  PcWriter out(target.file());
  int length = 0;
  bool written = true;
  for (;;) {
    // A null pointer ends the loop both at the end of the data and on an error. The sign of length
    // tells them apart further down, so length must not be changed in between.
    const std::uint8_t* p = record_stream_read(s, length);
    if (!p) break;
    if (!out.put(p, static_cast<std::size_t>(length)) || (add_crlf && !out.put(kCrLf, 2))) {
      written = false;
      break;
    }
  }
  // The flush comes first in the expression so that it runs even after a failed put. It can fail
  // itself, so success is known only here.
  written = out.flush() && written;
  // Taken before abandon() gives up the file, as the message is put together after that.
  const int write_error = written ? 0 : target.file().error();
  if (!written) {
    // the part written is removed: nothing that looks like the whole file is left
    target.abandon();
    error_box(op_from(), (std::string(" Ошибка записи  файла "_cpv) + hot_literal(pc_host_error(path, write_error)) +
                          std::string(", файл не скопирован "_cpv)).c_str());
    return -1;
  }
  if (length < 0) {
    target.abandon();
    error_box(op_from(), (std::string(" Файл "_cpv) + hot_literal(shown_name) + std::string(" не скопирован "_cpv)).c_str());
    // A damaged record costs only this file: 2 makes the caller skip to the tape mark and go on.
    // Other tape errors end the copy.
    return s.error == STREAM_BAD_RECORD ? 2 : -1;
  }
  if (!target.commit()) {
    error_box(op_from(), (std::string(" Ошибка записи  файла "_cpv) + hot_literal(pc_host_error(path, errno)) +
                          std::string(", файл не скопирован "_cpv)).c_str());
    return -1;
  }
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
      // 2 means that the data is still on the tape. Files that don't match or are declined keep
      // this value, so they take the same skip below as a file refused by read_file_from_tape.
      int copied = 2;
      if (name_matches(name, tbase, text) &&
          (no_confirm != 0 || confirm_file_copy(shown_tape_text(name)) == 0)) {
        copied = read_file_from_tape(tape, h, pc_dir, name, progress_window);
        if (copied < 0) {
          result = -1;
          break;
        }
      }
      // After a full copy the stream has already read to the end of the data. Skipping then as
      // well would pass over the trailer group and put the walk out of step with the labels.
      if (copied == 2 && skip_past_tape_mark(tape) < 0) {
        result = -1;
        break;
      }
      LabelGroup e;
      const int t = read_label_group(tape, "EOF", e);
      // Only a negative result is a failure. A 0 just ends the walk, here as for the header group
      // above, and leaves the result as it was.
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

namespace {

// Whether the end-of-tape marker has been passed (the controller's error register says so).
bool past_end_of_tape(LabeledTape& tape) {
  // The error register is in the upper byte of the status word, hence the shift. If the status
  // can't be read the answer is false, and the caller treats the failure as an ordinary tape
  // error.
  const int status = mt_command(*tape.drive, MT_CMD_STATUS, 0);
  return status >= 0 && ((status >> 8) & tapectl::kErEndOfTape) != 0;
}

// The file `sequence` met the end-of-tape marker: the volume is ended where that file began,
// behind the last complete one (each takes three tape marks: header group, data, trailer), so
// that it still lists and takes a smaller file. The marks go on past the marker, as a drive
// allows for closing a volume.
int end_volume_before_file(LabeledTape& tape, const PcFileToCopy& pc_file, int sequence) {
  const int r = close_volume_at_file(tape, sequence, kClosingMarks);
  // MT_ERR_EOT is expected here, since the closing marks may lie behind the marker; it doesn't
  // count as a failure to close. Both ways out give -1, so the batch stops even when the volume
  // was closed well.
  if (r < 0 && r != MT_ERR_EOT) {
    error_box(op_to(), mt_error_text(*tape.drive, r));
    return -1;
  }
  error_box(op_to(), (std::string(" Файл "_cpv) + hot_literal(pc_file.shown) + std::string(" не поместился на МЛ "_cpv)).c_str());
  return -1;
}

}  // namespace

int write_file_to_tape(LabeledTape& tape, const PcFileToCopy& pc_file, int sequence) {
  const std::string& shown = pc_file.shown;
  const std::uint64_t size = pc_file.size;
  const FileLabels labels = labels_of(pc_file, sequence);
  const FileFormat f = format_of(pc_file.record_format);

  // The source is opened and its length checked before the header group is written, so a file that
  // fails here leaves no labels behind.
  dos::File file = open_pc_source(pc_file.path, op_to());
  if (!file.is_open()) return -1;
  if (f.format == 'F') {
    // Four records of 512 fill one block of 2048: 5000 bytes make 10 records and (10 + 3) / 4 = 3
    // blocks. A text file's block count isn't known in advance; if it grows too large, the stream
    // reports STREAM_TOO_MANY_BLOCKS while writing.
    const std::uint64_t records = (size + kFiles11FixedRecord - 1) / kFiles11FixedRecord;
    if ((records + 3) / 4 > static_cast<std::uint64_t>(kLabelMaxBlockCount)) {
      error_box(op_to(), " Файл длиннее 999999 блоков "_cp);
      return -1;
    }
  }

  if (write_header_group(tape, labels, op_to()) < 0) {
    if (past_end_of_tape(tape)) return end_volume_before_file(tape, pc_file, sequence);
    // A spoilt copy of a label may be on the tape: the volume ends where the file was to begin,
    // so it reads as before and takes the next append.
    close_volume_at_file(tape, sequence, kClosingMarks);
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
  // The last block is usually part-filled and still in the buffer. It must be flushed before the
  // trailer group, which comes behind the data and carries the block count.
  if (pumped == Pump::ok && record_stream_flush(s) < 0) pumped = Pump::stream_failure;
  file.close();
  // A driver failure other than Esc leaves the tape in doubt: only the closing marks are tried.
  // Esc, a full block count and PC-side failures leave it sound: the file gets its trailer.
  const bool tape_failed = pumped == Pump::stream_failure && s.error != MT_ERR_ESC &&
                           s.error != STREAM_TOO_MANY_BLOCKS;
  if (tape_failed) {
    if (s.error == MT_ERR_EOT || past_end_of_tape(tape)) return end_volume_before_file(tape, pc_file, sequence);
    close_volume_after_failure(tape);
    return -1;
  }
  // Also reached after Esc or a PC-side failure: the count is that of the blocks written so far,
  // so the labels match the tape. The file is reported as incomplete only afterwards.
  if (write_trailer_group(tape, labels, static_cast<long>(record_stream_block_count(s)), op_to()) < 0) {
    if (past_end_of_tape(tape)) return end_volume_before_file(tape, pc_file, sequence);
    close_volume_after_failure(tape);
    return -1;
  }
  if (pumped != Pump::ok) {
    error_box(op_to(), (std::string(" Файл "_cpv) + hot_literal(shown) + std::string(" записан на МЛ не полностью "_cpv)).c_str());
    return -1;
  }
  // Split lines are reported, but the file still counts as written.
  if (split_lines > 0) {
    char count[24];
    std::snprintf(count, sizeof count, "%d", split_lines);
    error_box(op_to(), (std::string(" Файл "_cpv) + hot_literal(shown) + std::string(": длинных строк разделено - "_cpv) +
                        count + " ").c_str());
  }
  return 1;
}

int tape_copy_to(LabeledTape& tape, const std::vector<PcFileToCopy>& files, int no_confirm,
                 ProgressBar* progress) {
  tape.progress = progress;
  tape.has_label4 = 1;
  tape.volume_open = false;
  int sequence = 0;
  std::set<std::string> on_tape;
  // Leaves the tape where the next file goes, sets the sequence number for it and collects the
  // names already recorded. Without that position nothing is written.
  if (find_end_of_volume(tape, sequence, &on_tape, op_to()) < 0) return -1;
  int written = 0;
  bool failed = false;
  for (const PcFileToCopy& f : files) {
    if (failed) break;
    if (no_confirm == 0 && confirm_file_copy(f.shown) != 0) continue;
    // The names of this batch join those from the tape, so two PC files shortened to the same
    // identifier are noticed as well. This only gives a message; the file is still written.
    if (!on_tape.insert(f.tape_id).second) {
      error_box(op_to(), (std::string(" Имя "_cpv) + hot_literal(f.tape_id) + std::string(" уже есть на МЛ: файл "_cpv) +
                          hot_literal(f.shown) + std::string(" записан под тем же именем "_cpv)).c_str());
    }
    if (write_file_to_tape(tape, f, sequence) < 0) {
      failed = true;
    } else {
      ++written;
      // Advances only after a file is written, so declined files leave no gap in the numbers.
      // end_volume_before_file also relies on this number to find where the file began.
      ++sequence;
    }
  }
  // Reached after a failed file as well as after the last one, and also when all the files were
  // declined, in which case the result is 0.
  close_volume(tape, op_to());
  return failed ? -1 : written;
}

// --- initialisation ---

int tape_initialize(LabeledTape& tape) { return write_empty_volume(tape, "PC", " Инициализация МЛ "_cp); }
