// The window that copies the marked files of a catalogue (a backup file's, or a KLEMB
// volume's) to a PC directory and computes their checksums: the catalogue list with marks and
// a checksum column, the template, the target directory, the status line, the progress bar and
// the buttons " ~Подсчет КС  ", " ~Копировать ", " ~Выход      ".
//
// The tools differ in how the files are visited and in what Enter on the list does: a subclass
// gives the copy pass, the checksum pass and the activation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dravin/backup/backup_catalog.h"
#include "dravin/backup/backup_transfer.h"
#include "lador/dialogs/list_dialog.h"
#include "lador/tape_directory.h"
#include "toolkit/list_box.h"
#include "toolkit/window.h"

// The transfer shows its progress in the dialog's progress bar and asks in the program's boxes
// about existing PC files; detach before the dialog goes.
void transfer_attach(BackupTransfer& t, ListDialog& d);
void transfer_detach(BackupTransfer& t);

// " Файлов: " count (3) " длиной: " bytes (9) " байт".
std::string catalog_selection_status(int count, std::uint32_t bytes);

class CatalogCopyDialog : public ListDialog {
 public:
  CatalogCopyDialog(BackupCatalog& catalog, BackupTransfer& transfer);
  // Rewinds the tape.
  ~CatalogCopyDialog() override;
  void refresh() override;
  void show_selection();
  // " ~Копировать ".
  virtual void copy() = 0;
  // Enter or a click in the list.
  virtual void activate() { copy(); }
  // The checksum pass over the marked entries: `on_sum` for each, the total.
  virtual int checksum_pass(const std::function<void(int, std::uint16_t)>& on_sum,
                            std::uint16_t& total) = 0;
  // " ~Подсчет КС  ": the sums and the total emptied, the pass, then the column and the total
  // ("?" in its place when a file could not be read).
  void checksums();

  BackupCatalog& catalog;
  BackupTransfer& transfer;
  std::vector<std::array<char, 6>> sums;
  std::vector<const char*> sum_lines;
  std::uint16_t total = 0;
  ListBox* sum_box = nullptr;
  Window* sum_window = nullptr;
};

// The tape directory as a list to choose a file from (a backup file, a volume).
class TapeFileChoice : public DirectoryListDialog {
 public:
  TapeFileChoice(TapeDirectory& directory, int capacity) : DirectoryListDialog(directory, capacity) {}
  // Positions the tape at the start of the file of the entry under the cursor, from the load
  // point, with `waiting` in the message line meanwhile: its tape file, or -1 (an empty list,
  // or a failure shown, the tape rewound).
  int position(const char* waiting);
  Label* message = nullptr;
  int message_width = 0;
};

// The window over `cmd` (which it owns): (16,4)-(72,22), " ~Копировать с МЛ & подсчет КС ".
Window* catalog_copy_window_new(CatalogCopyDialog* cmd);
