/*
 * Carries file data between 8192-byte tape records and PC files through one shared buffer. Reading
 * goes through fetch_block, which turns a file block into a record and slot and moves the tape
 * only when that record is not already in the buffer; restoring and checksumming are loops over
 * it. Writing collects blocks with backup_put_block and sends them with backup_flush, in the fixed
 * order header, catalogue, data, tape marks. Reading and writing use the same buffer, so the two
 * must not be interleaved on one transfer.
 */
#include "dravin/backup/backup_transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "lador/checksum.h"
#include "lador/pc_transfer.h"
#include "platform/console/cp866.h"
#include "platform/dos/file.h"
#include "platform/dos/tape_name.h"
#include "platform/dos/ascii.h"
#include "tape/error_routine.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/screen.h"

namespace {

constexpr const char* kToTape = " Копирование на МЛ "_cp;
constexpr const char* kFromTape = " Копирование с МЛ "_cp;

void show(const char* title, const std::string& text) { error_box(title, text.c_str()); }

// Also disowns the buffer: with buffer_record at -1 no stream record can match it, so the next
// fetch has to read from tape.
void lose_position(BackupTransfer& t) {
  t.current_record = kPositionLost;
  t.buffer_record = -1;
  t.buffer_bytes = 0;
}

// Finds the file's start again from the load point.
int reposition(BackupTransfer& t) {
  int rc = mt_command(*t.drive, MT_CMD_REWIND, 0);
  if (rc >= 0 && t.tape_file > 0) rc = mt_command(*t.drive, MT_CMD_SKIP_FILES_FWD, t.tape_file);
  if (rc < 0) {
    show(kFromTape, mt_error_text(*t.drive, rc));
    return -1;
  }
  // For a backup file this is -1, in front of the header, so a following seek to record 0 spaces
  // forward 0 - (-1) = 1 record, over the header. A volume starts at 0 and needs no such step.
  t.current_record = t.origin_record;
  return 1;
}

// Spaces from the current record to `wanted`. A tape mark on the way is the end of the file.
int seek_record(BackupTransfer& t, int wanted) {
  const int current = t.current_record;
  int rc = 0;
  if (wanted < current) rc = mt_command(*t.drive, MT_CMD_SPACE_REV, current - wanted);
  else if (wanted > current) rc = mt_command(*t.drive, MT_CMD_SPACE_FWD, wanted - current);
  if (rc == MT_ERR_EOF) {
    show(kFromTape, " Неожиданный конец файла "_cp);
    return -1;
  }
  if (rc < 0) {
    show(kFromTape, mt_error_text(*t.drive, rc));
    return -1;
  }
  t.current_record = wanted;
  return 1;
}

std::string entry_label(const FileEntry& e) {
  return std::string(e.id) + " " + e.name1 + " " + e.name2;
}

void progress_start(BackupTransfer& t, const std::string& label, std::int64_t total) {
  if (t.progress.start) t.progress.start(label, total);
}
void progress_set(BackupTransfer& t, std::int64_t done) {
  if (t.progress.set) t.progress.set(done);
}

}  // namespace

void backup_transfer_create(BackupTransfer& t, TapeDrive& drive, pc::DmaBuffer& buffer) {
  t.drive = &drive;
  t.buffer = &buffer;
  lose_position(t);
}

// --- Reading ---

void backup_begin_read(BackupTransfer& t, const BackupCatalog& cat, int tape_file) {
  t.block_base = cat.blocks;
  t.tape_file = tape_file;
  t.origin_record = -1;
  // The tape stands one record past the one in the buffer. With one catalogue block and one record
  // read, file block 0 is stream block 1, slot 1 of record 0, and is served without moving the
  // tape. With no records read, buffer_record becomes -1, which means none.
  t.current_record = cat.records_read;
  t.buffer_record = cat.records_read - 1;
  t.buffer_bytes = cat.records_read > 0 ? cat.last_record_bytes : 0;
}

void backup_begin_read_volume(BackupTransfer& t, int tape_file, int records_read, int last_bytes) {
  t.block_base = 0;
  t.tape_file = tape_file;
  t.origin_record = 0;
  t.current_record = records_read;
  t.buffer_record = records_read - 1;
  t.buffer_bytes = records_read > 0 ? last_bytes : 0;
}

void block_locate(const BackupTransfer& t, int k, int& slot, int& record) {
  // With a base of 2, file block 40 is stream block 42: record 42 / 16 = 2, slot 42 % 16 = 10.
  const int b = k + t.block_base;
  record = b / kBackupBlocksPerRecord;
  slot = b % kBackupBlocksPerRecord;
}

// The pointer handed out lies inside the shared buffer and holds only until a later fetch reads
// another record, so callers use each block before asking for the next.
int fetch_block(BackupTransfer& t, const std::uint8_t*& block, int k) {
  int slot = 0, record = 0;
  block_locate(t, k, slot, record);
  if (t.buffer_record != record) {
    // A failed reposition leaves the position marked lost, so the next fetch tries again from the
    // load point.
    if (t.current_record == kPositionLost && reposition(t) < 0) return -1;
    if (seek_record(t, record) < 0) {
      lose_position(t);
      return -1;
    }
    const int n = mt_read_block(*t.drive, t.buffer->far(), kBackupRecordSize);
    // Zero means a tape mark was met where a data record was expected. The tape has then moved by
    // an amount current_record does not reflect, hence the position is dropped.
    if (n <= 0) {
      show(kFromTape, n == 0 ? " Неожиданный конец файла "_cp : mt_error_text(*t.drive, n));
      lose_position(t);
      return -1;
    }
    std::memset(t.buffer->data() + n, 0, static_cast<std::size_t>(kBackupRecordSize - n));
    t.buffer_record = record;
    t.buffer_bytes = n;
    // Reading moves the tape past the record. After record 3 the tape stands before 4, so going
    // back to record 0 spaces back 4.
    t.current_record = record + 1;
  }
  // A short record does not hold the block: never hand out what an earlier record left.
  if ((slot + 1) * kBackupBlockSize > t.buffer_bytes) {
    show(kFromTape, " Неожиданный конец файла "_cp);
    return -1;
  }
  block = t.buffer->data() + slot * kBackupBlockSize;
  return 1;
}

int copy_file_to_dos(BackupTransfer& t, const FileEntry& e, const std::string& target_dir,
                     const std::string& pc_name) {
  std::string path = dos::tape_name_path(target_dir, pc_name);
  PcTarget out;
  const int opened = open_pc_target(path, t.ask_existing, kFromTape, out);
  // A skipped file counts as done, so backup_restore_files goes on to the next entry instead of
  // ending the pass.
  if (opened == PC_TARGET_SKIP) return 1;
  if (opened != PC_TARGET_OPEN) return -1;
  progress_start(t, entry_label(e), e.size);
  for (int k = 0; k < e.size; ++k) {
    const std::uint8_t* block = nullptr;
    if (fetch_block(t, block, e.start_block + k) < 0) return -1;  // `out` removes its file
    if (out.file().write(block, kBackupBlockSize) != kBackupBlockSize) {
      out.abandon();
      show(kFromTape, " Ошибка записи  файла "_cp);
      return -1;
    }
    progress_set(t, k + 1);
  }
  // The file takes its final name only here, after all e.size blocks were written; every earlier
  // return leaves the target uncommitted.
  if (!out.commit()) {
    show(kFromTape, " Ошибка записи  файла "_cp);
    return -1;
  }
  return 1;
}

int file_checksum(BackupTransfer& t, const FileEntry& e, std::uint16_t& sum) {
  progress_start(t, entry_label(e), e.size);
  // One state runs through all blocks of the file, so they must be fed in order. `sum` is set only
  // on success.
  ChecksumState state;
  for (int k = 0; k < e.size; ++k) {
    const std::uint8_t* block = nullptr;
    if (fetch_block(t, block, e.start_block + k) < 0) return -1;
    checksum_feed(state, block, kBackupBlockSize);
    progress_set(t, k + 1);
  }
  sum = checksum_result(state);
  return 1;
}

int backup_restore_files(BackupTransfer& t, const std::uint16_t* marks,
                         const std::vector<FileEntry>& entries, int count,
                         const std::string& target_dir) {
  for (int i = 0; i < count; ++i) {
    if (marks[i] != 0) continue;
    const FileEntry& e = entries[static_cast<std::size_t>(i)];
    if (copy_file_to_dos(t, e, target_dir, backup_entry_pc_name(e.name1, e.name2)) < 0) return -1;
  }
  return 1;
}

int backup_checksum_files(BackupTransfer& t, const std::uint16_t* marks,
                          const std::vector<FileEntry>& entries, int count,
                          const std::function<void(int, std::uint16_t)>& on_sum,
                          std::uint16_t& total) {
  total = 0;
  for (int i = 0; i < count; ++i) {
    if (marks[i] != 0) continue;
    std::uint16_t sum = 0;
    if (file_checksum(t, entries[static_cast<std::size_t>(i)], sum) < 0) return -1;
    if (on_sum) on_sum(i, sum);
    // Reached only for files read in full; after a failure `total` holds the sum of the files
    // before the bad one.
    checksum_add(total, sum);
  }
  return 1;
}

// --- Writing ---

void backup_make_header_record(BackupTransfer& t, int file_number, int catalog_blocks) {
  backup_make_header(t.buffer->data(), file_number, catalog_blocks);
}

int backup_flush(BackupTransfer& t) {
  std::uint8_t* data = t.buffer->data();
  // With 3 blocks held, 1536 bytes are kept and the other 6656 are cleared, so blocks of an
  // earlier record do not reach the tape again.
  const auto held = static_cast<std::size_t>(t.blocks_held * kBackupBlockSize);
  std::memset(data + held, 0, kBackupRecordSize - held);
  const int rc = mt_write_block(*t.drive, t.buffer->far(), kBackupRecordSize);
  if (rc < 0) {
    show(kToTape, mt_error_text(*t.drive, rc));
    return -1;
  }
  // Cleared only after a good write: backup_put_block fills from slot 0 again.
  t.blocks_held = 0;
  return 1;
}

int backup_put_block(BackupTransfer& t, const std::uint8_t* block) {
  // A full buffer is written when the next block arrives, not when the sixteenth does. The closing
  // backup_flush therefore finds 1 to 16 blocks once anything was put, and a stream of exactly 16
  // blocks gets no extra record of zeros.
  if (t.blocks_held == kBackupBlocksPerRecord && backup_flush(t) < 0) return -1;
  std::memcpy(t.buffer->data() + t.blocks_held * kBackupBlockSize, block, kBackupBlockSize);
  ++t.blocks_held;
  ++t.blocks_put;
  return 1;
}

int backup_append_pc_file(BackupTransfer& t, const std::string& path, const std::string& shown,
                          std::uint64_t size) {
  dos::File in = open_pc_source(path, kToTape);  // says why it cannot
  if (!in.is_open()) return -1;
  const std::uint32_t blocks = backup_file_blocks(size);
  progress_start(t, shown, blocks);
  std::uint8_t block[kBackupBlockSize];
  std::uint64_t left = size;
  for (std::uint32_t k = 0; k < blocks; ++k) {
    // Cleared on every round, so the tail of a short last block is zeros rather than bytes of the
    // block before.
    std::memset(block, 0, sizeof block);
    // A file of 1300 bytes is read as 512, 512 and 276. For an empty file `want` is 0 and the read
    // is skipped. Bytes added to the file after its size was taken are not read.
    const std::size_t want = left < kBackupBlockSize ? static_cast<std::size_t>(left) : kBackupBlockSize;
    // A file that became shorter than its catalogue entry cannot be written as listed.
    if (want > 0 && in.read(block, want) != static_cast<std::int64_t>(want)) {
      show(kToTape, " Ошибка чтения файла "_cp);
      return -1;
    }
    left -= want;
    if (backup_put_block(t, block) < 0) return -1;
    progress_set(t, k + 1);
  }
  return 1;
}

int backup_write_stream(BackupTransfer& t, int file_number, const std::vector<std::string>& paths,
                        const std::vector<std::string>& names, const std::string& id) {
  TapeDrive& drive = *t.drive;
  const int n = static_cast<int>(paths.size());
  // The sizes as the files are now: the catalogue and the data must agree.
  std::vector<std::uint64_t> sizes(paths.size());
  for (int i = 0; i < n; ++i) {
    struct stat st {};
    if (::stat(paths[static_cast<std::size_t>(i)].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      show(kToTape, " Ошибка открытия файла "_cp);
      return -1;
    }
    sizes[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(st.st_size);
  }
  // The table points into the strings of `names`, which must stay unchanged until the builder has
  // produced its last block.
  std::vector<const char*> name_table;
  for (const std::string& s : names) name_table.push_back(s.c_str());
  // Mark 0 means selected, so this selects every file.
  const std::vector<std::uint16_t> marks(paths.size(), 0);
  std::string why, bad;
  if (backup_plan_check(name_table.data(), sizes.data(), marks.data(), n, why, bad) < 0) {
    show(kToTape, why + hot_literal(bad) + " ");
    return -1;
  }

  // Position behind the last listed tape file; anything else would write over a file.
  int rc = mt_command(drive, MT_CMD_SKIP_FILES_FWD, file_number);
  if (rc < 0) {
    show(kToTape, mt_error_text(drive, rc));
    mt_command(drive, MT_CMD_REWIND, 0);
    return -1;
  }
  const int catalog_blocks = backup_catalog_blocks_for(n);
  backup_make_header_record(t, file_number, catalog_blocks);
  // The header is a record of its own, 512 bytes long. It is built at the start of the same buffer
  // that collects blocks, so it must be on tape before the first backup_put_block.
  rc = mt_write_block(drive, t.buffer->far(), kBackupHeaderSize);
  if (rc < 0) {
    show(kToTape, mt_error_text(drive, rc));
    return -1;
  }
  t.blocks_put = 0;
  t.blocks_held = 0;
  BackupBuilder builder;
  backup_builder_begin(builder, id, name_table.data(), sizes.data(), marks.data(), n);
  std::uint8_t block[kBackupBlockSize];
  // The catalogue blocks go through the same packing as the data, so the first file's data may
  // share a record with the end of the catalogue.
  while (backup_builder_next_block(builder, block) > 0)
    if (backup_put_block(t, block) < 0) return -1;
  for (int i = 0; i < n; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    if (backup_append_pc_file(t, paths[u], names[u], sizes[u]) < 0) return -1;
  }
  // Must come before the tape marks: the last blocks are still only in memory.
  if (backup_flush(t) < 0) return -1;
  for (int m = 0; m < 2; ++m) {
    rc = mt_command(drive, MT_CMD_WRITE_TM, 1);
    if (rc < 0) {
      show(kToTape, mt_error_text(drive, rc));
      return -1;
    }
  }
  rc = mt_command(drive, MT_CMD_REWIND, 0);
  if (rc < 0) {
    show(kToTape, mt_error_text(drive, rc));
    return -1;
  }
  // Data records rounded up, plus the header: 17 blocks give (17 + 15) / 16 = 2 records, and 3 in
  // all.
  return static_cast<int>((t.blocks_put + 15) / 16 + 1);
}

bool backup_ask_existing(std::string& path) {
  return ask_existing_pc_file(path, overwrite_file_policy());
}

int backup_write_files(BackupTransfer& t, TapeDirectory& dir, const std::vector<std::string>& paths,
                       const std::vector<std::string>& names, const std::string& id,
                       const std::string& name1, const std::string& name2) {
  if (tape_dir_read(dir) < 0) return -1;
  // Every entry counts, listed or not: each has its tape file.
  const int h = tape_dir_count(dir);
  if (tape_dir_full(dir)) {
    show(kToTape, " Каталог МЛ заполнен "_cp);
    return -1;
  }
  const bool pat = ascii::upper(name2).starts_with("PAT");
  // PAT names are refused unless the id and both names all pass the EBCDIC check; this happens
  // before the tape is written.
  if (pat && (!pc_text_has_ebcdic(id.c_str()) || !pc_text_has_ebcdic(name1.c_str()) ||
              !pc_text_has_ebcdic(name2.c_str()))) {
    show(kToTape, " Недопустимый формат PAT или OBJ имени "_cp);
    return -1;
  }
  // An entry beginning with a marker would end the directory there: the new file, and every
  // one after it, would be lost from it and written over by the next backup.
  if (tape_dir_name_is_marker(name1.c_str(), name2.starts_with("PAT"))) {
    show(kToTape, " Недопустимое имя файла "_cp);
    return -1;
  }
  // The directory is tape file 0 and its h entries are files 1 to h, so with 3 entries the new
  // file is number 4.
  const int size = backup_write_stream(t, h + 1, paths, names, id);
  if (size < 0) return -1;
  // The entry is added only after the whole stream is on tape, because its size is known only then
  // and a failed stream must not be listed.
  if (tape_dir_add(dir, id.c_str(), name1.c_str(), name2.c_str(), static_cast<std::uint16_t>(size)) < 0) {
    show(kToTape, " Каталог МЛ заполнен "_cp);
    return -1;
  }
  if (tape_dir_write(dir) < 0) return -1;
  const int rc = mt_command(*t.drive, MT_CMD_REWIND, 0);
  if (rc < 0) {
    show(kToTape, mt_error_text(*t.drive, rc));
    return -1;
  }
  return 1;
}
