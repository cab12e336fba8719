/*
 * Moves files between a copy tape and the PC in 512-byte records through one shared DMA buffer,
 * and sums tape files without storing them. Both reading commands run one loop over the marked
 * entries, which seeks each entry's tape file and then pulls its records in steps. `current_file`
 * and `past_mark` tell the seek how many tape marks still lie ahead, so they have to agree with
 * where the head really is. Writing reads the directory first, puts new files behind the recorded
 * ones and rewrites the directory last. The name functions convert between the two-part tape names
 * and PC names with an extension.
 */
#include "lador/copy_transfer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "lador/checksum.h"
#include "lador/ebcdic.h"
#include "lador/pc_transfer.h"
#include "platform/dos/ascii.h"
#include "platform/console/cp866.h"
#include "platform/dos/file.h"
#include "platform/dos/tape_name.h"
#include "tape/error_routine.h"
#include "tape/strings.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/screen.h"

namespace {

const char* op_from() { return " Копирование с МЛ "_cp; }
const char* op_to() { return " Копирование на МЛ "_cp; }
const char* op_sum() { return " Подсчет КС "_cp; }

void report(const char* op, int code, const TapeDrive& drive) {
  error_box(op, mt_error_text(drive, code));
}

// The position fields are reset before the command is issued, so they say file 0 even when the
// rewind fails.
int rewind(CopyTransfer& t, const char* op) {
  t.current_file = 0;
  t.past_mark = false;
  const int r = mt_command(*t.drive, MT_CMD_REWIND, 1);
  if (r < 0) {
    report(op, r, *t.drive);
    return -1;
  }
  return 1;
}

std::string entry_label(const FileEntry& e) {
  return ascii::printable(std::string(e.id) + " " + e.name1 + " " + e.name2);
}

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Blank-padded copy of at most `width` characters into a field of width + 1 bytes.
void pad_copy(char* dest, const std::string& text, int width) { str_pad_copy(dest, text.c_str(), width); }

// Cuts at the first blank, so "AB    " gives "AB" and an all-blank field gives an empty string.
std::string trimmed(const char* field) {
  std::string s(field);
  const std::size_t end = s.find(' ');
  return end == std::string::npos ? s : s.substr(0, end);
}

}  // namespace

void copy_transfer_create(CopyTransfer& t, TapeDrive& drive, const pc::DmaBuffer& buffer,
                          int records_per_step) {
  t.current_file = 0;
  t.past_mark = false;
  t.drive = &drive;
  t.buffer = &buffer;
  t.records_per_step = records_per_step;
  t.progress = nullptr;
}

TapeRecordReader tape_record_reader(CopyTransfer& t, int records) {
  TapeRecordReader r;
  r.transfer = &t;
  // The buffer holds 20480 / 512 = 40 records, so a step is kept within 1 to 40. A step of 0 would
  // make the reader return 0, which its callers take for the end of the file.
  r.per_step = std::clamp(t.records_per_step, 1, kCopyBufferSize / kCopyRecord);
  r.total = records;
  return r;
}

// Each call fills the buffer from byte 0 again, so the caller must use the records before the next
// call. With `total` 70 and `per_step` 30 the calls return 30, 30, 10 and then 0. `done` advances
// only after a whole step has succeeded.
int tape_record_reader_step(TapeRecordReader& r) {
  if (r.done >= r.total) return 0;
  CopyTransfer& t = *r.transfer;
  const int n = std::min(r.per_step, r.total - r.done);
  for (int i = 0; i < n; ++i) {
    const int got = mt_read_block(*t.drive, dma_far_at(*t.buffer, i * kCopyRecord), kCopyRecord);
    if (got == 0) {
      // The tape mark is behind the head now: the next file starts here.
      t.past_mark = true;
      error_box(op_from(), " Неожиданный конец файла "_cp);
      return -1;
    }
    if (got < 0) {
      report(op_from(), got, *t.drive);
      return -1;
    }
    // Should fewer bytes than a record arrive, the rest of its slot is zeroed, so that bytes of an
    // earlier step cannot get into the PC file or the sum.
    if (got < kCopyRecord) std::memset(t.buffer->data() + i * kCopyRecord + got, 0,
                                       static_cast<std::size_t>(kCopyRecord - got));
  }
  r.done += n;
  return n;
}

// Counts the tape marks between the head and file k. From inside file 2, file 5 is 3 marks away
// (those of files 2, 3 and 4), or 2 if the mark of file 2 has already been passed. One more record
// is then spaced over, the header. Nothing here moves backwards, so k must lie ahead.
int tape_seek_file(CopyTransfer& t, int k) {
  const int skips = k - t.current_file - (t.past_mark ? 1 : 0);
  int r = 0;
  if (skips > 0) r = mt_command(*t.drive, MT_CMD_SKIP_FILES_FWD, skips);
  if (r >= 0) r = mt_command(*t.drive, MT_CMD_SPACE_FWD, 1);
  // The new position is noted even if a command failed; the marked-entry loop then stops and
  // rewinds, which resets it.
  t.current_file = k;
  t.past_mark = false;
  if (r < 0) {
    report(op_from(), r, *t.drive);
    return -1;
  }
  return 0;
}

// `n` counts from 0 while tape files count from 1: n = 4 writes the number 5 into bytes 2 to 5.
// All 512 bytes are cleared first, so whatever the buffer held before does not reach the tape.
void make_copy_file_header(std::uint8_t* buffer, int n) {
  std::memset(buffer, 0, kCopyRecord);
  buffer[0] = 0x16;
  buffer[1] = 0x7F;
  int_to_ebcdic4(n + 1, buffer + 2);
  buffer[6] = 0x15;
}

// --- From tape ---

int copy_file_from_tape(CopyTransfer& t, const FileEntry& entry, const std::string& target_dir,
                        const std::string& pc_name) {
  std::string path = dos::tape_name_path(target_dir, pc_name);
  PcTarget out;
  const int opened = open_pc_target(path, overwrite_file_policy(), op_from(), out);
  // A skipped file counts as success so that the loop goes on to the next entry. None of its
  // records has been read, and the next seek still counts its tape mark.
  if (opened == PC_TARGET_SKIP) return 1;
  if (opened != PC_TARGET_OPEN) return -1;
  if (t.progress) progress_start(*t.progress, entry_label(entry).c_str(), entry.size);
  TapeRecordReader reader = tape_record_reader(t, entry.size);
  for (;;) {
    const int n = tape_record_reader_step(reader);
    if (n < 0) return -1;  // shown; the partial file goes with `out`
    if (n == 0) break;
    // Whole records are written, so the PC file's size is a multiple of 512: a file of 700 bytes
    // that went to tape comes back as 1024, with zeros at its end.
    const std::size_t bytes = static_cast<std::size_t>(n) * kCopyRecord;
    if (out.file().write(t.buffer->data(), bytes) != static_cast<std::int64_t>(bytes)) {
      out.abandon();
      break;
    }
    if (t.progress) progress_set(*t.progress, reader.done);
  }
  if (!out.commit()) {
    error_box(op_from(), " Ошибка записи  файла "_cp);
    return -1;
  }
  return 1;
}

namespace {

// Visits the marked entries in list order, the tape positioned behind each one's header, and
// rewinds at the end; stops at the first entry `one` fails. 1, or -1.
int for_each_marked(CopyTransfer& t, const FileEntry* entries, int count, const std::uint16_t* marks,
                    const char* op, const std::function<int(int, const FileEntry&)>& one) {
  // No rewind is issued here. Counting starts at file 0, so the tape must already stand at its
  // start, or the seeks would land in the wrong files.
  t.current_file = 0;
  t.past_mark = false;
  int result = 1;
  for (int i = 0; i < count; ++i) {
    if (marks[i] != 0) continue;
    const FileEntry& e = entries[i];
    // An entry without a tape file number takes its place in the list: index 4 means tape file 5.
    // The numbers of the marked entries must ascend, because the seek only goes forward. If the
    // seek fails, `one` is not called, so it never works on a wrongly placed tape.
    if (tape_seek_file(t, e.tape_file != 0 ? e.tape_file : i + 1) < 0 || one(i, e) < 0) {
      result = -1;
      break;
    }
  }
  // The rewind also runs after a failure, and a failed rewind turns a successful run into -1.
  if (rewind(t, op) < 0) result = -1;
  return result;
}

}  // namespace

int copy_files_from_tape(CopyTransfer& t, const FileEntry* entries, int count,
                         const std::uint16_t* marks, const std::string& target_dir) {
  return for_each_marked(t, entries, count, marks, op_from(), [&](int, const FileEntry& e) {
    return copy_file_from_tape(t, e, target_dir, tape_name_to_pc_name(e.name1, e.name2));
  });
}

// --- Checksums ---

int copy_file_checksum(CopyTransfer& t, const FileEntry& entry, std::uint16_t& sum) {
  if (t.progress) progress_start(*t.progress, entry_label(entry).c_str(), entry.size);
  ChecksumState state;
  TapeRecordReader reader = tape_record_reader(t, entry.size);
  int result = 1;
  for (;;) {
    const int n = tape_record_reader_step(reader);
    // A failure only sets the result; the next test leaves the loop, and `sum` still receives the
    // total of the records read up to then.
    if (n < 0) result = -1;
    if (n <= 0) break;
    checksum_feed(state, t.buffer->data(), static_cast<std::size_t>(n) * kCopyRecord);
    if (t.progress) progress_set(*t.progress, reader.done);
  }
  sum = checksum_result(state);
  return result;
}

int checksum_tape_files(CopyTransfer& t, const std::uint16_t* marks, const FileEntry* entries,
                        int count, char (*texts)[6], std::uint16_t& total,
                        const std::function<void(int)>& shown) {
  total = 0;
  return for_each_marked(t, entries, count, marks, op_sum(), [&](int i, const FileEntry& e) {
    std::uint16_t sum = 0;
    // Leaving here keeps the failed file out of both its text and the total.
    if (copy_file_checksum(t, e, sum) < 0) return -1;
    // The largest sum, 65535, has five digits, so the text and its NUL always fit the 6 bytes; 42
    // becomes "   42".
    std::snprintf(texts[i], 6, "%5u", static_cast<unsigned>(sum));
    if (shown) shown(i);
    // `shown` has already run, so the callback sees the text of entry i but a total without it.
    // The carry wraps around: 65535 plus 2 gives 2.
    checksum_add(total, sum);
    return 1;
  });
}

// --- To tape ---

namespace {

// One file onto the tape: its header, its data records, its tape mark. `tape_records` counts
// the records written or tried (a write that fails may leave a bad record), so the caller
// knows whether the file must be cut off.
int write_one_file(CopyTransfer& t, const std::string& path, int e, std::uint16_t& records,
                   int& tape_records) {
  records = 0;
  tape_records = 0;
  const std::string shown = dos::linux_name_to_cp866(path);
  dos::File file = open_pc_source(path, op_to());  // says why it cannot
  // `tape_records` is still 0 here, which tells the caller that the tape was not touched and
  // nothing has to be cut off.
  if (!file.is_open()) return -1;
  const std::int64_t size = file.size();
  // The size serves only the progress bar and is rounded up to records: 1025 bytes make 3. An
  // unknown size counts as 0.
  if (t.progress) progress_start(*t.progress, shown.c_str(), size < 0 ? 0 : (size + 511) / 512);

  std::uint8_t* buf = t.buffer->data();
  make_copy_file_header(buf, e);
  tape_records = 1;
  int r = mt_write_block(*t.drive, t.buffer->far(), kCopyRecord);
  if (r < 0) {
    report(op_to(), r, *t.drive);
    return -1;
  }
  const int per_read = kCopyBufferSize / kCopyRecord;
  for (;;) {
    // Cleared before each read, so the unused end of the last record goes to tape as zeros.
    std::memset(buf, 0, kCopyBufferSize);
    const std::int64_t got = file.read(buf, kCopyBufferSize);
    if (got < 0) {
      error_box(op_to(), " Ошибка чтения файла "_cp);
      return -1;
    }
    // Rounds up to whole records: 1000 bytes give 2 records, the second ending in 24 zeros, and 0
    // bytes give none.
    const int n = static_cast<int>((got + kCopyRecord - 1) / kCopyRecord);
    // Tested before the batch is written, in int arithmetic, so the 16-bit `records` cannot wrap
    // past 65535. It also covers copy_file_to_tape, which makes no size check of its own.
    if (records + n > 0xFFFF) {
      error_box(op_to(), " Файл слишком велик для МЛ "_cp);
      return -1;
    }
    for (int i = 0; i < n; ++i) {
      ++tape_records;
      r = mt_write_block(*t.drive, dma_far_at(*t.buffer, i * kCopyRecord), kCopyRecord);
      if (r < 0) {
        report(op_to(), r, *t.drive);
        return -1;
      }
      ++records;
      if (t.progress) progress_set(*t.progress, records);
    }
    // Fewer than 40 records mean the end of the file. A file of exactly 20480 bytes takes a second
    // read, which brings 0 bytes and writes nothing.
    if (n < per_read) break;
  }
  // The failure paths above return without a tape mark, so an unfinished file stays open on the
  // tape until the caller cuts it off.
  r = mt_command(*t.drive, MT_CMD_WRITE_TM, 1);
  if (r < 0) {
    report(op_to(), r, *t.drive);
    return -1;
  }
  return 1;
}

}  // namespace

// Writes no end marks and no directory entry; both are left to the caller.
int copy_file_to_tape(CopyTransfer& t, const std::string& path, int e, std::uint16_t& records) {
  int tape_records = 0;
  return write_one_file(t, path, e, records, tape_records);
}

int copy_files_to_tape(CopyTransfer& t, TapeDirectory& dir, const std::string& pc_dir,
                       const char* const* names, const std::uint64_t* sizes, int count,
                       const std::uint16_t* marks, const char* id) {
  char user[3] = {};
  // At most two characters are copied into three zeroed bytes, so `user` stays terminated; a null
  // `id` gives an empty user ID.
  std::strncpy(user, id ? id : "", 2);
  if (tape_dir_read(dir) < 0) return -1;
  // `e` is the number of complete files on the tape. The next file's number, e + 1, and the place
  // to return to after a failure both follow from it, so it grows only once a file is finished.
  int e = tape_dir_count(dir);
  t.current_file = 0;
  t.past_mark = false;

  int written = 0;
  bool positioned = false;  // the head stands where the next file goes
  bool failed = false;
  bool cut = false;         // a failed file may have left records on the tape
  for (int i = 0; i < count && !failed; ++i) {
    if (marks[i] != 0) continue;
    const std::string shown = dos::linux_name_to_cp866(names[i]);
    char fid[3], n1[7], n2[7];
    // Taken afresh for each file, because ask_new_tape_name may change the ID for one file only.
    std::memcpy(fid, user, sizeof fid);
    if (pc_name_to_tape_name(shown, n1, n2) < 0) continue;
    if (sizes[i] > kCopyMaxFileBytes) {
      error_box(op_to(), " Файл слишком велик для МЛ "_cp);
      continue;
    }
    bool skip = false;
    // Repeats until the name is free, since the name typed in may exist as well. Files added
    // earlier in this run count too, as they are already in `dir`.
    for (;;) {
      char a[3], b[7], c[7];
      std::memcpy(a, fid, sizeof a);
      std::memcpy(b, n1, sizeof b);
      std::memcpy(c, n2, sizeof c);
      if (tape_dir_find(dir, a, b, c) != 0) break;
      if (ask_new_tape_name(fid, n1, n2) != 0) {
        skip = true;
        break;
      }
    }
    if (skip) continue;
    // Checked after the renaming loop, because a name typed there has not gone through
    // pc_name_to_tape_name.
    const bool pat = std::strncmp(n2, "PAT", 3) == 0;
    if (pat && (!pc_text_has_ebcdic(fid) || !pc_text_has_ebcdic(n1) || !pc_text_has_ebcdic(n2))) {
      error_box(op_to(), " Недопустимый формат PAT или OBJ имени "_cp);
      continue;
    }
    if (tape_dir_name_is_marker(n1, pat)) {
      error_box(op_to(), " Недопустимое имя файла "_cp);
      continue;
    }
    // No later file could get an entry either, so the loop ends, but not as a failure: the files
    // already written still get their end marks and directory.
    if (tape_dir_full(dir)) {
      error_box(op_to(), " Каталог МЛ заполнен "_cp);
      break;
    }
    // The tape is moved only when a file is really going to be written, and only once. After that,
    // each finished file leaves the head behind its tape mark, where the next one begins.
    if (!positioned) {
      // From the load point past the directory and the e files: onto the end marks.
      const int r = mt_command(*t.drive, MT_CMD_SKIP_FILES_FWD, e + 1);
      if (r < 0) {
        report(op_to(), r, *t.drive);
        failed = true;
        break;
      }
      positioned = true;
    }
    t.current_file = e + 1;
    std::uint16_t records = 0;
    int tape_records = 0;
    const std::string path = pc_dir.empty() || pc_dir.back() == '/' ? pc_dir + names[i]
                                                                    : pc_dir + "/" + names[i];
    if (write_one_file(t, path, e, records, tape_records) < 0) {
      failed = true;
      cut = tape_records > 0;
      break;
    }
    // Entered only after the file's tape mark is written, so the directory never lists a partial
    // file. The names lose their blank padding here.
    tape_dir_add(dir, fid, trimmed(n1).c_str(), trimmed(n2).c_str(), records);
    ++e;
    ++written;
  }

  int result = failed ? -1 : written;
  // If nothing was written or tried, the old end marks are still in place and the tape is left as
  // it was.
  if (positioned && (written > 0 || cut)) {
    int r = 0;
    if (cut) {
      // Back to where the failed file began: past the directory and the e complete files.
      r = mt_command(*t.drive, MT_CMD_REWIND, 1);
      if (r >= 0) r = mt_command(*t.drive, MT_CMD_SKIP_FILES_FWD, e + 1);
    }
    // The last complete file already has its own mark, so these two complete the end of the tape.
    // After a cut they overwrite the beginning of the failed file.
    if (r >= 0) r = mt_command(*t.drive, MT_CMD_WRITE_TM, 2);
    if (r >= 0) r = mt_command(*t.drive, MT_CMD_REWIND, 1);
    if (r < 0) {
      report(op_to(), r, *t.drive);
      // The directory is the first file, so it is written after the rewind, and only once the end
      // marks have succeeded. With no completed file the directory on the tape is still right and
      // is not rewritten.
      result = -1;
    } else if (written > 0 && tape_dir_write(dir) < 0) {
      result = -1;
    }
  }
  if (rewind(t, op_to()) < 0) result = -1;
  return result;
}

int ask_new_tape_name(char* id, char* name1, char* name2) {
  const std::string q = std::string(" Файл: "_cpv) +
                        hot_literal(trimmed(id) + " " + trimmed(name1) + " " + trimmed(name2)) +
                        std::string(" уже существует, копировать ?"_cpv);
  if (kit_ask(q) != 0) return 1;
  // Room for 18 characters: the longest full answer, 2 + 6 + 6 with two blanks between, takes 16.
  char field[19] = {};
  if (kit_ask_text(" Введите новое имя файла (ID NAME1 NAME2) "_cpv, field, sizeof field) != 0) return 1;
  const char* words[3] = {};
  // Fewer than three words count as a refusal, and the caller's names stay unchanged.
  if (split_words(words, field, 3) < 3) return 1;
  std::memcpy(id, words[0], std::min<std::size_t>(std::strlen(words[0]), 2));
  id[std::min<std::size_t>(std::strlen(words[0]), 2)] = '\0';
  pad_copy(name1, words[1], 6);
  pad_copy(name2, words[2], 6);
  return 0;
}

// --- Names ---

std::string tape_name_to_pc_name(const char* name1, const char* name2) {
  std::string n1 = name1, n2 = name2, out;
  // The tests compare beginnings only, and the first match decides. Types not listed here give
  // their first three characters as the extension.
  if (starts_with(name2, "SOURCE")) {
    out = n1 + ".SOU";
  } else if (starts_with(name2, "TEXT")) {
    out = n1 + ".TXT";
  } else if (starts_with(name2, "ASSEMB")) {
    out = n1 + ".ASM";
  } else if (!starts_with(name2, "PAT") && !starts_with(name2, "OBJ")) {
    out = n2.empty() ? n1 : n1 + "." + n2.substr(0, 3);
  } else {
    // Undoes split_pat_obj_name: "AB...." with "PAT012" loses its dots, takes "12" from positions
    // 4 and 5 of Name2 and becomes "AB12.PAT".
    std::string base = n1;
    while (!base.empty() && base.back() == '.') base.pop_back();
    out = base + (n2.size() > 4 ? n2.substr(4, 2) : std::string()) + "." + n2.substr(0, 3);
  }
  // Only the last dot may remain as the separator: Name1 "A.B" with TEXT gives "A$B.TXT".
  const std::size_t last_dot = out.rfind('.');
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] == '+' || (out[i] == '.' && i != last_dot)) out[i] = '$';
  return out;
}

bool split_pat_obj_name(const std::string& base, const std::string& ext, char* name1, char* name2) {
  const std::size_t n = base.size();
  // The length test comes first: it keeps base[n - 2] inside the string and leaves at least one
  // character for Name1.
  if (n <= 2 || !std::isdigit(static_cast<unsigned char>(base[n - 2])) ||
      !std::isdigit(static_cast<unsigned char>(base[n - 1])))
    return false;
  // "TEST12" with "OBJ" gives the stem "TEST", then Name1 "TEST.." and Name2 "OBJ012". A stem over
  // 6 characters is cut, so the padding count cannot go below zero.
  const std::string stem = base.substr(0, std::min<std::size_t>(n - 2, 6));
  std::string n1 = stem + std::string(6 - stem.size(), '.');
  std::memcpy(name1, n1.c_str(), 7);
  pad_copy(name2, ext.substr(0, 3) + "0" + base.substr(n - 2), 6);
  return true;
}

int pc_name_to_tape_name(const std::string& pc_name, char* name1, char* name2) {
  const std::string name = ascii::upper(pc_name);
  if (name.find(' ') != std::string::npos) {
    error_box(op_to(), " Недопустимое имя файла "_cp);
    return -1;
  }
  // The first dot divides the name: "A.B.C" gives base "A" and extension "B.C". Without a dot the
  // whole name is the base.
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1, 6);
  if (ext == "PAT" || ext == "OBJ") {
    if (!split_pat_obj_name(base, ext, name1, name2) ||
        (ext == "PAT" && !pc_text_has_ebcdic(name1))) {
      error_box(op_to(), " Недопустимый формат PAT или OBJ имени "_cp);
      return -1;
    }
    return 1;
  }
  if (dot == std::string::npos) {
    pad_copy(name2, "", 6);
  } else if (ext == "SRC" || ext == "SOU") {
    // SRC and SOU share one tape type, so "A.SRC" comes back from the tape as "A.SOU".
    pad_copy(name2, "SOURCE", 6);
  } else if (ext == "TXT") {
    pad_copy(name2, "TEXT", 6);
  } else {
    pad_copy(name2, ext, 6);
  }
  // The base is cut to 6 characters, so different PC names can give the same Name1: "PROGRAM1" and
  // "PROGRAM2" both become "PROGRA". copy_files_to_tape catches such clashes by looking in the
  // directory.
  pad_copy(name1, base, 6);
  return 1;
}
