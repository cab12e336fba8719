// The program of the Ладор backup tool: its program-wide objects, the main menu and its three
// dialogs (the choice of a backup file, the restore and checksums, the backup of PC files).
// The catalogue and the initialisation come from the list-dialog library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dravin/backup/backup_catalog.h"
#include "dravin/backup/backup_transfer.h"
#include "dravin/backup_dialogs/catalog_copy_dialog.h"
#include "lador/dialogs/list_dialog.h"
#include "lador/pc_file_list.h"
#include "lador/tape_directory.h"
#include "platform/machine/machine.h"
#include "toolkit/list_model.h"
#include "toolkit/window.h"

inline constexpr int kDravinEntries = kBackupCatalogMax;

struct DravinProgram {
  std::unique_ptr<pc::DmaBuffer> dir_buffer;     // kTapeDirBytes
  std::unique_ptr<pc::DmaBuffer> record_buffer;  // kBackupRecordSize
  TapeDirectory dir;
  BackupCatalog catalog;
  BackupTransfer transfer;
  std::unique_ptr<PcFileList> files;
};

Window* dravin_menu_new(DravinProgram& program);

// " Всего файлов: " count (3) " общей длиной: " bytes (9) " байт".
std::string dravin_pc_status(int count, std::uint64_t bytes);

// The choice of a backup file over the tape directory.
class BackupChoiceDialog : public TapeFileChoice {
 public:
  explicit BackupChoiceDialog(DravinProgram& p) : TapeFileChoice(p.dir, kDravinEntries), program(p) {}
  // Positions on the entry under the cursor and opens the restore dialog in place of this one.
  void choose(ClientData* view, Event& ev);
  DravinProgram& program;
};

// The restore and checksums of a chosen backup file's catalogue.
class RestoreDialog : public CatalogCopyDialog {
 public:
  explicit RestoreDialog(DravinProgram& p) : CatalogCopyDialog(p.catalog, p.transfer) {}
  void copy() override;
  int checksum_pass(const std::function<void(int, std::uint16_t)>& on_sum, std::uint16_t& total) override;
};

// The backup of marked PC files as a new backup file.
class BackupDialog : public ListDialog {
 public:
  explicit BackupDialog(DravinProgram& p);
  void refresh() override;
  void recount();
  void apply_mask();
  void change_dir();
  void write();
  DravinProgram& program;
  PcListDirKeeper start_dir;  // put back when the dialog closes
  char id[3] = {};
  char name1[7] = {};
  char name2[7] = "BACKUP";
  char mask[13] = {};
  ListModel model;  // the PC files' lines; the marks are the dialog's own
  int selected = 0;
  std::uint64_t selected_bytes = 0;
};
