// The Ладор backup file on any tape: the input is the tape image; the backup file behind the
// directory has its header and catalogue read, and every entry is restored to a scratch
// directory and checksummed from its stored start, as dravin does.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dravin/backup/backup_catalog.h"
#include "dravin/backup/backup_transfer.h"
#include "fuzz_tape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TapeSession session(data, size, kBackupRecordSize);
  if (!session.ok()) return 0;
  BackupCatalog cat;
  backup_catalog_create(cat, session.drive, session.buffer());
  if (mt_command(session.drive, MT_CMD_SKIP_FILES_FWD, 1) < 0) return 0;
  const int n = backup_catalog_read(cat);
  if (n < 0) return 0;
  if (n != cat.count || cat.count > cat.capacity || cat.entries.size() != static_cast<std::size_t>(cat.count))
    std::abort();
  BackupTransfer t;
  backup_transfer_create(t, session.drive, session.buffer());
  backup_begin_read(t, cat, 1);
  const std::vector<std::uint16_t> marks(static_cast<std::size_t>(cat.count), 0);
  fuzz::ScratchDir out;
  backup_restore_files(t, marks.data(), cat.entries, cat.count, out.path());
  std::uint16_t total = 0;
  backup_checksum_files(t, marks.data(), cat.entries, cat.count, [](int, std::uint16_t) {}, total);
  return 0;
}
