// The KLEMB tape reader: its program-wide objects, the volume window (the choice of a volume
// from the tape directory) and the catalogue window of a volume. It never writes to tape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "dravin/backup/backup_catalog.h"
#include "dravin/backup/backup_transfer.h"
#include "dravin/backup_dialogs/catalog_copy_dialog.h"
#include "lador/dialogs/list_dialog.h"
#include "lador/pc_file_list.h"
#include "lador/tape_directory.h"
#include "platform/machine/machine.h"
#include "prubel/klemb/klemb_volume.h"
#include "toolkit/window.h"

struct PrubelProgram {
  std::unique_ptr<pc::DmaBuffer> dir_buffer;     // kTapeDirBytes
  std::unique_ptr<pc::DmaBuffer> record_buffer;  // kBackupRecordSize
  TapeDirectory dir;
  BackupCatalog catalog;
  BackupTransfer transfer;
  StartBlockList order;
  std::unique_ptr<PcFileList> files;
};

// The tape directory, one line per volume.
class PatFileList : public TapeFileChoice {
 public:
  explicit PatFileList(PrubelProgram& p) : TapeFileChoice(p.dir, kKlembMaxEntries), program(p) {}
  // Positions on the entry under the cursor and opens its catalogue window.
  void choose();
  PrubelProgram& program;
};

// A volume's catalogue: files copied and checksummed in the order of their start blocks.
class CatalogFileList : public CatalogCopyDialog {
 public:
  explicit CatalogFileList(PrubelProgram& p) : CatalogCopyDialog(p.catalog, p.transfer), program(p) {}
  void copy() override;
  // With nothing marked, the entry under the cursor is copied alone.
  void activate() override;
  int checksum_pass(const std::function<void(int, std::uint16_t)>& on_sum, std::uint16_t& total) override;
  PrubelProgram& program;
};

Window* volume_window_new(PrubelProgram& program);
