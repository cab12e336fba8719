// Writes the two Ладор demo tapes through the emulated drive, as the programs write them:
//
//   make_lador_demo_tapes BACKUP.tap KLEMB.tap SCRATCH-DIR
//
// BACKUP.tap: a tape directory with one backup file, "DM DEMO BACKUP", of three PC files
// (a text, a program source and a small binary), written by the backup writer itself.
// KLEMB.tap: a tape directory with one volume, "DM VOLUME KLEMB", of three files whose start
// blocks are not in catalogue order. The files' contents are fixed, so every build makes the
// same images.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dravin/backup/backup_format.h"
#include "dravin/backup/backup_transfer.h"
#include "lador/tape_directory.h"
#include "platform/console/cp866.h"
#include "platform/machine/machine.h"
#include "tape/error_routine.h"
#include "tape/mt_driver.h"

namespace {

const std::string kText =
    "Демонстрационный файл backup ленты.\r\nDemo text of a Lador backup tape.\r\n"_cp;
const std::string kSource = "PROGRAM DEMO;\r\nBEGIN\r\n  WRITELN('HELLO');\r\nEND.\r\n";

std::string binary(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

bool write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  return static_cast<bool>(out);
}

struct Drive {
  explicit Drive(const std::string& tape) {
    std::remove(tape.c_str());
    pc::MachineConfig c;
    c.tape_path = tape;
    scope = std::make_unique<pc::MachineScope>(c);
    dir_buffer = std::make_unique<pc::DmaBuffer>(kTapeDirBytes);
    record_buffer = std::make_unique<pc::DmaBuffer>(kBackupRecordSize);
    ok = mt_open(drive, 0, 3, 3, 3, 0) == 0;
    tape_dir_create(dir, drive, *dir_buffer);
  }
  ~Drive() {
    mt_close(drive);
    record_buffer.reset();
    dir_buffer.reset();
  }
  // An empty directory and its tape marks.
  bool initialise() {
    tape_dir_clear(dir);
    return tape_dir_write(dir) > 0 && tape_dir_finish(dir) > 0;
  }
  std::unique_ptr<pc::MachineScope> scope;
  std::unique_ptr<pc::DmaBuffer> dir_buffer, record_buffer;
  TapeDrive drive;
  TapeDirectory dir;
  bool ok = false;
};

bool make_backup_tape(const std::string& tape, const std::string& scratch) {
  Drive d(tape);
  if (!d.ok || !d.initialise()) return false;
  const std::vector<std::string> names = {"README.TXT", "DEMO.SRC", "TABLE.BIN"};
  const std::vector<std::string> data = {kText, kSource, binary(1500, 3)};
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < names.size(); ++i) {
    paths.push_back(scratch + "/" + names[i]);
    if (!write_file(paths.back(), data[i])) return false;
  }
  BackupTransfer t;
  backup_transfer_create(t, d.drive, *d.record_buffer);
  return backup_write_files(t, d.dir, paths, names, "DM", "DEMO", "BACKUP") > 0;
}

// One catalogue entry into `block`, slot `slot`.
void entry(std::string& block, int slot, int size, int start, const char* pc_name) {
  BackupCatalogEntry e;
  e.size = static_cast<std::uint16_t>(size);
  e.start = static_cast<std::uint16_t>(start);
  std::memcpy(e.id, "DM", 2);
  split_pc_name(pc_name, e.name1, e.name2);
  backup_entry_encode(e, reinterpret_cast<std::uint8_t*>(block.data()) + slot * kBackupEntrySize);
}

bool make_klemb_tape(const std::string& tape) {
  Drive d(tape);
  if (!d.ok || !d.initialise()) return false;
  // Blocks: 0 unused, 1-23 the catalogue, then the files (starts out of catalogue order).
  std::vector<std::string> blocks(48, std::string(kBackupBlockSize, '\0'));
  entry(blocks[1], 0, 2, 40, "LETTER.TXT");
  entry(blocks[1], 5, 1, 24, "NOTES.TXT");
  entry(blocks[2], 3, 3, 30, "CODE.SRC");
  const auto put = [&](int start, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      blocks[static_cast<std::size_t>(start) + i / kBackupBlockSize][i % kBackupBlockSize] = text[i];
  };
  put(24, "Заметки с KLEMB тома.\r\n"_cp);
  put(30, kSource + binary(1000, 9));
  put(40, "Письмо, две записи по 512 байт.\r\n"_cp + std::string(600, '.'));
  if (mt_command(d.drive, MT_CMD_SKIP_FILES_FWD, 1) < 0) return false;
  for (std::size_t r = 0; r < blocks.size() / kBackupBlocksPerRecord; ++r) {
    std::uint8_t* buf = d.record_buffer->data();
    for (int s = 0; s < kBackupBlocksPerRecord; ++s)
      std::memcpy(buf + s * kBackupBlockSize, blocks[r * kBackupBlocksPerRecord + static_cast<std::size_t>(s)].data(),
                  kBackupBlockSize);
    if (mt_write_block(d.drive, d.record_buffer->far(), kBackupRecordSize) < 0) return false;
  }
  if (mt_command(d.drive, MT_CMD_WRITE_TM, 2) < 0 || mt_command(d.drive, MT_CMD_REWIND, 0) < 0) return false;
  tape_dir_count(d.dir);
  if (tape_dir_add(d.dir, "DM", "VOLUME", "KLEMB", static_cast<std::uint16_t>(blocks.size() / 16 + 1)) < 0) return false;
  return tape_dir_write(d.dir) > 0 && mt_command(d.drive, MT_CMD_REWIND, 0) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_lador_demo_tapes BACKUP.tap KLEMB.tap SCRATCH-DIR\n");
    return 2;
  }
  set_error_routine([](const char*, const char* text) {
    std::fprintf(stderr, "make_lador_demo_tapes: %s\n", cp866::to_utf8(text).c_str());
  });
  if (!make_backup_tape(argv[1], argv[3])) return 1;
  if (!make_klemb_tape(argv[2])) return 1;
  return 0;
}
