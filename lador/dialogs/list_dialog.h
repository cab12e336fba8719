// The list dialogs of the Ладор tools (the copy, backup and volume tools): a dialog window whose
// client data is a ListDialog, showing a list of tape entries (or PC files) with marks, a
// template that marks entries by ID, Name1 and Name2, a status line and a progress bar.
//
// A ListDialog holds the list's tables and the dialog's views; the tool objects a dialog works
// on (the tape directory, a transfer, a catalogue) are held by its subclasses, which also say
// where the list comes from (refresh). The capacity is the number of mark words: 100 for the
// copy tool, 500 for the backup tool, 483 for the volume tool.
//
// Lifetime: the window stack deletes the ListDialog with its window (through ClientData's
// virtual destructor); the views it points to belong to that window.
//
// The catalogue dialog (" ~Каталог МЛ ") and the initialisation dialog (" ~Инициализация МЛ ")
// over a TapeDirectory are the same in every Ладор tool and are here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lador/tape_directory.h"
#include <functional>

#include "toolkit/input_line.h"
#include "toolkit/list_box.h"
#include "toolkit/menu.h"
#include "toolkit/progress_bar.h"
#include "toolkit/window.h"

inline constexpr int kTemplateSize = 19;    // 18 characters and the NUL
// Bytes of a directory field: a Linux path is never cut (80 columns of it are shown at most).
inline constexpr int kLadorDirFieldSize = 4096;

// The root of the command objects: the client data of a dialog window.
class CommandRoot : public ClientData {
 public:
  ~CommandRoot() override = default;
};

class ListDialog : public CommandRoot {
 public:
  explicit ListDialog(int capacity);
  ~ListDialog() override = default;
  // Takes the lines, the count and the entries from where the subclass keeps them.
  virtual void refresh() = 0;

  int capacity() const { return static_cast<int>(marks.size()); }
  // Every mark back to 1 (nothing selected).
  void clear_marks();
  // The marked entries among the first `count`.
  int marked_count() const;
  // Shows `text` in the status label.
  void show_status(const std::string& text);
  // Redraws the list pane (list and scroll bar) and gives the focus back to the focused view.
  void redraw_list();
  // Sizes target_dir and fills it with the current directory (kept as start_dir/start_shown).
  void target_from_cwd();
  // target_dir as a Linux path: the directory of target_from_cwd is the real one, also when
  // its name has characters the screen cannot show.
  std::string target() const;

  // The list.
  const char* const* lines = nullptr;
  int count = 0;
  std::vector<std::uint16_t> marks;  // 0 = marked; all 1 when made
  const FileEntry* entries = nullptr;

  // The template as typed and its words (ID 2, Name1 6, Name2 6 characters).
  char tmpl[kTemplateSize] = {};
  char tmpl_id[3] = "  ";
  char tmpl_name1[7] = "      ";
  char tmpl_name2[7] = "      ";
  // The PC directory the dialog copies to (CP866 as typed).
  std::vector<char> target_dir;
  std::string start_dir, start_shown;  // the current directory at target_from_cwd, real and shown

  // The dialog's views, set when the window is built.
  ProgressBar* progress = nullptr;
  Window* list_window = nullptr;
  ListBox* list_box = nullptr;
  Label* status_label = nullptr;
  std::string status;
};

// Applies the template to the entries: no word marks nothing; one word is the ID (Name1 and
// Name2 "*"), two ID and Name1, three (or more: the first three) all of them. Each is cut to
// its width and matched with the wildcard match (case-insensitive '*' and '?'). Gives the
// number of words used.
int match_template(ListDialog& d);

// --- Pieces of the dialog windows ---

// The list pane at (left, top)-(right, bottom) of the dialog: the list box over d.lines, with
// d.marks when `with_marks`, and its scroll bar in the last column. `on_enter` is called for
// Enter in the list, `on_mark` after a mark was toggled (either may be null). Sets
// d.list_window and d.list_box.
Window* list_pane_new(ListDialog& d, int left, int top, int right, int bottom, bool with_marks,
                      std::function<void()> on_enter = nullptr,
                      std::function<void()> on_mark = nullptr);
// The status label at (col, row), `width` cells of blanks until a status is shown.
Label* status_label_new(ListDialog& d, int col, int row, int width);
// The template field (18 characters) at (col, row): Enter applies the template and redraws
// the list, then calls `after` (may be null).
InputLine* template_field_new(ListDialog& d, int col, int row, std::function<void()> after = nullptr);
// The progress bar of a dialog, titled `title`.
ProgressBar* progress_new(ListDialog& d, const char* title, int left, int top, int right, int bottom);
// Brings the console window back to the whole screen after a tape operation and empties the
// progress bar.
void after_tape_operation(ListDialog& d);


// " Общая контрольная сумма: " and the total in 5 columns; "?" in its place when a file could
// not be read.
std::string checksum_status(std::uint16_t total, bool valid);

// A list dialog over the entries of a tape directory (which must outlive it).
class DirectoryListDialog : public ListDialog {
 public:
  DirectoryListDialog(TapeDirectory& directory, int capacity) : ListDialog(capacity), dir(directory) {}
  // Points the list at the directory's lines and entries.
  void refresh() override;
  // Reads the directory again, applies the template and redraws.
  void reread();
  TapeDirectory& dir;
};

// --- The catalogue and the initialisation ---

// The directory listed, with catalog_summary (toolkit/catalog_writer.h) as its status.
class CatalogDialog : public ListDialog {
 public:
  CatalogDialog(TapeDirectory& dir, int capacity);
  void refresh() override;
  // Reads the directory again and shows it.
  void reread();
  TapeDirectory& dir;
  std::uint32_t total_bytes = 0;
};

// Reads the directory and opens the catalogue dialog (nothing opens when the read fails).
// `help_topic` must outlive the window (a literal).
void catalog_dialog_run(TapeDirectory& dir, int capacity, const char* help_topic);

// The initialisation dialog: " ~Да  " rewinds, writes an empty directory and its three tape
// marks and closes; a failed write leaves the dialog open after its message.
Window* init_dialog_new(TapeDirectory& dir, const char* help_topic);
// The initialisation itself: 1, or -1 after the message.
int initialise_tape(TapeDirectory& dir);

// The main-menu items of these two dialogs over `dir` (which must outlive the menu), with the
// Ладор help topics: " ~Каталог МЛ " and " ~Инициализация МЛ ".
MenuItem catalog_menu_item(TapeDirectory& dir);
MenuItem init_menu_item(TapeDirectory& dir);
