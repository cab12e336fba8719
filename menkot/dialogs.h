// The program of the Ладор copy tool: its program-wide objects, the main menu and the dialogs
// of its commands (the catalogue and the initialisation come from the list-dialog library).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lador/copy_transfer.h"
#include "lador/dialogs/list_dialog.h"
#include "lador/pc_file_list.h"
#include "lador/tape_directory.h"
#include "platform/machine/machine.h"
#include "toolkit/list_model.h"
#include "toolkit/window.h"

inline constexpr int kMenkotEntries = kTapeDirMax;

// Everything the program makes once at start-up and frees at exit.
struct MenkotProgram {
  std::unique_ptr<pc::DmaBuffer> dir_buffer;       // kTapeDirBytes
  std::unique_ptr<pc::DmaBuffer> transfer_buffer;  // kCopyBufferSize
  TapeDirectory dir;
  CopyTransfer transfer;
  std::unique_ptr<PcFileList> files;
};

// The dialogs that work on the tape directory and the transfer.
class TapeListDialog : public DirectoryListDialog {
 public:
  explicit TapeListDialog(MenkotProgram& p) : DirectoryListDialog(p.dir, kMenkotEntries), program(p) {}
  MenkotProgram& program;
};

class ChecksumDialog : public TapeListDialog {
 public:
  explicit ChecksumDialog(MenkotProgram& p);
  void clear_sums();
  void compute();
  char sums[kMenkotEntries][6] = {};
  const char* sum_lines[kMenkotEntries] = {};
  std::uint16_t total = 0;
  ListBox* sum_box = nullptr;
};

class CopyFromTapeDialog : public TapeListDialog {
 public:
  explicit CopyFromTapeDialog(MenkotProgram& p);
  void copy();
};

class CopyToTapeDialog : public ListDialog {
 public:
  explicit CopyToTapeDialog(MenkotProgram& p);
  void refresh() override;
  void recount();
  void apply_mask();
  void change_dir();
  // From the button (marks first) or from Enter in the list (ID first).
  void copy(bool id_first);
  MenkotProgram& program;
  PcFileList* list;
  PcListDirKeeper start_dir;  // put back when the dialog closes
  char id[3] = {};
  char mask[13] = {};
  ListModel model;  // the PC files' lines
  int selected = 0;
  std::uint64_t selected_bytes = 0;
};

Window* checksum_dialog_new(ChecksumDialog* cmd);
Window* copy_from_dialog_new(CopyFromTapeDialog* cmd);
Window* copy_to_dialog_new(CopyToTapeDialog* cmd);
Window* main_menu_new(MenkotProgram& program);
