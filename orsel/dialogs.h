// The program of the BACKUP tool: its program-wide objects, the main menu and the dialog of
// each command. Each dialog's window has its command object as client data; the window stack
// deletes both when the dialog closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orsel/save_set.h"
#include "platform/machine/machine.h"
#include "toolkit/dialog_kit.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window.h"

// Everything made once at start-up and kept for the run.
struct OrselProgram {
  std::unique_ptr<pc::DmaBuffer> block_buffer;  // kSaveSetBufferSize: labels and blocks
  std::unique_ptr<pc::DmaBuffer> xor_buffer;    // the XOR block being written
  VmsSaveSet save_set;
  // Option words (0 = ticked), kept for the run.
  std::uint16_t from_options[2] = {1, 1};     // confirmation, subdirectories
  std::uint16_t to_options[3] = {1, 1, 0};    // confirmation, subdirectories, block CRC
  int text_code = 0;                          // 0 as is, 1 the 8-bit table
  TextExtensions extensions;
};

class MenuCommand : public ClientData {
 public:
  ~MenuCommand() override = default;
};

class SaveSetCommand : public MenuCommand {
 public:
  explicit SaveSetCommand(OrselProgram& p) : program(p) {}
  OrselProgram& program;
  char set_pattern[33] = "*.*";
  char file_pattern[200] = "*.*;*";
};

class SummaryCommand : public SaveSetCommand {
 public:
  using SaveSetCommand::SaveSetCommand;
  Window* inner = nullptr;
  Label* values[7] = {};
  void read();
  void clear();
  void show(const vmsbackup::SummaryInfo& s);
};

class ListCommand : public SaveSetCommand {
 public:
  using SaveSetCommand::SaveSetCommand;
  int count = 0;
  std::uint64_t total = 0;
  Window* list = nullptr;
  Label* totals = nullptr;
  std::string totals_text;
  void read();
};

class CopyCommand : public SaveSetCommand {
 public:
  CopyCommand(OrselProgram& p, bool to_tape);
  bool to_tape;
  std::vector<char> pc_dir;
  std::string start_dir;    // the current directory at creation (Linux path)
  std::string start_shown;  // the same as first shown in the field
  ProgressBar* progress = nullptr;
  std::string directory() const;
  void copy();
};

Window* summary_dialog_new(SummaryCommand* cmd);
Window* list_dialog_new(ListCommand* cmd);
Window* copy_dialog_new(CopyCommand* cmd);
Window* settings_dialog_new(CopyCommand* cmd);
Window* main_menu_new(OrselProgram& program);

// The program's error routine: the text alone in a message box.
void orsel_error(const char* operation, const char* text);

// The totals line of the list dialog.
std::string list_totals(int count, std::uint64_t total);
