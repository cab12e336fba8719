// The KLEMB volume on any tape: the input is the tape image; the volume behind the directory
// has its catalogue read, and every entry is copied to a scratch directory and checksummed in
// start-block order, as prubel does.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_tape.h"
#include "prubel/klemb/klemb_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TapeSession session(data, size, kBackupRecordSize);
  if (!session.ok()) return 0;
  BackupCatalog cat;
  backup_catalog_create(cat, session.drive, session.buffer(), kKlembMaxEntries);
  if (mt_command(session.drive, MT_CMD_SKIP_FILES_FWD, 1) < 0) return 0;
  const int n = klemb_catalog_read(cat);
  if (n < 0) return 0;
  if (n != cat.count || cat.count > kKlembMaxEntries || cat.entries.size() != static_cast<std::size_t>(cat.count))
    std::abort();
  BackupTransfer t;
  backup_transfer_create(t, session.drive, session.buffer());
  backup_begin_read_volume(t, 1, cat.records_read, cat.last_record_bytes);
  StartBlockList order;
  if (start_list_alloc(order) < 0) return 0;
  const std::vector<std::uint16_t> marks(static_cast<std::size_t>(cat.count), 0);
  fuzz::ScratchDir out;
  klemb_copy_selected(t, order, marks.data(), cat.entries, cat.count, out.path());
  std::uint16_t total = 0;
  klemb_checksum_selected(t, order, marks.data(), cat.entries, cat.count, [](int, std::uint16_t) {}, total);
  return 0;
}
