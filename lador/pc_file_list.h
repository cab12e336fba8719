// The list of a PC directory's files that the copy-to-tape dialogs show: at most 500 names with
// their sizes and selection marks, a file-name mask that decides the marks, and the change of
// directory.
//
// On Linux:
// - the list holds the directory's regular files (symbolic links followed); directories, dot
//   files, FIFOs, devices and sockets are left out;
// - names are kept whole, in their real case: `pc_list_names` are the Linux names to open,
//   `pc_list_shown` the same names as CP866 text for the screen (every control byte and every
//   character CP866 lacks shown as '?'); the mask is matched against the shown name, so '?'
//   stands for one cell;
// - the unsorted order is by name in byte order, so every run lists the same way;
// - there are no drive letters: a path "A:" is an ordinary name; a directory change that fails
//   for a missing medium or device gives PC_LIST_NOT_READY, every other failure
//   PC_LIST_BAD_DIR;
// - `pc_list_path` builds the path of a file from the absolute current directory, never from
//   the directory text as typed;
// - a directory of more than 500 files lists the first 500 and says so (`pc_list_truncated`).
//
// Marks are 16-bit words, 0 = selected. A fresh scan and every new mask recompute them.
//
// Calling order: pc_list_new, pc_list_init at start-up; then any number of pc_list_chdir,
// pc_list_apply_mask and reads of the tables; pc_list_free at exit. The tables returned by the
// accessors are valid until the next scan, change of directory or pc_list_free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kPcListMax = 500;
inline constexpr std::size_t kPcMaskMax = 12;

// Results of pc_list_init and pc_list_chdir.
enum : int {
  PC_LIST_OK = 1,
  PC_LIST_NO_MEMORY = -1,
  PC_LIST_BAD_DIR = -2,    // the directory cannot be changed to
  PC_LIST_NOT_READY = -3,  // no medium or no device behind the path
};

enum class PcListOrder {
  by_extension,  // by extension, then by base name, in byte order
  by_name,       // as the directory search returns them: by name, in byte order
};

struct PcFileEntry {
  std::string name;   // the Linux name, whole
  std::string shown;  // CP866, for the screen and the mask
  std::uint64_t size = 0;
};

struct PcFileList {
  std::string dir;   // CP866: the current directory at init, then the path last changed to, as typed
  std::string cwd;   // the absolute current directory the names are in
  std::string mask;  // at most 12 characters
  PcListOrder order = PcListOrder::by_extension;
  std::vector<PcFileEntry> entries;  // count = entries.size(), at most 500
  std::vector<std::uint16_t> marks;  // one per entry
  bool truncated = false;            // the directory held more than 500 files
  bool initialised = false;
  // Tables for the dialogs, rebuilt after every scan.
  std::vector<const char*> name_table;
  std::vector<const char*> shown_table;
  std::vector<std::uint64_t> size_table;
};

// A list with the mask (cut to 12 characters); the tables are empty until pc_list_init.
std::unique_ptr<PcFileList> pc_list_new(std::string_view mask,
                                        PcListOrder order = PcListOrder::by_extension);
// Reserves the tables, reads the current directory and scans it: PC_LIST_OK, or
// PC_LIST_NO_MEMORY when the tables cannot be had.
int pc_list_init(PcFileList& list);
void pc_list_free(PcFileList& list);

// Rereads the current directory: names and sizes, the order, the marks.
void pc_list_scan(PcFileList& list);
void pc_list_sort(PcFileList& list);
// Exchanges entries j and j+1 (name and size; the marks are recomputed after a sort).
void pc_list_swap(PcFileList& list, int j);
// The two comparisons of the sort, on the texts after and before the first dot, bytes compared
// unsigned. A name without a dot comes before every name with one.
int pc_name_cmp_ext(std::string_view a, std::string_view b);
int pc_name_cmp_base(std::string_view a, std::string_view b);

// Changes the current directory to `path` and rebuilds the list. The path is CP866 text as
// typed or as pc_list_dir shows it (a Cyrillic directory name comes back to its UTF-8 name); a
// path saved from dos::getcwd is taken as it stands. Result:
// PC_LIST_OK, PC_LIST_BAD_DIR or PC_LIST_NOT_READY; on failure the list and the directory text
// stay as they were.
int pc_list_chdir(PcFileList& list, std::string_view path);
// The directory a dialog started in, put back when it goes: the process's current directory
// and the list's directory text, so that a directory changed in one dialog does not become the
// start of the next.
class PcListDirKeeper {
 public:
  explicit PcListDirKeeper(PcFileList& list);
  ~PcListDirKeeper();
  PcListDirKeeper(const PcListDirKeeper&) = delete;
  PcListDirKeeper& operator=(const PcListDirKeeper&) = delete;

 private:
  PcFileList& list_;
  std::string cwd_;
  std::string dir_;
};
// Stores the mask (cut to 12 characters) and recomputes every mark.
void pc_list_apply_mask(PcFileList& list, std::string_view mask);

const char* pc_list_dir(const PcFileList& list);
const char* const* pc_list_names(const PcFileList& list);
const char* const* pc_list_shown(const PcFileList& list);
int pc_list_count(const PcFileList& list);
std::uint16_t* pc_list_marks(PcFileList& list);
const std::uint64_t* pc_list_sizes(const PcFileList& list);
bool pc_list_truncated(const PcFileList& list);
// The path to open for entry i: the absolute current directory and the name.
std::string pc_list_path(const PcFileList& list, int i);

// The notice a dialog shows when the list is truncated (CP866, centred with blanks).
const char* pc_list_truncated_text();
