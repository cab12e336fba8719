// The PC file list of the copy-to-tape dialogs.
#include "lador/pc_file_list.h"

#include <algorithm>

#include "platform/console/cp866.h"
#include "platform/dos/directory.h"
#include "platform/dos/tape_name.h"
#include "tape/strings.h"

namespace {

std::string cut_mask(std::string_view mask) {
  return std::string(mask.substr(0, std::min(mask.size(), kPcMaskMax)));
}

// Byte order, unsigned; a text that is a prefix of the other comes first.
int compare_bytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  // Compared unsigned because plain char may be signed: the bytes of a UTF-8 Cyrillic name, 0x80
  // and up, would then sort before ASCII.
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Judges every entry afresh against list.mask, so marks toggled by hand are lost. Marks go by
// index and must be recomputed when the entries change places.
void compute_marks(PcFileList& list) {
  list.marks.assign(list.entries.size(), 1);
  for (std::size_t i = 0; i < list.entries.size(); ++i)
    list.marks[i] = dos::mask_match(list.mask, list.entries[i].shown) ? 0 : 1;
}

// The tables point into the strings of entries. Moving or swapping an entry can leave them stale,
// as short strings are commonly stored inside the object, so this runs after each scan and sort.
void build_tables(PcFileList& list) {
  list.name_table.clear();
  list.shown_table.clear();
  list.size_table.clear();
  for (const PcFileEntry& e : list.entries) {
    list.name_table.push_back(e.name.c_str());
    list.shown_table.push_back(e.shown.c_str());
    list.size_table.push_back(e.size);
  }
}

}  // namespace

std::unique_ptr<PcFileList> pc_list_new(std::string_view mask, PcListOrder order) {
  auto list = std::make_unique<PcFileList>();
  list->mask = cut_mask(mask);
  list->order = order;
  return list;
}

int pc_list_init(PcFileList& list) {
  list.entries.reserve(kPcListMax);
  list.marks.reserve(kPcListMax);
  list.name_table.reserve(kPcListMax);
  list.shown_table.reserve(kPcListMax);
  list.size_table.reserve(kPcListMax);
  list.initialised = true;
  // cwd keeps the real path, from which files are opened; dir is its CP866 form for the screen,
  // where characters may have become '?'.
  list.cwd = dos::getcwd();
  list.dir = dos::linux_name_to_cp866(list.cwd);
  pc_list_scan(list);
  return PC_LIST_OK;
}

// Empties the tables and resets the flags, but keeps the mask, the order and both directory texts.
void pc_list_free(PcFileList& list) {
  list.entries = {};
  list.marks = {};
  list.name_table = {};
  list.shown_table = {};
  list.size_table = {};
  list.truncated = false;
  list.initialised = false;
}

void pc_list_scan(PcFileList& list) {
  list.entries.clear();
  list.truncated = false;
  // Ordinary files only: no directories, no dot files; the search gives them by name.
  const std::vector<dos::FindEntry> found =
      list.cwd.empty() ? std::vector<dos::FindEntry>{}
                       : dos::list_directory(list.cwd, "*.*", dos::kAttrArchive);
  for (const dos::FindEntry& f : found) {
    if (f.attrib & (dos::kAttrDirectory | dos::kAttrHidden)) continue;
    // Tested before the push, so exactly 500 files leave truncated false and the 501st sets it.
    // The cut falls in search order: by_extension then sorts the 500 kept, not the whole
    // directory.
    if (list.entries.size() == static_cast<std::size_t>(kPcListMax)) {
      list.truncated = true;
      break;
    }
    list.entries.push_back(PcFileEntry{f.name, dos::linux_name_to_cp866(f.name), f.size});
  }
  // Sorting comes before the marks, which pc_list_swap does not move along with the entries.
  if (list.order == PcListOrder::by_extension) pc_list_sort(list);
  build_tables(list);
  compute_marks(list);
}

// Splits at the first dot, so a.tar.gz compares as tar.gz and comes before b.zip. Two names
// without a dot are equal here and left to pc_name_cmp_base.
int pc_name_cmp_ext(std::string_view a, std::string_view b) {
  const std::size_t da = a.find('.');
  const std::size_t db = b.find('.');
  const bool ha = da != std::string_view::npos;
  const bool hb = db != std::string_view::npos;
  if (ha && hb) return compare_bytes(a.substr(da + 1), b.substr(db + 1));
  if (ha) return 1;
  if (hb) return -1;
  return 0;
}

int pc_name_cmp_base(std::string_view a, std::string_view b) {
  return compare_bytes(a.substr(0, a.find('.')), b.substr(0, b.find('.')));
}

// The caller keeps j + 1 below the entry count and rebuilds the tables and marks afterwards.
void pc_list_swap(PcFileList& list, int j) {
  std::swap(list.entries[static_cast<std::size_t>(j)], list.entries[static_cast<std::size_t>(j) + 1]);
}

// Passes over neighbours repeat until one makes no exchange: b.txt, a.txt, c.asm becomes a.txt,
// c.asm, b.txt after the first pass and c.asm, a.txt, b.txt after the second.
void pc_list_sort(PcFileList& list) {
  const int count = static_cast<int>(list.entries.size());
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int j = 0; j + 1 < count; ++j) {
      const std::string& a = list.entries[static_cast<std::size_t>(j)].name;
      const std::string& b = list.entries[static_cast<std::size_t>(j) + 1].name;
      int c = pc_name_cmp_ext(a, b);
      if (c == 0) c = pc_name_cmp_base(a, b);
      // Strictly greater: exchanging equal keys would keep the loop running forever.
      if (c > 0) {
        pc_list_swap(list, j);
        exchanged = true;
      }
    }
  }
  build_tables(list);
}

int pc_list_chdir(PcFileList& list, std::string_view path) {
  // The text is CP866 as shown (pc_list_dir); the file system names are UTF-8. A path saved
  // from the system (getcwd) is tried as it stands when its CP866 reading does not exist.
  const std::string as_shown = cp866::to_utf8(path);
  dos::ChdirResult result = dos::chdir(as_shown);
  // Pure ASCII reads the same both ways and is not tried twice. When both tries fail, the first
  // result stands.
  if (result != dos::ChdirResult::ok && as_shown != path) {
    const dos::ChdirResult raw = dos::chdir(std::string(path));
    if (raw == dos::ChdirResult::ok) result = raw;
  }
  switch (result) {
    case dos::ChdirResult::ok:
      break;
    case dos::ChdirResult::not_ready:
      return PC_LIST_NOT_READY;
    case dos::ChdirResult::invalid_name:
      return PC_LIST_BAD_DIR;
  }
  list.dir = std::string(path);
  list.cwd = dos::getcwd();
  pc_list_scan(list);
  return PC_LIST_OK;
}

PcListDirKeeper::PcListDirKeeper(PcFileList& list) : list_(list), cwd_(dos::getcwd()), dir_(list.dir) {}

// Goes through pc_list_chdir, so the list is rescanned for the starting directory too. That call
// sets dir to the path from getcwd, hence the saved screen text is put back after it.
PcListDirKeeper::~PcListDirKeeper() {
  if (pc_list_chdir(list_, cwd_) == PC_LIST_OK) list_.dir = dir_;
}

void pc_list_apply_mask(PcFileList& list, std::string_view mask) {
  list.mask = cut_mask(mask);
  compute_marks(list);
}

const char* pc_list_dir(const PcFileList& list) { return list.dir.c_str(); }
const char* const* pc_list_names(const PcFileList& list) { return list.name_table.data(); }
const char* const* pc_list_shown(const PcFileList& list) { return list.shown_table.data(); }
int pc_list_count(const PcFileList& list) { return static_cast<int>(list.entries.size()); }
// Points at the live mark words, so a write through it changes the selection.
std::uint16_t* pc_list_marks(PcFileList& list) { return list.marks.data(); }
const std::uint64_t* pc_list_sizes(const PcFileList& list) { return list.size_table.data(); }
bool pc_list_truncated(const PcFileList& list) { return list.truncated; }

std::string pc_list_path(const PcFileList& list, int i) {
  // An index outside the list gives an empty path.
  if (i < 0 || i >= pc_list_count(list)) return {};
  return dos::join_path(list.cwd, list.entries[static_cast<std::size_t>(i)].name);
}

const char* pc_list_truncated_text() { return " Показаны первые 500 файлов каталога "_cp; }
