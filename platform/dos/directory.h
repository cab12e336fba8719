// Directory search, file-name masks, the current directory, making directories, PATH search.
//
// A search lists one directory with DOS attributes:
//   0x01 read-only  the file cannot be written (no write bit, or no write access)
//   0x02 hidden     the name begins with '.' (dot files)
//   0x10 directory
//   0x20 archive    an ordinary (regular) file
// As DOS did, ordinary and read-only files are always returned, and hidden entries and
// directories only when the search attribute asks for them.
//
// Differences from DOS, on purpose:
// - names are the real Linux names, kept whole (any length, real case); only what is shown or
//   written to a tape is cut or mapped, by the caller;
// - symbolic links are followed; a dangling link, a FIFO, a device or a socket is never listed;
// - "." and ".." are never listed;
// - the order is stable: by name, in byte order, so every run lists the same way;
// - there is no volume label and no system attribute.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/clock.h"

namespace dos {

inline constexpr unsigned kAttrReadOnly = 0x01;
inline constexpr unsigned kAttrHidden = 0x02;
inline constexpr unsigned kAttrDirectory = 0x10;
inline constexpr unsigned kAttrArchive = 0x20;

struct FindEntry {
  std::string name;        // the Linux name, whole
  std::uint64_t size = 0;  // bytes (0 for a directory)
  unsigned attrib = 0;     // kAttr* bits
  DateTime modified;       // local time of the last change
};

// True when `text` matches `pattern` as a whole: '*' any run of characters, '?' exactly one,
// ASCII letters in any case. The one wildcard rule of the suite; mask_match applies it to the
// two parts of a DOS name.
bool wildcard_match(std::string_view pattern, std::string_view text);

// True when `name` matches the mask `mask`, the rule of every file mask and name template of
// the suite. A mask with a dot: name and mask are split at their last dot and the two parts
// are matched apart; a '?' at the end of a part may also match nothing, and an empty part of
// the name matches "*", so "*.*" matches every name, dot or not, and "*." only names without a
// dot. A mask without a dot is matched against the whole name, so "*" matches every name.
// Letters compare case-insensitively (ASCII).
bool mask_match(std::string_view mask, std::string_view name);

// One directory search, its entries read and sorted when it starts.
class DirSearch {
 public:
  // Searches `directory` ("" is the current directory) for entries matching `mask` and allowed
  // by `attrib`. error() is the errno when the directory cannot be read.
  DirSearch(const std::string& directory, std::string_view mask, unsigned attrib);

  // The next entry, or nullptr when there is none.
  const FindEntry* next();
  const std::vector<FindEntry>& entries() const { return entries_; }
  int error() const { return error_; }

 private:
  std::vector<FindEntry> entries_;
  std::size_t pos_ = 0;
  int error_ = 0;
};

// DOS find-first/find-next over a DirSearch kept in the record itself.
struct FindData {
  FindEntry entry;                    // the entry found last
  std::shared_ptr<DirSearch> search;  // the search in progress
};
// `pattern` is a directory part and a mask ("dir/*.TXT", "*.*"; a pattern that ends in '/'
// searches that directory for "*.*"). True when an entry was found (in data.entry).
bool findfirst(const std::string& pattern, unsigned attrib, FindData& data);
bool findnext(FindData& data);

// All entries of a directory that match `mask` and `attrib`, by name. `error` (optional) gets
// the errno when the directory cannot be read (the list is then empty).
std::vector<FindEntry> list_directory(const std::string& directory, std::string_view mask,
                                      unsigned attrib, int* error = nullptr);

// The absolute current directory, or "" when it cannot be read (it was removed).
std::string getcwd();

enum class ChdirResult {
  ok,
  not_ready,     // no medium or no device behind the path (ENXIO, ENODEV, ENOMEDIUM)
  invalid_name,  // every other failure: missing, not a directory, no access, bad name
};
// Changes the current directory. There are no drive letters: "A:" is an ordinary name.
ChdirResult chdir(const std::string& path);

// Makes one directory; true when it was made or already is a directory.
bool mkdir(const std::string& path);
// Makes a directory and every missing parent.
bool mkdir_all(const std::string& path);

// Joins a directory and a name with one '/' ("" joins to the name itself).
std::string join_path(std::string_view directory, std::string_view name);

// Looks for a regular file `name` in the current directory, then in each directory of PATH
// (an empty PATH entry is the current directory). A name holding a '/' is only checked as it
// stands. Returns the path found (absolute for the current directory) or "".
std::string search_path(const std::string& name);

// The first "directory/name" along PATH that `accept` takes, or "" (empty PATH entries, which
// stand for the current directory, are passed over: callers look there first themselves).
std::string find_along_path(const std::string& name, bool (*accept)(const std::string& path));

}  // namespace dos
