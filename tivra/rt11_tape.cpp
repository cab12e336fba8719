#include "tivra/rt11_tape.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lador/checksum.h"
#include "lador/pc_transfer.h"
#include "platform/console/cp866.h"
#include "platform/dos/file.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/names.h"
#include "toolkit/catalog_writer.h"
#include "toolkit/screen.h"

namespace {

constexpr const char* kVolumeId = "TIVRAA";
constexpr const char* kOwner = "D%B VARDO    ";
constexpr const char* kSystemCode = "DECRT11A     ";
// A label group never holds more labels than HDR1-HDR9 and nine user labels.
constexpr int kGroupMax = 24;

const char* op_read() { return " Чтение заголовка "_cp; }
const char* op_to() { return " Копирование на МЛ "_cp; }
const char* out_of_step() { return " Нарушена структура МЛ "_cp; }

void put(TivraLabel& l, int offset, std::string_view text) {
  std::memcpy(&l.label.image[offset], text.data(), text.size());
}

int write_marks(TapeTool& tool, int count, const char* operation) {
  const int r = mt_command(*tool.drive, MT_CMD_WRITE_TM, count);
  if (r < 0) {
    error_box(operation, mt_error_text(*tool.drive, r));
    return -1;
  }
  return 1;
}

// A label group: its first label into `first`, then the further labels up to the group's tape
// mark. For a header group: 0 when the recorded files end (a tape mark first, or the empty
// entry, behind which the tape is left). For a trailer a tape mark first is out of step. 1 read.
int read_group(TapeTool& tool, TivraLabel& first, bool header) {
  int r = tivra_label_read(tool, first);
  if (r < 0) return -1;
  if (r == 0) {
    if (header) return 0;
    error_box(op_read(), out_of_step());
    return -1;
  }
  if (header && tivra_label_is_empty_entry(first)) return 0;
  // Further labels of the group (HDR2-HDR9 or EOF2-EOF9, user labels UHLn/UTLn); anything else
  // before the tape mark means the tape is out of step.
  const std::string_view prefix = header ? "HDR" : "EOF";
  TivraLabel more;
  tivra_label_init(tool, more);
  for (int n = 0; n < kGroupMax; ++n) {
    r = tivra_label_read(tool, more);
    if (r < 0) return -1;
    if (r == 0) return 1;
    const std::string_view id = tape_label_id(more.label);
    if (id.substr(0, 3) != prefix && id[0] != 'U') break;
  }
  error_box(op_read(), out_of_step());
  return -1;
}

// The EOF1, TM and closing marks of a file whose writing failed; failures are not shown again.
void close_broken_file(TapeTool& tool, const std::string& tape_name, int sequence, long blocks) {
  if (mt_command(*tool.drive, MT_CMD_WRITE_TM, 1) < 0) return;
  TivraLabel eof;
  tivra_label_init(tool, eof);
  tivra_build_file_label(eof, "EOF", tape_name, sequence, tool.clock());
  tivra_set_block_count(eof, blocks);
  std::memset(tool.buffer->data(), 0, kToolBlock);
  std::memcpy(tool.buffer->data(), eof.label.image.data(), kLabelLength);
  if (mt_write_block(*tool.drive, tool.buffer->far(), kToolBlock) < 0) return;
  mt_command(*tool.drive, MT_CMD_WRITE_TM, 1);
}

// Ends the recorded files in front of file `sequence` with the two closing tape marks, over
// whatever a failed write left there: behind VOL1 for the first file, else behind the tape mark
// of the last file's EOF1 (each file is three tape files). Failures are not shown again.
void close_tape_before_file(TapeTool& tool, int sequence) {
  mt_end_tape_behind(*tool.drive, 1, 3 * (sequence - 1), 2);
}

std::string incomplete(const std::string& shown) {
  return std::string(" Файл "_cpv) + hot_literal(shown) + std::string(" записан на МЛ не полностью "_cpv);
}

}  // namespace

void tivra_label_init(TapeTool& tool, TivraLabel& label) {
  tape_label_init(label.label, *tool.drive, *tool.buffer, LABEL_FILE1);
}

int tivra_label_read(TapeTool& tool, TivraLabel& label) {
  std::memset(tool.buffer->data(), 0, kToolBlock);
  const int n = mt_read_block(*tool.drive, tool.buffer->far(), kToolBlock);
  if (n < 0) {
    error_box(op_read(), mt_error_text(*tool.drive, n));
    return -1;
  }
  if (n == 0) return 0;
  label.label.image.fill(' ');
  std::memcpy(label.label.image.data(), tool.buffer->data(), static_cast<std::size_t>(std::min(n, kLabelLength)));
  return 1;
}

int tivra_label_read_first(TapeTool& tool, TivraLabel& label) {
  const int r = tivra_label_read(tool, label);
  if (r == 0) {
    error_box(op_read(), " Неожиданный конец файла "_cp);
    return -1;
  }
  return r;
}

int tivra_label_write(TapeTool& tool, const TivraLabel& label) {
  std::memset(tool.buffer->data(), 0, kToolBlock);
  std::memcpy(tool.buffer->data(), label.label.image.data(), kLabelLength);
  const int r = mt_write_block(*tool.drive, tool.buffer->far(), kToolBlock);
  if (r < 0) {
    error_box(" Запись заголовка "_cp, mt_error_text(*tool.drive, r));
    return -1;
  }
  return 1;
}

void tivra_build_volume_label(TivraLabel& label) {
  tape_label_build_vol1(label.label, kVolumeId);
  put(label, 37, kOwner);
}

void tivra_build_file_label(TivraLabel& label, std::string_view id, std::string_view name,
                            int sequence, const dos::DateTime& date) {
  tape_label_build_file1(label.label, id, name.substr(0, 17), kVolumeId, sequence, 0, date);
  const int year = std::clamp(date.year, 1900, 2899);
  const long value = static_cast<long>(year - 1900) * 1000 + std::clamp(date.day_of_year, 1, 366);
  char text[16];
  if (year >= 2000)
    std::snprintf(text, sizeof text, "%-6ld", value);
  else
    std::snprintf(text, sizeof text, " %05ld", value);
  put(label, 41, std::string_view(text, 6));
  put(label, 60, kSystemCode);
}

void tivra_set_block_count(TivraLabel& label, long blocks) {
  char text[16];
  std::snprintf(text, sizeof text, "%06ld", std::clamp(blocks, 0L, kLabelMaxBlockCount));
  put(label, 54, std::string_view(text, 6));
}

std::string tivra_label_name(const TivraLabel& label) {
  std::string name(&label.label.image[4], 17);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

long tivra_label_date(const TivraLabel& label) { return tape_label_creation_date(label.label); }

bool tivra_label_is_empty_entry(const TivraLabel& label) {
  return std::memcmp(&label.label.image[31], "0000", 4) == 0;
}

// --- catalogue, checksums and copy from tape ---

namespace {

// The files of an RT-11 tape for the shared walks: VOL1, then for each file its header group,
// its data and its trailer group.
ToolTapeFormat rt11_files(TapeTool& tool) {
  ToolTapeFormat f;
  f.begin = [&tool] {
    TivraLabel vol;
    tivra_label_init(tool, vol);
    return tivra_label_read_first(tool, vol);
  };
  f.next_file = [&tool](ToolTapeFile& file) {
    TivraLabel h;
    tivra_label_init(tool, h);
    const int r = read_group(tool, h, true);
    if (r <= 0) return r;
    file.name = tivra_label_name(h);
    std::string base, type;
    tape_split_name(file.name, base, type);
    file.pc_name = type.empty() ? base : base + "." + type;
    file.date = tivra_label_date(h);
    return 1;
  };
  f.after_data = [&tool] {
    TivraLabel e;
    tivra_label_init(tool, e);
    return read_group(tool, e, false);
  };
  f.date_base = kRt11DateBase;
  f.copy_mode = RecordCopy::whole_blocks;
  return f;
}

}  // namespace

void tivra_catalogue(TapeTool& tool, Window* list, int& count, std::int64_t& bytes) {
  tool_catalogue(tool, rt11_files(tool), list, count, bytes);
}

void tivra_checksum(TapeTool& tool, Window* list, const char* tmpl, int& count, std::uint16_t& total) {
  tool_checksum(tool, rt11_files(tool), list, tmpl, count, total);
}

int tivra_copy_from_tape(TapeTool& tool, const char* tmpl, int confirm, const std::string& dir,
                         Window* status) {
  return tool_copy_from_tape(tool, rt11_files(tool), tmpl, confirm, dir, status);
}

// --- copy to tape ---

int tivra_find_append_point(TapeTool& tool, int& sequence, std::set<std::string>* names) {
  sequence = 1;
  TivraLabel vol;
  tivra_label_init(tool, vol);
  if (tivra_label_read_first(tool, vol) < 0) return -1;
  for (;;) {
    TivraLabel h;
    tivra_label_init(tool, h);
    const int r = read_group(tool, h, true);
    if (r < 0) return -1;
    if (r == 0) {
      // Back over the tape mark or the empty entry just read: the new HDR1 goes in its place.
      const int back = mt_command(*tool.drive, MT_CMD_SPACE_REV, 1);
      if (back < 0 && back != MT_ERR_EOF) {
        error_box(op_to(), mt_error_text(*tool.drive, back));
        return -1;
      }
      return 1;
    }
    if (names) {
      std::string base, type;
      tape_split_name(tivra_label_name(h), base, type);
      names->insert(type.empty() ? base : base + "." + type);
    }
    long blocks = 0;
    if (tape_skip_file_data(tool, blocks) < 0) return -1;
    TivraLabel e;
    tivra_label_init(tool, e);
    if (read_group(tool, e, false) < 0) return -1;
    ++sequence;
  }
}

int tivra_write_file(TapeTool& tool, const std::string& dir, const char* name, std::uint64_t size,
                     const std::string& tape_name, int sequence) {
  const std::string path = dir.empty() ? std::string(name) : dir + "/" + name;
  const std::string shown = dos::linux_name_to_cp866(name);
  const std::uint64_t full = size / kToolBlock;
  const std::size_t rest = static_cast<std::size_t>(size % kToolBlock);
  const std::uint64_t total = full + (rest > 0 ? 1 : 0);
  if (total > static_cast<std::uint64_t>(kLabelMaxBlockCount)) {
    error_box(op_to(), " Файл длиннее 999999 блоков "_cp);
    return kRt11NothingWritten;
  }
  if (tool.progress) progress_start(*tool.progress, shown.c_str(), static_cast<std::int64_t>(total));

  // Anything but a regular file, and the tape image in the drive itself, is refused.
  dos::File file = open_pc_source(path, op_to());
  if (!file.is_open()) {
    return kRt11NothingWritten;
  }
  const dos::DateTime now = tool.clock();
  TivraLabel hdr;
  tivra_label_init(tool, hdr);
  tivra_build_file_label(hdr, "HDR", tape_name, sequence, now);
  if (tivra_label_write(tool, hdr) < 0 || write_marks(tool, 1, op_to()) < 0) return kRt11HeaderFailed;

  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint8_t> chunk(kChunk);
  std::uint8_t* data = tool.buffer->data();
  long written = 0;
  std::uint64_t left = size;
  bool pc_failed = false;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
    const std::int64_t got = file.read(chunk.data(), want);
    if (got != static_cast<std::int64_t>(want)) {
      error_box(op_to(), " Ошибка чтения файла "_cp);
      pc_failed = true;
      break;
    }
    for (std::size_t at = 0; at < want; at += kToolBlock) {
      const std::size_t n = std::min<std::size_t>(kToolBlock, want - at);
      std::memset(data, 0, kToolBlock);
      std::memcpy(data, chunk.data() + at, n);
      const int w = mt_write_block(*tool.drive, tool.buffer->far(), kToolBlock);
      if (w == 0 || w == MT_ERR_ESC) ++written;  // after Esc the block is on the tape
      if (w < 0) {
        error_box(op_to(), mt_error_text(*tool.drive, w));
        close_broken_file(tool, tape_name, sequence, written);
        if (w == MT_ERR_ESC) error_box(op_to(), incomplete(shown).c_str());
        return -1;
      }
      if (tool.progress) progress_set(*tool.progress, written);
    }
    left -= want;
  }
  file.close();
  if (pc_failed) {
    close_broken_file(tool, tape_name, sequence, written);
    error_box(op_to(), incomplete(shown).c_str());
    return -1;
  }
  if (write_marks(tool, 1, op_to()) < 0) return -1;
  TivraLabel eof;
  tivra_label_init(tool, eof);
  tivra_build_file_label(eof, "EOF", tape_name, sequence, tool.clock());
  tivra_set_block_count(eof, written);
  if (tivra_label_write(tool, eof) < 0) return -1;
  return write_marks(tool, 1, op_to());
}

int tivra_copy_to_tape(TapeTool& tool, const std::string& dir, const char* const* names,
                       const std::uint64_t* sizes, int count, const std::uint16_t* marks, int confirm,
                       ProgressBar* progress) {
  tool.progress = progress;
  int sequence = 1;
  std::set<std::string> on_tape;
  if (tivra_find_append_point(tool, sequence, &on_tape) < 0) return -1;
  int written = 0;
  for (int i = 0; i < count; ++i) {
    if (marks[i] != 0) continue;
    const std::string shown = dos::linux_name_to_cp866(names[i]);
    if (confirm == 0 && tool_confirm_copy(shown) != 0) continue;
    const std::string tape_name = tape_pc_name_to_6_3(names[i]);
    if (on_tape.count(tape_name) != 0) {
      error_box(op_to(), (std::string(" Имя "_cpv) + hot_literal(tape_name) + std::string(" уже есть на МЛ: файл "_cpv) +
                          hot_literal(shown) + std::string(" не записан "_cpv)).c_str());
      continue;
    }
    const int r = tivra_write_file(tool, dir, names[i], sizes[i], tape_name, sequence);
    if (r < 0) {
      // The tape is closed behind what was written, so that it still lists.
      if (r == kRt11HeaderFailed)
        close_tape_before_file(tool, sequence);
      else if (r != kRt11NothingWritten || written > 0)
        mt_command(*tool.drive, MT_CMD_WRITE_TM, 2);
      return -1;
    }
    on_tape.insert(tape_name);
    ++written;
    ++sequence;
  }
  if (written > 0 && write_marks(tool, 2, op_to()) < 0) return -1;
  return written;
}

// --- initialisation ---

int tivra_initialise_tape(TapeTool& tool) {
  const char* op = " Инициализация МЛ "_cp;
  const dos::DateTime now = tool.clock();
  TivraLabel l;
  tivra_label_init(tool, l);
  tivra_build_volume_label(l);
  if (tivra_label_write(tool, l) < 0) return -1;
  tivra_build_file_label(l, "HDR", "      ", 0, now);
  if (tivra_label_write(tool, l) < 0) return -1;
  if (write_marks(tool, 2, op) < 0) return -1;
  tivra_build_file_label(l, "EOF", "      ", 0, now);
  if (tivra_label_write(tool, l) < 0) return -1;
  return write_marks(tool, 3, op);
}
