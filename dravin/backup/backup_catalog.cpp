/*
 * Turns the catalogue at the head of a backup file into list lines and entries, and builds such
 * catalogue blocks from marked PC files. Reading goes record by record through one shared buffer:
 * the header gives the number of blocks, and each block is decoded entry by entry until a size of
 * 0. For writing, the plan check has to pass first, since the builder stores sizes and starts in
 * 16 bits without testing them; after that the builder is begun once and asked for blocks until it
 * gives -1.
 */
#include "dravin/backup/backup_catalog.h"

#include <algorithm>
#include <cstring>

#include "platform/console/cp866.h"
#include "platform/dos/ascii.h"
#include "tape/error_routine.h"

namespace {

constexpr const char* kReadTitle = " Чтение каталога "_cp;


// `out` needs room for the text and a closing zero, which the fixed-width field on tape does not
// have.
void copy_cut(char* out, const char* field, std::size_t width) {
  const std::string text = backup_field_text(field, width);
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
}

// Reads one record into the buffer; the bytes behind what was read are zeroed so that no
// stale data of an earlier record is ever taken. Bytes read, 0 for a tape mark, or the code.
int read_record(BackupCatalog& cat, int size) {
  const int n = mt_read_block(*cat.drive, cat.buffer->far(), size);
  // An error code is negative and counts as nothing read, so the whole buffer is zeroed then.
  const int kept = n > 0 ? n : 0;
  std::memset(cat.buffer->data() + kept, 0, static_cast<std::size_t>(kBackupRecordSize - kept));
  return n;
}

}  // namespace

// Only the addresses of the drive and the buffer are kept, so both must outlive the catalogue. The
// space reserved here is what lets `line_table` point into `lines`: a growing vector would move
// its strings and leave those pointers dangling.
void backup_catalog_create(BackupCatalog& cat, TapeDrive& drive, pc::DmaBuffer& buffer,
                           int capacity) {
  cat.drive = &drive;
  cat.buffer = &buffer;
  cat.capacity = capacity;
  cat.lines.reserve(static_cast<std::size_t>(capacity));
  cat.line_table.reserve(static_cast<std::size_t>(capacity));
  cat.entries.reserve(static_cast<std::size_t>(capacity));
  backup_catalog_clear(cat);
}

// Clearing the vectors keeps their reserved space, so the catalogue can be filled again without
// its lines moving.
void backup_catalog_clear(BackupCatalog& cat) {
  cat.lines.clear();
  cat.line_table.clear();
  cat.entries.clear();
  cat.count = 0;
  cat.total_bytes = 0;
  cat.blocks = 0;
  cat.records_read = 0;
  cat.last_record_bytes = 0;
  cat.starts_disagree = false;
  cat.truncated = false;
}

// The fields are taken at full width, blanks included, so the size always starts after 17
// characters and the columns line up.
std::string backup_catalog_line(const BackupCatalogEntry& e) {
  std::string line(e.name1, 6);
  line += ' ';
  line.append(e.name2, 6);
  line += ' ';
  line.append(e.id, 2);
  line += ' ';
  line += std::to_string(e.size);
  return ascii::printable(line);
}

void backup_catalog_add_entry(BackupCatalog& cat, const BackupCatalogEntry& e) {
  // A full catalogue drops the entry silently; backup_catalog_parse_block tests for this first so
  // that it can set `truncated`.
  if (cat.count >= cat.capacity) return;
  FileEntry le;
  copy_cut(le.id, e.id, 2);
  copy_cut(le.name1, e.name1, 6);
  copy_cut(le.name2, e.name2, 6);
  le.size = e.size;
  le.start_block = e.start;
  cat.lines.push_back(backup_catalog_line(e));
  cat.entries.push_back(le);
  // The lines never move: their vector holds the capacity from the start.
  cat.line_table.push_back(cat.lines.back().c_str());
  ++cat.count;
}

int backup_catalog_parse_block(BackupCatalog& cat, const std::uint8_t* block) {
  int taken = 0;
  for (int slot = 0; slot < kBackupEntriesPerBlock; ++slot) {
    const BackupCatalogEntry e = backup_entry_decode(block + slot * kBackupEntrySize);
    // Tested before the capacity, so a catalogue of exactly `capacity` files does not count as
    // truncated.
    if (e.size == 0) break;
    if (cat.count >= cat.capacity) {
      cat.truncated = true;
      break;
    }
    // Where the file would start if the files lay one behind the other.
    if (e.start != cat.total_bytes / kBackupBlockSize) cat.starts_disagree = true;
    backup_catalog_add_entry(cat, e);
    // Added only after the comparison above, which needs the sum of the earlier files: after sizes
    // 3 and 2 the next start should be 5.
    cat.total_bytes += std::uint32_t{e.size} * kBackupBlockSize;
    ++taken;
  }
  return taken;
}

// On a failure part way through, the entries taken so far stay in the catalogue although the
// result is -1.
int backup_catalog_read(BackupCatalog& cat) {
  backup_catalog_clear(cat);
  TapeDrive& drive = *cat.drive;
  int n = read_record(cat, kBackupHeaderSize);
  if (n < 0) {
    error_box(kReadTitle, mt_error_text(drive, n));
    return -1;
  }
  const int blocks = backup_header_blocks(cat.buffer->data(), n);
  if (blocks < 0) {
    error_box(kReadTitle, " Файл МЛ не является backup файлом "_cp);
    return -1;
  }
  cat.blocks = blocks;
  int taken_blocks = 0;
  while (taken_blocks < blocks && !cat.truncated) {
    n = read_record(cat, kBackupRecordSize);
    if (n < 0) {
      error_box(kReadTitle, mt_error_text(drive, n));
      return -1;
    }
    if (n == 0) {
      error_box(kReadTitle, " Неожиданный конец каталога "_cp);
      return -1;
    }
    ++cat.records_read;
    cat.last_record_bytes = n;
    // Rounds up, so a short last block is parsed as well: 1300 bytes count as 3 blocks. The
    // missing bytes of the third are zeros from read_record, and a zero size ends the block.
    const int in_record = (n + kBackupBlockSize - 1) / kBackupBlockSize;
    for (int b = 0; b < in_record && taken_blocks < blocks && !cat.truncated; ++b) {
      backup_catalog_parse_block(cat, cat.buffer->data() + b * kBackupBlockSize);
      // Counts blocks, not entries, so an empty block also uses up one of the N.
      ++taken_blocks;
    }
  }
  if (cat.truncated) {
    const std::string text = " В каталоге больше "_cp + std::to_string(cat.capacity) +
                             " файлов: показаны первые "_cp + std::to_string(cat.capacity) + " ";
    error_box(kReadTitle, text.c_str());
  }
  return cat.count;
}

// --- Building ---

std::uint32_t backup_file_blocks(std::uint64_t bytes) {
  if (bytes == 0) return 1;
  const std::uint64_t blocks = (bytes + kBackupBlockSize - 1) / kBackupBlockSize;
  // Held at the 32-bit limit instead of wrapping: a file of 2^41 bytes has 2^32 blocks, which
  // would become 0 and pass the plan check.
  return blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(blocks);
}

// The identifier is cut or blank-padded to two characters, "A" becoming "A ". The three arrays are
// not copied and must stay unchanged until the last block is built.
void backup_builder_begin(BackupBuilder& b, std::string_view id, const char* const* names,
                          const std::uint64_t* sizes, const std::uint16_t* marks, int count) {
  b.id.assign(id.substr(0, 2));
  b.id.resize(2, ' ');
  b.names = names;
  b.sizes = sizes;
  b.marks = marks;
  b.name_count = count;
  b.next = 0;
  b.running_start = 0;
}

int backup_builder_next_block(BackupBuilder& b, std::uint8_t* block) {
  // Unused slots are left with size 0, which is where backup_catalog_parse_block stops.
  std::memset(block, 0, kBackupBlockSize);
  int slot = 0;
  while (b.next < b.name_count && slot < kBackupEntriesPerBlock) {
    // The position is kept in the builder, so the next call goes on behind the last name looked
    // at. With 21 entries to a block, 22 marked files give two blocks and then -1.
    const int i = b.next++;
    if (b.marks[i] != 0) continue;
    BackupCatalogEntry e;
    const std::uint32_t blocks = backup_file_blocks(b.sizes[i]);
    e.size = static_cast<std::uint16_t>(blocks);
    e.start = static_cast<std::uint16_t>(b.running_start);
    b.running_start += blocks;
    std::memcpy(e.id, b.id.data(), 2);
    split_pc_name(ascii::upper(b.names[i]), e.name1, e.name2);
    backup_entry_encode(e, block + slot * kBackupEntrySize);
    ++slot;
  }
  return slot > 0 ? 1 : -1;
}

int backup_plan_check(const char* const* names, const std::uint64_t* sizes,
                      const std::uint16_t* marks, int count, std::string& why, std::string& name) {
  int marked = 0;
  std::uint64_t start = 0;
  for (int i = 0; i < count; ++i) {
    if (marks[i] != 0) continue;
    ++marked;
    // Set before the tests, so that a refusal leaves the name at fault in it; it is emptied again
    // when all files pass.
    name = names[i];
    if (name.find(' ') != std::string::npos) {
      why = " Имя файла содержит пробел: "_cp;
      return -1;
    }
    const std::uint64_t blocks = backup_file_blocks(sizes[i]);
    if (blocks > kBackupMaxBlocks) {
      why = " Файл длиннее 65535 блоков: "_cp;
      return -1;
    }
    // Tests where the file begins, not where it ends. Files of 65535, 1 and 1 blocks would start
    // at 0, 65535 and 65536, so the third is refused.
    if (start > kBackupMaxBlocks) {
      why = " Файлы не помещаются в backup файл, начиная с: "_cp;
      return -1;
    }
    start += blocks;
  }
  name.clear();
  return marked;
}
